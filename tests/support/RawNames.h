#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "support/TestSupport.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

// File names that are not UTF-8, made and read as bytes so that a test sees
// exactly what is on disk, without Qt's name conversion in between.
namespace testing_support {

// "café.jpg" in Latin-1, "照片.jpg" in GBK, and the UTF-8 "café.jpg" that
// looks like the first.
inline const QByteArray kLatin1Name("caf\xe9.jpg");
inline const QByteArray kGbkName("\xd5\xd5\xc6\xac.jpg");
inline const QByteArray kUtf8LookAlike("caf\xc3\xa9.jpg");

// The folder's entries as the system gives them, sorted, "." and ".." left out.
inline QList<QByteArray> RawEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline QList<QByteArray> RawEntries(const QString& folder)
{
    return RawEntries(QFile::encodeName(folder));
}

// Writes bytes into folder/name, name given as bytes.
inline bool WriteRawNamed(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// The bytes of folder/name, name given as bytes; empty when it cannot be read.
inline QByteArray ReadRawNamed(const QString& folder, const QByteArray& name)
{
    QByteArray bytes;
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Empties a folder by bytes: Qt cannot remove names that are not UTF-8, so a
// TempDir holding them would stay behind.
inline void RemoveRawContents(const QString& folder)
{
    const QByteArray root = QFile::encodeName(folder);
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat*, int, struct FTW* at) {
            if (at->level > 0)
                ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// A TempDir whose names may be anything.
class RawTempDir : public TempDir
{
public:
    ~RawTempDir() { RemoveRawContents(Path()); }
};

} // namespace testing_support
