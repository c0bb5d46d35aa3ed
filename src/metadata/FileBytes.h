#pragma once

#include <QByteArray>
#include <QFile>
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

private:
    void Release();
    bool ReadJpegHead(qint64 size);

    QFile m_file;
    QByteArray m_copy;
    uchar* m_mapped = nullptr;
    std::span<const std::byte> m_bytes;
};
