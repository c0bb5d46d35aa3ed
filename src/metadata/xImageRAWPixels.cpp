// The pixels of the RAW decode adapter: the decode of the sensor data or the
// embedded thumbnail into a picture. The identification and the metadata, which
// need no pixels, are in xImageRAW.cpp.

#include "metadata/xImageRAW.h"

#include "metadata/JpegCodec.h"
#include "metadata/RawFileStream.h"

#include <libraw/libraw.h>

#include <QImage>

#include <algorithm>
#include <memory>

namespace {

bool IsMemoryError(int code)
{
    return code == LIBRAW_UNSUFFICIENT_MEMORY || code == LIBRAW_MEMPOOL_OVERFLOW ||
           code == LIBRAW_TOO_BIG;
}

struct MemImageDeleter
{
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

// The pixels of a row of a 32-bit picture.
std::span<QRgb> ScanLine(QImage& image, int y)
{
    return {reinterpret_cast<QRgb*>(image.scanLine(y)), std::size_t(image.width())};
}

std::span<const QRgb> ConstScanLine(const QImage& image, int y)
{
    return {reinterpret_cast<const QRgb*>(image.constScanLine(y)), std::size_t(image.width())};
}

// An 8-bit RGB or grey bitmap of the decoder as a 32-bit picture; null when
// the picture cannot be allocated.
QImage ToImage(const libraw_processed_image_t& bitmap)
{
    if (bitmap.type != LIBRAW_IMAGE_BITMAP || bitmap.bits != 8 ||
        (bitmap.colors != 3 && bitmap.colors != 1) || bitmap.width == 0 || bitmap.height == 0)
        return {};
    const std::size_t rowBytes = std::size_t(bitmap.width) * bitmap.colors;
    if (std::size_t(bitmap.data_size) < rowBytes * bitmap.height)
        return {};
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The bitmap's bytes follow its header in the decoder's allocation.
    const std::span<const unsigned char> pixels(bitmap.data, rowBytes * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        const std::span<const unsigned char> row =
            pixels.subspan(rowBytes * std::size_t(y), rowBytes);
        const std::span<QRgb> out = ScanLine(image, y);
        for (std::size_t x = 0; x < out.size(); ++x) {
            if (bitmap.colors == 3)
                out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            else
                out[x] = qRgb(row[x], row[x], row[x]);
        }
    }
    return image;
}

// Turns a picture by the decoder's flip value (bit 2: rows and columns
// swapped; bit 1: rows reversed; bit 0: columns reversed), as the decoder
// turns the pixels of a full decode.
QImage Flipped(const QImage& source, int flip)
{
    if (flip == 0 || source.isNull())
        return source;
    const int w = source.width();
    const int h = source.height();
    const bool swap = flip & 4;
    QImage out(swap ? h : w, swap ? w : h, source.format());
    if (out.isNull())
        return {};
    for (int row = 0; row < out.height(); ++row) {
        const std::span<QRgb> line = ScanLine(out, row);
        for (int col = 0; col < out.width(); ++col) {
            int r = swap ? col : row;
            int c = swap ? row : col;
            if (flip & 2)
                r = h - 1 - r;
            if (flip & 1)
                c = w - 1 - c;
            line[std::size_t(col)] = ConstScanLine(source, r)[std::size_t(c)];
        }
    }
    return out;
}

// TRUE when all but a few pixels have the colour of the middle one: what a
// file whose image data was cut away decodes to (the bytes that are left fill
// a few rows at the top, the decoder's edges a column). A camera's sensor data
// is never that flat.
bool IsOneColour(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    const qint64 allowed = qint64(image.width()) * image.height() / 100;
    qint64 others = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (const QRgb pixel : ConstScanLine(image, y))
            if (pixel != middle && ++others > allowed)
                return false;
    }
    return true;
}

// Sensor samples one byte of a camera's coded data may stand for at most:
// the best lossless codings spend a bit or more on a sample, the lossy ones
// a good part of one.
constexpr std::uint64_t kSamplesPerCodedByte = 64;

// TRUE when the header claims image data that the file's bytes cannot hold:
// data that starts past the end, a stated data size larger than what follows
// its start, or more samples than the bytes left could code. The decoder
// would allocate for the whole sensor and then decode next to nothing.
bool ClaimsMoreThanHeld(LibRaw& decoder, std::uint64_t fileSize)
{
    const unpacker_data_t& unpacker = decoder.get_internal_data_pointer()->unpacker_data;
    const std::uint64_t offset = std::uint64_t(std::max<INT64>(0, unpacker.data_offset));
    if (offset >= fileSize)
        return true;
    const std::uint64_t held = fileSize - offset;
    if (unpacker.data_size > held)
        return true;
    const libraw_image_sizes_t& sizes = decoder.imgdata.sizes;
    const std::uint64_t samples = std::uint64_t(sizes.raw_width) * sizes.raw_height;
    return samples / kSamplesPerCodedByte > held;
}

} // namespace

int CxImageRAW::Load(const QString& path, bool bSizeRequested, bool bInfoOnly)
{
    m_bSizeRequested = bSizeRequested;
    m_info.m_strPath = path;
    CRawFileStream file(path);
    if (!file.valid())
        return Fail("CxImageRAW: cannot open the file");
    return Run(file, bInfoOnly ? Mode::InfoOnly : Mode::Pixels, &CxImageRAW::DecodeImage);
}

int CxImageRAW::Decode(std::span<const std::byte> bytes, bool bInfoOnly)
{
    CRawFileStream file(bytes);
    return Run(file, bInfoOnly ? Mode::InfoOnly : Mode::Pixels, &CxImageRAW::DecodeImage);
}

const QImage& CxImageRAW::Image() const
{
    static const QImage kNone;
    return m_image ? *m_image : kNone;
}

QImage CxImageRAW::TakeImage()
{
    QImage image = m_image ? std::move(*m_image) : QImage();
    m_image.reset();
    return image;
}

int CxImageRAW::DecodeImage(LibRaw& decoder, CRawFileStream& stream)
{

    if (m_bSizeRequested) {
        if (DecodeThumbnail(decoder))
            return kDecoded;
        // A thumbnail that could not be read leaves the decoder closed.
        decoder.recycle();
        stream.seek(0, SEEK_SET);
        if (decoder.open_datastream(&stream) != LIBRAW_SUCCESS)
            return Fail("CxImageRAW: not a raw image");
    }
    const int decoded = DecodePixels(decoder, stream.Size());
    const bool noImageData = decoded == kDecoded && IsOneColour(Image());
    if (decoded == kOutOfMemory || (decoded == kDecoded && !noImageData))
        return decoded;
    // Image data that is missing or that the decoder cannot read: the
    // embedded preview is the picture, when there is one.
    const QString error =
        noImageData ? QStringLiteral("CxImageRAW: the file holds no image data") : m_strError;
    m_image.reset();
    decoder.recycle();
    stream.seek(0, SEEK_SET);
    if (!m_bSizeRequested && decoder.open_datastream(&stream) == LIBRAW_SUCCESS &&
        DecodeThumbnail(decoder)) {
        m_strError.clear();
        return kDecoded;
    }
    m_strError = error;
    return kFailed;
}

bool CxImageRAW::DecodeThumbnail(LibRaw& decoder)
{
    if (decoder.imgdata.thumbnail.twidth == 0 || decoder.unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    const MemImage thumb(decoder.dcraw_make_mem_thumb(&error));
    if (!thumb)
        return false;
    QImage image;
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        const QByteArray jpeg = QByteArray::fromRawData(reinterpret_cast<const char*>(thumb->data),
                                                        qsizetype(thumb->data_size));
        image = jpeg_codec::Decode(jpeg);
        if (image.isNull())
            image = QImage::fromData(jpeg);
        if (!image.isNull() && image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
    } else {
        image = ToImage(*thumb);
    }
    if (image.isNull())
        return false;
    // The camera stores its thumbnail as the sensor lies; turn it as the full
    // decode would be turned.
    QImage turned = Flipped(image, decoder.imgdata.sizes.flip);
    if (turned.isNull())
        return false;
    m_image = std::make_shared<QImage>(std::move(turned));
    return true;
}

int CxImageRAW::DecodePixels(LibRaw& decoder, std::uint64_t fileSize)
{
    if (ClaimsMoreThanHeld(decoder, fileSize))
        return Fail("CxImageRAW: the file holds no image data");
    libraw_data_t& data = decoder.imgdata;
    data.params.user_qual = m_nQuality;
    // A preview without a thumbnail needs no more than half the sensor's size.
    data.params.half_size = m_bSizeRequested ? 1 : 0;

    const std::uint64_t limit = GetWorkingMemoryLimit();
    if (limit != 0) {
        // Raw data, the four-channel working image, the decoder's RGB copy and
        // our picture.
        const std::uint64_t raw = std::uint64_t(data.sizes.raw_width) * data.sizes.raw_height * 2;
        const std::uint64_t pixels = std::uint64_t(data.sizes.width) * data.sizes.height;
        const std::uint64_t working = (m_bSizeRequested ? pixels / 4 : pixels) * 8;
        if (raw + working + pixels * (3 + 4) > limit)
            return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
    }

    int result = decoder.unpack();
    if (result != LIBRAW_SUCCESS)
        return IsMemoryError(result) ? Fail("CxImage::Create can't allocate memory", kOutOfMemory)
                                     : Fail("CxImageRAW: missing raw decoder");
    result = decoder.dcraw_process();
    if (result != LIBRAW_SUCCESS)
        return IsMemoryError(result) ? Fail("CxImage::Create can't allocate memory", kOutOfMemory)
                                     : Fail("CxImageRAW: corrupt data");
    int error = 0;
    MemImage bitmap(decoder.dcraw_make_mem_image(&error));
    if (!bitmap)
        return IsMemoryError(error) ? Fail("CxImage::Create can't allocate memory", kOutOfMemory)
                                    : Fail("Create");
    // The decoder's working image goes before our copy is made.
    decoder.recycle();
    if (bitmap->width == 0 || bitmap->height == 0)
        return Fail("CxImage::Create : width and height must be greater than zero");
    QImage image = ToImage(*bitmap);
    if (image.isNull())
        return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
    m_image = std::make_shared<QImage>(std::move(image));
    return kDecoded;
}
