#include "metadata/xImageRAW.h"

#include "metadata/JpegCodec.h"
#include "metadata/RawFileStream.h"
#include "metadata/RawMetadataWalk.h"
#include "platform/Gbk.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

std::atomic<std::uint64_t> g_workingMemoryLimit{0};

// LibRaw's constructor sets up shared tables of the library: several threads
// must not run it at once.
std::mutex g_constructMutex;

void IgnoreDataError(void*, const char*, int) {}
void IgnoreMemoryError(void*, const char*, const char*) {}

std::unique_ptr<LibRaw> NewDecoder()
{
    std::unique_ptr<LibRaw> decoder;
    {
        std::lock_guard lock(g_constructMutex);
        decoder = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    }
    // Damaged files are reported through the result, not on the console.
    decoder->set_dataerror_handler(IgnoreDataError, nullptr);
    decoder->set_memerror_handler(IgnoreMemoryError, nullptr);
    return decoder;
}

// Building a decoder costs more than reading the metadata of a small RAW
// file (its constructor clears and sets up several hundred kilobytes), so
// each thread keeps one. A lease recycles it when the load ends, so the next
// load finds it clean and no picture's buffers outlive their load.
class DecoderLease
{
public:
    DecoderLease()
    {
        thread_local std::unique_ptr<LibRaw> kept;
        if (!kept)
            kept = NewDecoder();
        m_decoder = kept.get();
    }
    ~DecoderLease() { m_decoder->recycle(); }
    DecoderLease(const DecoderLease&) = delete;
    DecoderLease& operator=(const DecoderLease&) = delete;

    LibRaw& operator*() const { return *m_decoder; }
    LibRaw* operator->() const { return m_decoder; }

private:
    LibRaw* m_decoder;
};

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

QString Text(const char* bytes, std::size_t capacity)
{
    return platform::FromGbkLenient(QByteArrayView(bytes, qsizetype(strnlen(bytes, capacity))));
}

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

void CxImageRAW::SetWorkingMemoryLimit(std::uint64_t bytes)
{
    g_workingMemoryLimit = bytes;
}

std::uint64_t CxImageRAW::GetWorkingMemoryLimit()
{
    return g_workingMemoryLimit;
}

int CxImageRAW::Fail(const char* message, int code)
{
    m_strError = QString::fromLatin1(message);
    m_image = QImage();
    return code;
}

int CxImageRAW::Load(const QString& path, bool bSizeRequested, bool bInfoOnly)
{
    m_bSizeRequested = bSizeRequested;
    m_info.m_strPath = path;
    CRawFileStream file(path);
    if (!file.valid())
        return Fail("CxImageRAW: cannot open the file");
    return Run(file, bInfoOnly ? Mode::InfoOnly : Mode::Pixels);
}

int CxImageRAW::Decode(std::span<const std::byte> bytes, bool bInfoOnly)
{
    CRawFileStream file(bytes);
    return Run(file, bInfoOnly ? Mode::InfoOnly : Mode::Pixels);
}

bool CxImageRAW::LoadMetadata(const QString& path)
{
    m_bSizeRequested = false;
    m_info.m_strPath = path;
    CRawFileStream file(path);
    if (!file.valid()) {
        Fail("CxImageRAW: cannot open the file");
        return false;
    }
    return Run(file, Mode::Metadata) == kDecoded;
}

bool CxImageRAW::DecodeMetadata(std::span<const std::byte> bytes)
{
    CRawFileStream file(bytes);
    return Run(file, Mode::Metadata) == kDecoded;
}

int CxImageRAW::Run(CRawFileStream& stream, Mode mode)
{
    m_image = QImage();
    m_strError.clear();
    // Nothing of an earlier load stays behind but the path.
    QString path = std::move(m_info.m_strPath);
    m_info = CRawInfo();
    m_info.m_strPath = std::move(path);
    // Everything the decoder or our walk might throw ends here: a RAW file
    // never takes the thread that decodes it down.
    try {
        // Our walk reads the same stream, without moving it.
        RawMetadataCapture capture;
        RawMetadataWalk walk(stream, capture);
        walk.Run();

        DecoderLease decoder;
        stream.seek(0, SEEK_SET);
        const int opened = decoder->open_datastream(&stream);
        if (opened != LIBRAW_SUCCESS && IsMemoryError(opened))
            return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
        // LibRaw rejects files whose image data it cannot read; our walk still
        // knows a camera RAW file by its containers, which is enough for its
        // shooting time and records.
        const bool identified = opened == LIBRAW_SUCCESS;
        if (!identified && (mode == Mode::Pixels || !walk.FoundCamera()))
            return Fail("CxImageRAW: not a raw image");

        m_info.m_wByteOrder = walk.ByteOrder();
        m_info.m_tTimestamp = identified ? decoder->imgdata.other.timestamp : walk.Timestamp();
        if (mode == Mode::InfoOnly)
            return kDecoded;

        if (identified) {
            const libraw_data_t& data = decoder->imgdata;
            m_info.m_pszDescription = Text(data.other.desc, sizeof data.other.desc);
            m_info.m_pszMake = Text(data.idata.make, sizeof data.idata.make);
            m_info.m_pszModel = Text(data.idata.model, sizeof data.idata.model);
            m_info.m_pszArtist = Text(data.other.artist, sizeof data.other.artist);
            m_info.m_nThumbWidth = data.thumbnail.twidth;
            m_info.m_nThumbHeight = data.thumbnail.theight;
            m_info.m_nRawWidth = data.sizes.raw_width;
            m_info.m_nRawHeight = data.sizes.raw_height;
            m_info.m_fIsoSpeed = data.other.iso_speed;
            m_info.m_fShutter = data.other.shutter;
            m_info.m_fAperture = data.other.aperture;
            m_info.m_fFocalLength = data.other.focal_len;
        } else {
            m_info.m_pszDescription = platform::FromGbkLenient(walk.Description());
            m_info.m_pszMake = platform::FromGbkLenient(walk.Make().trimmed());
            m_info.m_pszModel = platform::FromGbkLenient(walk.Model().trimmed());
            m_info.m_pszArtist = platform::FromGbkLenient(walk.Artist());
            m_info.m_fIsoSpeed = walk.IsoSpeed();
            m_info.m_fShutter = walk.Shutter();
            m_info.m_fAperture = walk.Aperture();
            m_info.m_fFocalLength = walk.FocalLength();
        }
        m_info.TakeCapture(capture);
        if (mode == Mode::Metadata)
            return kDecoded;

        if (m_bSizeRequested) {
            if (DecodeThumbnail(*decoder))
                return kDecoded;
            // A thumbnail that could not be read leaves the decoder closed.
            decoder->recycle();
            stream.seek(0, SEEK_SET);
            if (decoder->open_datastream(&stream) != LIBRAW_SUCCESS)
                return Fail("CxImageRAW: not a raw image");
        }
        const int decoded = DecodePixels(*decoder, stream.Size());
        const bool noImageData = decoded == kDecoded && IsOneColour(m_image);
        if (decoded == kOutOfMemory || (decoded == kDecoded && !noImageData))
            return decoded;
        // Image data that is missing or that the decoder cannot read: the
        // embedded preview is the picture, when there is one.
        const QString error =
            noImageData ? QStringLiteral("CxImageRAW: the file holds no image data") : m_strError;
        m_image = QImage();
        decoder->recycle();
        stream.seek(0, SEEK_SET);
        if (!m_bSizeRequested && decoder->open_datastream(&stream) == LIBRAW_SUCCESS &&
            DecodeThumbnail(*decoder)) {
            m_strError.clear();
            return kDecoded;
        }
        m_strError = error;
        return kFailed;
    } catch (const std::bad_alloc&) {
        return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
    } catch (...) {
        return Fail("CxImageRAW: corrupt data");
    }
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
    m_image = Flipped(image, decoder.imgdata.sizes.flip);
    return !m_image.isNull();
}

int CxImageRAW::DecodePixels(LibRaw& decoder, std::uint64_t fileSize)
{
    if (ClaimsMoreThanHeld(decoder, fileSize))
        return Fail("CxImageRAW: the file holds no image data");
    libraw_data_t& data = decoder.imgdata;
    data.params.user_qual = m_nQuality;
    // A preview without a thumbnail needs no more than half the sensor's size.
    data.params.half_size = m_bSizeRequested ? 1 : 0;

    const std::uint64_t limit = g_workingMemoryLimit;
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
    m_image = ToImage(*bitmap);
    if (m_image.isNull())
        return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
    return kDecoded;
}
