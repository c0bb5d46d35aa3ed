#include "platform/RegularFile.h"

#include "platform/NativePath.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

qint64 ReadAt(int fd, qint64 offset, std::span<char> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const std::span<char> rest = out.subspan(done);
        const ssize_t n = ::pread(fd, rest.data(), rest.size(), off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return qint64(done);
}

int OpenRegularFile(const QString& path)
{
    struct stat st
    {
    };
    return OpenRegularFile(path, &st);
}

int OpenRegularFile(const QString& path, struct stat* st)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const int fd =
        ::open(EncodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file, and clearing
    // it would cost two more system calls on every picture read.
    return fd;
}

bool ReadAll(int fd, qint64 limit, QByteArray* data, qint64 sizeHint)
{
    const qsizetype expected = qsizetype(std::min(limit, std::max<qint64>(sizeHint, 0)) + 1);
    // Memory touched before costs far less than new memory, which the
    // system hands out page by page as it is first written; a buffer far
    // larger than the bytes would be kept whole with them.
    QByteArray bytes;
    if (data && data->isDetached() && (sizeHint <= 0 || data->capacity() <= 2 * expected))
        bytes.swap(*data);
    bytes.resize(expected);
    qsizetype done = 0;
    bool ok = true;
    for (;;) {
        if (done == bytes.size()) {
            if (done > limit) {
                errno = EFBIG;
                ok = false;
                break;
            }
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(done) * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += n;
    }
    bytes.truncate(ok ? done : 0);
    if (data)
        *data = std::move(bytes);
    return ok;
}

bool ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QDateTime* lastWrite,
                     CFileStamp* stamp)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        if (data)
            data->truncate(0);
        return false;
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_size > limit) {
        errno = EFBIG;
        ok = false;
    }
    QByteArray bytes;
    if (data && data->isDetached())
        bytes.swap(*data);
    if (ok) {
        if (lastWrite)
            *lastWrite = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                        st.st_mtim.tv_nsec / 1000000);
        if (stamp)
            *stamp = CFileStamp::FromStat(st);
        // The size may change while we read: read to the end, but never past the limit.
        ok = ReadAll(fd, limit, &bytes, st.st_size);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (!ok)
        bytes.truncate(0);
    if (data)
        *data = std::move(bytes);
    return ok;
}

} // namespace platform
