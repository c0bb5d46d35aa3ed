#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <span>

// The bytes of a picture file that its metadata readers need. A JPEG is read
// up to its first scan (the metadata segments all come before it); another
// file is read whole, or mapped when it is large. Reading stays cheaper than
// mapping for the small heads that most pictures need.
class CFileBytes
{
public:
    CFileBytes() = default;
    explicit CFileBytes(const QString& path) { Open(path); }
    ~CFileBytes();
    CFileBytes(const CFileBytes&) = delete;
    CFileBytes& operator=(const CFileBytes&) = delete;

    // FALSE when the file cannot be opened; the bytes are then empty.
    bool Open(const QString& path);
    std::span<const std::byte> Bytes() const { return m_bytes; }
    // The last-write time of the file read, in UTC (toLocalTime to show
    // it); invalid when none was opened.
    QDateTime LastWrite() const { return m_lastWrite; }

private:
    void Release();
    bool ReadJpegHead(qint64 size);
    // Reads count bytes from offset into m_copy; fewer when the file ends.
    bool ReadAt(qint64 offset, qint64 count, QByteArray& out) const;

    // Plain descriptor calls: a metadata load of a small picture is mostly
    // system calls, and a buffered file object adds several of its own.
    int m_fd = -1;
    QByteArray m_copy;
    void* m_mapped = nullptr;
    std::size_t m_mappedSize = 0;
    QDateTime m_lastWrite;
    std::span<const std::byte> m_bytes;
};
