#include "metadata/FileBytes.h"

#include "metadata/ByteReader.h"
#include "metadata/JpegSegments.h"
#include "platform/RegularFile.h"

#include <array>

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
    std::array<std::byte, 4> head{};
    if (m_file.read(reinterpret_cast<char*>(head.data()), 2) != 2 ||
        !ByteReader(head).Matches(0, "\xFF\xD8", 2)) {
        m_file.seek(0);
        return false;
    }
    qint64 pos = 2;
    qint64 end = size;
    while (pos + 4 <= size) {
        if (!m_file.seek(pos) || m_file.read(reinterpret_cast<char*>(head.data()), 4) != 4)
            break;
        const JpegStep step = StepJpegMarker(head);
        if (step.kind == JpegStepKind::Damage)
            break;
        if (step.kind == JpegStepKind::HeaderEnd) {
            end = pos + 4;
            break;
        }
        pos += qint64(step.size);
    }
    m_file.seek(0);
    m_copy = m_file.read(end);
    return true;
}
