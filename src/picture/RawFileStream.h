#pragma once

#include <libraw/libraw_datastream.h>

#include <cstddef>
#include <span>

// The stream the RAW decoder reads a file through: the file's bytes, already
// in memory (read or mapped), so that the decoder and our own metadata walk
// read the very same bytes. Reads stop at the end of the bytes.
class CRawFileStream : public LibRaw_abstract_datastream
{
public:
    explicit CRawFileStream(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    int valid() override { return m_bytes.data() != nullptr; }
    int read(void* ptr, size_t size, size_t count) override;
    int seek(INT64 offset, int origin) override;
    INT64 tell() override { return INT64(m_pos); }
    INT64 size() override { return INT64(m_bytes.size()); }
    int get_char() override;
    char* gets(char* buffer, int size) override;
    int scanf_one(const char* format, void* out) override;
    int eof() override { return m_pos >= m_bytes.size(); }
    void* make_jas_stream() override { return nullptr; }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 0;
};
