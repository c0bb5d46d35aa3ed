#include "picture/JpegResave.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/JpegSegments.h"
#include "metadata/PropertyItems.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace testing_support;

namespace {

std::span<const std::byte> SpanOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

bool IsExifSegment(const QByteArray& segment)
{
    return segment.mid(1, 1) == "\xE1" && segment.mid(4, 6) == QByteArray("Exif\0\0", 6);
}

bool IsMpfSegment(const QByteArray& segment)
{
    return segment.mid(1, 1) == "\xE2" && segment.mid(4, 4) == QByteArray("MPF\0", 4);
}

// The APPn and COM segments of a JPEG file, whole, in their order; without
// the EXIF block and the multi-picture index, which a save refreshes (or adds
// for its stamp).
std::vector<QByteArray> MetadataSegments(const QByteArray& jpeg, bool withExif = false)
{
    std::vector<QByteArray> out;
    const auto segments = JpegHeaderSegments(SpanOf(jpeg), nullptr);
    if (segments)
        for (const JpegSegment& s : *segments) {
            const QByteArray bytes = jpeg.mid(qsizetype(s.offset), qsizetype(s.size));
            if (IsJpegMetadataMarker(s.marker) &&
                (withExif || !(IsExifSegment(bytes) || IsMpfSegment(bytes))))
                out.push_back(bytes);
        }
    return out;
}

struct ToolRun
{
    QStringList lines;  // standard output
    QStringList errors; // standard error
};

ToolRun Tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    const auto lines = [](const QByteArray& text) {
        return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    };
    return {lines(process.readAllStandardOutput()), lines(process.readAllStandardError())};
}

// What a save that encodes new pixels makes true, and so may change; in
// exiftool's "[Group] Tag" and exiv2's key forms.
const QStringList kRefreshedTags = {
    QStringLiteral("[IFD0] Orientation"),
    QStringLiteral("[IFD0] Software"),
    QStringLiteral("[IFD0] ModifyDate"),
    QStringLiteral("[ExifIFD] ExifImageWidth"),
    QStringLiteral("[ExifIFD] ExifImageHeight"),
    QStringLiteral("[IFD1] ThumbnailOffset"),
    QStringLiteral("[IFD1] ThumbnailLength"),
    QStringLiteral("[IFD1] ThumbnailImage"),
    QStringLiteral("[IFD1] ImageWidth"),
    QStringLiteral("[IFD1] ImageHeight"),
    QStringLiteral("[IFD1] RowsPerStrip"),
    QStringLiteral("[IFD1] Orientation"),
    QStringLiteral("Exif.Thumbnail.Orientation"),
    QStringLiteral("Exif.Image.Orientation"),
    QStringLiteral("Exif.Image.Software"),
    QStringLiteral("Exif.Image.DateTime"),
    QStringLiteral("Exif.Photo.PixelXDimension"),
    QStringLiteral("Exif.Photo.PixelYDimension"),
    QStringLiteral("Exif.Thumbnail.JPEGInterchangeFormat"),
    QStringLiteral("Exif.Thumbnail.JPEGInterchangeFormatLength"),
    QStringLiteral("Exif.Thumbnail.ImageWidth"),
    QStringLiteral("Exif.Thumbnail.ImageLength"),
    QStringLiteral("Exif.Thumbnail.RowsPerStrip"),
};

bool Refreshed(const QString& line)
{
    // The multi-picture index counts the first picture's bytes and where the
    // others start behind it.
    static const QRegularExpression mpf(
        QStringLiteral("^\\[MPImage\\d+\\] MPImage(Length|Start) "));
    if (mpf.match(line).hasMatch())
        return true;
    return std::any_of(kRefreshedTags.begin(), kRefreshedTags.end(),
                       [&line](const QString& tag) { return line.startsWith(tag + u' '); });
}

// exiftool's dump of every tag, less the file system's, the coding's and
// what it computes; JPEG comments stay.
QStringList ExifToolDump(const QString& path)
{
    QStringList kept;
    for (const QString& line :
         Tool(QStringLiteral("exiftool"), {"-a", "-u", "-G1", "-s", "-n", path}).lines) {
        QString simplified = line.simplified();
        if (simplified.startsWith(u"[System]") || simplified.startsWith(u"[Composite]") ||
            simplified.startsWith(u"[ExifTool] ExifToolVersion") ||
            (simplified.startsWith(u"[File]") && !simplified.startsWith(u"[File] Comment")))
            continue;
        kept << simplified.replace(QStringLiteral(" : "), QStringLiteral(" "));
    }
    return kept;
}

QStringList Exiv2Dump(const QString& path, QStringList* warnings)
{
    const ToolRun run = Tool(QStringLiteral("exiv2"), {QStringLiteral("-pa"), path});
    if (warnings)
        *warnings = run.errors;
    QStringList lines;
    for (const QString& line : run.lines)
        lines << line.simplified();
    return lines;
}

// What the EXIF block added to a picture that had none holds beside the
// stamp, so that readers take it as whole.
const QStringList kBlockWhenNone = {
    QStringLiteral("[IFD0] XResolution"),        QStringLiteral("[IFD0] YResolution"),
    QStringLiteral("[IFD0] ResolutionUnit"),     QStringLiteral("[IFD0] YCbCrPositioning"),
    QStringLiteral("Exif.Image.XResolution"),    QStringLiteral("Exif.Image.YResolution"),
    QStringLiteral("Exif.Image.ResolutionUnit"), QStringLiteral("Exif.Image.YCbCrPositioning"),
};

// Lines of before that are gone after and lines that are new, but for the
// refreshed tags and the new block of a picture that had none.
void ExpectSameDump(QStringList before, QStringList after, const std::string& label)
{
    before.removeIf(Refreshed);
    after.removeIf(Refreshed);
    const bool hadExif = std::any_of(before.begin(), before.end(), [](const QString& line) {
        return line.startsWith(u"[IFD0]") || line.startsWith(u"Exif.Image.");
    });
    for (const QString& line : before)
        EXPECT_TRUE(after.contains(line)) << label << " lost: " << line.toStdString();
    for (const QString& line : after) {
        const bool blockWhenNone =
            !hadExif &&
            std::any_of(kBlockWhenNone.begin(), kBlockWhenNone.end(),
                        [&line](const QString& tag) { return line.startsWith(tag + u' '); });
        EXPECT_TRUE(before.contains(line) || blockWhenNone)
            << label << " new: " << line.toStdString();
    }
}

enum class SaveKind
{
    Filter,
    ReEncodedTurn,
};

void SaveAgain(const QString& path, SaveKind kind)
{
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), 1) << path.toStdString();
    // The effect makes every save encode new pixels.
    ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false));
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    if (kind == SaveKind::Filter) {
        ASSERT_EQ(picture.Save(85, nullptr, nullptr, nullptr, {}, info.get()), StatusOk);
    } else {
        bool reencoded = false;
        ASSERT_EQ(picture.RotateAndSave(90, &reencoded), StatusOk);
        EXPECT_TRUE(reencoded);
    }
}

} // namespace

// Big-endian maker notes (Minolta, Konica Minolta, Casio, Pentax, Sigma,
// Panasonic), COM, Ducky, FlashPix, Adobe, MPF and more (ExifTool.jpg), extended
// XMP, two IPTC blocks, an uncompressed thumbnail, ProcessingSoftware: a save of
// new pixels carries every segment, and both readers read the same after as
// before but for what the new pixels made untrue.
TEST(JpegResave, ANewEncodingCarriesEverySegmentAndEveryTag)
{
    InitMetadataDictionaries();
    for (const char* name :
         {"Minolta.jpg", "Konica_Minolta_DiMAGE_Z3.jpg", "Casio.jpg", "Pentax.jpg", "Sigma.jpg",
          "Panasonic.jpg", "ExifTool.jpg", "ExtendedXMP.jpg", "Kodak.jpg", "IPTC.jpg",
          "resave-segments.jpg", "Sony_alpha_a58.JPG", "canon-ixus.jpg", "jfif_unit_cm.jpg",
          "Panasonic_DMC-FZ30.jpg"}) {
        for (const SaveKind kind : {SaveKind::Filter, SaveKind::ReEncodedTurn}) {
            const std::string label =
                std::string(name) + (kind == SaveKind::Filter ? " filtered" : " turned");
            TempDir dir;
            const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
            const QByteArray original = ReadFile(path);
            const QStringList tagsBefore = ExifToolDump(path);
            QStringList warningsBefore, warningsAfter;
            const QStringList keysBefore = Exiv2Dump(path, &warningsBefore);
            SaveAgain(path, kind);
            if (HasFatalFailure())
                return;
            const QByteArray saved = ReadFile(path);
            ASSERT_NE(saved, original) << label;

            EXPECT_TRUE(MetadataSegments(saved) == MetadataSegments(original)) << label;
            ExpectSameDump(tagsBefore, ExifToolDump(path), label + " exiftool");
            ExpectSameDump(keysBefore, Exiv2Dump(path, &warningsAfter), label + " exiv2");
            EXPECT_EQ(warningsAfter, warningsBefore) << label;
        }
    }
}

// Minimise (Alt+Space) writes the picture smaller through a new bitmap with
// the old items: the file's segments come with it all the same.
TEST(JpegResave, AMinimisedPictureCarriesItsSegments)
{
    InitMetadataDictionaries();
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
    const QByteArray original = ReadFile(path);
    const QStringList tagsBefore = ExifToolDump(path);
    QStringList warningsBefore, warningsAfter;
    const QStringList keysBefore = Exiv2Dump(path, &warningsBefore);
    CPicture picture(path);
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    std::uint32_t before = 0, after = 0;
    ASSERT_EQ(picture.Recompress(0, info.get(), &before, &after, {}, {}), StatusOk);
    ASSERT_LT(after, before) << "not written smaller";
    const QByteArray saved = ReadFile(path);
    EXPECT_LT(saved.size(), original.size());
    EXPECT_TRUE(MetadataSegments(saved) == MetadataSegments(original));
    ExpectSameDump(tagsBefore, ExifToolDump(path), "exiftool");
    ExpectSameDump(keysBefore, Exiv2Dump(path, &warningsAfter), "exiv2");
    EXPECT_EQ(warningsAfter, warningsBefore);
}

// The EXIF block says what the new picture is: its size, its stamp, and a
// thumbnail made from its pixels, in the block's own byte order.
TEST(JpegResave, ANewEncodingRefreshesTheSizeStampAndThumbnail)
{
    InitMetadataDictionaries();
    for (const char* name : {"canon-ixus.jpg", "resave-segments.jpg", "Minolta.jpg"}) {
        TempDir dir;
        const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
        CPropertyItems old;
        ASSERT_TRUE(old.LoadFile(path));
        SaveAgain(path, SaveKind::ReEncodedTurn);
        const QSize size = jpeg_codec::ImageSize(ReadFile(path));
        const auto tag = [&path](const char* t) {
            const ToolRun run = Tool(QStringLiteral("exiftool"),
                                     {"-s3", "-n", QStringLiteral("-") + QLatin1String(t), path});
            return run.lines.value(0);
        };
        EXPECT_EQ(tag("ExifByteOrder"), old.ByteOrder() == 0x4D4D ? "MM" : "II") << name;
        EXPECT_EQ(tag("ExifImageWidth"), QString::number(size.width())) << name;
        EXPECT_EQ(tag("ExifImageHeight"), QString::number(size.height())) << name;
        EXPECT_TRUE(tag("Software").startsWith(u"Orvanta 4.4d(www.orvanta.com)")) << name;
        EXPECT_EQ(tag("ModifyDate").size(), 19) << name;
    }
}

// A thumbnail the turn made: a JPEG one turned with the picture and grey
// after the grey effect; an uncompressed one written again in place, on its
// side.
TEST(JpegResave, TheThumbnailShowsTheSavedPixels)
{
    TempDir dir;
    const QString jpegThumb = dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")));
    SaveAgain(jpegThumb, SaveKind::ReEncodedTurn);
    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(jpegThumb));
    const QImage thumbnail = QImage::fromData(items.Thumbnail(), "JPEG");
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_GT(thumbnail.height(), thumbnail.width());
    const QRgb middle = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
    EXPECT_LE(std::abs(qRed(middle) - qBlue(middle)), 8);

    // 16x12 quadrants: red top left, green top right, blue bottom left, white.
    const QString rgbThumb = dir.Copy(DataPath(QStringLiteral("resave-segments.jpg")));
    {
        CPicture picture(rgbThumb);
        picture.GetImage()->fill(qRgb(0, 0, 0));
        bool reencoded = false;
        ASSERT_EQ(picture.RotateAndSave(90, &reencoded), StatusOk);
        ASSERT_TRUE(reencoded);
    }
    const auto value = [&rgbThumb](const char* t) {
        return Tool(QStringLiteral("exiftool"),
                    {"-s3", "-n", "-IFD1:" + QLatin1String(t), rgbThumb})
            .lines.value(0);
    };
    EXPECT_EQ(value("ImageWidth"), QStringLiteral("12"));
    EXPECT_EQ(value("ImageHeight"), QStringLiteral("16"));
    EXPECT_EQ(value("RowsPerStrip"), QStringLiteral("16"));
    const QByteArray strip =
        Tool(QStringLiteral("exiftool"), {"-b", "-IFD1:StripOffsets", rgbThumb})
            .lines.value(0)
            .toLatin1();
    const int at = strip.toInt();
    const QByteArray bytes = ReadFile(rgbThumb);
    ASSERT_GT(at, 0);
    ASSERT_LE(at + 576, bytes.size());
    EXPECT_EQ(bytes.mid(at, 576), QByteArray(576, '\0')) << "the thumbnail shows the new pixels";
}

// A lossless turn turns the thumbnail with the picture and swaps the pixel
// size; the thumbnail's pixels are the old ones turned.
TEST(JpegResave, ALosslessTurnTurnsTheThumbnailAndSwapsTheSize)
{
    for (const char* name : {"canon-ixus.jpg", "resave-segments.jpg"}) {
        TempDir dir;
        const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
        CPropertyItems before;
        ASSERT_TRUE(before.LoadFile(path));
        const QStringList dumpBefore = ExifToolDump(path);
        CPicture picture(path);
        bool reencoded = true;
        ASSERT_EQ(picture.RotateAndSave(90, &reencoded), StatusOk) << name;
        EXPECT_FALSE(reencoded) << name;
        const auto value = [&path](const QString& tag) {
            return Tool(QStringLiteral("exiftool"), {"-s3", "-n", "-" + tag, path}).lines.value(0);
        };
        const auto valueBefore = [name](const QString& tag) {
            return Tool(QStringLiteral("exiftool"),
                        {"-s3", "-n", "-" + tag, DataPath(QString::fromLatin1(name))})
                .lines.value(0);
        };
        EXPECT_EQ(value("ExifImageWidth"), valueBefore("ExifImageHeight")) << name;
        EXPECT_EQ(value("ExifImageHeight"), valueBefore("ExifImageWidth")) << name;
        EXPECT_EQ(value("IFD1:ImageWidth"), valueBefore("IFD1:ImageHeight")) << name;
        CPropertyItems after;
        ASSERT_TRUE(after.LoadFile(path));
        if (!before.Thumbnail().isEmpty()) {
            const QImage old = QImage::fromData(before.Thumbnail(), "JPEG");
            const QImage turned = QImage::fromData(after.Thumbnail(), "JPEG");
            ASSERT_EQ(turned.size(), old.size().transposed()) << name;
            const QImage expected = old.transformed(QTransform().rotate(90));
            const QRgb a = turned.pixel(4, 4), b = expected.pixel(4, 4);
            EXPECT_LE(std::abs(qGreen(a) - qGreen(b)), 24) << name;
        }
        // Nothing else changed.
        QStringList dumpAfter = ExifToolDump(path);
        ExpectSameDump(dumpBefore, dumpAfter, name);
    }
}

// A CMYK JPEG keeps its colour model, its Adobe marker and its CMYK profile,
// and shows its colours as before; a grey profile does not stay over colour.
TEST(JpegResave, TheColourModelStaysOrItsMarkersGo)
{
    InitMetadataDictionaries();
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("cmyk-profile.jpg")));
    const QByteArray original = ReadFile(path);
    const QImage before = QImage(path).convertToFormat(QImage::Format_RGB32);
    {
        CPicture picture(path);
        ASSERT_EQ(picture.GetStatus(), 1);
        const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
        ASSERT_EQ(picture.Save(95, nullptr, nullptr, nullptr, {}, info.get()), StatusOk);
    }
    const QByteArray saved = ReadFile(path);
    ASSERT_NE(saved, original);
    EXPECT_EQ(JpegComponents(saved), 4);
    EXPECT_EQ(MetadataSegments(saved), MetadataSegments(original)) << "Adobe and ICC kept";
    const QImage after = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(after.size(), before.size());
    for (const QPoint p : {QPoint(4, 8), QPoint(28, 8)}) {
        const QRgb a = before.pixel(p), b = after.pixel(p);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b)),
                  24)
            << p.x();
    }

    // A profile of another colour space than the new coding's goes; Adobe's
    // marker names the new coding's transform.
    QByteArray head;
    qsizetype scan = 0;
    ASSERT_TRUE(BuildCarriedJpegHead(original, jpeg_codec::Encode(before, 90), {}, &head, &scan));
    const std::vector<QByteArray> carried =
        MetadataSegments(head + QByteArray("\xFF\xD9", 2), true);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_TRUE(carried[0].mid(4, 5) == "Adobe");
    EXPECT_EQ(int(carried[0][4 + 11]), 1) << "YCbCr";
}

// The EXIF block is patched where its bytes stand: a stamp too long for the
// old Software value moves IFD0 to the block's end; every other byte of the
// block (maker note, values, thumbnail) stays where it was.
TEST(JpegResave, APatchLeavesEveryOtherByteWhereItWas)
{
    for (const char* name : {"Casio.jpg", "Minolta.jpg", "Pentax.jpg", "canon-ixus.jpg"}) {
        const QByteArray file = ReadFile(DataPath(QString::fromLatin1(name)));
        QByteArray exif;
        for (const QByteArray& s : MetadataSegments(file, true))
            if (IsExifSegment(s) && exif.isEmpty())
                exif = s.mid(10);
        ASSERT_FALSE(exif.isEmpty()) << name;
        ExifRefresh refresh;
        refresh.software = QByteArray(200, 'S') + '\0';
        const QByteArray patched = RefreshExifTiff(exif, refresh);
        ASSERT_GT(patched.size(), exif.size()) << name;
        EXPECT_EQ(patched.mid(8, exif.size() - 8), exif.mid(8)) << name;
        EXPECT_EQ(patched.left(4), exif.left(4)) << name;
        // Read back: the new value is there, in the block's order.
        TempDir dir;
        const QString path = dir.File(QStringLiteral("patched.jpg"));
        QByteArray rebuilt = file;
        const qsizetype at = file.indexOf(exif);
        rebuilt.replace(at - 10, exif.size() + 10,
                        MakeJpegSegment(0xE1, QByteArray("Exif\0\0", 6) + patched));
        ASSERT_TRUE(WriteFile(path, rebuilt));
        EXPECT_EQ(Tool(QStringLiteral("exiftool"), {"-s3", "-Software", path}).lines.value(0),
                  QString(200, u'S'))
            << name;
        QStringList warnings, warningsBefore;
        Exiv2Dump(DataPath(QString::fromLatin1(name)), &warningsBefore);
        Exiv2Dump(path, &warnings);
        EXPECT_EQ(warnings, warningsBefore) << name;
    }
}

// A thumbnail whose header claims a huge picture is damage: a turn leaves its
// bytes, and one made anew takes the usual box, not the claimed one.
TEST(JpegResave, AThumbnailClaimingAHugeSizeIsNotFollowed)
{
    QByteArray exif;
    for (const QByteArray& s : MetadataSegments(ReadFile(DataPath("canon-ixus.jpg")), true))
        if (IsExifSegment(s) && exif.isEmpty())
            exif = s.mid(10);
    CPropertyItems items;
    ASSERT_TRUE(items.Load(ReadFile(DataPath("canon-ixus.jpg"))));
    const QByteArray thumbnail = items.Thumbnail();
    const qsizetype at = exif.indexOf(thumbnail);
    const qsizetype frame = thumbnail.indexOf("\xFF\xC0");
    ASSERT_TRUE(at > 0 && frame > 0);
    exif.replace(at + frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4)); // 60000 x 60000

    ExifRefresh turn;
    turn.thumbnailTransform = 6;
    EXPECT_EQ(RefreshExifTiff(exif, turn), exif);

    ExifRefresh made;
    made.thumbnailFrom = QImage(640, 480, QImage::Format_RGB32);
    made.thumbnailFrom.fill(qRgb(90, 90, 90));
    const QByteArray patched = RefreshExifTiff(exif, made);
    ASSERT_NE(patched, exif);
    const qsizetype start = patched.indexOf("\xFF\xD8\xFF", 8);
    ASSERT_GT(start, 0);
    EXPECT_EQ(jpeg_codec::ImageSize(patched.mid(start)), QSize(160, 120));
}
