#include "picture/DecodeBudget.h"

#include "metadata/ByteReader.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegCodec.h"
#include "metadata/TiffTags.h"
#include "picture/PngChunks.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace decode_budget {

namespace {

// The most bytes one byte of coded data can turn into, for the codings whose
// best case has a fixed ratio. Deflate: a 258-byte match coded in two bits.
// LZW with 12-bit codes: one code gives at most a string as long as its
// table. PackBits: two bytes repeat one byte 128 times.
constexpr double kDeflateRatio = 1032;
constexpr double kLzwRatio = 2731;
constexpr double kPackBitsRatio = 64;
// Bytes of coded data that any ratio may round away: headers of the coded
// stream, a last partial code.
constexpr double kSlackBytes = 64;
// A GIF's screen beyond its frames is only background; it may be larger than
// every frame only up to this many pixels.
constexpr std::int64_t kGifScreenFloor = 4'000'000;
// Pages of a TIFF file that are weighed; the reader shows no more.
constexpr int kMaxTiffPages = 1024;
constexpr std::uint32_t kPhotometricYCbCr = 6;
// Bytes of a file read for its header: past a JPEG's metadata segments.
constexpr qint64 kHeaderBytes = 256 * 1024;

std::span<const std::byte> Bytes(const QByteArray& data)
{
    return std::as_bytes(std::span(data.constData(), std::size_t(data.size())));
}

// True when bytes of coded data can hold raw bytes at that best ratio.
bool Holds(double coded, double raw, double ratio)
{
    return (coded + kSlackBytes) * ratio >= raw;
}

void Widen(Claim& claim, QSize size)
{
    if (PixelBytes(size) > PixelBytes(claim.largest))
        claim.largest = size;
}

bool IsPngText(std::uint32_t type)
{
    return type == 0x74455874u     // tEXt
           || type == 0x7A545874u  // zTXt
           || type == 0x69545874u; // iTXt
}

Claim ExaminePng(const QByteArray& data)
{
    Claim claim;
    double rawBytes = 0;
    double coded = 0;
    const ByteReader r(Bytes(data));
    PngChunkWalker walker(data);
    while (const auto chunk = walker.Next()) {
        const std::size_t at = chunk->DataOffset();
        if (chunk->type == kPngIhdr && r.Has(at, 13)) {
            const std::uint32_t w = *r.U32BE(at);
            const std::uint32_t h = *r.U32BE(at + 4);
            const int depth = *r.U8(at + 8);
            const int colour = *r.U8(at + 9);
            const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            Widen(claim, QSize(int(std::min<std::uint32_t>(w, INT32_MAX)),
                               int(std::min<std::uint32_t>(h, INT32_MAX))));
            rawBytes = double(h) * (1 + std::ceil(double(w) * channels * depth / 8));
        } else if (chunk->type == kPngIdat) {
            coded += double(chunk->available);
        }
    }
    claim.held = Holds(coded, rawBytes, kDeflateRatio);
    return claim;
}

Claim ExamineJpeg(const QByteArray& data)
{
    const jpeg_codec::HeaderClaim jpeg = jpeg_codec::ClaimOf(data);
    return Claim{jpeg.size, jpeg.held};
}

// The value of a TIFF entry of type SHORT or LONG (its first one), read from
// the entry itself or from where it points.
std::optional<std::uint32_t> TiffNumber(const ByteReader& r, std::size_t entry)
{
    const auto type = r.U16(entry + 2);
    const auto count = r.U32(entry + 4);
    if (!type || !count || *count == 0)
        return std::nullopt;
    if (*type == 3)
        return *count <= 2 ? r.U16(entry + 8) : std::nullopt;
    if (*type == 4)
        return r.U32(entry + 8);
    return std::nullopt;
}

// Sum of the bits per sample of all samples of a pixel.
std::uint64_t TiffBitsPerPixel(const ByteReader& r, std::size_t entry, std::uint32_t samples)
{
    const auto type = r.U16(entry + 2);
    const auto count = r.U32(entry + 4);
    if (!type || !count || *type != 3 || *count == 0)
        return 0;
    if (*count <= 2)
        return std::uint64_t(r.U16(entry + 8).value_or(0)) * samples;
    const auto at = r.U32(entry + 8);
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; at && i < std::min(*count, samples); ++i)
        bits += r.U16(std::size_t(*at) + 2 * i).value_or(0);
    return bits;
}

// The fewest bytes that can code a page, by its compression; negative when
// the compression has no fixed best ratio.
double TiffLeastBytes(std::uint32_t compression, double rawBytes, QSize size)
{
    switch (compression) {
    case 1:
        return rawBytes;
    case 2: // CCITT codings: every row takes a bit at least
    case 3:
    case 4:
        return size.height() / 8.0;
    case 5:
        return rawBytes / kLzwRatio;
    case 6: // JPEG: every block of the full-resolution component, a bit each
    case 7:
        return std::ceil(size.width() / 8.0) * std::ceil(size.height() / 8.0) / 8;
    case 8:
    case 32946:
        return rawBytes / kDeflateRatio;
    case 32773:
        return rawBytes / kPackBitsRatio;
    default:
        return -1;
    }
}

// A sub-sampling factor of YCbCr chroma: 1, 2 or 4 (TIFF 6.0); any other
// value counts as none, which claims the most bytes.
std::uint32_t ChromaFactor(std::optional<std::uint16_t> value)
{
    return value && (*value == 2 || *value == 4) ? *value : 1;
}

Claim ExamineTiff(const ByteReader& file)
{
    Claim claim;
    ByteReader r = file;
    r.SetOrder(*file.U16(0) == kByteOrderIntel ? kByteOrderIntel : kByteOrderMotorola);
    IfdWalk walk(r, 0, kMaxTiffPages);
    std::optional<std::uint32_t> next = r.U32(4);
    while (next && *next != 0) {
        const auto ifd = walk.Enter(*next);
        if (!ifd)
            break;
        std::uint32_t w = 0, h = 0, compression = 1, samples = 1, photometric = 0;
        // Chroma samples of YCbCr pixels: one Cb and one Cr for each block.
        std::uint32_t chromaWide = 2, chromaHigh = 2;
        std::optional<std::size_t> bitsEntry;
        for (const IfdEntry& entry : *ifd) {
            const std::uint32_t value = TiffNumber(r, entry.at).value_or(0);
            switch (entry.tag) {
            case kTagImageWidth:
                w = value;
                break;
            case kTagImageLength:
                h = value;
                break;
            case kTagBitsPerSample:
                bitsEntry = entry.at;
                break;
            case kTagCompression:
                compression = value;
                break;
            case kTagSamplesPerPixel:
                samples = std::max<std::uint32_t>(1, value);
                break;
            case kTagPhotometric:
                photometric = value;
                break;
            case kTagYCbCrSubSampling:
                chromaWide = ChromaFactor(r.U16(entry.at + 8));
                chromaHigh = ChromaFactor(r.U16(entry.at + 10));
                break;
            default:
                break;
            }
        }
        const QSize size(int(std::min<std::uint32_t>(w, INT32_MAX)),
                         int(std::min<std::uint32_t>(h, INT32_MAX)));
        Widen(claim, size);
        const std::uint64_t bits = bitsEntry ? TiffBitsPerPixel(r, *bitsEntry, samples) : samples;
        double rawBytes = double(h) * std::ceil(double(w) * double(bits) / 8);
        // Sub-sampled YCbCr (as cameras stored it uncompressed) holds a luma
        // for every pixel but chroma only for each block of them; a JPEG page
        // is weighed by its blocks anyway.
        if (photometric == kPhotometricYCbCr && samples == 3 && compression != 6 &&
            compression != 7) {
            const double chroma =
                std::ceil(double(w) / chromaWide) * std::ceil(double(h) / chromaHigh);
            rawBytes = (double(w) * h + 2 * chroma) * double(bits) / 3 / 8;
        }
        const double least = TiffLeastBytes(compression, rawBytes, size);
        // The strips and tiles of every page lie in the file.
        if (least > double(r.Size()) + kSlackBytes)
            claim.held = false;
        next = ifd->Next();
    }
    return claim;
}

Claim ExamineGif(const ByteReader& r)
{
    Claim claim;
    const QSize screen(r.U16(6).value_or(0), r.U16(8).value_or(0));
    const std::uint8_t flags = r.U8(10).value_or(0);
    std::size_t pos = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);
    std::int64_t largestFrame = 0;
    // Skips data sub-blocks from pos; their total size, or nothing when they
    // run past the end.
    const auto subBlocks = [&r](std::size_t& at) -> std::optional<std::uint64_t> {
        std::uint64_t total = 0;
        for (;;) {
            const auto n = r.U8(at);
            if (!n)
                return std::nullopt;
            ++at;
            if (*n == 0)
                return total;
            total += std::min<std::uint64_t>(*n, r.Size() - std::min(at, r.Size()));
            at += *n;
        }
    };
    while (const auto introducer = r.U8(pos)) {
        if (*introducer == 0x21) {
            pos += 2;
            if (!subBlocks(pos))
                break;
        } else if (*introducer == 0x2C) {
            const QSize frame(r.U16(pos + 5).value_or(0), r.U16(pos + 7).value_or(0));
            const std::uint8_t local = r.U8(pos + 9).value_or(0);
            pos += 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0u) + 1;
            std::size_t at = pos;
            const std::uint64_t coded = subBlocks(at).value_or(r.Size() - std::min(pos, r.Size()));
            const double pixels = double(frame.width()) * frame.height();
            if (!Holds(double(coded), pixels, kLzwRatio))
                claim.held = false;
            largestFrame = std::max<std::int64_t>(largestFrame, PixelBytes(frame) / kBytesPerPixel);
            Widen(claim, frame);
            if (at <= pos)
                break;
            pos = at;
        } else {
            break;
        }
    }
    // The decoder draws every frame on a picture of the screen's size.
    Widen(claim, screen);
    if (PixelBytes(screen) / kBytesPerPixel > std::max(largestFrame, kGifScreenFloor))
        claim.held = false;
    return claim;
}

Claim ExamineBmp(const ByteReader& r)
{
    Claim claim;
    const auto offset = r.U32(10);
    const auto header = r.U32(14);
    if (!offset || !header)
        return claim;
    std::int64_t w = 0, h = 0;
    std::uint32_t bits = 0, compression = 0;
    if (*header == 12) {
        w = r.U16(18).value_or(0);
        h = r.U16(20).value_or(0);
        bits = r.U16(24).value_or(0);
    } else if (*header >= 40) {
        w = std::int32_t(r.U32(18).value_or(0));
        h = std::int32_t(r.U32(22).value_or(0));
        bits = r.U16(28).value_or(0);
        compression = r.U32(30).value_or(0);
    } else {
        return claim;
    }
    h = std::abs(h);
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return claim;
    Widen(claim, QSize(int(w), int(h)));
    // Run-length coded rows may end early and leave the rest blank; only
    // plain rows have a size to weigh.
    if (compression != 0 && compression != 3 && compression != 6)
        return claim;
    const double row = std::floor((double(w) * bits + 31) / 32) * 4;
    const double held = double(r.Size()) - double(std::min<std::size_t>(*offset, r.Size()));
    claim.held = held + row >= row * double(h);
    return claim;
}

} // namespace

std::int64_t PixelBytes(QSize size)
{
    if (size.isEmpty())
        return 0;
    // Two sides of up to 2^31 make a pixel count that fits; its bytes may not.
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    return pixels > INT64_MAX / kBytesPerPixel ? INT64_MAX : pixels * kBytesPerPixel;
}

Claim Examine(const QByteArray& data)
{
    const ByteReader r(Bytes(data), kByteOrderIntel);
    if (PngChunkWalker(data).IsPng())
        return ExaminePng(data);
    if (r.Matches(0, "\xFF\xD8\xFF", 3))
        return ExamineJpeg(data);
    if (r.Matches(0, "II*\0", 4) || r.Matches(0, "MM\0*", 4))
        return ExamineTiff(r);
    if (r.Matches(0, "GIF87a", 6) || r.Matches(0, "GIF89a", 6))
        return ExamineGif(r);
    if (r.Matches(0, "BM", 2))
        return ExamineBmp(r);
    return {};
}

FileHeader ReadFileHeader(const QString& path)
{
    FileHeader header;
    struct stat st
    {
    };
    const int fd = platform::OpenRegularFile(path, &st);
    if (fd < 0)
        return header;
    header.fileBytes = st.st_size;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return header;
    }
    // The headers read here lie at the start, but for a TIFF file's
    // directories, which its reader finds wherever they are. (Qt's PNG
    // reader would take in every chunk before the pixels, text chunks of
    // any claimed length too.)
    const QByteArray head = file.read(kHeaderBytes);
    const ByteReader r(Bytes(head), kByteOrderIntel);
    if (r.Matches(0, "II*\0", 4) || r.Matches(0, "MM\0*", 4)) {
        file.seek(0);
        header.size = QImageReader(&file, "tiff").size();
    } else {
        header.size = Examine(head).largest;
    }
    header.jpeg = r.Matches(0, "\xFF\xD8\xFF", 3);
    return header;
}

QByteArray WithoutOversizedPngText(const QByteArray& data)
{
    PngChunkWalker walker(data);
    QByteArray kept;
    std::size_t from = 0; // the first byte not yet copied to kept
    while (const auto chunk = walker.Next()) {
        if (!IsPngText(chunk->type) ||
            (!chunk->cut && std::int64_t(chunk->length) <= kMaxPngTextChunk))
            continue;
        kept.append(data.constData() + from, qsizetype(chunk->offset - from));
        if (chunk->cut)
            return kept;
        from = chunk->offset + chunk->Size();
    }
    if (from == 0)
        return data;
    kept.append(data.constData() + from, data.size() - qsizetype(from));
    return kept;
}

QSize MetafileDrawSize(QSize frame)
{
    const double pixels = double(frame.width()) * frame.height();
    if (frame.isEmpty() || pixels <= double(kMaxMetafilePixels))
        return frame;
    const double scale = std::sqrt(double(kMaxMetafilePixels) / pixels);
    return QSize(std::max(1, int(frame.width() * scale)), std::max(1, int(frame.height() * scale)));
}

} // namespace decode_budget
