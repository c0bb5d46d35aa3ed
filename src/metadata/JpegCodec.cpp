#include "metadata/JpegCodec.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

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

QByteArray RotateLossless(const QByteArray& jpeg, int angle)
{
    int op = 0;
    switch (angle) {
    case 90:
        op = TJXOP_ROT90;
        break;
    case 180:
        op = TJXOP_ROT180;
        break;
    case 270:
        op = TJXOP_ROT270;
        break;
    default:
        return {};
    }
    Handle handle(tjInitTransform());
    if (!handle || jpeg.isEmpty())
        return {};
    tjtransform transform{};
    transform.op = op;
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjTransform(handle.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()),
                               1, &out, &size, &transform, 0);
    Buffer owned(out);
    if (rc != 0 || !out)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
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

QImage Decode(const QByteArray& jpeg)
{
    return DecodeScaled(jpeg, QSize(INT_MAX, INT_MAX));
}

QImage DecodeScaled(const QByteArray& jpeg, QSize minSize)
{
    Handle handle(tjInitDecompress());
    const QSize size = HeaderSize(handle, jpeg);
    if (size.isEmpty())
        return {};
    const int w = size.width(), h = size.height();
    int outW = w, outH = h;
    for (int denom : {8, 4, 2}) {
        const int sw = TJSCALED(w, (tjscalingfactor{1, denom}));
        const int sh = TJSCALED(h, (tjscalingfactor{1, denom}));
        if (sw >= minSize.width() && sh >= minSize.height()) {
            outW = sw;
            outH = sh;
            break;
        }
    }
    QImage image(outW, outH, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // A warning (damaged data that the decoder got past) still gives a picture.
    if (tjDecompress2(handle.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()),
                      image.bits(), outW, int(image.bytesPerLine()), outH, kPixelFormat32,
                      0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return {};
    return image;
}

} // namespace jpeg_codec
