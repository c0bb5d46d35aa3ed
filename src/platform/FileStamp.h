#pragma once

#include <QString>

#include <QtGlobal>

struct stat;

namespace platform {

// What tells one file from another at a path without reading it: the file
// (device and inode), its size and its modification time to the nanosecond.
// Another program that replaces a picture writes a new inode or a new time;
// one that rewrites it in place within the same nanosecond and at the same
// size is the only change it misses.
struct CFileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The file at path now (links followed); exists is false when there is none.
    static CFileStamp Of(const QString& path);
    static CFileStamp FromStat(const struct stat& st);

    bool operator==(const CFileStamp&) const = default;
};

} // namespace platform
