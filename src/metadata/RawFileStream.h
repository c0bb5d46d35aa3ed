#pragma once

#include <libraw/libraw_datastream.h>

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The stream a RAW file is read through, by the decoder and by our metadata
// walk alike: either bytes already in memory, or an open file read in blocks
// on demand, so that identifying a large file or taking its thumbnail reads
// only the parts it needs. Reads stop at the end of the file; a file that
// shrinks while it is read gives short reads, never a fault.
class CRawFileStream : public LibRaw_abstract_datastream
{
public:
    explicit CRawFileStream(std::span<const std::byte> bytes);
    // Reads the file at path; valid() is 0 when it cannot be opened.
    explicit CRawFileStream(const QString& path);
    ~CRawFileStream() override;
    CRawFileStream(const CRawFileStream&) = delete;
    CRawFileStream& operator=(const CRawFileStream&) = delete;

    // Up to n bytes at offset into buffer, without moving the stream's
    // position; returns how many were read.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);
    std::uint64_t Size() const { return m_size; }

    int valid() override { return m_valid ? 1 : 0; }
    int read(void* ptr, size_t size, size_t count) override;
    int seek(INT64 offset, int origin) override;
    INT64 tell() override { return INT64(m_pos); }
    INT64 size() override { return INT64(m_size); }
    int get_char() override;
    char* gets(char* buffer, int size) override;
    int scanf_one(const char* format, void* out) override;
    int eof() override { return m_pos >= m_size; }
    void* make_jas_stream() override { return nullptr; }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kBlocks = 8;

    struct Block
    {
        std::uint64_t index = ~std::uint64_t(0);
        // The slot's buffer, made at its first use and kept for the blocks it
        // holds later; nothing in it is cleared, as a read fills what is used.
        std::unique_ptr<std::byte[]> buffer;
        std::span<const std::byte> data; // fewer bytes than a block at the file's end
        std::uint64_t lastUse = 0;
    };
    // The cached block that holds offset, read when needed; null past the end
    // or when the file cannot be read there.
    const Block* BlockAt(std::uint64_t offset);
    std::size_t ReadFile(std::uint64_t offset, void* buffer, std::size_t n);

    std::span<const std::byte> m_bytes; // in memory, or empty
    int m_fd = -1;                      // else this file
    bool m_valid = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_pos = 0;
    std::array<Block, kBlocks> m_blocks;
    std::uint64_t m_uses = 0;
    // The stretch (the block used last) that get_char and ReadAt read from
    // without a lookup.
    std::span<const std::byte> m_current;
    std::uint64_t m_currentStart = 0;
    std::uint64_t m_currentEnd = 0;
};
