#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

// What a decoder may spend on a picture: no more than its bytes can stand for.
// A header states a picture's size and coding; the coded data behind it must
// be large enough to hold that many pixels even at the best compression the
// coding allows. A file whose header claims more is refused before a decoder
// allocates anything for it, so a file of a few kilobytes cannot cost seconds
// and gigabytes. A download cut far short of its picture is refused as well.
namespace decode_budget {

// Bytes of one pixel of the decoded picture (every picture becomes 32-bit).
inline constexpr std::int64_t kBytesPerPixel = 4;
// Largest text chunk of a PNG that is handed to the decoder: the pixels do
// not need it, and the decoder allocates whatever length the chunk claims.
inline constexpr std::int64_t kMaxPngTextChunk = 1 << 20;
// Most pixels a metafile is drawn at: its frame is only a scale for vectors.
inline constexpr std::int64_t kMaxMetafilePixels = 2'000'000;

// What a picture's header claims.
struct Claim
{
    // The largest frame or page the header names; empty when the format is
    // not one the budget reads (its decoder's own allocation limit applies).
    QSize largest;
    // False when the coded data is too small for the pixels claimed.
    bool held = true;
};

// Reads the header of a PNG, JPEG, TIFF, GIF or BMP file and weighs the
// pixels it claims against the bytes that follow.
Claim Examine(const QByteArray& data);

// Bytes of the 32-bit picture of that size (0 for an empty size).
std::int64_t PixelBytes(QSize size);

// What a picture file says of itself before it is decoded: the size its
// header names (empty when it names none a reader here finds, as for a
// camera RAW file or anything that is not a regular file), whether it is a
// JPEG, and its length. Only the header is read.
struct FileHeader
{
    QSize size;
    bool jpeg = false;
    std::int64_t fileBytes = 0;
};
FileHeader ReadFileHeader(const QString& path);

// A PNG without its text chunks that are larger than kMaxPngTextChunk or run
// past the end of the file (the bytes after such a chunk go with it); data
// itself when it has none or is no PNG.
QByteArray WithoutOversizedPngText(const QByteArray& data);

// The size a metafile with that frame is drawn at: the frame, or the frame
// scaled down to kMaxMetafilePixels keeping its shape.
QSize MetafileDrawSize(QSize frame);

} // namespace decode_budget
