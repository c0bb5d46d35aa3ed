#include "metadata/JpegCodec.h"

#include "metadata/JpegSegments.h"
#include "metadata/Orientation.h"

#include <turbojpeg.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <span>
#include <utility>

namespace jpeg_codec {
namespace {

struct HandleDeleter
{
    void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

struct BufferDeleter
{
    void operator()(unsigned char* p) const { tjFree(p); }
};
using Buffer = std::unique_ptr<unsigned char, BufferDeleter>;

// The layout of a 32-bit QImage pixel in memory.
constexpr int kPixelFormat32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

const unsigned char* Bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// Asks for huge pages behind a large buffer that is about to be written:
// touching fresh memory a 4 KB page at a time costs several milliseconds a
// megabyte on some virtual machines, a multiple of the work done in it.
// Only advice; where it is not taken, nothing changes.
void AdviseLargePages(char* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace

QByteArray Encode(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    if (quality < 1 || quality > 100)
        quality = kDefaultQuality;

    QImage source = image;
    int pixelFormat = kPixelFormat32;
    int subsampling = TJSAMP_420;
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    case QImage::Format_Grayscale8:
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        break;
    default:
        source = source.convertToFormat(QImage::Format_RGB32);
        if (source.isNull())
            return {};
        break;
    }

    Handle handle(tjInitCompress());
    if (!handle)
        return {};
    // Encoded straight into the result: a big picture is not copied again.
    const unsigned long bound = tjBufSize(source.width(), source.height(), subsampling);
    if (bound == static_cast<unsigned long>(-1) || bound > static_cast<unsigned long>(INT_MAX))
        return {};
    QByteArray result(qsizetype(bound), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    unsigned long size = bound;
    if (tjCompress2(handle.get(), source.constBits(), source.width(), int(source.bytesPerLine()),
                    source.height(), pixelFormat, &out, &size, subsampling, quality,
                    TJFLAG_NOREALLOC) != 0)
        return {};
    result.truncate(qsizetype(size));
    return result;
}

QByteArray EncodeCmyk(const QImage& image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    if (quality < 1 || quality > 100)
        quality = kDefaultQuality;
    // A decoder shows an inverted ink c with the inverted black k as c * k / 255:
    // black takes the brightest channel, each ink the rest.
    const int w = rgb.width(), h = rgb.height();
    QByteArray inks(qsizetype(w) * h * 4, Qt::Uninitialized);
    qsizetype at = 0;
    for (int y = 0; y < h; ++y) {
        const std::span<const QRgb> row(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)),
                                        std::size_t(w));
        for (const QRgb pixel : row) {
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            const int k = std::max({r, g, b});
            const auto ink = [k](int v) { return char(k == 0 ? 0 : (v * 255 + k / 2) / k); };
            inks[at++] = ink(r);
            inks[at++] = ink(g);
            inks[at++] = ink(b);
            inks[at++] = char(k);
        }
    }
    Handle handle(tjInitCompress());
    if (!handle)
        return {};
    const unsigned long bound = tjBufSize(w, h, TJSAMP_444);
    if (bound == static_cast<unsigned long>(-1) || bound > static_cast<unsigned long>(INT_MAX))
        return {};
    QByteArray result(qsizetype(bound), Qt::Uninitialized);
    auto* encoded = reinterpret_cast<unsigned char*>(result.data());
    unsigned long size = bound;
    if (tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(inks.constData()), w,
                    w * 4, h, TJPF_CMYK, &encoded, &size, TJSAMP_444, quality,
                    TJFLAG_NOREALLOC) != 0)
        return {};
    result.truncate(qsizetype(size));
    return result;
}

QByteArray RotateLossless(const QByteArray& jpeg, int angle, qsizetype spaceBefore)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return {};
    return TransformLossless(jpeg, orientation::OfTurn(angle), spaceBefore);
}

QByteArray TransformLossless(const QByteArray& jpeg, int transform, qsizetype spaceBefore)
{
    // The library's operation for each orientation's transform.
    struct TransformOp
    {
        int transform;
        int op;
    };
    constexpr TransformOp kOps[] = {
        {2, TJXOP_HFLIP}, {3, TJXOP_ROT180},     {4, TJXOP_VFLIP},  {5, TJXOP_TRANSPOSE},
        {6, TJXOP_ROT90}, {7, TJXOP_TRANSVERSE}, {8, TJXOP_ROT270},
    };
    const auto row = std::find_if(std::begin(kOps), std::end(kOps),
                                  [&](const TransformOp& r) { return r.transform == transform; });
    if (row == std::end(kOps))
        return {};
    const int op = row->op;
    Handle handle(tjInitTransform());
    if (!handle || jpeg.isEmpty() || spaceBefore < 0)
        return {};
    // The turned picture goes straight into the result, not through a buffer
    // of the library's that would be copied once more: the most a picture of
    // that size and subsampling can take, of which only what is written is
    // ever touched.
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), &w,
                            &h, &subsampling, &colorspace) != 0)
        return {};
    if (orientation::SwapsSides(transform))
        std::swap(w, h);
    const unsigned long bound = tjBufSize(w, h, subsampling);
    if (bound == static_cast<unsigned long>(-1) ||
        bound > static_cast<unsigned long>(INT_MAX - spaceBefore))
        return {};
    QByteArray result(spaceBefore + qsizetype(bound), Qt::Uninitialized);
    AdviseLargePages(result.data(), std::size_t(result.size()));
    const std::span<char> room(result.data(), std::size_t(result.size()));
    auto* out = reinterpret_cast<unsigned char*>(room.subspan(std::size_t(spaceBefore)).data());
    unsigned long size = bound;
    tjtransform how{};
    how.op = op;
    how.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    if (tjTransform(handle.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), 1, &out,
                    &size, &how, TJFLAG_NOREALLOC) != 0 ||
        size == 0 || size > bound)
        return {};
    result.truncate(spaceBefore + qsizetype(size));
    // Erasing from the front only moves the start: the room stays in front.
    result.remove(0, spaceBefore);
    return result;
}

namespace {

// The picture size from the JPEG header; empty when it cannot be read.
QSize HeaderSize(const Handle& handle, const QByteArray& jpeg)
{
    if (!handle || jpeg.isEmpty())
        return {};
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), &w,
                            &h, &subsampling, &colorspace) != 0)
        return {};
    return QSize(w, h);
}

} // namespace

QSize ImageSize(const QByteArray& jpeg)
{
    return HeaderSize(Handle(tjInitDecompress()), jpeg);
}

namespace {

std::atomic<std::int64_t> g_allocationLimit{std::int64_t(1) << 30};

// Start-of-frame markers: 0xC0 to 0xCF but DHT, JPG and DAC.
bool IsStartOfFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

HeaderClaim ClaimOf(const QByteArray& jpeg)
{
    HeaderClaim claim;
    JpegSegmentWalker walker(std::as_bytes(std::span(jpeg.constData(), std::size_t(jpeg.size()))));
    std::uint8_t frame = 0;
    while (const std::optional<JpegSegment> segment = walker.Next()) {
        if (frame != 0 || !IsStartOfFrame(segment->marker))
            continue;
        const ByteReader fields = segment->Data();
        const std::optional<std::uint16_t> h = fields.U16BE(1);
        const std::optional<std::uint16_t> w = fields.U16BE(3);
        if (h && w) {
            frame = segment->marker;
            claim.size = QSize(*w, *h);
        }
    }
    claim.progressive = frame == 0xC2 || frame == 0xC6 || frame == 0xCA || frame == 0xCE;
    const bool arithmetic = frame >= 0xC9;
    if (frame == 0 || arithmetic || claim.size.isEmpty() || !walker.ReachedHeaderEnd())
        return claim;
    // A few bytes of slack for a last partial byte and the end marker.
    const double blocks =
        std::ceil(claim.size.width() / 8.0) * std::ceil(claim.size.height() / 8.0);
    const double scan = double(jpeg.size()) - double(walker.HeaderEnd());
    claim.held = (scan + 64) * 8 >= blocks;
    return claim;
}

void SetAllocationLimit(std::int64_t bytes)
{
    g_allocationLimit = bytes;
}

QImage Decode(const QByteArray& jpeg, const ImageAllocator& allocate)
{
    return DecodeScaled(jpeg, QSize(INT_MAX, INT_MAX), allocate);
}

namespace {

// Rows decoded in one step: about a millisecond of work, so that a thread
// that comes to wait for the decode takes it over soon.
constexpr int kBandRows = 16;

// The library's errors end the step that met them, through the jump set in
// that step's own frame; warnings (damage it got past) only count.
struct ErrorManager
{
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

// A libjpeg decompressor over a JPEG in memory, destroyed with its object.
class Decompressor
{
public:
    explicit Decompressor(const QByteArray& jpeg)
    {
        m_info.err = jpeg_std_error(&m_error.pub);
        m_error.pub.error_exit = ErrorExit;
        m_error.pub.output_message = NoMessage;
        jpeg_create_decompress(&m_info);
        jpeg_mem_src(&m_info, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&m_info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& Info() { return m_info; }
    std::jmp_buf& Jump() { return m_error.jump; }

private:
    ErrorManager m_error;
    jpeg_decompress_struct m_info{};
};

// The smallest n of n/8 whose picture keeps at least minSize (8 when none).
int EighthsFor(const QSize& size, const QSize& minSize)
{
    for (int n = 1; n < 8; ++n) {
        const tjscalingfactor factor{n, 8};
        if (TJSCALED(size.width(), factor) >= minSize.width() &&
            TJSCALED(size.height(), factor) >= minSize.height())
            return n;
    }
    return 8;
}

// The header read and the output set up; false on an error. Each libjpeg
// call that can fail runs behind the jump set here.
bool StartDecode(Decompressor& d, int eighths)
{
    jpeg_decompress_struct& info = d.Info();
    if (setjmp(d.Jump()))
        return false;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    info.dct_method = JDCT_ISLOW;
    // A progressive picture's scans are all read here.
    return jpeg_start_decompress(&info) == TRUE;
}

// Decodes the next band of rows into the image; false on an error.
bool DecodeBand(Decompressor& d, QImage& image)
{
    jpeg_decompress_struct& info = d.Info();
    if (setjmp(d.Jump()))
        return false;
    const JDIMENSION end =
        std::min<JDIMENSION>(info.output_height, info.output_scanline + kBandRows);
    while (info.output_scanline < end) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    return true;
}

} // namespace

QSize ScaledSize(QSize size, QSize minSize)
{
    const tjscalingfactor factor{EighthsFor(size, minSize), 8};
    return QSize(TJSCALED(size.width(), factor), TJSCALED(size.height(), factor));
}

QImage DecodeScaled(const QByteArray& jpeg, QSize minSize, const ImageAllocator& allocate,
                    const StepRunner& run)
{
    Handle handle(tjInitDecompress());
    const QSize size = HeaderSize(handle, jpeg);
    if (size.isEmpty())
        return {};
    const HeaderClaim claim = ClaimOf(jpeg);
    if (!claim.held)
        return {};
    const int eighths = EighthsFor(size, minSize);
    const int outW = TJSCALED(size.width(), (tjscalingfactor{eighths, 8}));
    const int outH = TJSCALED(size.height(), (tjscalingfactor{eighths, 8}));
    // The picture, and for a progressive JPEG the coefficients of the whole
    // picture whatever the scale, must fit the limit.
    const std::int64_t limit = g_allocationLimit;
    const std::int64_t out = std::int64_t(outW) * outH * 4;
    const std::int64_t coefficients =
        claim.progressive ? std::int64_t(size.width()) * size.height() * 4 : 0;
    if (limit > 0 && (out > limit || coefficients > limit))
        return {};

    const auto steps = [&run](const std::function<bool()>& step) {
        if (run)
            run(step);
        else
            while (step()) {
            }
    };
    Decompressor d(jpeg);
    bool ok = false;
    steps([&] {
        ok = StartDecode(d, eighths);
        return false;
    });
    if (!ok || int(d.Info().output_width) != outW || int(d.Info().output_height) != outH ||
        d.Info().output_components != 4)
        return {};
    QImage image = allocate ? allocate(QSize(outW, outH), QImage::Format_RGB32)
                            : QImage(outW, outH, QImage::Format_RGB32);
    if (image.isNull() || image.size() != QSize(outW, outH) ||
        image.format() != QImage::Format_RGB32)
        return {};
    steps([&] {
        ok = ok && DecodeBand(d, image);
        return ok && d.Info().output_scanline < d.Info().output_height;
    });
    // Damaged data the library got past still gives a picture; what it read
    // after the last row is not needed.
    jpeg_abort_decompress(&d.Info());
    return ok ? image : QImage();
}

} // namespace jpeg_codec
