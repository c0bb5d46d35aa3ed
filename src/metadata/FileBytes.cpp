#include "metadata/FileBytes.h"

#include "metadata/ByteReader.h"
#include "metadata/JpegSegments.h"
#include "platform/RegularFile.h"

#include <array>

#include <sys/mman.h>
#include <sys/stat.h>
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
        ::munmap(m_mapped, m_mappedSize);
    m_mapped = nullptr;
    m_mappedSize = 0;
    m_copy.clear();
    m_bytes = {};
    m_lastWrite = QDateTime();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CFileBytes::ReadAt(qint64 offset, qint64 count, QByteArray& out) const
{
    out.resize(qsizetype(count));
    const qint64 done = platform::ReadAt(m_fd, offset, std::span(out.data(), std::size_t(count)));
    if (done < 0)
        return false;
    out.truncate(qsizetype(done));
    return true;
}

bool CFileBytes::Open(const QString& path)
{
    Release();
    // Only a regular file: a FIFO would wait for a writer, a device never ends.
    struct stat st
    {
    };
    m_fd = platform::OpenRegularFile(path, &st);
    if (m_fd < 0)
        return false;
    // In UTC: a local time would read the time zone's file at every load.
    m_lastWrite = QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    const qint64 size = st.st_size;
    bool read = true;
    if (size <= 0) {
        read = platform::ReadAll(m_fd, kReadWholeLimit, &m_copy); // empty, or no size given
    } else if (size > kJpegHeadLimit && ReadJpegHead(size)) {
        // m_copy holds the head
    } else if (size <= kReadWholeLimit) {
        read = ReadAt(0, size, m_copy);
    } else if (void* mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, m_fd, 0);
               mapped != MAP_FAILED) {
        m_mapped = mapped;
        m_mappedSize = std::size_t(size);
        m_bytes = std::span(static_cast<const std::byte*>(m_mapped), m_mappedSize);
        return true;
    } else {
        read = ReadAt(0, size, m_copy);
    }
    if (!read) {
        Release();
        return false;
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
    const auto readHead = [&](qint64 pos, std::size_t count) {
        return platform::ReadAt(m_fd, pos,
                                std::span(reinterpret_cast<char*>(head.data()), count)) ==
               qint64(count);
    };
    if (!readHead(0, 2) || !ByteReader(head).Matches(0, "\xFF\xD8", 2))
        return false;
    qint64 pos = 2;
    qint64 end = size;
    while (pos + 4 <= size) {
        if (!readHead(pos, 4))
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
    return ReadAt(0, end, m_copy);
}
