#include "picture/RawFileStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int CRawFileStream::read(void* ptr, size_t size, size_t count)
{
    if (!ptr || size == 0 || count == 0 || m_pos >= m_bytes.size())
        return 0;
    const std::size_t left = m_bytes.size() - m_pos;
    // In whole requests without overflow: a count from the file times a size.
    const std::size_t wanted = count > left / size ? left : size * count;
    std::memcpy(ptr, m_bytes.data() + m_pos, wanted);
    m_pos += wanted;
    // The decoder counts a part of an item as read, like its own buffer stream.
    return int((wanted + size - 1) / size);
}

int CRawFileStream::seek(INT64 offset, int origin)
{
    const INT64 end = INT64(m_bytes.size());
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
    INT64 target;
    if (offset > 0 && from > end - offset)
        target = end;
    else
        target = std::clamp<INT64>(from + offset, 0, end);
    m_pos = std::size_t(target);
    return 0;
}

int CRawFileStream::get_char()
{
    if (m_pos >= m_bytes.size())
        return -1;
    return std::to_integer<unsigned char>(m_bytes[m_pos++]);
}

char* CRawFileStream::gets(char* buffer, int size)
{
    if (!buffer || size <= 0 || m_pos >= m_bytes.size())
        return nullptr;
    int n = 0;
    while (n < size - 1 && m_pos < m_bytes.size()) {
        const char c = char(std::to_integer<unsigned char>(m_bytes[m_pos++]));
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return buffer;
}

int CRawFileStream::scanf_one(const char* format, void* out)
{
    if (!format || m_pos >= m_bytes.size())
        return 0;
    // One number: scanned from a terminated copy of the next bytes, never
    // from the file's bytes themselves, which end without a terminator.
    char text[64] = {};
    const std::size_t n = std::min(sizeof text - 1, m_bytes.size() - m_pos);
    std::memcpy(text, m_bytes.data() + m_pos, n);
    const std::string withCount = std::string(format) + "%n";
    int consumed = 0;
    const int result = std::sscanf(text, withCount.c_str(), out, &consumed);
    if (result > 0)
        m_pos += std::size_t(consumed);
    return result;
}
