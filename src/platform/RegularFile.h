#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <span>

struct stat;

// Reading files named by a folder listing, which may be anything: a FIFO
// waits for a writer for ever, and a device such as /dev/zero never ends.
namespace platform {

// Opens path (links followed) for reading when it is a regular file; else
// -1 with errno set. Nothing else is opened in blocking mode, so no FIFO can
// hold the caller.
int OpenRegularFile(const QString& path);
// The same, handing back what the check looked at.
int OpenRegularFile(const QString& path, struct stat* st);

// Reads fd from its position to its end into data, failing (errno EFBIG)
// past limit bytes; sizeHint is the size expected (0 when unknown). The
// bytes go into data's own buffer (one kept for the next read) when no other
// array shares it and it is at most twice the size expected; data is empty
// after a failure.
bool ReadAll(int fd, qint64 limit, QByteArray* data, qint64 sizeHint = 0);

// Reads up to out.size() bytes of fd at offset, without moving fd's position,
// retrying interrupted reads; the count read, short only at the file's end,
// or -1 (errno set) when a read fails.
qint64 ReadAt(int fd, qint64 offset, std::span<char> out);

// Reads the whole regular file at path, failing (errno EFBIG) when it holds
// more than limit bytes; data as with ReadAll. lastWrite and stamp, when
// given, are those of the file whose bytes were read.
bool ReadRegularFile(const QString& path, qint64 limit, QByteArray* data,
                     QDateTime* lastWrite = nullptr, CFileStamp* stamp = nullptr);

} // namespace platform
