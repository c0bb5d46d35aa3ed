#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>

// JPEG encoding and lossless transformation through libjpeg-turbo.
namespace jpeg_codec {

// The encoder quality used when none is given (the encoder's own default).
constexpr int kDefaultQuality = 75;

// Encodes the picture (alpha is dropped) at quality 1..100, or at
// kDefaultQuality when quality is 0 or out of range. Empty on failure.
QByteArray Encode(const QImage& image, int quality);

// Encodes the picture in CMYK (YCCK with the Adobe marker) at quality 1..100,
// each ink stored inverted as Adobe writes it, so that a decoder that turns
// CMYK into RGB shows the picture's colours again. Empty on failure.
QByteArray EncodeCmyk(const QImage& image, int quality);

// Turns a JPEG by 90, 180 or 270 degrees clockwise without decoding it, when the
// picture's size is a whole number of MCU blocks in the turned directions so
// that no pixel is lost. The extra markers (APPn, COM) are not copied. Empty
// when the transformation is not possible. The result keeps spaceBefore bytes
// of free room in front of its data, so that a caller who puts segments
// before the scan (prepend) does not copy the scan again.
QByteArray RotateLossless(const QByteArray& jpeg, int angle, qsizetype spaceBefore = 0);
// The same for any of the eight EXIF orientations' transforms (a mirror as
// well): the stored pixels come out as a reader showed them under that
// orientation. Empty for 1, as for a transform that would lose a pixel.
QByteArray TransformLossless(const QByteArray& jpeg, int transform, qsizetype spaceBefore = 0);

// Pixel size of a JPEG from its header; invalid when it is no JPEG.
QSize ImageSize(const QByteArray& jpeg);

// What a JPEG's header claims: its size and whether the coded data behind
// the header can hold it. The component at full resolution codes every 8x8
// block in a bit at least (arithmetic coding can spend less: no bound then).
struct HeaderClaim
{
    QSize size;               // empty when there is no frame header
    bool progressive = false; // the decoder then keeps every coefficient
    bool held = true;
};
HeaderClaim ClaimOf(const QByteArray& jpeg);

// The most memory, in bytes, one decode here may allocate for its picture (and
// for a progressive JPEG, its coefficients, counted as 32 bits a pixel); 0 for
// no limit. Process-wide; 1 GB until set.
void SetAllocationLimit(std::int64_t bytes);

// Makes the image a decode writes every pixel of (a caller's reused buffer);
// a null image fails the decode. Without one, a new image.
using ImageAllocator = std::function<QImage(const QSize&, QImage::Format)>;

// Decodes a JPEG at full size into a 32-bit picture; null when libjpeg-turbo
// cannot (damaged beyond use, or colours it does not turn into RGB), or when
// the header claims more than the bytes hold or the limit allows.
QImage Decode(const QByteArray& jpeg, const ImageAllocator& allocate = {});

// Runs a piece of a decode in steps (bands of rows): step() again and again
// until it returns false. Another thread may take over the remaining steps
// (a thread that waits for the decode, at its own priority); each step runs
// to its end on one thread.
using StepRunner = std::function<void(const std::function<bool()>& step)>;

// Decodes a JPEG at the smallest of the scales 1/8, 2/8 ... 8/8 that keeps at
// least minSize; a null image on failure. The rows are decoded in bands,
// each handed to run when one is given.
QImage DecodeScaled(const QByteArray& jpeg, QSize minSize, const ImageAllocator& allocate = {},
                    const StepRunner& run = {});
// The size DecodeScaled decodes a JPEG of that size at.
QSize ScaledSize(QSize size, QSize minSize);

} // namespace jpeg_codec
