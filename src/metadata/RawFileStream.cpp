#include "metadata/RawFileStream.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

CRawFileStream::CRawFileStream(std::span<const std::byte> bytes)
    : m_bytes(bytes), m_valid(true), m_size(bytes.size())
{
    m_current = m_bytes;
    m_currentEnd = m_size;
}

CRawFileStream::CRawFileStream(const QString& path)
{
    // Our blocks are the buffer: a bare descriptor needs none of its own.
    // Only a regular file: a FIFO under a RAW name would wait for a writer.
    struct stat st
    {
    };
    m_fd = platform::OpenRegularFile(path, &st);
    m_valid = m_fd >= 0;
    if (m_valid)
        m_size = std::uint64_t(std::max<off_t>(st.st_size, 0));
}

CRawFileStream::~CRawFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t CRawFileStream::ReadFile(std::uint64_t offset, void* buffer, std::size_t n)
{
    // At the offset, without moving the descriptor: no seek before each read.
    // A block whose read fails is empty: the stream ends there, as at the end.
    const qint64 got =
        platform::ReadAt(m_fd, qint64(offset), std::span(static_cast<char*>(buffer), n));
    return got < 0 ? 0 : std::size_t(got);
}

const CRawFileStream::Block* CRawFileStream::BlockAt(std::uint64_t offset)
{
    if (offset >= m_size)
        return nullptr;
    const std::uint64_t index = offset / kBlockSize;
    Block* oldest = &m_blocks[0];
    for (Block& block : m_blocks) {
        if (block.index == index) {
            block.lastUse = ++m_uses;
            return &block;
        }
        if (block.lastUse < oldest->lastUse)
            oldest = &block;
    }
    const std::uint64_t start = index * kBlockSize;
    if (!oldest->buffer)
        oldest->buffer = std::make_unique_for_overwrite<std::byte[]>(
            std::size_t(std::min<std::uint64_t>(kBlockSize, m_size)));
    const auto wanted = std::size_t(std::min<std::uint64_t>(kBlockSize, m_size - start));
    oldest->data = {oldest->buffer.get(), ReadFile(start, oldest->buffer.get(), wanted)};
    oldest->index = index;
    oldest->lastUse = ++m_uses;
    // get_char's stretch may have been this slot's earlier block.
    m_current = {};
    m_currentStart = m_currentEnd = 0;
    return oldest->data.empty() ? nullptr : oldest;
}

std::size_t CRawFileStream::ReadAt(std::uint64_t offset, void* buffer, std::size_t n)
{
    if (!buffer || offset >= m_size)
        return 0;
    n = std::size_t(std::min<std::uint64_t>(n, m_size - offset));
    const std::span<std::byte> out(static_cast<std::byte*>(buffer), n);
    if (!m_bytes.empty()) {
        std::ranges::copy(m_bytes.subspan(std::size_t(offset), n), out.begin());
        return n;
    }
    // Most reads are a few bytes of the block read last: no lookup for them.
    if (offset >= m_currentStart && offset < m_currentEnd && n <= m_currentEnd - offset) {
        std::ranges::copy(m_current.subspan(std::size_t(offset - m_currentStart), n), out.begin());
        return n;
    }
    // Large reads (the image data) go straight into the caller's buffer.
    if (n >= kBlockSize)
        return ReadFile(offset, buffer, n);
    std::size_t done = 0;
    while (done < n) {
        const Block* block = BlockAt(offset + done);
        if (!block)
            break;
        const std::uint64_t inBlock = (offset + done) - block->index * kBlockSize;
        if (inBlock >= block->data.size())
            break;
        m_current = block->data;
        m_currentStart = block->index * kBlockSize;
        m_currentEnd = m_currentStart + block->data.size();
        const std::size_t take = std::min(n - done, block->data.size() - std::size_t(inBlock));
        std::ranges::copy(block->data.subspan(std::size_t(inBlock), take),
                          out.subspan(done).begin());
        done += take;
    }
    return done;
}

int CRawFileStream::read(void* ptr, size_t size, size_t count)
{
    if (!ptr || size == 0 || count == 0 || m_pos >= m_size)
        return 0;
    const std::uint64_t left = m_size - m_pos;
    // Without overflow: a count from the file times a size.
    const std::size_t wanted = count > left / size ? std::size_t(left) : std::size_t(size * count);
    const std::size_t got = ReadAt(m_pos, ptr, wanted);
    m_pos += got;
    // The decoder counts a part of an item as read, like its own buffer stream.
    return int((got + size - 1) / size);
}

int CRawFileStream::seek(INT64 offset, int origin)
{
    const INT64 end = INT64(m_size);
    INT64 from = 0;
    switch (origin) {
    case SEEK_SET:
        from = 0;
        break;
    case SEEK_CUR:
        from = INT64(m_pos);
        break;
    case SEEK_END:
        from = end;
        break;
    default:
        return -1;
    }
    // Out-of-range positions are held at the ends, where reads give nothing.
    if (offset > 0 && from > end - offset)
        m_pos = m_size;
    else if (offset < 0 && from < -offset)
        m_pos = 0;
    else
        m_pos = std::uint64_t(std::clamp<INT64>(from + offset, 0, end));
    return 0;
}

int CRawFileStream::get_char()
{
    if (m_pos >= m_currentStart && m_pos < m_currentEnd)
        return std::to_integer<unsigned char>(m_current[m_pos++ - m_currentStart]);
    const Block* block = BlockAt(m_pos);
    if (!block)
        return -1;
    m_current = block->data;
    m_currentStart = block->index * kBlockSize;
    m_currentEnd = m_currentStart + block->data.size();
    if (m_pos >= m_currentEnd)
        return -1;
    return std::to_integer<unsigned char>(m_current[m_pos++ - m_currentStart]);
}

char* CRawFileStream::gets(char* buffer, int size)
{
    if (!buffer || size <= 0 || m_pos >= m_size)
        return nullptr;
    const std::span<char> out(buffer, std::size_t(size));
    std::size_t n = 0;
    while (n + 1 < out.size()) {
        const int c = get_char();
        if (c < 0)
            break;
        out[n++] = char(c);
        if (c == '\n')
            break;
    }
    out[n] = '\0';
    return buffer;
}

int CRawFileStream::scanf_one(const char* format, void* out)
{
    if (!format || m_pos >= m_size)
        return 0;
    // One number: scanned from a terminated copy of the next bytes, never
    // from the file's bytes themselves, which end without a terminator.
    char text[64] = {};
    ReadAt(m_pos, text, sizeof text - 1);
    const std::string withCount = std::string(format) + "%n";
    int consumed = 0;
    const int result = std::sscanf(text, withCount.c_str(), out, &consumed);
    if (result > 0)
        m_pos += std::uint64_t(consumed);
    return result;
}
