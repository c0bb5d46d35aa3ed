/*
 * Steps through PNG chunks: the constructor checks the signature, then each Next() reads one
 * header and moves on by its stated length, until IEND, a cut chunk or too few bytes end the walk
 * for good.
 */
#include "picture/PngChunks.h"

#include "metadata/ByteReader.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

PngChunkWalker::PngChunkWalker(std::span<const std::byte> png) : m_bytes(png)
{
    m_png = ByteReader(png).Matches(0, kPngSignature, sizeof kPngSignature);
    m_done = !m_png;
}

PngChunkWalker::PngChunkWalker(const QByteArray& png)
    : PngChunkWalker(std::as_bytes(std::span(png.constData(), std::size_t(png.size()))))
{}

std::optional<PngChunk> PngChunkWalker::Next()
{
    const ByteReader r(m_bytes);
    if (m_done || !r.Has(m_pos, 8)) {
        m_done = true;
        return std::nullopt;
    }
    PngChunk chunk;
    chunk.offset = m_pos;
    chunk.length = *r.U32BE(m_pos);
    chunk.type = *r.U32BE(m_pos + 4);
    const std::uint64_t left = r.Size() - m_pos - 8;
    chunk.available = std::size_t(std::min(chunk.length, left));
    // The first test keeps the subtraction from wrapping. Length 13 with 17 bytes left leaves
    // exactly the 4 of the CRC, so it is whole.
    chunk.cut = chunk.length > left || left - chunk.length < 4;
    m_pos += chunk.Size();
    m_done = chunk.cut || chunk.type == kPngIend;
    return chunk;
}
