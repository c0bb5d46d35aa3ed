#include "picture/Picture.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/Orientation.h"
#include "metadata/TagDictionaries.h"
#include "metadata/TiffTags.h"
#include "metadata/xImageRAW.h"
#include "picture/DecodeBudget.h"
#include "picture/ImageFilter.h"
#include "picture/JpegQuality.h"
#include "picture/JpegResave.h"
#include "picture/JpegTrailer.h"
#include "picture/MetadataWriteBack.h"
#include "picture/PictureLoader.h"
#include "picture/PixelPool.h"
#include "picture/ShrinkFit.h"
#include "picture/TiffEncoder.h"
#include "picture/TiffPages.h"
#include "picture/WmfPlayer.h"
#include "platform/Clipboard.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/RegularFile.h"
#include "platform/SafeWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <utility>

namespace {

// Room for the metadata segments in front of a losslessly turned scan: an
// EXIF block with its thumbnail, XMP and a colour profile fit; more costs one
// copy of the scan.
constexpr qsizetype kTurnedHeadRoom = 256 * 1024;
// Largest picture a decode may allocate, in MB, unless SetAllocationLimit
// says otherwise: a 32-bit picture of 268 megapixels.
constexpr int kAllocationLimitMb = 1024;
std::atomic<int> g_allocationLimitMb{kAllocationLimitMb};

bool IsJpegData(const QByteArray& data)
{
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
           static_cast<unsigned char>(data[1]) == 0xD8 &&
           static_cast<unsigned char>(data[2]) == 0xFF;
}

bool IsTiffData(const QByteArray& data)
{
    return data.startsWith(QByteArrayView("II*\0", 4)) ||
           data.startsWith(QByteArrayView("MM\0*", 4));
}

// Pages of a TIFF file (1 for other files).
int TiffPageCount(const QByteArray& data)
{
    if (!IsTiffData(data))
        return 1;
    CPropertyItems file;
    file.Load(data);
    return file.FrameCount();
}

} // namespace

// A file to write: a head followed by the body's bytes from bodyFrom on (a
// JPEG's new segments, then the encoder's scan without another copy of it),
// then the tail (what the file held behind its picture).
struct EncodedFile
{
    QByteArray head;
    QByteArray body;
    qsizetype bodyFrom = 0;
    QByteArray tail;
    bool tiffPages = false; // the body is every page of a TIFF file, each in its coding
    qsizetype Size() const { return head.size() + body.size() - bodyFrom + tail.size(); }
};

namespace {

bool WriteEncodedNew(const QString& target, const EncodedFile& file)
{
    return platform::WriteFileAtomicNew(
        target, {file.head, QByteArrayView(file.body).sliced(file.bodyFrom), file.tail});
}

// Over the picture's own file: only while it is still the file decoded, up
// to the moment it is replaced (errno ESTALE when another program replaced
// it meanwhile; its file is left as that program wrote it).
bool WriteEncodedOver(const QString& target, const EncodedFile& file,
                      const platform::CFileStamp& decoded)
{
    return platform::WriteFileAtomicOver(
        target, {file.head, QByteArrayView(file.body).sliced(file.bodyFrom), file.tail}, decoded);
}

QString Extension(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1) : QString();
}

// A name in the folder that no file has yet: base + ext, else base(n) + ext.
QString FreeName(const QString& folder, const QString& base, const QString& ext)
{
    QString candidate = folder + QLatin1Char('/') + base + ext;
    for (int n = 1; platform::PathExists(candidate) && n < 100000; ++n)
        candidate = folder + QLatin1Char('/') + base + QStringLiteral("(%1)").arg(n) + ext;
    return candidate;
}

// Checks an encoded picture before it replaces anything: it must be a picture
// of the expected size in the expected format.
bool EncodedPictureIsSound(const QByteArray& bytes, const QByteArray& format, const QSize& size)
{
    if (format == "jpeg")
        return jpeg_codec::ImageSize(bytes) == size;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    return reader.canRead() && reader.size() == size;
}

std::atomic<int> g_decodeCount{0};

QImage PooledImage(const QSize& size, QImage::Format format)
{
    return CPixelPool::Shared().NewImage(size, format);
}

} // namespace

int AngleOfOrientation(int orientation)
{
    return orientation::PartsOf(orientation).angle;
}

QImage OrientedImage(const QImage& image, int orientation)
{
    const orientation::Parts parts = orientation::PartsOf(orientation);
    QImage out = parts.mirrored ? image.mirrored(true, false) : image;
    if (parts.angle != 0)
        out = out.transformed(QTransform().rotate(parts.angle));
    return out;
}

// Reads the frames of an animation or the pages of a TIFF one after the other.
struct CPicture::FrameReader
{
    explicit FrameReader(const QByteArray& data)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(false);
    }
    QBuffer buffer;
    QImageReader reader;
    int next = 0; // index of the frame the next read returns
};

CPicture::CPicture(const QString& path, int cx, int cy, bool bAutoRotate)
    : m_bAutoRotate(bAutoRotate)
{
    Load(path, cx, cy, bAutoRotate);
}

CPicture::CPicture() = default;

CPicture::CPicture(QIODevice* file)
{
    if (!file || (!file->isOpen() && !file->open(QIODevice::ReadOnly)))
        return;
    if (!file->isSequential())
        file->seek(0);
    if (LoadFromBytes(file->readAll(), 0, 0))
        Finish(false);
}

CPicture::CPicture(const void* data, qsizetype size)
{
    if (!data || size <= 0)
        return;
    if (LoadFromBytes(QByteArray(static_cast<const char*>(data), size), 0, 0))
        Finish(false);
}

CPicture::~CPicture() = default;

void CPicture::Reset()
{
    m_nStatus = kNotLoaded;
    m_nFrameCount = 1;
    m_nFrame = 0;
    m_nFrameDelay = 0;
    m_image = QImage();
    m_displayCache = QImage();
    m_pRaw.reset();
    m_frames.reset();
    m_tiffPages.reset();
    m_items = CPropertyItems();
    m_data.clear();
    m_stamp = {};
    m_bRotated = false;
    m_bPixelsChanged = false;
    m_bMetadataDropped = false;
    m_nLoadTransform = orientation::kUpright;
    m_loadTurnKey = 0;
    m_bReduced = false;
    m_fullSize = QSize();
    m_histogram.dwMaxGrey = 0;
}

int CPicture::Load(const QString& path, int cx, int cy, bool bAutoRotate)
{
    Reset();
    m_strPath = path;
    m_bAutoRotate = bAutoRotate;
    if (cx == 0 || cy == 0)
        cx = cy = 0;

    if (!IsRawFileName(path)) {
        if (!LoadWithRetries(cx, cy, 3))
            return m_nStatus = kNotLoaded;
        return Finish(bAutoRotate);
    }

    // A preview of a RAW file: first the camera's companion thumbnail, or
    // whatever picture the reader finds in the RAW file itself.
    if (cx != 0) {
        const QString companion = FindCompanionFile(path);
        if (!companion.isEmpty())
            m_strPath = companion;
        if (LoadWithRetries(cx, cy, 1) && !m_image.isNull())
            return Finish(bAutoRotate);
        const QString kept = m_strPath;
        Reset();
        m_strPath = kept;
    }

    m_nStatus = LoadRaw(path, cx != 0);
    if (m_nStatus == kNotLoaded || m_nStatus == kRawOutOfMemory)
        return m_nStatus;
    return Finish(bAutoRotate);
}

int CPicture::LoadForDisplay(const QString& path, const QSize& box, bool bAutoRotate)
{
    m_reduceBox = box;
    const int status = Load(path, 0, 0, bAutoRotate);
    m_reduceBox = QSize();
    return status;
}

QByteArray CPicture::DropFileData()
{
    if (!m_bReduced || m_nFrameCount > 1 || m_nStatus != kLoaded)
        return {};
    m_frames.reset();
    return std::exchange(m_data, QByteArray());
}

int CPicture::LoadRaw(const QString& path, bool bSizeRequested)
{
    auto raw = std::make_unique<CxImageRAW>();
    const int result = raw->Load(path, bSizeRequested, false);
    if (result == CxImageRAW::kFailed)
        return kNotLoaded;
    m_pRaw = std::move(raw);
    m_ftLastWrite = platform::LastWriteTime(m_strPath);
    m_stamp = platform::CFileStamp::Of(m_strPath);
    if (result == CxImageRAW::kOutOfMemory) {
        m_image = QImage();
        return kRawOutOfMemory;
    }
    m_image = m_pRaw->TakeImage();
    NormalizeFormat();
    // A RAW file's items come from no container the property reader knows, so
    // the picture's size is the decoded one.
    m_items.SetSize(m_image.size());
    return kLoaded;
}

namespace {

// The most bytes a picture file may hold, by type: more than any picture the
// decoders accept within their allocation limit needs. Compressed types get
// half of it; raw pixels with their headers get the whole limit and a little.
qint64 PictureFileSizeLimit(const QString& path)
{
    constexpr qint64 kUncompressed = (qint64(kAllocationLimitMb) + 16) << 20;
    constexpr qint64 kCompressed = qint64(kAllocationLimitMb / 2) << 20;
    static const QStringList compressed = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                           QStringLiteral("jpe"), QStringLiteral("jfif"),
                                           QStringLiteral("png"), QStringLiteral("gif"),
                                           QStringLiteral("webp")};
    return compressed.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive) ? kCompressed
                                                                              : kUncompressed;
}

} // namespace

bool CPicture::ReadFile(const QString& path, QByteArray& data, QDateTime& lastWrite,
                        platform::CFileStamp& stamp) const
{
    // Only a regular file within the size limit: a FIFO would wait for a
    // writer and a device such as /dev/zero never ends. The time is that of
    // the bytes read, so a later change shows as a newer time and the
    // pre-loader decodes again.
    return platform::ReadRegularFile(path, PictureFileSizeLimit(path), &data, &lastWrite, &stamp);
}

bool CPicture::LoadWithRetries(int cx, int cy, int tries)
{
    QByteArray failed;
    bool haveFailed = false;
    for (int attempt = 0; attempt <= tries; ++attempt) {
        QByteArray data = std::exchange(m_readBuffer, QByteArray());
        QDateTime lastWrite;
        platform::CFileStamp stamp;
        bool read = false;
        RunStep([&] { read = ReadFile(m_strPath, data, lastWrite, stamp); });
        if (!read)
            continue;
        // The same bytes decode the same way; only changed bytes are worth a try.
        if (haveFailed && data == failed)
            continue;
        m_ftLastWrite = lastWrite;
        m_stamp = stamp;
        if (LoadFromBytes(data, cx, cy))
            return true;
        failed = data;
        haveFailed = true;
        m_image = QImage();
        m_frames.reset();
    }
    return false;
}

void CPicture::RunStep(const std::function<void()>& work)
{
    if (!m_run) {
        work();
        return;
    }
    m_run([&work] {
        work();
        return false;
    });
}

int CPicture::DecodeCount()
{
    return g_decodeCount.load();
}

void CPicture::SetAllocationLimit(int megabytes)
{
    g_allocationLimitMb = megabytes > 0 ? megabytes : kAllocationLimitMb;
    QImageReader::setAllocationLimit(g_allocationLimitMb);
    jpeg_codec::SetAllocationLimit(std::int64_t(g_allocationLimitMb) << 20);
}

int CPicture::GetAllocationLimit()
{
    return g_allocationLimitMb;
}

bool CPicture::LoadFromBytes(QByteArray data, int cx, int cy)
{
    ++g_decodeCount;
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(g_allocationLimitMb); });
    m_data = std::move(data);
    // A header that claims more than the file's bytes can hold is refused
    // before any decoder allocates for it. A full picture must also fit the
    // allocation limit as 32 bits a pixel (what every picture becomes); a
    // JPEG decoded at a reduced scale allocates only that.
    decode_budget::Claim claim;
    RunStep([&] {
        m_items.Load(m_data);
        claim = decode_budget::Examine(m_data);
    });
    if (!claim.held)
        return false;
    const bool reducedJpeg = IsJpegData(m_data) && (m_reduceBox.isValid() || (cx != 0 && cy != 0));
    if (!reducedJpeg &&
        decode_budget::PixelBytes(claim.largest) > (std::int64_t(g_allocationLimitMb) << 20))
        return false;
    const bool ok = (cx != 0 && cy != 0) ? DecodeThumbnail(cx, cy) : DecodeFull();
    if (!ok)
        m_image = QImage();
    m_decodedKey = m_image.cacheKey();
    return ok && !m_image.isNull();
}

void CPicture::NormalizeFormat()
{
    if (m_image.isNull())
        return;
    const QImage::Format f = m_image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        return;
    m_image.convertTo(m_image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool CPicture::DecodeFull()
{
    const bool wmfName =
        Extension(m_strPath).compare(QLatin1String("wmf"), Qt::CaseInsensitive) == 0;
    if (wmfName && CWmfPlayer::IsMetafile(m_data)) {
        m_image = CWmfPlayer::Render(m_data);
        return !m_image.isNull();
    }

    // JPEG straight through libjpeg-turbo; what it cannot turn into RGB
    // (CMYK, for one) goes to Qt's reader below.
    if (IsJpegData(m_data)) {
        const QSize full = jpeg_codec::ImageSize(m_data);
        QImage decoded;
        if (m_reduceBox.isValid() && !full.isEmpty()) {
            // The box stands upright; the coded picture may lie on its side.
            QSize box = m_reduceBox;
            const PropertyItem* item = m_items.Find(kTagOrientation);
            const int orientation =
                item && item->value.size() >= 2 ? item->Data()[0] | (item->Data()[1] << 8) : 0;
            if (m_bAutoRotate && AngleOfOrientation(orientation) % 180 != 0)
                box.transpose();
            decoded =
                jpeg_codec::DecodeScaled(m_data, ShrinkFitSize(box, full), PooledImage, m_run);
        } else {
            decoded = jpeg_codec::DecodeScaled(m_data, QSize(INT_MAX, INT_MAX), PooledImage, m_run);
        }
        if (!decoded.isNull()) {
            m_bReduced = decoded.size() != full;
            m_fullSize = full;
            m_image = std::move(decoded);
            return true;
        }
    }

    // The decoder allocates whatever length a PNG text chunk claims.
    QBuffer buffer;
    buffer.setData(decode_budget::WithoutOversizedPngText(m_data));
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // Counted before the read: some handlers count only from the start.
    const int count = reader.imageCount();
    QImage image;
    if (!reader.read(&image)) {
        if (CWmfPlayer::IsMetafile(m_data)) {
            m_image = CWmfPlayer::Render(m_data);
            return !m_image.isNull();
        }
        return false;
    }
    m_nFrameDelay = reader.supportsAnimation() ? std::max(0, reader.nextImageDelay()) : 0;
    m_nFrameCount = count > 1 ? count : 1;
    m_image = std::move(image);
    NormalizeFormat();
    return !m_image.isNull();
}

bool CPicture::DecodeThumbnail(int cx, int cy)
{
    QSize full = m_items.Size();
    if (full.isEmpty() && IsJpegData(m_data))
        full = jpeg_codec::ImageSize(m_data);
    const QSize box(cx, cy);
    auto scaleTo = [](const QImage& image, const QSize& size) {
        return image.size() == size
                   ? image
                   : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };

    if (!full.isEmpty()) {
        const QSize target = ShrinkFitSize(box, full);
        // The camera's own small picture is enough for a box.
        const QByteArray thumbnail = m_items.Thumbnail();
        if (!thumbnail.isEmpty()) {
            const QImage small = jpeg_codec::DecodeScaled(thumbnail, target);
            if (!small.isNull()) {
                m_image = scaleTo(small, target);
                NormalizeFormat();
                m_bPixelsChanged = true;
                return !m_image.isNull();
            }
        }
        // Decode at a reduced DCT scale that keeps twice the target, then
        // smooth-scale the rest of the way.
        if (IsJpegData(m_data)) {
            const QImage reduced = jpeg_codec::DecodeScaled(m_data, target * 2);
            if (!reduced.isNull()) {
                m_image = scaleTo(reduced, target);
                m_bPixelsChanged = m_image.size() != full;
                return !m_image.isNull();
            }
        }
    }

    if (!DecodeFull())
        return false;
    m_nFrameCount = 1;
    const QSize target = ShrinkFitSize(box, m_image.size());
    if (target != m_image.size()) {
        m_image = scaleTo(m_image, target);
        m_bPixelsChanged = true;
    }
    return !m_image.isNull();
}

int CPicture::Finish(bool bAutoRotate)
{
    const bool asDecoded = !m_bPixelsChanged && m_image.cacheKey() == m_decodedKey;
    m_bRotated = bAutoRotate ? AutoRotate() : false;
    m_nLoadTransform = m_bRotated && asDecoded ? GetOrientation() : orientation::kUpright;
    m_loadTurnKey = m_nLoadTransform != orientation::kUpright ? m_image.cacheKey() : 0;
    if (m_image.isNull())
        m_bReduced = false;
    if (m_bReduced && m_bRotated && orientation::SwapsSides(GetOrientation()))
        m_fullSize.transpose();
    m_displayCache = QImage();
    if (m_nFrameCount < 1)
        m_nFrameCount = 1;
    m_nStatus =
        (!m_image.isNull() && m_image.width() > 0 && m_image.height() > 0) ? kLoaded : kNotLoaded;
    return m_nStatus;
}

void CPicture::ImageChanged()
{
    m_bPixelsChanged = true;
    m_displayCache = QImage();
}

int CPicture::NextFrame()
{
    if (m_image.isNull())
        return StatusInvalidParameter;
    if (m_nFrameCount <= 1)
        return StatusOk;
    const int next = m_nFrame + 1 >= m_nFrameCount ? 0 : m_nFrame + 1;
    if (!m_frames || next < m_frames->next)
        m_frames = std::make_unique<FrameReader>(m_data);
    QImageReader& reader = m_frames->reader;
    if (next != m_frames->next && reader.jumpToImage(next))
        m_frames->next = next;
    while (m_frames->next < next) {
        QImage skipped;
        if (!reader.read(&skipped)) {
            m_frames.reset();
            return StatusGenericError;
        }
        ++m_frames->next;
    }
    QImage frame;
    if (!reader.read(&frame)) {
        m_frames.reset();
        return StatusGenericError;
    }
    m_frames->next = next + 1;
    m_nFrameDelay = std::max(0, reader.nextImageDelay());
    m_image = std::move(frame);
    NormalizeFormat();
    m_nFrame = next;
    m_displayCache = QImage();
    m_bPixelsChanged = next != 0;
    return StatusOk;
}

int CPicture::GetFrameDelay() const
{
    // The file's own delays (1/100 s per frame) when the reader found them.
    if (const PropertyItem* item = m_items.Find(kItemFrameDelay)) {
        const std::size_t at = static_cast<std::size_t>(m_nFrame) * 4;
        if (item->value.size() >= static_cast<qsizetype>(at + 4)) {
            const std::uint8_t* p = item->Data() + at;
            const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
            return static_cast<int>(std::min<std::uint32_t>(v, 1u << 20) * 10);
        }
    }
    return m_nFrameDelay;
}

int CPicture::GetOrientation() const
{
    if (m_image.isNull())
        return 0;
    const PropertyItem* item = m_items.Find(kTagOrientation);
    if (!item || item->value.size() < 2)
        return 0;
    return item->Data()[0] | (item->Data()[1] << 8);
}

bool CPicture::TurnImage(int angle)
{
    if (m_image.isNull() || (angle != 90 && angle != 180 && angle != 270))
        return false;
    QImage turned = m_image.depth() == 32 ? CPixelPool::Shared().NewTurnedImage(m_image, angle)
                                          : m_image.transformed(QTransform().rotate(angle));
    if (turned.isNull())
        return false;
    m_image = std::move(turned);
    NormalizeFormat();
    m_displayCache = QImage();
    m_bPixelsChanged = true;
    return true;
}

bool CPicture::TransformImage(int transform)
{
    const orientation::Parts parts = orientation::PartsOf(transform);
    if (m_image.isNull())
        return false;
    if (parts.mirrored) {
        QImage mirrored = m_image.mirrored(true, false);
        if (mirrored.isNull())
            return false;
        m_image = std::move(mirrored);
        m_displayCache = QImage();
        m_bPixelsChanged = true;
    }
    return parts.angle == 0 || TurnImage(parts.angle);
}

bool CPicture::AutoRotate()
{
    const int value = GetOrientation();
    if (!orientation::IsValid(value) || value == orientation::kUpright)
        return false;
    bool turned = false;
    RunStep([&] { turned = TransformImage(value); });
    return turned;
}

// Drawing ----------------------------------------------------------------

int CPicture::Draw(QPainter* painter, const QRect& rect)
{
    if (m_image.isNull())
        return StatusGenericError;
    if (!painter || !painter->isActive())
        return StatusInvalidParameter;
    if (m_nFrameCount >= 2 || m_image.size() == rect.size()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, m_image);
        painter->restore();
        return StatusOk;
    }
    PrepareDisplayCache(rect.size());
    if (m_displayCache.isNull()) {
        painter->drawImage(rect, m_image);
        return StatusOk;
    }
    painter->drawImage(rect.topLeft(), m_displayCache);
    return StatusOk;
}

void CPicture::PrepareDisplayCache(const QSize& size)
{
    if (m_image.isNull() || m_nFrameCount >= 2 || size.isEmpty() || size == m_image.size())
        return;
    if (m_displayCache.size() == size)
        return;
    m_displayCache = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (m_displayCache.format() == QImage::Format_ARGB32)
        m_displayCache.convertTo(QImage::Format_ARGB32_Premultiplied);
}

bool CPicture::CopyToClipboard(const QColor& background) const
{
    if (m_image.isNull())
        return false;
    QImage canvas(m_image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return false;
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, m_image);
    painter.end();
    return platform::SetClipboardImage(canvas);
}

// Saving -----------------------------------------------------------------

int CPicture::GetEncoderFormat(QByteArray* format, bool bForceJpeg) const
{
    QByteArray chosen;
    if (bForceJpeg) {
        chosen = "jpeg";
    } else {
        const int slash = m_strPath.lastIndexOf(QLatin1Char('/'));
        const int dot = m_strPath.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot < slash)
            return -1;
        const QString ext = m_strPath.mid(dot + 1).toLower();
        if (ext == QLatin1String("bmp") || ext == QLatin1String("dib") ||
            ext == QLatin1String("rle"))
            chosen = "bmp";
        else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
                 ext == QLatin1String("jpe") || ext == QLatin1String("jfif"))
            chosen = "jpeg";
        else if (ext == QLatin1String("png"))
            chosen = "png";
        else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
            chosen = "tiff";
        else
            return -1;
    }
    if (format)
        *format = chosen;
    static const QByteArray kEncoders[] = {"jpeg", "bmp", "png", "tiff"};
    for (int i = 0; i < 4; ++i)
        if (kEncoders[i] == chosen)
            return i;
    return -1;
}

int CPicture::Encode(const QByteArray& format, int quality, const EncoderParameters* pParams,
                     const CExifInfo* pMetadata, EncodedFile& out)
{
    // A picture decoded small stands for its full size: only a lossless turn,
    // which never reads the pixels, may save it.
    QSize savedSize = GetFullSize();
    if (format == "jpeg") {
        QByteArray encoded;
        int transform = orientation::kUpright;
        if (pParams && pParams->transform != 0) {
            transform = orientation::IsValid(pParams->transform) ? pParams->transform
                                                                 : orientation::kUpright;
            // Only the file's own DCT data can be turned losslessly, and only
            // when the image still stands for it: an effect that wrote into
            // the pixels without telling the picture shows in the image's key.
            // An image turned upright on load and untouched since stands for
            // the DCT data turned by the angle of that turn.
            const bool asDecoded = !m_bPixelsChanged && m_image.cacheKey() == m_decodedKey;
            const bool asTurnedOnLoad = pParams->shownTurned &&
                                        m_nLoadTransform != orientation::kUpright &&
                                        m_image.cacheKey() == m_loadTurnKey;
            if (transform == orientation::kUpright ||
                !(pParams->shownTurned ? asTurnedOnLoad : asDecoded) || !IsJpegData(m_data))
                return StatusInvalidParameter;
            encoded = jpeg_codec::TransformLossless(m_data, transform, kTurnedHeadRoom);
            if (encoded.isEmpty())
                return StatusInvalidParameter;
            // The size stands as shown: turned already by the turn on load.
            const int shownTransform = asTurnedOnLoad ? m_nLoadTransform : orientation::kUpright;
            if (orientation::SwapsSides(transform) != orientation::SwapsSides(shownTransform))
                savedSize.transpose();
        } else {
            encoded = EncodeInModelOf(m_data, m_image, quality);
            if (encoded.isEmpty())
                return StatusGenericError;
        }
        if (!EncodedPictureIsSound(encoded, format, savedSize))
            return StatusGenericError;
        if (pParams && pParams->transform != 0) {
            // A lossless turn keeps every metadata segment of the file as it
            // is (maker-note offsets, Photoshop resources and all); only the
            // orientation, the pixel size and the thumbnail turn, in place.
            QByteArray head;
            qsizetype scan = 0;
            if (!BuildTurnedJpegHead(m_data, encoded, transform, &head, &scan))
                return StatusGenericError;
            // The file in one piece, its scan not copied: the head goes into
            // the room left in front of it. What the file held behind its
            // picture follows it.
            encoded.remove(0, scan);
            encoded.prepend(head);
            out.tail = TrailerForTurned(encoded, m_data);
            out.body = std::move(encoded);
            return StatusOk;
        }
        // With its XMP and IPTC kept, a JPEG keeps every metadata segment of
        // its file, refreshed, unless the items were edited beyond that.
        if (pMetadata && !m_bMetadataDropped && IsJpegData(m_data)) {
            CPropertyItems file;
            file.Load(m_data);
            if (ItemsMatchTheFile(m_items, file)) {
                if (!BuildCarriedJpegHead(m_data, encoded,
                                          RefreshForReencoding(m_items, m_image, m_data), &out.head,
                                          &out.bodyFrom))
                    return StatusGenericError;
                out.body = std::move(encoded);
                return StatusOk;
            }
        }
        // The thumbnail shows what is saved, not the pixels before the edit.
        CPropertyItems items = m_items;
        RemakeThumbnail(&items, m_image);
        if (!BuildJpegHead(encoded, &items, savedSize, &out.head, &out.bodyFrom))
            return StatusGenericError;
        if (pMetadata) {
            // The metadata object puts its XMP packet, then its IPTC record
            // back. It needs to see only the header up to the start of scan,
            // so the scan itself is not copied for it.
            QByteArray header = out.head + QByteArray("\xFF\xDA", 2);
            pMetadata->WriteXmpToJpeg(header);
            pMetadata->WriteIptcToJpeg(header);
            if (header.endsWith(QByteArray("\xFF\xDA", 2)))
                out.head = header.chopped(2);
        }
        out.body = std::move(encoded);
        return StatusOk;
    }
    if (pParams && pParams->transform != 0)
        return StatusInvalidParameter;
    if (format == "tiff") {
        // The file's own coding and every tag it held (the items, stamped).
        CPropertyItems file;
        file.Load(m_data);
        if (!TiffRewriteKeepsItsBlocks(m_items, m_data))
            return StatusBlocksNotKept;
        if (m_tiffPages && m_tiffPagesKey == m_image.cacheKey()) {
            // Every page, each in its own coding, read back before it counts.
            if (m_tiffPages->PageSize(0) != savedSize)
                return StatusGenericError;
            out.body = m_tiffPages->Write(m_items, m_data);
            out.tiffPages = true;
        } else {
            out.body = BuildTiffFile(m_items, EncodeTiffPixels(m_image, TiffPixelCodingOf(file)),
                                     savedSize, m_data);
        }
    } else {
        // A PNG keeps its palette or grey levels unless the edit needs more.
        if (format == "png")
            out.body = EncodePngLike(m_image, m_data);
        QBuffer buffer(&out.body);
        if (out.body.isEmpty()) {
            if (!buffer.open(QIODevice::WriteOnly))
                return StatusGenericError;
            QImageWriter writer(&buffer, format);
            if (!writer.write(m_image))
                return StatusGenericError;
            buffer.close();
        }
        // A PNG keeps the chunks that describe its picture.
        if (format == "png")
            out.body =
                BuildPngFile(out.body, m_bMetadataDropped ? PngMetadata() : PngMetadataOf(m_data));
    }
    if (out.body.isEmpty() || !EncodedPictureIsSound(out.body, format, savedSize))
        return StatusGenericError;
    return StatusOk;
}

QString CPicture::FolderTarget(const QString& dir, const QString& prefix, bool raw) const
{
    // A camera RAW file's JPEG goes beside it, or into the folder.
    if (!m_folderOutput.isEmpty() && (raw || !dir.isEmpty()))
        return m_folderOutput;
    const QFileInfo info(m_strPath);
    if (raw) {
        const QString base = prefix + info.completeBaseName();
        if (!dir.isEmpty())
            return QDir(dir).filePath(base + QStringLiteral(".jpg"));
        // Beside the RAW file: never over a file that is not the source.
        return FreeName(info.absolutePath(), base, QStringLiteral(".jpg"));
    }
    return QDir(dir).filePath(prefix + info.fileName());
}

bool CPicture::WriteIntoFolder(const QString& target, const EncodedFile& file)
{
    const bool again = target == m_writtenPath && m_written.exists;
    const quint64 writes = platform::WritesSoFar();
    if (!(again ? WriteEncodedOver(target, file, m_written) : WriteEncodedNew(target, file)))
        return false;
    m_writtenPath = target;
    m_written = platform::WrittenStamp(target, writes);
    return true;
}

bool CPicture::CopyIntoFolder(const QString& target)
{
    const bool again = target == m_writtenPath && platform::CFileStamp::Of(target) == m_written;
    const quint64 writes = platform::WritesSoFar();
    if (!platform::CopyFile(m_strPath, target, !again))
        return false;
    m_writtenPath = target;
    m_written = platform::WrittenStamp(target, writes);
    return true;
}

int CPicture::SaveImpl(int nEncoderQuality, const EncoderParameters* pParams,
                       std::uint32_t* pdwOldSize, std::uint32_t* pdwNewSize, const QString& pszDir,
                       const CExifInfo* pMetadata, const QString& pszPrefix, SaveMode mode)
{
    const bool useQuality = !pParams && nEncoderQuality >= 1 && nEncoderQuality <= 100;
    // A picture decoded small for the screen would save as a smaller one;
    // a lossless turn works on the file's DCT data alone.
    const bool lossless = pParams && pParams->transform != 0 && !useQuality;
    if (m_image.isNull() || (IsReduced() && !lossless))
        return StatusGenericError;
    const bool raw = IsRaw();
    if (pdwOldSize)
        *pdwOldSize =
            static_cast<std::uint32_t>(std::max<qint64>(platform::FileSize(m_strPath), 0));

    QByteArray format;
    if (GetEncoderFormat(&format, raw) < 0)
        return StatusGenericError;
    const bool inPlace = !raw && pszDir.isEmpty();
    // One picture written over a TIFF file of several pages would lose the
    // others: only the pages made with the image may go over it.
    if (inPlace && format == "tiff" && !(m_tiffPages && m_tiffPagesKey == m_image.cacheKey()) &&
        TiffPageCount(m_data) > 1)
        return StatusPagesNotKept;
    StampSoftware(&m_items, useQuality ? nEncoderQuality : 0);

    EncodedFile bytes;
    const int status = Encode(format, useQuality ? nEncoderQuality : 0,
                              useQuality ? nullptr : pParams, pMetadata, bytes);
    if (status != StatusOk)
        return status;
    // What the file held behind its picture (a motion photo's video) stays
    // with the picture saved over it; a copy elsewhere goes without it, and
    // without an index of further pictures.
    if (format == "jpeg" && !lossless && IsJpegData(m_data)) {
        if (inPlace)
            bytes.tail = TrailerBehind(bytes.head, std::size_t(bytes.Size()), m_data);
        else if (const auto end = JpegPictureEnd(m_data); end && *end < std::size_t(m_data.size()))
            RemoveMpfIndex(bytes.head);
    }
    const std::uint32_t newSize = static_cast<std::uint32_t>(bytes.Size());
    if (m_saveLimit != 0 && bytes.Size() > qint64(m_saveLimit))
        return StatusTooLarge;
    const bool keepSmaller = mode == SaveMode::KeepSmaller && pdwOldSize && pdwNewSize && !raw;

    if (inPlace) {
        if (pdwNewSize)
            *pdwNewSize = newSize;
        if (keepSmaller && newSize >= *pdwOldSize) {
            *pdwNewSize = *pdwOldSize;
            return StatusOk;
        }
        if (const int replaced = ReplaceFile(bytes); replaced != StatusOk)
            return replaced;
        // The pages written are the file now; a next turn starts from them.
        if (bytes.tiffPages) {
            m_data = std::move(bytes.body);
            m_tiffPages.reset();
            return StatusOk;
        }
        // A lossless turn leaves new DCT data that the next turn starts from.
        if (lossless && bytes.head.isEmpty() && bytes.bodyFrom == 0) {
            bytes.body.append(bytes.tail);
            m_data = std::move(bytes.body);
        } else if (lossless) {
            m_data = bytes.head + bytes.body.mid(bytes.bodyFrom) + bytes.tail;
        }
        return StatusOk;
    }

    const QString target = FolderTarget(pszDir, pszPrefix, raw);
    CPictureLoader::WaitIdleShared(target);
    if (pdwNewSize)
        *pdwNewSize = newSize;
    if (keepSmaller && newSize >= *pdwOldSize) {
        // Not smaller: the output folder gets the picture file as it is.
        *pdwNewSize = *pdwOldSize;
        return CopyIntoFolder(target) ? StatusOk : StatusWin32Error;
    }
    return WriteIntoFolder(target, bytes) ? StatusOk : StatusWin32Error;
}

int CPicture::ReplaceFile(const EncodedFile& bytes)
{
    CPictureLoader::WaitIdleShared(m_strPath);
    if (!IsFileUnchanged())
        return StatusFileChanged;
    const quint64 writes = platform::WritesSoFar();
    if (!WriteEncodedOver(m_strPath, bytes, m_stamp))
        return errno == ESTALE ? StatusFileChanged : StatusWin32Error;
    // The picture is now the file written, even when another program has
    // already put its own under the name: that one is not what is shown.
    m_stamp = platform::WrittenStamp(m_strPath, writes);
    return StatusOk;
}

int CPicture::Save(int nEncoderQuality, const EncoderParameters* pParams, std::uint32_t* pdwOldSize,
                   std::uint32_t* pdwNewSize, const QString& pszDir, CExifInfo* pExif,
                   const QString& pszPrefix, SaveMode mode)
{
    return SaveImpl(nEncoderQuality, pParams, pdwOldSize, pdwNewSize, pszDir, pExif, pszPrefix,
                    mode);
}

void CPicture::SetPath(const QString& path)
{
    m_strPath = path;
    const platform::CFileStamp now = platform::CFileStamp::Of(path);
    if (now.IsSameFileAs(m_stamp))
        m_stamp = now;
}

bool CPicture::IsFileUnchanged() const
{
    return !m_stamp.exists || platform::CFileStamp::Of(m_strPath) == m_stamp;
}

int CPicture::EditEncoderQuality() const
{
    int quality = 0;
    int encoder = 0;
    if (ReadQualityStamp(m_items, &quality, &encoder) && encoder >= 1 && encoder <= 100)
        return encoder;
    return QualityToEncoderValue(GetImageQuality());
}

int CPicture::RotateAndSave(int nAngle, bool* pReencoded)
{
    if (nAngle != 0 && nAngle != 90 && nAngle != 180 && nAngle != 270)
        return StatusGenericError;
    return TurnAndSave(orientation::OfTurn(nAngle), false, false, false, pReencoded);
}

int CPicture::TransformAndSave(int nTransform, bool* pReencoded)
{
    if (!orientation::IsValid(nTransform))
        return StatusGenericError;
    return TurnAndSave(nTransform, false, false, true, pReencoded);
}

int CPicture::TurnShownLossless(int nAngle)
{
    if (nAngle != 90 && nAngle != 180 && nAngle != 270)
        return StatusGenericError;
    // The file's DCT data turns by what the user sees turned after the
    // transform the picture got on load, when the image still shows it.
    const bool turnedOnLoad =
        m_nLoadTransform != orientation::kUpright && m_image.cacheKey() == m_loadTurnKey;
    // 1 when they cancel: the stored pixels stay and only the orientation goes.
    const int total = orientation::Then(turnedOnLoad ? m_nLoadTransform : orientation::kUpright,
                                        orientation::OfTurn(nAngle));
    // A neighbour pre-loaded small let its file bytes go; they are read again,
    // and only the bytes of the file that was decoded will do.
    if (m_data.isEmpty() && m_nStatus == kLoaded) {
        QByteArray data;
        QDateTime lastWrite;
        platform::CFileStamp stamp;
        if (!ReadFile(m_strPath, data, lastWrite, stamp) || !(stamp == m_stamp))
            return StatusFileChanged;
        m_data = std::move(data);
    }
    return TurnAndSave(total, turnedOnLoad, true, true, nullptr);
}

int CPicture::TurnAndSave(int nTransform, bool bShownTurned, bool bLosslessOnly,
                          bool bMirrorMayStay, bool* pReencoded)
{
    if (pReencoded)
        *pReencoded = false;
    if (m_image.isNull() || IsRaw())
        return StatusGenericError;
    if (!IsFileUnchanged())
        return StatusFileChanged;
    if (nTransform == orientation::kUpright)
        return WriteOrientationAndSave(orientation::kUpright, bShownTurned);
    if (!orientation::IsValid(nTransform))
        return StatusGenericError;
    // Pixels that cannot take a mirror losslessly leave it to the orientation:
    // what readers show turns all the same, and no pixel is coded anew.
    // Only an image that stands for the file's pixels may: no edit is lost.
    const qint64 key = m_image.cacheKey();
    const bool standsForFile =
        bShownTurned ? m_nLoadTransform != orientation::kUpright && key == m_loadTurnKey
                     : !m_bPixelsChanged && key == m_decodedKey;
    const bool mirrorMayStay =
        bMirrorMayStay && standsForFile && orientation::PartsOf(nTransform).mirrored;
    // A TIFF file turns page by page, each page's samples as they are.
    if (IsTiffFile()) {
        const int status = TurnTiffAndSave(nTransform, bShownTurned);
        if (status != kTiffPagesNotRead && (status != StatusPagesNotKept || !mirrorMayStay))
            return status;
        if (mirrorMayStay)
            return WriteOrientationAndSave(nTransform, bShownTurned);
        if (bLosslessOnly)
            return StatusInvalidParameter;
    }
    const CPropertyItems before = m_items;
    const int quality = EditEncoderQuality();
    // What the image shows of the transform already: the one on load.
    const int shownTransform = bShownTurned ? m_nLoadTransform : orientation::kUpright;
    SetNumericProperty(&m_items, kTagOrientation, 3, 1);

    EncoderParameters params;
    params.transform = nTransform;
    params.shownTurned = bShownTurned;
    // A lossless turn keeps every metadata segment as it is: the metadata
    // object is built only for a new encoding.
    const int status = SaveImpl(0, &params, nullptr, nullptr, {}, nullptr, {}, SaveMode::Replace);
    if (status == StatusOk) {
        // The file now holds the turned DCT data; the image follows it
        // exactly, transformed by what it did not show yet.
        const int rest = orientation::Then(orientation::Inverse(shownTransform), nTransform);
        if (rest != orientation::kUpright) {
            TransformImage(rest);
            if (m_bReduced && orientation::SwapsSides(rest))
                m_fullSize.transpose();
        }
        StandForTheNewFile();
        return StatusOk;
    }
    if (status != StatusWin32Error && status != StatusFileChanged && mirrorMayStay) {
        m_items = before;
        const int kept = WriteOrientationAndSave(nTransform, bShownTurned);
        if (kept != StatusInvalidParameter || bLosslessOnly)
            return kept;
    }
    if (status == StatusWin32Error || status == StatusFileChanged || bLosslessOnly) {
        // The turn itself was lossless; only the file could not be replaced
        // (or is no longer the one decoded). Re-encoding would meet the same
        // file and lose quality too. (Or the caller re-encodes itself.)
        m_items = before;
        return status;
    }
    // The turn cannot be lossless (a size that is no whole number of blocks,
    // an image changed since it was decoded, no JPEG): encode what is shown.
    // A turn keeps the picture's XMP and IPTC: it is the same picture.
    const std::unique_ptr<CExifInfo> metadata = CPictureLoader::BuildMetadata(this);
    const QImage shown = m_image;
    const bool changed = m_bPixelsChanged;
    if (!bShownTurned && !TransformImage(nTransform))
        return StatusGenericError;
    if (pReencoded)
        *pReencoded = true;
    const int saved =
        SaveImpl(quality, nullptr, nullptr, nullptr, {}, metadata.get(), {}, SaveMode::Replace);
    if (saved != StatusOk)
        RestoreShown(shown, changed, before);
    return saved;
}

int CPicture::WriteOrientationAndSave(int value, bool bShownTurned)
{
    // The stored pixels stand as they are: only the orientation changes, in
    // the file's own bytes.
    EncodedFile bytes;
    bytes.body = WithOrientation(m_data, value);
    if (bytes.body.isEmpty())
        return StatusInvalidParameter;
    if (const int status = ReplaceFile(bytes); status != StatusOk)
        return status;
    m_data = std::move(bytes.body);
    m_items.Load(m_data);
    // The image follows the file: it shows the stored pixels by the new
    // orientation, when it showed them by the old one.
    const int shownTransform = bShownTurned ? m_nLoadTransform : orientation::kUpright;
    const int rest = bShownTurned ? orientation::Then(orientation::Inverse(shownTransform), value)
                                  : orientation::kUpright;
    if (rest != orientation::kUpright) {
        TransformImage(rest);
        if (m_bReduced && orientation::SwapsSides(rest))
            m_fullSize.transpose();
    }
    StandForTheNewFile(bShownTurned ? value : orientation::kUpright);
    return StatusOk;
}

void CPicture::StandForTheNewFile(int shownTransform)
{
    // The image is the new file's as decoded, or as stood on load by its
    // orientation: nothing else of it is an edit any more.
    const bool turned = shownTransform != orientation::kUpright;
    m_bPixelsChanged = false;
    m_decodedKey = turned ? 0 : m_image.cacheKey();
    m_bRotated = turned;
    m_nLoadTransform = shownTransform;
    m_loadTurnKey = turned ? m_image.cacheKey() : 0;
}

void CPicture::RestoreShown(const QImage& image, bool changed, const CPropertyItems& items)
{
    // The file was left as it was; so is the picture that stands for it.
    m_image = image;
    m_bPixelsChanged = changed;
    m_displayCache = QImage();
    m_items = items;
}

bool CPicture::IsTiffFile() const
{
    QByteArray format;
    return !IsRaw() && GetEncoderFormat(&format, false) >= 0 && format == "tiff" &&
           IsTiffData(m_data);
}

int CPicture::TurnTiffAndSave(int nTransform, bool bShownTurned)
{
    // The pages turn from the file's bytes: the image must show them as they
    // were decoded, or turned only by the turn on load.
    const qint64 key = m_image.cacheKey();
    const bool turnedOnLoad = m_nLoadTransform != orientation::kUpright && key == m_loadTurnKey;
    const bool asDecoded = !m_bPixelsChanged && key == m_decodedKey;
    auto pages = std::make_unique<CTiffPages>();
    if ((!asDecoded && !turnedOnLoad) || !pages->Read(m_data))
        return TiffPageCount(m_data) > 1 ? StatusPagesNotKept : kTiffPagesNotRead;
    // The transform of the stored pixels, and what the image still lacks of it.
    const int imageTransform = turnedOnLoad ? m_nLoadTransform : orientation::kUpright;
    const int pageTransform =
        bShownTurned ? nTransform : orientation::Then(imageTransform, nTransform);
    const int rest = orientation::Then(orientation::Inverse(imageTransform), pageTransform);
    pages->Transform(pageTransform);

    const CPropertyItems before = m_items;
    const QImage shown = m_image;
    const bool changed = m_bPixelsChanged;
    SetNumericProperty(&m_items, kTagOrientation, 3, 1);
    if (orientation::SwapsSides(pageTransform)) {
        // The resolutions across and down change places with the sides.
        const PropertyItem* x = before.Find(kTagXResolution);
        const PropertyItem* y = before.Find(kTagYResolution);
        m_items.Remove(kTagXResolution);
        m_items.Remove(kTagYResolution);
        for (const PropertyItem* item : {x, y}) {
            if (!item)
                continue;
            PropertyItem swapped = *item;
            swapped.id = item->id == kTagXResolution ? kTagYResolution : kTagXResolution;
            m_items.Set(swapped);
        }
    }
    if (rest != orientation::kUpright && !TransformImage(rest)) {
        m_items = before;
        return StatusGenericError;
    }
    m_tiffPages = std::move(pages);
    m_tiffPagesKey = m_image.cacheKey();
    const int status = SaveImpl(0, nullptr, nullptr, nullptr, {}, nullptr, {}, SaveMode::Replace);
    m_tiffPages.reset();
    if (status != StatusOk) {
        RestoreShown(shown, changed, before);
        return status;
    }
    m_items.Load(m_data);
    StandForTheNewFile();
    return StatusOk;
}

bool CPicture::ApplyEffect(int nFilterId, bool bShowMessage)
{
    QImage* image = GetImage();
    if (!image)
        return false;
    std::unique_ptr<CTiffPages> pages;
    if (IsTiffFile()) {
        // The pages are filtered from the file's bytes, as the image was decoded.
        pages = std::make_unique<CTiffPages>();
        const bool asDecoded = !m_bPixelsChanged && m_image.cacheKey() == m_decodedKey;
        const bool read = asDecoded && pages->Read(m_data);
        if ((!read && TiffPageCount(m_data) > 1) || (read && !pages->ApplyEffect(nFilterId))) {
            if (bShowMessage)
                CImageFilter::ShowFailureMessage();
            return false;
        }
        if (!read)
            pages.reset(); // one page, which a new encoding keeps as before
    }
    if (!CImageFilter(image).Apply(nFilterId, bShowMessage))
        return false;
    ImageChanged();
    if (pages) {
        m_tiffPages = std::move(pages);
        m_tiffPagesKey = m_image.cacheKey();
    }
    return true;
}

int CPicture::SaveUpright(bool* pReencoded, bool bLosslessOnly)
{
    if (pReencoded)
        *pReencoded = false;
    // A mirrored picture is not upright either, though it stands on its feet.
    const int value = GetOrientation();
    if (!orientation::IsValid(value) || value == orientation::kUpright)
        return 2;
    if (!IsFileUnchanged())
        return kFileChanged;
    const int status = TurnAndSave(value, m_bRotated, bLosslessOnly, false, pReencoded);
    if (bLosslessOnly && (status == StatusInvalidParameter || status == StatusGenericError))
        return kNotLossless;
    if (status == StatusPagesNotKept)
        return kPagesNotKept;
    if (status == StatusBlocksNotKept)
        return kBlocksNotKept;
    return status == StatusOk ? 0 : status == StatusFileChanged ? kFileChanged : 1;
}

int CPicture::SaveNewBitmap(CExifInfo* pExif, QImage newImage, int nEncoderQuality,
                            std::uint32_t* pdwOldSize, std::uint32_t* pdwNewSize,
                            const QString& pszDir, const QString& pszPrefix, SaveMode mode)
{
    if (m_image.isNull() || IsRaw() || newImage.isNull())
        return StatusGenericError;
    const CPropertyItems oldItems = m_items;
    CPropertyItems newItems;
    newItems.SetSize(newImage.size());
    if (pExif)
        CopyPropertyItems(&newItems, oldItems, false);
    if (!pExif)
        m_bMetadataDropped = true;

    m_image = std::move(newImage);
    // The new image is the whole new picture, however small the one it
    // was made from was decoded.
    m_bReduced = false;
    NormalizeFormat();
    m_items = std::move(newItems);
    m_displayCache = QImage();
    m_bPixelsChanged = true;
    m_nFrameCount = 1;
    m_nFrame = 0;
    m_frames.reset();

    // No second try with fewer items: our writer refuses no item, so what
    // failed (a full disk, a file changed meanwhile) would meet a retry as
    // well, and one that got through would have dropped the rest unasked.
    const int status =
        Save(nEncoderQuality, nullptr, pdwOldSize, pdwNewSize, pszDir, pExif, pszPrefix, mode);
    if (status == StatusOk || pExif || status == StatusTooLarge || status == StatusFileChanged ||
        status == StatusPagesNotKept)
        return status;
    return StatusGenericError;
}

int CPicture::Recompress(int nEncoderQuality, CExifInfo* pExif, std::uint32_t* pdwOldSize,
                         std::uint32_t* pdwNewSize, const QString& pszDir, const QString& pszPrefix)
{
    // A picture decoded small for the screen would come out smaller.
    if (m_image.isNull() || IsRaw() || IsReduced())
        return StatusGenericError;
    return SaveNewBitmap(pExif, m_image.copy(), nEncoderQuality, pdwOldSize, pdwNewSize, pszDir,
                         pszPrefix, SaveMode::KeepSmaller);
}

int CPicture::StripMetadata(bool bForce, bool* pRemoved)
{
    if (pRemoved)
        *pRemoved = false;
    if (m_image.isNull() || IsRaw())
        return StatusGenericError;
    if (!bForce) {
        const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(this);
        if (!info || info->IsShootingInfoEmpty())
            return StatusOk;
    }
    if (IsTiffFile())
        return StripTiffExif(pRemoved);
    // The EXIF segments go from the file's bytes; the pixels, the colour
    // profile, XMP and every other segment stay as they are.
    EncodedFile bytes;
    bytes.body = WithoutExif(m_data);
    if (bytes.body.size() == m_data.size())
        return StatusOk;
    if (const int status = ReplaceFile(bytes); status != StatusOk)
        return status;
    m_data = std::move(bytes.body);
    m_items.Load(m_data);
    if (pRemoved)
        *pRemoved = true;
    return StatusOk;
}

int CPicture::StripTiffExif(bool* pRemoved)
{
    // Every page in its own coding; the first directory keeps what
    // describes the pixels and the blocks that are not EXIF.
    if (TiffPageCount(m_data) > 1)
        return StatusPagesNotKept;
    const CPropertyItems before = m_items;
    RemoveExifItems(&m_items);
    if (m_items.Items().size() == before.Items().size() && before.InteropItems().empty())
        return StatusOk;
    // The samples as the file holds them, not stamped as a new picture; a
    // page libtiff cannot write back (JPEG) is coded anew from the image.
    CTiffPages pages;
    const bool asDecoded = !m_bPixelsChanged && m_image.cacheKey() == m_decodedKey;
    EncodedFile bytes;
    if (asDecoded && pages.Read(m_data))
        bytes.body = pages.Write(m_items, m_data);
    int status = StatusOk;
    if (bytes.body.isEmpty()) {
        status = SaveImpl(0, nullptr, nullptr, nullptr, {}, nullptr, {}, SaveMode::Replace);
    } else if (status = ReplaceFile(bytes); status == StatusOk) {
        m_data = std::move(bytes.body);
        m_items.Load(m_data);
    }
    if (status != StatusOk) {
        m_items = before;
        return status;
    }
    if (pRemoved)
        *pRemoved = true;
    return StatusOk;
}

int CPicture::SaveDroppingMetadata(int nEncoderQuality)
{
    if (m_image.isNull() && !IsRaw())
        return StatusGenericError;
    if (IsRaw())
        WriteRawShootingData(&m_items, &m_pRaw->Info(), false);
    auto save = [&] { return Save(nEncoderQuality); };
    if (save() == StatusOk)
        return StatusOk;

    // Items the dictionary does not know go first, then one block after another.
    std::vector<std::uint32_t> unknown;
    for (const PropertyItem& item : m_items.Items()) {
        const bool block = item.id == kTagIccProfile || item.id == kTagXmp || item.id == kTagIptc ||
                           item.id == kTagMakerNote;
        if (!block && !ExifTagName(item.id))
            unknown.push_back(item.id);
    }
    for (std::uint32_t id : unknown)
        m_items.Remove(id);
    if (save() == StatusOk)
        return StatusOk;
    for (std::uint32_t id : {kTagIptc, kTagXmp, kTagIccProfile, kTagMakerNote}) {
        m_items.Remove(id);
        if (save() == StatusOk)
            return StatusOk;
    }
    StripAllPropertyItems(&m_items);
    // A stripped RAW conversion still carries the camera's basic values.
    if (IsRaw())
        WriteRawShootingData(&m_items, &m_pRaw->Info(), true);
    return save();
}
