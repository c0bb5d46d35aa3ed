/*
 * Turns one stat result into a comparable value: Of queries a path, FromStat converts,
 * IsSameFileAs compares two stamps.
 */
#include "platform/FileStamp.h"

#include "platform/NativePath.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

CFileStamp CFileStamp::Of(const QString& path)
{
    struct stat st
    {
    };
    // Any stat failure, denied access as well as a missing file, yields the default stamp.
    if (path.isEmpty() || ::stat(EncodePath(path).constData(), &st) != 0)
        return {};
    return FromStat(st);
}

CFileStamp CFileStamp::FromStat(const struct stat& st)
{
    CFileStamp stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // 2 s and 5 ns become 2000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

bool CFileStamp::IsSameFileAs(const CFileStamp& other) const
{
    // Two absent files never match here, though == finds their default stamps equal.
    return exists && other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs;
}

} // namespace platform
