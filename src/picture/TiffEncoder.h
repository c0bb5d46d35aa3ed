#pragma once

#include "metadata/PropertyItems.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class QImage;

// The pixels of a TIFF file, coded again as the file coded them: its
// compression where it is one written here (none, LZW, Deflate, PackBits),
// else LZW, which keeps every pixel; the horizontal predictor where the
// file used one. Pictures are written as 8-bit RGB, RGB with alpha, or grey
// when the file was grey and the picture still is.

inline constexpr std::uint16_t kTiffNoCompression = 1;
inline constexpr std::uint16_t kTiffLzw = 5;
inline constexpr std::uint16_t kTiffDeflate = 8;
inline constexpr std::uint16_t kTiffOldDeflate = 32946;
inline constexpr std::uint16_t kTiffPackBits = 32773;

struct TiffPixelCoding
{
    std::uint16_t compression = kTiffNoCompression;
    bool predictor = false; // horizontal differencing (Predictor 2)
    bool grey = false;      // the file's picture is grey (one sample)
};

// How the TIFF file whose items these are codes its pixels, as a save
// writes them again.
TiffPixelCoding TiffPixelCodingOf(const CPropertyItems& fileItems);

// The coded strips and the entries that describe them: sizes, samples,
// compression, strip layout. StripOffsets holds zeros until the strips find
// their places in the file.
struct TiffPixels
{
    std::vector<PropertyItem> entries;
    std::vector<QByteArray> strips;
};
TiffPixels EncodeTiffPixels(const QImage& image, const TiffPixelCoding& coding);

// A page of a TIFF file after the first: its pixels and the other entries
// of its directory (numbers in little-endian order, as property items hold
// them).
struct TiffPage
{
    TiffPixels pixels;
    std::vector<PropertyItem> entries;
};

// An entry of SHORT (type 3) or LONG (type 4) numbers, little-endian.
PropertyItem TiffNumberItem(std::uint16_t tag, std::uint16_t type,
                            const std::vector<std::uint32_t>& values);

// The codings themselves (TIFF 6.0): PackBits runs, and LZW with its 9- to
// 12-bit codes, a clear code at the start and when the table fills, and the
// code width growing one code early.
QByteArray PackBits(const QByteArray& bytes);
QByteArray Lzw(const QByteArray& bytes);
