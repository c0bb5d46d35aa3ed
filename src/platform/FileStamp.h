#pragma once

#include <QString>

#include <QtGlobal>

struct stat;

namespace platform {

// What tells one file from another at a path without reading it: the file
// (device and inode), its size, and its modification and change times to the
// nanosecond. Another program that replaces a picture writes a new inode or a
// new time; one that writes it in place and sets the old modification time
// back (a copy that keeps the times) still leaves a new change time, which
// the system sets and no program can.
struct CFileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The file at path now (links followed); exists is false when there is none.
    static CFileStamp Of(const QString& path);
    static CFileStamp FromStat(const struct stat& st);

    bool operator==(const CFileStamp&) const = default;
    // The same file with the same bytes, perhaps under another name or with
    // another link since: a rename, a link or a change of mode gives it a new
    // change time and nothing else. For following a file the program itself
    // renamed, never for the check before a write.
    bool IsSameFileAs(const CFileStamp& other) const;
};

} // namespace platform
