#include "picture/DecodeBudget.h"
#include "base/Extensions.h"
#include "metadata/JpegSegments.h"
#include "metadata/xImageRAW.h"
#include "picture/Picture.h"
#include "picture/WmfPlayer.h"

#include "TinyDng.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

using testing_support::DataPath;
using testing_support::HaveSampleSet;
using testing_support::PeakResidentKb;
using testing_support::ReadFile;
using testing_support::ResetResidentPeak;
using testing_support::SampleSetDir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += QByteArray(type, 4) + data;
    return chunk + QByteArray(4, '\0'); // the decoders here do not need the CRC to match
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(quint16(v), b.data());
    return b;
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A GIF of the given screen holding one frame of the given size, its image
// data a handful of bytes.
QByteArray Gif(int screenW, int screenH, int frameW, int frameH)
{
    QByteArray gif = "GIF89a" + Le16(screenW) + Le16(screenH) + QByteArray("\x80\0\0", 3);
    gif += QByteArray(6, '\0'); // a two-colour table
    gif += ',' + Le16(0) + Le16(0) + Le16(frameW) + Le16(frameH) + '\0';
    gif += QByteArray("\x02\x02\x4C\x01\x00;", 6);
    return gif;
}

// An uncompressed 24-bit BMP header claiming w x h, followed by `pixels` bytes.
QByteArray Bmp(int w, int h, int pixels)
{
    QByteArray bmp = "BM" + Le32(quint32(54 + pixels)) + Le32(0) + Le32(54);
    bmp += Le32(40) + Le32(quint32(w)) + Le32(quint32(h)) + Le16(1) + Le16(24) + Le32(0);
    bmp += Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    return bmp + QByteArray(pixels, '\x40');
}

// An uncompressed 8-bit grey TIFF of w x h with `pixels` bytes of strip.
QByteArray GreyTiff(int w, int h, int pixels)
{
    const auto entry = [](int tag, int type, quint32 value) -> QByteArray {
        return Le16(tag) + Le16(type) + Le32(1) + Le32(value);
    };
    const int entries = 8;
    const quint32 strip = 8 + 2 + 12 * entries + 4;
    QByteArray tiff = QByteArray("II*\0", 4) + Le32(8) + Le16(entries);
    tiff += entry(256, 4, quint32(w)) + entry(257, 4, quint32(h)) + entry(258, 3, 8);
    tiff += entry(259, 3, 1) + entry(262, 3, 1) + entry(273, 4, strip);
    tiff += entry(278, 4, quint32(h)) + entry(279, 4, quint32(pixels)) + Le32(0);
    return tiff + QByteArray(pixels, '\x20');
}

// GreyTiff's page followed by a second one: a page of w x h without pixels,
// or, with no size, a link back to the first page.
QByteArray TwoPageTiff(QSize second)
{
    QByteArray tiff = GreyTiff(100, 100, 10000);
    const qsizetype link = 8 + 2 + 12 * 8;
    if (!second.isValid()) {
        tiff.replace(link, 4, Le32(8));
        return tiff;
    }
    tiff.replace(link, 4, Le32(quint32(tiff.size())));
    tiff += Le16(2) + Le16(256) + Le16(4) + Le32(1) + Le32(quint32(second.width()));
    tiff += Le16(257) + Le16(4) + Le32(1) + Le32(quint32(second.height())) + Le32(0);
    return tiff;
}

} // namespace

// The pictures the tests read, and the whole sample set when it is there, are
// all pictures whose bytes hold what their headers claim.
TEST(DecodeBudget, EveryRealPictureIsHeld)
{
    QStringList folders{QFileInfo(DataPath(QStringLiteral("PNG.png"))).absolutePath()};
    if (HaveSampleSet())
        folders << SampleSetDir();
    int examined = 0;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            // Camera RAW files go to the RAW decoder; several here carry no image data.
            if (file.fileName().startsWith(QLatin1String("hostile-")) ||
                IsRawFileName(file.fileName()) || file.size() > (64 << 20))
                continue;
            SCOPED_TRACE(file.filePath().toStdString());
            const decode_budget::Claim claim = decode_budget::Examine(ReadFile(file.filePath()));
            EXPECT_TRUE(claim.held);
            ++examined;
        }
    }
    EXPECT_GT(examined, 50);
}

// Each row: bytes whose header claims a picture, and whether they hold it.
TEST(DecodeBudget, ClaimsWeighedAgainstTheBytes)
{
    const QByteArray jpeg = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
    // 640x480 is 4,800 blocks: a bit each is 600 bytes of scan at least.
    JpegSegmentWalker walker(testing_support::Bytes(jpeg));
    while (walker.Next()) {
    }
    ASSERT_TRUE(walker.ReachedHeaderEnd());
    const qsizetype scanStart = qsizetype(walker.HeaderEnd());
    QImage wide(1000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const QByteArray png = Encoded(wide, "png");
    const QByteArray tall = ReadFile(DataPath(QStringLiteral("hostile-tall.tif")));
    const QByteArray overflow = ReadFile(DataPath(QStringLiteral("hostile-overflow.bmp")));
    const QSize overflowSize(qFromLittleEndian<qint32>(overflow.constData() + 18),
                             qFromLittleEndian<qint32>(overflow.constData() + 22));
    EXPECT_EQ(decode_budget::PixelBytes(overflowSize), INT64_MAX);

    const struct
    {
        const char* name;
        QByteArray bytes;
        QSize size;
        bool held;
    } rows[] = {
        {"whole JPEG", jpeg, QSize(640, 480), true},
        {"JPEG cut inside its scan", jpeg.left(scanStart + 2000), QSize(640, 480), true},
        {"JPEG cut at its scan", jpeg.left(scanStart + 4), QSize(640, 480), false},
        {"one-colour PNG", png, QSize(1000, 1000), true},
        {"PNG without its image data", png.left(png.indexOf("IDAT") - 4), QSize(1000, 1000), false},
        {"TIFF whose strip is all there", GreyTiff(100, 100, 10000), QSize(100, 100), true},
        {"TIFF short by more than slack", GreyTiff(100, 100, 9000), QSize(100, 100), false},
        {"TIFF of 8 x 6,915,848 in 18 KB", tall, QSize(8, 6915848), false},
        {"TIFF whose second page has no pixels", TwoPageTiff(QSize(4000, 3000)), QSize(4000, 3000),
         false},
        {"TIFF whose page links back to itself", TwoPageTiff(QSize()), QSize(100, 100), true},
        {"GIF frame filling its screen", Gif(64, 64, 64, 64), QSize(64, 64), true},
        {"GIF frame that its data cannot fill", Gif(4000, 4000, 4000, 4000), QSize(4000, 4000),
         false},
        {"GIF screen of 16000 x 16000 round one pixel", Gif(16000, 16000, 1, 1),
         QSize(16000, 16000), false},
        {"BMP with every row", Bmp(100, 10, 3000), QSize(100, 10), true},
        {"BMP short by one row", Bmp(100, 10, 2700), QSize(100, 10), true},
        {"BMP short by two rows", Bmp(100, 10, 2399), QSize(100, 10), false},
        {"no picture format", QByteArray("plain text"), QSize(), true},
        {"BMP whose pixel bytes pass 64 bits (fuzz-found)", overflow, overflowSize, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const decode_budget::Claim claim = decode_budget::Examine(row.bytes);
        EXPECT_EQ(claim.largest, row.size);
        EXPECT_EQ(claim.held, row.held);
    }
}

// The fuzz-found pictures: refused without the memory their headers ask for.
TEST(DecodeBudget, HostilePicturesAreRefusedCheaply)
{
    for (const char* name : {"hostile-text-chunk.png", "hostile-tall.tif", "hostile-no-data.dng",
                             "hostile-overflow.bmp"}) {
        SCOPED_TRACE(name);
        const QString path = DataPath(QString::fromLatin1(name));
        ResetResidentPeak();
        const long before = PeakResidentKb();
        CPicture picture(path);
        EXPECT_EQ(picture.GetStatus(), CPicture::kNotLoaded);
        CPicture thumbnail(path, 160, 120, true);
        EXPECT_EQ(thumbnail.GetStatus(), CPicture::kNotLoaded);
        EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
    }
}

TEST(DecodeBudget, RawFileWithoutItsImageDataFailsBeforeDecoding)
{
    CxImageRAW raw;
    EXPECT_EQ(raw.Load(DataPath(QStringLiteral("hostile-no-data.dng")), false, false),
              CxImageRAW::kFailed);
    EXPECT_EQ(raw.LastError(), QStringLiteral("CxImageRAW: the file holds no image data"));

    // The same DNG whole develops; short by a row of samples, it is refused.
    const QByteArray dng = TinyDng(64, 48);
    TempDir dir;
    const QString whole = dir.File(QStringLiteral("whole.dng"));
    const QString cut = dir.File(QStringLiteral("cut.dng"));
    ASSERT_TRUE(WriteFile(whole, dng));
    ASSERT_TRUE(WriteFile(cut, dng.chopped(64 * 2)));
    EXPECT_EQ(raw.Load(whole, false, false), CxImageRAW::kDecoded);
    EXPECT_EQ(raw.Load(cut, false, false), CxImageRAW::kFailed);
}

// A text chunk larger than the cap is left out of what the decoder reads;
// the picture itself is still shown.
TEST(DecodeBudget, OversizedPngTextIsLeftOutAndThePictureKept)
{
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray png = Encoded(image, "png");
    const qsizetype afterHeader = 8 + 25;
    const QByteArray text = PngChunk(
        "tEXt", "Comment" + QByteArray(1, '\0') +
                    QByteArray(int(decode_budget::kMaxPngTextChunk), 'x')); // one byte over
    const QByteArray withText = png.left(afterHeader) + text + png.mid(afterHeader);

    const QByteArray decoded = decode_budget::WithoutOversizedPngText(withText);
    EXPECT_EQ(decoded, png);
    // At the cap exactly, the chunk stays (and the same bytes come back).
    const QByteArray small =
        png.left(afterHeader) +
        PngChunk("tEXt", QByteArray(int(decode_budget::kMaxPngTextChunk), 'y')) +
        png.mid(afterHeader);
    EXPECT_EQ(decode_budget::WithoutOversizedPngText(small).size(), small.size());

    CPicture picture(withText.constData(), withText.size());
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    EXPECT_EQ(picture.GetImage()->pixel(5, 5), QColor(Qt::red).rgb());

    // The fuzz-found file: a chunk claiming 1 GiB ends the bytes there.
    const QByteArray hostile = ReadFile(DataPath(QStringLiteral("hostile-text-chunk.png")));
    EXPECT_EQ(decode_budget::WithoutOversizedPngText(hostile), hostile.left(afterHeader));
}

TEST(DecodeBudget, MetafilesAreDrawnAtTwoMegapixelsAtMost)
{
    EXPECT_EQ(decode_budget::MetafileDrawSize(QSize(82, 82)), QSize(82, 82));
    const QSize wide = decode_budget::MetafileDrawSize(QSize(8000, 4000));
    EXPECT_LE(qint64(wide.width()) * wide.height(), decode_budget::kMaxMetafilePixels);
    EXPECT_NEAR(double(wide.width()) / wide.height(), 2.0, 0.01);

    // drawing.wmf with one unit to the inch: a frame of 7,000 pixels a side.
    QByteArray wmf = ReadFile(DataPath(QStringLiteral("drawing.wmf")));
    const int side = qFromLittleEndian<qint16>(wmf.constData() + 10) -
                     qFromLittleEndian<qint16>(wmf.constData() + 6);
    ASSERT_GT(side, 0);
    const int inch = std::max(1, side * CWmfPlayer::kDotsPerInch / 7000);
    qToLittleEndian<quint16>(quint16(inch), wmf.data() + 14);
    const QImage drawn = CWmfPlayer::Render(wmf);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(drawn.width(), 1000);
    EXPECT_LE(qint64(drawn.width()) * drawn.height(), decode_budget::kMaxMetafilePixels);
}

// The allocation limit refuses a picture that would need more; a JPEG shown
// reduced needs only its reduced size.
TEST(DecodeBudget, AllocationLimitBoundsEveryDecode)
{
    QImage image(1200, 1000, QImage::Format_RGB32);
    image.fill(Qt::blue);
    TempDir dir;
    const QString png = dir.File(QStringLiteral("big.png"));
    const QString jpg = dir.File(QStringLiteral("big.jpg"));
    ASSERT_TRUE(WriteFile(png, Encoded(image, "png")));
    ASSERT_TRUE(WriteFile(jpg, Encoded(image, "jpeg")));

    CPicture::SetAllocationLimit(4); // 4.8 MB would be needed
    EXPECT_EQ(CPicture(png).GetStatus(), CPicture::kNotLoaded);
    EXPECT_EQ(CPicture(jpg).GetStatus(), CPicture::kNotLoaded);
    CPicture shown;
    EXPECT_EQ(shown.LoadForDisplay(jpg, QSize(300, 250), false), CPicture::kLoaded);
    EXPECT_TRUE(shown.IsReduced());
    CPicture::SetAllocationLimit(0);
    EXPECT_EQ(CPicture::GetAllocationLimit(), 1024);
    EXPECT_EQ(CPicture(png).GetStatus(), CPicture::kLoaded);
    EXPECT_EQ(CPicture(jpg).GetStatus(), CPicture::kLoaded);
}

// A file's header alone tells what its picture claims, as the whole file
// does: a TIFF's directory past the bytes read first included, and a PNG's
// text chunk of a gigabyte not read at all. What is no regular file tells
// nothing, and a FIFO does not hold the reader.
TEST(DecodeBudget, AFileHeaderTellsTheClaimWithoutTheFile)
{
    TempDir dir;
    QImage noise(600, 500, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const QString tiff = dir.File(QStringLiteral("late-directory.tif"));
    ASSERT_TRUE(WriteFile(tiff, Encoded(noise, "tiff")));
    const QByteArray tiffBytes = ReadFile(tiff);
    ASSERT_GT(qFromLittleEndian<quint32>(tiffBytes.constData() + 4), 256u * 1024);

    for (const QString& path :
         {DataPath(QStringLiteral("PNG.png")), DataPath(QStringLiteral("BlueSquare.jpg")),
          DataPath(QStringLiteral("GIF.gif")), DataPath(QStringLiteral("BMP.bmp")),
          DataPath(QStringLiteral("hostile-text-chunk.png")), tiff}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = ReadFile(path);
        ResetResidentPeak();
        const long before = PeakResidentKb();
        const decode_budget::FileHeader header = decode_budget::ReadFileHeader(path);
        EXPECT_LT(PeakResidentKb() - before, 16 * 1024);
        EXPECT_FALSE(header.size.isEmpty());
        EXPECT_EQ(header.size, decode_budget::Examine(bytes).largest);
        EXPECT_EQ(header.jpeg, path.endsWith(QStringLiteral(".jpg")));
        EXPECT_EQ(header.fileBytes, bytes.size());
    }
    const auto [fifo, zero] = dir.MakeHostileFiles();
    ASSERT_FALSE(fifo.isEmpty());
    for (const QString& path : {fifo, zero, dir.File(QStringLiteral("missing.png"))})
        EXPECT_TRUE(decode_budget::ReadFileHeader(path).size.isEmpty()) << path.toStdString();
}
