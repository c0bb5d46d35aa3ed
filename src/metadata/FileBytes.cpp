#include "metadata/FileBytes.h"

#include "platform/RegularFile.h"

#include <unistd.h>

namespace {

// Files up to this size are read whole; larger ones are mapped.
constexpr qint64 kReadWholeLimit = 1 << 20;
// A JPEG larger than this is read only up to its scan.
constexpr qint64 kJpegHeadLimit = 64 * 1024;

std::span<const std::byte> SpanOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace

CFileBytes::~CFileBytes()
{
    Release();
}

void CFileBytes::Release()
{
    if (m_mapped)
        m_file.unmap(m_mapped);
    m_mapped = nullptr;
    m_copy.clear();
    m_bytes = {};
    m_file.close();
}

bool CFileBytes::Open(const QString& path)
{
    Release();
    m_file.setFileName(path);
    // Only a regular file: a FIFO would wait for a writer, a device never ends.
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0 || !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const qint64 size = m_file.size();
    if (size <= 0) {
        m_copy = m_file.readAll(); // empty, or /proc-like: no size given
    } else if (size > kJpegHeadLimit && ReadJpegHead(size)) {
        // m_copy holds the head
    } else if (size <= kReadWholeLimit) {
        m_copy = m_file.readAll();
    } else if ((m_mapped = m_file.map(0, size))) {
        m_bytes = std::span(reinterpret_cast<const std::byte*>(m_mapped), std::size_t(size));
        return true;
    } else {
        m_copy = m_file.readAll();
    }
    m_bytes = SpanOf(m_copy);
    return true;
}

bool CFileBytes::ReadJpegHead(qint64 size)
{
    // Step from segment header to segment header with small reads, as the
    // segment walk does, to find where the scan begins; then read everything
    // before it at once. Anything irregular reads the whole file, so that the
    // readers see what is there.
    uchar header[4];
    if (m_file.read(reinterpret_cast<char*>(header), 2) != 2 || header[0] != 0xFF ||
        header[1] != 0xD8) {
        m_file.seek(0);
        return false;
    }
    qint64 pos = 2;
    qint64 end = size;
    while (pos + 4 <= size) {
        if (!m_file.seek(pos) || m_file.read(reinterpret_cast<char*>(header), 4) != 4)
            break;
        if (header[0] != 0xFF || header[1] == 0xFF || header[1] == 0x01 ||
            (header[1] >= 0xD0 && header[1] <= 0xD8))
            break;
        if (header[1] == 0xDA || header[1] == 0xD9) {
            end = pos + 4;
            break;
        }
        const int length = (header[2] << 8) | header[3];
        if (length < 2)
            break;
        pos += 2 + length;
    }
    m_file.seek(0);
    m_copy = m_file.read(end);
    return true;
}
