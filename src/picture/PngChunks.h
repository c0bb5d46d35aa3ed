#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The chunk level of a PNG file: the one walk the decode budget and the
// metadata write-back step with. After the 8-byte signature, each chunk is a
// 4-byte big-endian data length, a 4-byte type, the data and a 4-byte CRC.

inline constexpr std::uint32_t kPngIhdr = 0x49484452u;
inline constexpr std::uint32_t kPngPlte = 0x504C5445u;
inline constexpr std::uint32_t kPngIdat = 0x49444154u;
inline constexpr std::uint32_t kPngIend = 0x49454E44u;

struct PngChunk
{
    std::uint32_t type = 0;
    std::size_t offset = 0;    // of its length field
    std::uint64_t length = 0;  // of its data, as the chunk states it
    std::size_t available = 0; // data bytes the file holds (less when cut)
    bool cut = false;          // the chunk (its CRC included) runs past the end

    std::size_t DataOffset() const { return offset + 8; }
    // Length field, type, data and CRC.
    std::size_t Size() const { return std::size_t(12 + length); }
    // A chunk that only adds to the picture (first letter lower case).
    bool IsAncillary() const { return (type >> 24) & 0x20; }
    // One that may be copied unchanged into a file whose pixels changed
    // (last letter lower case).
    bool IsSafeToCopy() const { return type & 0x20; }
};

// Walks the chunks of a PNG file in a span, one Next() at a time: up to and
// including IEND, or the first chunk that is cut off.
class PngChunkWalker
{
public:
    explicit PngChunkWalker(std::span<const std::byte> png);
    explicit PngChunkWalker(const QByteArray& png);

    // False when the bytes do not start with the PNG signature.
    bool IsPng() const { return m_png; }
    std::optional<PngChunk> Next();

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 8;
    bool m_png = false;
    bool m_done = false;
};
