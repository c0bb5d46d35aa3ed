#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/JpegSegments.h"
#include "metadata/PropertyItems.h"
#include "metadata/RawInfo.h"
#include "metadata/TagDictionaries.h"
#include "metadata/xImageRAW.h"
#include "picture/ImageFilter.h"
#include "picture/JpegQuality.h"
#include "picture/JpegResave.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>

using namespace testing_support;

namespace {

// The quantization tables of a JPEG: what its encoder quality decided.
QByteArray QuantizationTables(const QByteArray& jpeg)
{
    QByteArray tables;
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[pos + 1]);
        if (marker == 0xDA)
            break;
        const int length = (static_cast<unsigned char>(jpeg[pos + 2]) << 8) |
                           static_cast<unsigned char>(jpeg[pos + 3]);
        if (marker == 0xDB)
            tables += jpeg.mid(pos + 4, length - 2);
        pos += 2 + length;
    }
    return tables;
}

// How many segments stand between SOI and the given offset.
int SegmentsBefore(const QByteArray& jpeg, qsizetype offset)
{
    int count = 0;
    qsizetype pos = 2;
    while (pos < offset && pos + 4 <= jpeg.size()) {
        pos += 2 + ((static_cast<unsigned char>(jpeg[pos + 2]) << 8) |
                    static_cast<unsigned char>(jpeg[pos + 3]));
        ++count;
    }
    return count;
}

QImage Decode(const QString& path)
{
    QImage image(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Largest channel difference of two pictures of one size; 255 when the sizes differ.
int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// exiftool's value of one tag (-s3: the value only), empty when absent.
QString ExifTool(const QString& path, const QString& tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-") + tag, path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage Quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                     : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    return image;
}

// The fixture with its orientation value changed (big-endian SHORT 274).
QByteArray WithOrientation(int orientation)
{
    QByteArray bytes = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
    const QByteArray entry("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10);
    const qsizetype at = bytes.indexOf(entry);
    if (at >= 0)
        bytes[at + 9] = char(orientation);
    return bytes;
}

int OrientationOf(const QString& path)
{
    CPropertyItems items;
    items.LoadFile(path);
    const PropertyItem* item = items.Find(274);
    return item && item->value.size() >= 2 ? item->Data()[0] | (item->Data()[1] << 8) : 0;
}

} // namespace

TEST(PictureSave, EncoderFollowsTheExtension)
{
    TempDir dir;
    struct Row
    {
        const char* name;
        const char* format; // null: no encoder
    };
    const Row rows[] = {{"a.jpg", "jpeg"},  {"a.JPEG", "jpeg"}, {"a.jpe", "jpeg"},
                        {"a.jfif", "jpeg"}, {"a.bmp", "bmp"},   {"a.dib", "bmp"},
                        {"a.rle", "bmp"},   {"a.png", "png"},   {"a.TIF", "tiff"},
                        {"a.tiff", "tiff"}, {"a.gif", nullptr}, {"a.wmf", nullptr}};
    const QByteArray png = ReadFile(DataPath(QStringLiteral("PNG.png")));
    for (const Row& r : rows) {
        const QString path = dir.File(QString::fromLatin1(r.name));
        ASSERT_TRUE(WriteFile(path, png));
        CPicture picture(path);
        ASSERT_EQ(picture.GetStatus(), 1) << r.name;
        QByteArray format;
        const int index = picture.GetEncoderFormat(&format, false);
        if (!r.format) {
            EXPECT_EQ(index, -1) << r.name;
            EXPECT_EQ(picture.Save(90), StatusGenericError) << r.name;
            EXPECT_EQ(ReadFile(path), png) << r.name;
            continue;
        }
        EXPECT_EQ(format, QByteArray(r.format)) << r.name;
        ASSERT_EQ(picture.Save(90), StatusOk) << r.name;
        EXPECT_EQ(CPicture(path).GetSize(), QSize(16, 16)) << r.name;
    }
    CPicture gif(DataPath(QStringLiteral("GIF.gif")));
    QByteArray forced;
    EXPECT_EQ(gif.GetEncoderFormat(&forced, true), 0);
    EXPECT_EQ(forced, QByteArray("jpeg"));
}

TEST(PictureSave, JpegUsesTheEncoderQualityAndStampsIt)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("q.jpg"));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), 1);
    const QImage decoded = *picture.GetImage();

    // User quality 80 is encoder quality 90, as libjpeg-turbo compresses it.
    ASSERT_EQ(picture.Save(QualityToEncoderValue(80)), StatusOk);
    const QByteArray saved = ReadFile(path);
    EXPECT_EQ(QuantizationTables(saved), QuantizationTables(jpeg_codec::Encode(decoded, 90)));
    EXPECT_NE(QuantizationTables(saved), QuantizationTables(jpeg_codec::Encode(decoded, 89)));

    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(path));
    int quality = 0, encoder = 0;
    ASSERT_TRUE(ReadQualityStamp(items, &quality, &encoder));
    EXPECT_EQ(quality, 80);
    EXPECT_EQ(encoder, 90);
    EXPECT_EQ(ExifTool(path, QStringLiteral("Software")),
              QStringLiteral("Orvanta 4.4d(www.orvanta.com); ImgQuality:80,90"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("ModifyDate")).size(), 19);

    QProcess exiv2;
    exiv2.start(QStringLiteral("exiv2"), {QStringLiteral("-pa"), QStringLiteral("-K"),
                                          QStringLiteral("Exif.Image.Software"), path});
    exiv2.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(exiv2.readAllStandardOutput())
                    .contains(QStringLiteral("ImgQuality:80,90")));

    // Without a quality parameter: the encoder's default and no quality part.
    ASSERT_EQ(picture.Save(0), StatusOk);
    CPropertyItems plain;
    plain.LoadFile(path);
    EXPECT_FALSE(ReadQualityStamp(plain, nullptr, nullptr));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Software")),
              QStringLiteral("Orvanta 4.4d(www.orvanta.com)"));
}

TEST(PictureSave, AlignedJpegTurnsLosslessly)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("t.jpg"));
    const QImage original = Decode(path);
    CPicture picture(path);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);

    // The DCT data was turned, not decoded and encoded again: the picture
    // matches up to the decoder's rounding.
    EXPECT_LE(MaxDifference(Decode(path), original.transformed(QTransform().rotate(90))), 3);
    EXPECT_EQ(OrientationOf(path), 1);
    EXPECT_EQ(ExifTool(path, QStringLiteral("Orientation")), QStringLiteral("1"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("Make")), QStringLiteral("Orvanta"));
    EXPECT_EQ(picture.GetSize(), QSize(48, 64));

    // Further turns on the same object start from the turned file; four
    // quarter turns give back exactly the original coefficients.
    ASSERT_EQ(picture.RotateAndSave(180), StatusOk);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    EXPECT_EQ(Decode(path), original);
    EXPECT_EQ(picture.RotateAndSave(45), StatusGenericError);
}

// Every tag exiftool reads, with its group and value (-a -G1), less those of
// the file system and those exiftool computes from the pixel size.
std::map<QString, QString> AllTags(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {"-j", "-a", "-G1", "-s", path});
    if (!tool.waitForFinished(60000))
        return {};
    const QByteArray json = tool.readAllStandardOutput();
    std::map<QString, QString> tags;
    const QJsonObject o = QJsonDocument::fromJson(json).array().at(0).toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString group = it.key().section(u':', 0, 0);
        if (group == u"System" || group == u"File" || group == u"Composite" ||
            it.key() == u"SourceFile" || it.key() == u"ExifTool:ExifToolVersion")
            continue;
        tags[it.key()] = it.value().toVariant().toString();
    }
    return tags;
}

// Every tag before stands after with its value, and no tag is new, but for
// the tags a change is allowed to.
void ExpectSameTags(const std::map<QString, QString>& before,
                    const std::map<QString, QString>& after,
                    const std::function<bool(const QString&)>& changeAllowed,
                    const std::string& label)
{
    for (const auto& [tag, value] : before) {
        if (changeAllowed(tag))
            continue;
        const auto it = after.find(tag);
        EXPECT_TRUE(it != after.end() && it->second == value)
            << label << ' ' << tag.toStdString() << ": " << value.toStdString() << " -> "
            << (it == after.end() ? std::string("(gone)") : it->second.toStdString());
    }
    for (const auto& [tag, value] : after)
        EXPECT_TRUE(before.count(tag) || changeAllowed(tag))
            << label << " new " << tag.toStdString() << ": " << value.toStdString();
}

TEST(PictureSave, LosslessTurnKeepsEveryTagButTheOrientation)
{
    // A Canon maker note (offsets from the TIFF header), a thumbnail and an
    // Interop directory; a Nikon note with Photoshop resources, APP14 and JFIF;
    // IPTC before EXIF.
    for (const char* name : {"canon-ixus.jpg", "nikon-e950.jpg", "iptc-nokia-n70.jpg",
                             "photoshop-200dpi.jpg", "orientation6.jpg"}) {
        TempDir dir;
        const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
        std::map<QString, QString> before = AllTags(path);
        ASSERT_GT(before.size(), 10u) << name;
        CPicture picture(path);
        ASSERT_EQ(picture.RotateAndSave(90), StatusOk) << name;
        std::map<QString, QString> after = AllTags(path);
        if (before.count("IFD0:Orientation")) {
            EXPECT_EQ(after["IFD0:Orientation"], QStringLiteral("Horizontal (normal)")) << name;
        }
        // The pixel size changes places; the thumbnail turns with the picture.
        EXPECT_EQ(after["ExifIFD:ExifImageWidth"], before["ExifIFD:ExifImageHeight"]) << name;
        EXPECT_EQ(after["ExifIFD:ExifImageHeight"], before["ExifIFD:ExifImageWidth"]) << name;
        for (const char* turned :
             {"IFD0:Orientation", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight",
              "IFD1:ThumbnailImage", "IFD1:ThumbnailLength", "IFD1:ThumbnailOffset"}) {
            before.erase(turned);
            after.erase(turned);
        }
        for (const auto& [tag, value] : before) {
            const auto it = after.find(tag);
            EXPECT_TRUE(it != after.end() && it->second == value)
                << name << ' ' << tag.toStdString() << ": " << value.toStdString() << " -> "
                << (it == after.end() ? std::string("(gone)") : it->second.toStdString());
        }
        for (const auto& [tag, value] : after)
            EXPECT_TRUE(before.count(tag))
                << name << " new " << tag.toStdString() << ": " << value.toStdString();
    }
}

// Tags a save that encodes new pixels may change, each with its reason; a
// prefix that ends in ':' stands for a whole group.
struct AllowedChange
{
    const char* tag;
    const char* reason;
};
constexpr AllowedChange kReEncodeChanges[] = {
    {"IFD0:Orientation", "a turned save stores the pixels upright"},
    {"IFD0:Software", "every saved JPEG carries the program's stamp with its quality"},
    {"IFD0:ModifyDate", "the stamp's time is the time of the save"},
    {"ExifIFD:ExifImageWidth", "the size of the new pixels"},
    {"ExifIFD:ExifImageHeight", "the size of the new pixels"},
    {"IFD1:ThumbnailOffset", "the thumbnail is made again from the new pixels"},
    {"IFD1:ThumbnailLength", "the thumbnail is made again from the new pixels"},
    {"IFD1:ThumbnailImage", "the thumbnail is made again from the new pixels"},
};

// What the EXIF block added to a picture that had none holds beside the
// stamp, so that readers take it as whole.
constexpr const char* kBlockWhenNone[] = {"IFD0:XResolution", "IFD0:YResolution",
                                          "IFD0:ResolutionUnit", "IFD0:YCbCrPositioning"};

bool InBlockWhenNone(const QString& tag)
{
    return std::any_of(std::begin(kBlockWhenNone), std::end(kBlockWhenNone),
                       [&tag](const char* t) { return tag == QLatin1String(t); });
}

const char* ReEncodeReason(const QString& tag)
{
    for (const AllowedChange& change : kReEncodeChanges) {
        const QString allowed = QString::fromLatin1(change.tag);
        if (allowed.endsWith(u':') ? tag.startsWith(allowed) : tag == allowed)
            return change.reason;
    }
    return nullptr;
}

TEST(PictureSave, ReEncodedSaveKeepsMakerNoteThumbnailInteropAndPhotoshopResources)
{
    InitMetadataDictionaries();
    // Canon's maker note counts its offsets from the TIFF header; Nikon's comes
    // with Photoshop resources, APP14 and JFIF; Photoshop's own file has XMP;
    // the last two hold IPTC inside their resources, one in two APP13 segments.
    for (const char* name :
         {"canon-ixus.jpg", "Canon.jpg", "nikon-e950.jpg", "photoshop-200dpi.jpg",
          "app13-multiple.jpg", "icc-photoshop-iptc-xmp.jpg"}) {
        for (const bool turn : {false, true}) {
            TempDir dir;
            const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
            const std::map<QString, QString> before = AllTags(path);
            ASSERT_GT(before.size(), 10u) << name;
            CPicture picture(path);
            // The effect makes every save encode new pixels.
            ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false));
            const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
            bool reencoded = false;
            if (turn) {
                ASSERT_EQ(picture.RotateAndSave(90, &reencoded), StatusOk) << name;
                EXPECT_TRUE(reencoded) << name;
            } else {
                ASSERT_EQ(picture.Save(85, nullptr, nullptr, nullptr, {}, info.get()), StatusOk)
                    << name;
            }
            const bool hadExif = std::any_of(before.begin(), before.end(), [](const auto& tag) {
                return tag.first.startsWith(u"IFD0:");
            });
            ExpectSameTags(
                before, AllTags(path),
                [hadExif](const QString& tag) {
                    return ReEncodeReason(tag) != nullptr || (!hadExif && InBlockWhenNone(tag));
                },
                std::string(name) + (turn ? " turned" : ""));
            // The thumbnail stays when the source had one, made from the
            // saved pixels: grey, and standing as the saved picture stands.
            if (before.count("IFD1:ThumbnailImage")) {
                CPropertyItems saved;
                ASSERT_TRUE(saved.LoadFile(path));
                const QImage thumbnail = QImage::fromData(saved.Thumbnail(), "JPEG");
                ASSERT_FALSE(thumbnail.isNull()) << name;
                const QSize size = jpeg_codec::ImageSize(ReadFile(path));
                EXPECT_EQ(thumbnail.width() > thumbnail.height(), size.width() > size.height())
                    << name;
                const QRgb middle = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
                EXPECT_LE(std::abs(qRed(middle) - qBlue(middle)), 8) << name;
            }
        }
    }
}

// Tags a TIFF or PNG save may change, each with its reason.
constexpr AllowedChange kTiffPngChanges[] = {
    {"IFD0:Software", "the program's stamp"},
    {"IFD0:ModifyDate", "the stamp's time is the time of the save"},
    {"IFD0:SubfileType", "the new file has one page only"},
    {"IFD0:Predictor", "no predictor (1) is written as none"},
    {"IFD0:StripOffsets", "the new pixels' strips"},
    {"IFD0:StripByteCounts", "the new pixels' strips"},
    {"IFD0:RowsPerStrip", "the new pixels' strips"},
    {"PNG:BitDepth", "pictures are saved as 8-bit RGB"},
    {"PNG:ColorType", "pictures are saved as 8-bit RGB"},
    {"PNG:BackgroundColor", "bKGD is written in the old pixel coding"},
};

bool TiffPngChangeAllowed(const QString& tag, bool turned)
{
    // A turned save stores the pixels upright, at their turned size.
    if (turned && (tag.endsWith(u":ImageWidth") || tag.endsWith(u":ImageHeight") ||
                   tag == u"IFD0:Orientation"))
        return true;
    for (const AllowedChange& change : kTiffPngChanges)
        if (tag == QLatin1String(change.tag))
            return true;
    return false;
}

// exiv2's value of one key, as a second reader of the saved file.
QString Exiv2(const QString& path, const QString& key)
{
    QProcess process;
    process.start(QStringLiteral("exiv2"),
                  {QStringLiteral("-g"), key, QStringLiteral("-Pv"), path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(PictureSave, TiffAndPngSavesKeepEveryTagAndTheCompression)
{
    // An LZW TIFF in big-endian order with Make, Model, a caption, IPTC (as
    // LONG numbers) and an ICC profile; a PNG with a text comment and XMP.
    for (const char* name : {"ExifTool.tif", "PNG.png"}) {
        for (const bool turn : {false, true}) {
            TempDir dir;
            const QString path = dir.Copy(DataPath(QString::fromLatin1(name)));
            const std::map<QString, QString> before = AllTags(path);
            ASSERT_GT(before.size(), 5u) << name;
            CPicture picture(path);
            ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded) << name;
            const QSize size = picture.GetSize();
            if (turn) {
                ASSERT_EQ(picture.RotateAndSave(90), StatusOk) << name;
            } else {
                ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false));
                picture.ImageChanged();
                ASSERT_EQ(picture.Save(0), StatusOk) << name;
            }
            ExpectSameTags(
                before, AllTags(path),
                [turn](const QString& tag) { return TiffPngChangeAllowed(tag, turn); },
                std::string(name) + (turn ? " turned" : ""));
            const QImage saved = Decode(path);
            EXPECT_EQ(saved.size(), turn ? size.transposed() : size) << name;
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
                      picture.GetImage()->convertToFormat(QImage::Format_RGB32))
                << name << ": not the picture saved, or not without loss";
        }
    }
    // A second reader sees them too.
    TempDir dir;
    const QString tiff = dir.Copy(DataPath(QStringLiteral("ExifTool.tif")));
    ASSERT_EQ(CPicture(tiff).RotateAndSave(270), StatusOk);
    EXPECT_EQ(Exiv2(tiff, QStringLiteral("Iptc.Application2.Caption")),
              QStringLiteral("The picture caption"));
    EXPECT_EQ(Exiv2(tiff, QStringLiteral("Exif.Image.Model")),
              QStringLiteral("Canon EOS DIGITAL REBEL"));
    const QString png = dir.Copy(DataPath(QStringLiteral("PNG.png")));
    ASSERT_EQ(CPicture(png).RotateAndSave(90), StatusOk);
    EXPECT_EQ(Exiv2(png, QStringLiteral("Xmp.dc.creator")), QStringLiteral("Phil Harvey"));
}

// A noisy picture, so that every coding has work to do and LZW fills its
// code table more than once.
QImage Noise(int w, int h, bool grey)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int v = int((state >> 16) & 0xFF) / (x % 7 + 1) + x / 3;
            image.setPixel(x, y,
                           grey ? qRgb(v & 0xFF, v & 0xFF, v & 0xFF)
                                : qRgb(v & 0xFF, (v * 3 + y) & 0xFF, (x ^ y) & 0xFF));
        }
    return image;
}

TEST(PictureSave, ATiffKeepsItsCompressionAndEveryPixel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert makes the TIFF files; it is not installed";
    const struct
    {
        const char* name;
        QStringList options;     // convert's, for the source file
        const char* compression; // of the saved file
        const char* photometric;
    } rows[] = {
        {"none", {"-compress", "None"}, "Uncompressed", "RGB"},
        {"LZW", {"-compress", "LZW", "-define", "tiff:predictor=1"}, "LZW", "RGB"},
        {"LZW, predictor", {"-compress", "LZW", "-define", "tiff:predictor=2"}, "LZW", "RGB"},
        {"Deflate", {"-compress", "Zip", "-define", "tiff:predictor=1"}, "Adobe Deflate", "RGB"},
        {"Deflate, predictor",
         {"-compress", "Zip", "-define", "tiff:predictor=2"},
         "Adobe Deflate",
         "RGB"},
        {"PackBits", {"-compress", "RLE"}, "PackBits", "RGB"},
        {"grey LZW", {"-colorspace", "Gray", "-compress", "LZW"}, "LZW", "BlackIsZero"},
        // A coding not written here keeps every pixel in LZW.
        {"JPEG", {"-compress", "JPEG"}, "LZW", "RGB"},
    };
    for (const auto& row : rows) {
        const bool grey = QString::fromLatin1(row.name).startsWith(u"grey");
        TempDir dir;
        const QString source = dir.File(QStringLiteral("noise.png"));
        ASSERT_TRUE(Noise(300, 200, grey).save(source));
        const QString path = dir.File(QStringLiteral("noise.tif"));
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      QStringList{source} + row.options + QStringList{path});
        ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0) << row.name;

        // The predictor stays as the file had it (except with JPEG).
        const QString predictor = ExifTool(path, QStringLiteral("Predictor"));
        if (QString::fromLatin1(row.name).endsWith(u"predictor")) {
            ASSERT_EQ(predictor, QStringLiteral("2")) << row.name;
        }
        CPicture picture(path);
        ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded) << row.name;
        ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Sharpen, false));
        picture.ImageChanged();
        ASSERT_EQ(picture.Save(0), StatusOk) << row.name;

        QProcess tool;
        tool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-s3"), QStringLiteral("-Compression"),
                    QStringLiteral("-Predictor"), QStringLiteral("-PhotometricInterpretation"),
                    path});
        tool.waitForFinished(30000);
        QStringList expected = {QString::fromLatin1(row.compression)};
        if (predictor == u"2" && row.compression != std::string_view("PackBits") &&
            row.name != std::string_view("JPEG"))
            expected << QStringLiteral("Horizontal differencing");
        else if (predictor == u"1")
            expected << QStringLiteral("None");
        expected << QString::fromLatin1(row.photometric);
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(u'\n'), expected)
            << row.name;
        EXPECT_EQ(Decode(path).convertToFormat(QImage::Format_RGB32),
                  picture.GetImage()->convertToFormat(QImage::Format_RGB32))
            << row.name;
    }
}

TEST(PictureSave, AnEffectIsNotLostByALaterLosslessTurn)
{
    // The effect writes into the image without telling the picture; the turn
    // must still start from the changed pixels, not from the file's DCT data.
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("g.jpg"));
    CPicture picture(path);
    ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false));
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    const QImage saved = Decode(path);
    ASSERT_EQ(saved.size(), QSize(48, 64));
    const QRgb red = saved.pixel(40, 8); // the red quadrant, now top-right
    EXPECT_LE(std::abs(qRed(red) - qGreen(red)), 8);
    EXPECT_LE(std::abs(qRed(red) - qBlue(red)), 8);
}

TEST(PictureSave, UnalignedJpegTurnsByReEncoding)
{
    TempDir dir;
    CProfile::Remove(QStringLiteral("ImageQuality"));
    const QString path = dir.File(QStringLiteral("odd.jpg"));
    const QImage source = Quadrants(60, 44);
    ASSERT_TRUE(WriteFile(path, jpeg_codec::Encode(source, 95)));
    CPicture picture(path);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);

    const QByteArray saved = ReadFile(path);
    EXPECT_EQ(jpeg_codec::ImageSize(saved), QSize(44, 60));
    // No quality stamp in the file: the profile's quality (80, encoder 90).
    EXPECT_EQ(QuantizationTables(saved), QuantizationTables(jpeg_codec::Encode(source, 90)));
    const QImage turned = Decode(path);
    EXPECT_GT(qBlue(turned.pixel(5, 5)), 200); // was bottom-left
    EXPECT_GT(qRed(turned.pixel(38, 5)), 200); // was top-left

    // A picture that is no JPEG turns in memory and keeps its format.
    const QString png = dir.File(QStringLiteral("q.png"));
    ASSERT_TRUE(source.save(png));
    CPicture pngPicture(png);
    ASSERT_EQ(pngPicture.RotateAndSave(180), StatusOk);
    EXPECT_EQ(Decode(png), source.transformed(QTransform().rotate(180)));
}

TEST(PictureSave, SaveUprightMakesTheOrientationPermanent)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("o3.jpg"));
    ASSERT_TRUE(WriteFile(path, WithOrientation(3)));
    const QImage stored = Decode(path);

    CPicture picture(path, 0, 0, false);
    ASSERT_EQ(picture.GetOrientation(), 3);
    ASSERT_EQ(picture.SaveUpright(), 0);
    EXPECT_LE(MaxDifference(Decode(path), stored.transformed(QTransform().rotate(180))), 3);
    EXPECT_EQ(OrientationOf(path), 1);

    // Nothing to do for orientation 1.
    CPicture again(path);
    EXPECT_EQ(again.SaveUpright(), 2);

    // Turned on load: saved as shown, with orientation 1.
    const QString six = dir.File(QStringLiteral("o6.jpg"));
    ASSERT_TRUE(WriteFile(six, WithOrientation(6)));
    CPicture shown(six, 0, 0, true);
    ASSERT_TRUE(shown.IsRotated());
    ASSERT_EQ(shown.SaveUpright(), 0);
    EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(six)), QSize(48, 64));
    EXPECT_EQ(OrientationOf(six), 1);
}

TEST(PictureSave, SaveUprightOfAPictureTurnedOnLoadStaysLossless)
{
    // The viewer shows the picture turned upright; saving it upright must give
    // the very file a lossless turn of the original gives, every tag kept.
    for (const int orientation : {6, 8, 3}) {
        TempDir dir;
        const QString shownPath = dir.File(QStringLiteral("shown.jpg"));
        const QString turnedPath = dir.File(QStringLiteral("turned.jpg"));
        ASSERT_TRUE(WriteFile(shownPath, WithOrientation(orientation)));
        ASSERT_TRUE(WriteFile(turnedPath, WithOrientation(orientation)));
        const std::map<QString, QString> before = AllTags(shownPath);

        CPicture turned(turnedPath, 0, 0, false);
        bool reencoded = true;
        ASSERT_EQ(turned.SaveUpright(&reencoded), 0) << orientation;
        EXPECT_FALSE(reencoded);

        CPicture shown(shownPath, 0, 0, true);
        ASSERT_TRUE(shown.IsRotated());
        reencoded = true;
        ASSERT_EQ(shown.SaveUpright(&reencoded), 0) << orientation;
        EXPECT_FALSE(reencoded) << orientation;
        const QByteArray saved = ReadFile(shownPath);
        EXPECT_TRUE(saved == ReadFile(turnedPath)) << orientation;
        EXPECT_FALSE(saved.contains("ImgQuality")) << orientation;
        std::map<QString, QString> after = AllTags(shownPath);
        EXPECT_EQ(after["IFD0:Orientation"], QStringLiteral("Horizontal (normal)"));
        after["IFD0:Orientation"] = before.at("IFD0:Orientation");
        for (const auto& [tag, value] : before)
            EXPECT_EQ(after[tag], value) << orientation << ' ' << tag.toStdString();
        EXPECT_EQ(after.size(), before.size()) << orientation;
        // The object follows its file: the shown image is what was saved.
        EXPECT_LE(MaxDifference(shown.GetImage()->convertToFormat(QImage::Format_RGB32),
                                Decode(shownPath)),
                  3);
        EXPECT_EQ(shown.SaveUpright(), 2);
    }
}

TEST(PictureSave, SaveUprightReEncodesOnlyWhatCannotTurnLosslessly)
{
    // 60x44 is no whole number of 16-pixel blocks: the turn re-encodes and
    // says so.
    TempDir dir;
    const QString path = dir.File(QStringLiteral("odd.jpg"));
    ASSERT_TRUE(WriteFile(path, jpeg_codec::Encode(Quadrants(60, 44), 95)));
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-Orientation=6"),
                                            QStringLiteral("-overwrite_original"), path});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0);
    for (const bool turnedOnLoad : {true, false}) {
        TempDir copy;
        const QString file = copy.Copy(path);
        CPicture picture(file, 0, 0, turnedOnLoad);
        bool reencoded = false;
        ASSERT_EQ(picture.SaveUpright(&reencoded), 0) << turnedOnLoad;
        EXPECT_TRUE(reencoded) << turnedOnLoad;
        EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(file)), QSize(44, 60)) << turnedOnLoad;
        EXPECT_EQ(OrientationOf(file), 1) << turnedOnLoad;
        const QImage upright = Decode(file);
        EXPECT_GT(qBlue(upright.pixel(5, 5)), 200) << turnedOnLoad; // was bottom-left
    }
    // When even the re-encoded file cannot be written, file and picture stay.
    CPicture picture(path, 0, 0, false);
    const QImage shown = *picture.GetImage();
    const QByteArray original = ReadFile(path);
    platform::FailNextWriteStep(platform::WriteStep::Write, ENOSPC);
    EXPECT_EQ(picture.SaveUpright(), 1);
    EXPECT_TRUE(ReadFile(path) == original);
    EXPECT_EQ(*picture.GetImage(), shown);
    EXPECT_EQ(picture.GetOrientation(), 6);
}

TEST(PictureSave, AFailedWriteDuringALosslessTurnIsAFailedSave)
{
    // A full disk or a refused rename is no reason to re-encode: the save
    // fails and the file stays as it was.
    struct Fault
    {
        platform::WriteStep step;
        int error;
    };
    for (const Fault fault :
         {Fault{platform::WriteStep::Write, ENOSPC}, Fault{platform::WriteStep::Rename, EACCES}}) {
        for (const bool upright : {false, true}) {
            TempDir dir;
            const QString path =
                dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("t.jpg"));
            const QByteArray original = ReadFile(path);
            CPicture picture(path, 0, 0, upright);
            const QImage shown = *picture.GetImage();
            platform::FailNextWriteStep(fault.step, fault.error);
            bool reencoded = false;
            if (upright)
                EXPECT_EQ(picture.SaveUpright(&reencoded), 1);
            else
                EXPECT_NE(picture.RotateAndSave(90, &reencoded), StatusOk);
            EXPECT_FALSE(reencoded);
            EXPECT_TRUE(ReadFile(path) == original) << fault.error << ' ' << upright;
            EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.jpg"});
            // Nothing of the failed turn stays behind in the object.
            EXPECT_EQ(*picture.GetImage(), shown);
            EXPECT_EQ(picture.GetOrientation(), 6);
            // The next try succeeds, losslessly.
            if (upright)
                EXPECT_EQ(picture.SaveUpright(&reencoded), 0);
            else
                EXPECT_EQ(picture.RotateAndSave(90, &reencoded), StatusOk);
            EXPECT_FALSE(reencoded);
            EXPECT_FALSE(ReadFile(path).contains("ImgQuality"));
        }
    }
}

TEST(PictureSave, OnlyRecompressionKeepsAFileThatWouldGrow)
{
    TempDir dir;
    const QImage source = Quadrants(64, 64);
    const QByteArray small = jpeg_codec::Encode(source, 20);
    const QString path = dir.File(QStringLiteral("small.jpg"));
    ASSERT_TRUE(WriteFile(path, small));

    // Recompressing into a larger file keeps the picture byte for byte.
    std::uint32_t oldSize = 0, newSize = 0;
    {
        CPicture picture(path);
        ASSERT_EQ(picture.Recompress(100, nullptr, &oldSize, &newSize, {}, {}), StatusOk);
    }
    EXPECT_EQ(oldSize, std::uint32_t(small.size()));
    EXPECT_EQ(newSize, oldSize);
    EXPECT_EQ(ReadFile(path), small);

    // An edit always replaces the file, larger or not.
    {
        CPicture picture(path);
        ASSERT_EQ(picture.Save(100, nullptr, &oldSize, &newSize), StatusOk);
    }
    EXPECT_GT(newSize, oldSize);
    EXPECT_EQ(std::uint32_t(ReadFile(path).size()), newSize);

    // Recompressing into a smaller file replaces it.
    {
        CPicture picture(path);
        ASSERT_EQ(picture.Recompress(20, nullptr, &oldSize, &newSize, {}, {}), StatusOk);
    }
    EXPECT_LT(newSize, oldSize);
    EXPECT_EQ(std::uint32_t(ReadFile(path).size()), newSize);
}

TEST(PictureSave, ReadOnlyPictureIsOverwritten)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("ro.jpg"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    CPicture picture(path);
    ASSERT_EQ(picture.Save(70), StatusOk);
    EXPECT_NE(ReadFile(path), ReadFile(DataPath(QStringLiteral("BlueSquare.jpg"))));
}

TEST(PictureSave, FailedWriteKeepsTheOriginalAndReportsIt)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("keep.jpg"));
    const QByteArray original = ReadFile(path);
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), 1);

    // Files may grow to 4 KB only: the new picture cannot be written whole.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int status = picture.Save(95);
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_NE(status, StatusOk);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.jpg")});
}

// A disk that refuses a new picture with every item could take it with
// fewer: the save fails instead, and the file stays as it was.
TEST(PictureSave, ANewBitmapTheDiskRefusesIsNotSavedWithFewerItems)
{
    InitMetadataDictionaries();
    TempDir dir;
    // JVC.jpg holds PrintIM, which the tag dictionary does not name.
    const QString source = DataPath(QStringLiteral("JVC.jpg"));
    const auto saveNew = [&](const QString& name, bool knownOnly, const rlimit* cap) {
        const QString path = dir.Copy(source, name);
        CPicture picture(path);
        EXPECT_EQ(picture.GetStatus(), CPicture::kLoaded);
        if (knownOnly) {
            std::vector<std::uint32_t> unknown;
            for (const PropertyItem& item : picture.GetPropertyItems().Items())
                if (!ExifTagName(item.id))
                    unknown.push_back(item.id);
            EXPECT_FALSE(unknown.empty());
            for (const std::uint32_t id : unknown)
                picture.GetPropertyItems().Remove(id);
        }
        const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (cap)
            setrlimit(RLIMIT_FSIZE, cap);
        const int status = picture.SaveNewBitmap(info.get(), picture.GetImage()->copy(), 90,
                                                 nullptr, nullptr, {}, {});
        setrlimit(RLIMIT_FSIZE, &old);
        return std::pair{status, ReadFile(path).size()};
    };
    const auto [allStatus, all] = saveNew(QStringLiteral("all.jpg"), false, nullptr);
    const auto [knownStatus, known] = saveNew(QStringLiteral("known.jpg"), true, nullptr);
    ASSERT_EQ(allStatus, StatusOk);
    ASSERT_EQ(knownStatus, StatusOk);
    ASSERT_LT(known, all);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap{};
    getrlimit(RLIMIT_FSIZE, &cap);
    cap.rlim_cur = rlim_t((known + all) / 2);
    const auto [status, size] = saveNew(QStringLiteral("refused.jpg"), false, &cap);
    EXPECT_NE(status, StatusOk);
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("refused.jpg"))), ReadFile(source));
}

// A save into a folder writes the prefix and the picture's name there, or
// the name the caller chose, and never over a file it did not write: a file
// of that name keeps its bytes and the save fails; the picture's own file
// there is written again (a save repeated at a lower quality).
TEST(PictureSave, IntoAFolderWithAPrefixNeverOverAnotherFile)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("PNG.png")), QStringLiteral("p.png"));
    const QString out = dir.File(QStringLiteral("out"));
    const QString saved = out + QStringLiteral("/s_p.png");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(WriteFile(saved, "old"));
    CPicture picture(path);
    const auto save = [&] {
        return picture.Save(0, nullptr, nullptr, nullptr, out, nullptr, QStringLiteral("s_"));
    };
    EXPECT_NE(save(), StatusOk);
    EXPECT_EQ(ReadFile(saved), QByteArray("old"));
    ASSERT_TRUE(QFile::remove(saved));
    ASSERT_EQ(save(), StatusOk);
    ASSERT_EQ(save(), StatusOk);
    EXPECT_EQ(CPicture(saved).GetSize(), QSize(16, 16));
    picture.SetFolderOutput(out + QStringLiteral("/chosen.png"));
    ASSERT_EQ(save(), StatusOk);
    EXPECT_EQ(CPicture(out + QStringLiteral("/chosen.png")).GetSize(), QSize(16, 16));
    EXPECT_EQ(ReadFile(path), ReadFile(DataPath(QStringLiteral("PNG.png"))));
}

TEST(PictureSave, MetadataTravelsIntoTheSavedJpeg)
{
    InitMetadataDictionaries(); // the XMP toolkit, as at the program's start
    TempDir dir;
    const QString source = DataPath(QStringLiteral("BlueSquare.jpg"));
    const QString with = dir.Copy(source, QStringLiteral("with.jpg"));
    const QString without = dir.Copy(source, QStringLiteral("without.jpg"));
    {
        CPicture picture(with);
        std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
        ASSERT_TRUE(info);
        ASSERT_EQ(picture.Save(90, nullptr, nullptr, nullptr, {}, info.get()), StatusOk);
    }
    {
        CPicture picture(without);
        ASSERT_EQ(picture.Save(90), StatusOk);
    }
    for (const char* tag :
         {"XMP-dc:Title", "IPTC:Keywords", "IPTC:ObjectName", "ICC_Profile:ProfileDescription",
          "EXIF:ImageDescription", "EXIF:ExifImageWidth"}) {
        const QString original = ExifTool(source, QString::fromLatin1(tag));
        ASSERT_FALSE(original.isEmpty()) << tag;
        EXPECT_EQ(ExifTool(with, QString::fromLatin1(tag)), original) << tag;
    }
    // XMP stays where it stood: behind as many segments as in the source.
    {
        CPicture source(DataPath(QStringLiteral("BlueSquare.jpg")));
        const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&source);
        const QByteArray saved = ReadFile(with);
        const auto xmp = FindXmpSegment(std::as_bytes(std::span(saved.constData(), saved.size())));
        ASSERT_TRUE(xmp);
        EXPECT_EQ(SegmentsBefore(saved, qsizetype(xmp->first)), int(info->XmpSegment()));
    }
    EXPECT_TRUE(ExifTool(without, QStringLiteral("XMP-dc:Title")).isEmpty());
    EXPECT_TRUE(ExifTool(without, QStringLiteral("IPTC:Keywords")).isEmpty());
    EXPECT_EQ(ExifTool(without, QStringLiteral("EXIF:ImageDescription")),
              ExifTool(source, QStringLiteral("EXIF:ImageDescription")));
    // The EXIF thumbnail travels, made again from the saved pixels.
    EXPECT_FALSE(ExifTool(with, QStringLiteral("ThumbnailLength")).isEmpty());
}

// "删除EXIF信息" takes the EXIF block, its thumbnail and maker note with it,
// from the file's bytes: the pixels, the colour profile, XMP, IPTC and every
// other segment stay byte for byte, and a picture without EXIF is not written.
TEST(PictureSave, StripMetadataTakesOnlyTheExifBlock)
{
    TempDir dir;
    // Without shooting information there is nothing to remove: no save.
    const QString plain = dir.Copy(DataPath(QStringLiteral("jfif_unit_cm.jpg")));
    ASSERT_EQ(CPicture(plain).StripMetadata(false), StatusOk);
    EXPECT_EQ(ReadFile(plain), ReadFile(DataPath(QStringLiteral("jfif_unit_cm.jpg"))));

    // EXIF with a thumbnail, XMP, an ICC profile, IPTC, Photoshop's resources.
    const QString source = DataPath(QStringLiteral("BlueSquare.jpg"));
    const QString path = dir.Copy(source, QStringLiteral("s.jpg"));
    CPicture picture(path);
    bool removed = false;
    ASSERT_EQ(picture.StripMetadata(true, &removed), StatusOk);
    EXPECT_TRUE(removed);
    const QByteArray bytes = ReadFile(source);
    const auto segments = JpegHeaderSegments(Bytes(bytes), nullptr);
    ASSERT_TRUE(segments);
    QByteArray expected = bytes;
    for (auto s = segments->rbegin(); s != segments->rend(); ++s)
        if (s->Is(kMarkerApp1, kExifSignature))
            expected.remove(qsizetype(s->offset), qsizetype(s->size));
    ASSERT_LT(expected.size(), bytes.size());
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_TRUE(ExifTool(path, QStringLiteral("EXIF:All")).isEmpty());
    EXPECT_FALSE(ExifTool(path, QStringLiteral("XMP-dc:Title")).isEmpty());
    EXPECT_EQ(picture.GetFileData(), expected);
    EXPECT_TRUE(picture.IsFileUnchanged());

    // Again: nothing left to remove, nothing written.
    CPicture again(path);
    ASSERT_EQ(again.StripMetadata(true, &removed), StatusOk);
    EXPECT_FALSE(removed);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(PictureSave, NewBitmapTakesTheOldItemsWithItsOwnSize)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("r.jpg"));
    CPicture picture(path);
    std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    const QImage smaller = picture.GetImage()->scaled(180, 108);
    ASSERT_EQ(picture.SaveNewBitmap(info.get(), smaller, 90, nullptr, nullptr, {}, {}), StatusOk);
    EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(path)), QSize(180, 108));
    EXPECT_EQ(ExifTool(path, QStringLiteral("ExifImageWidth")), QStringLiteral("180"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("ExifImageHeight")), QStringLiteral("108"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("ColorSpace")), QStringLiteral("1"));
}

TEST(PictureSave, TurnedPictureKeepsItsXmpAndIptc)
{
    InitMetadataDictionaries();
    TempDir dir;
    const QString source = DataPath(QStringLiteral("BlueSquare.jpg"));
    const QString path = dir.Copy(source, QStringLiteral("turn.jpg"));
    CPicture picture(path);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(path)), QSize(216, 360));
    for (const char* tag : {"XMP-dc:Title", "IPTC:Keywords"})
        EXPECT_EQ(ExifTool(path, QString::fromLatin1(tag)),
                  ExifTool(source, QString::fromLatin1(tag)))
            << tag;
}

TEST(PictureSave, RawPictureBecomesAJpegUnderAFreeName)
{
    TempDir dir;
    const QString raw = dir.Copy(DataPath(QStringLiteral("CRW.CRW")), QStringLiteral("IMG_1.CRW"));
    const QString taken = dir.File(QStringLiteral("IMG_1.jpg"));
    ASSERT_TRUE(WriteFile(taken, "another picture"));
    const QByteArray rawBytes = ReadFile(raw);

    CPicture picture(raw, 320, 240);
    ASSERT_EQ(picture.GetStatus(), 1);
    ASSERT_TRUE(picture.IsRaw());
    ASSERT_EQ(picture.SaveDroppingMetadata(90), StatusOk);

    // Beside the RAW file, never over a file that is not the source.
    EXPECT_EQ(ReadFile(taken), "another picture");
    EXPECT_EQ(ReadFile(raw), rawBytes);
    const QString made = dir.File(QStringLiteral("IMG_1(1).jpg"));
    ASSERT_TRUE(QFile::exists(made));
    EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(made)), picture.GetSize());
    // The camera record travels as EXIF.
    EXPECT_EQ(ExifTool(made, QStringLiteral("Make")), QStringLiteral("Canon"));
    EXPECT_EQ(ExifTool(made, QStringLiteral("Orientation")), QStringLiteral("1"));
    EXPECT_EQ(ExifTool(made, QStringLiteral("DateTimeOriginal")),
              QStringLiteral("2018:01:01 13:03:32"));
    EXPECT_EQ(ExifTool(made, QStringLiteral("ISO")), QStringLiteral("100"));
    EXPECT_EQ(ExifTool(made, QStringLiteral("FocalLength")), QStringLiteral("31"));
    // The APEX values read back as the decoder's shutter time and aperture.
    const CRawInfo& info = picture.GetRaw()->Info();
    ASSERT_GT(info.m_fShutter, 0);
    ASSERT_GT(info.m_fAperture, 0);
    EXPECT_NEAR(ExifTool(made, QStringLiteral("ShutterSpeedValue")).toDouble(), info.m_fShutter,
                info.m_fShutter * 0.01);
    EXPECT_NEAR(ExifTool(made, QStringLiteral("ApertureValue")).toDouble(), info.m_fAperture,
                info.m_fAperture * 0.01);

    // Into a folder: prefix + base name + ".jpg".
    const QString out = dir.File(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_EQ(picture.Save(90, nullptr, nullptr, nullptr, out, nullptr, QStringLiteral("p_")),
              StatusOk);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/p_IMG_1.jpg")));
    // Turning a RAW picture in place is refused.
    EXPECT_NE(picture.RotateAndSave(90), StatusOk);
}

// A RAW file's records as a big-endian camera wrote them.
TEST(PictureSave, RawRecordsBecomeLittleEndianItems)
{
    auto list = std::make_unique<RawTagList>();
    auto add = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray bytes) {
        list->push_back({tag, type, count, std::move(bytes)});
    };
    add(0xA402, 3, 1, QByteArray("\x00\x01", 2));                          // SHORT
    add(0x8832, 4, 1, QByteArray("\x00\x01\x02\x03", 4));                  // LONG
    add(0x9204, 10, 1, QByteArray("\xFF\xFF\xFF\xFE\x00\x00\x00\x03", 8)); // SRATIONAL -2/3
    add(0xA433, 11, 1, QByteArray("\x40\x20\x00\x00", 4));                 // FLOAT 2.5
    add(0x9000, 7, 4, QByteArray("0230"));                                 // copied as is
    add(0xA408, 3, 3, QByteArray("\x00\x02\x00\x01", 4));                  // cut short: 2 values
    add(0x9286, 7, 0, QByteArray());                                       // no value
    add(0x080A, RAW_TYPE_CIFF, 4, QByteArray("\x01\x02\x03\x04", 4));      // CIFF: not an item
    add(274, 3, 1, QByteArray("\x00\x06", 2));                             // the decode is upright

    CRawInfo raw;
    raw.m_wByteOrder = 0x4D4D;
    raw.m_pExifTags = std::move(list);
    raw.m_tTimestamp = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)).toSecsSinceEpoch();
    raw.m_pszMake = QStringLiteral("NIKON");
    raw.m_fIsoSpeed = 400;
    raw.m_fFNumber = 2.8f;
    raw.m_fExposureTime = 0.004f;
    raw.m_pMakerNote = QByteArray("Nikon\0note", 10);
    raw.m_pIcc = QByteArray("icc");

    auto value = [](const CPropertyItems& items, std::uint32_t id) {
        const PropertyItem* item = items.Find(id);
        return item ? item->value : QByteArray("absent");
    };
    CPropertyItems items;
    WriteRawShootingData(&items, &raw, false);
    EXPECT_EQ(value(items, 0xA402), QByteArray("\x01\x00", 2));
    EXPECT_EQ(value(items, 0x8832), QByteArray("\x03\x02\x01\x00", 4));
    EXPECT_EQ(value(items, 0x9204), QByteArray("\xFE\xFF\xFF\xFF\x03\x00\x00\x00", 8));
    EXPECT_EQ(value(items, 0xA433), QByteArray("\x00\x00\x20\x40", 4));
    EXPECT_EQ(value(items, 0x9000), QByteArray("0230"));
    EXPECT_EQ(value(items, 0xA408), QByteArray("\x02\x00\x01\x00", 4));
    EXPECT_EQ(items.Find(0xA408)->count, 2u);
    EXPECT_EQ(value(items, 0x9286), QByteArray("absent"));
    EXPECT_EQ(value(items, 0x080A), QByteArray("absent"));
    EXPECT_EQ(value(items, 274), QByteArray("\x01\x00", 2));
    EXPECT_EQ(value(items, 36867), QByteArray("2020:05:06 07:08:09", 20));
    EXPECT_EQ(value(items, 271), QByteArray("NIKON", 6));
    EXPECT_EQ(value(items, 34855), QByteArray("\x90\x01", 2));
    EXPECT_EQ(value(items, 33437), QByteArray("\x18\x01\0\0\x64\0\0\0", 8));     // 280/100
    EXPECT_EQ(value(items, 33434), QByteArray("\xA0\x0F\0\0\x40\x42\x0F\0", 8)); // 4000/1000000
    EXPECT_EQ(value(items, kTagMakerNote), raw.m_pMakerNote);
    EXPECT_EQ(items.Find(kTagMakerNote)->type, 7);
    EXPECT_EQ(value(items, kTagIccProfile), QByteArray("icc"));
    EXPECT_EQ(value(items, 33723), QByteArray("absent"));
    EXPECT_EQ(value(items, 37386), QByteArray("absent")); // no focal length known
    // The records were released once written.
    EXPECT_FALSE(raw.m_pExifTags);

    // The short form: the camera's basic values only.
    CPropertyItems basic;
    raw.m_pExifTags =
        std::make_unique<RawTagList>(RawTagList{{0xA402, 3, 1, QByteArray("\0\1", 2)}});
    WriteRawShootingData(&basic, &raw, true);
    EXPECT_EQ(value(basic, 271), QByteArray("NIKON", 6));
    EXPECT_EQ(value(basic, 274), QByteArray("\x01\x00", 2));
    EXPECT_EQ(value(basic, 0xA402), QByteArray("absent"));
    EXPECT_EQ(value(basic, kTagMakerNote), QByteArray("absent"));
    EXPECT_TRUE(raw.m_pExifTags);

    // A Panasonic file's records are its own numbering, not EXIF tags.
    CPropertyItems panasonic;
    raw.m_pszMake = QStringLiteral("Panasonic");
    WriteRawShootingData(&panasonic, &raw, false);
    EXPECT_EQ(value(panasonic, 0xA402), QByteArray("absent"));
    EXPECT_EQ(value(panasonic, kTagMakerNote), raw.m_pMakerNote);
}

// A mirrored picture shown as readers show it and turned by a quarter in
// place: the file turns as the user saw it (pixels moved where the blocks
// allow, else the mirror kept in the orientation), and the image in memory
// is what the new file shows, so nothing is decoded again.
TEST(PictureSave, AMirroredPictureTurnedInPlaceShowsWhatTheFileShows)
{
    const auto shownBy = [](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        return reader.read().convertToFormat(QImage::Format_RGB32);
    };
    const auto close = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); y += 3)
            for (int x = 0; x < a.width(); x += 3)
                if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 12)
                    return false;
        return true;
    };
    struct Row
    {
        const char* picture;
        int orientation;
        int orientationAfter; // 1: the pixels moved; else the mirror kept
    };
    const Row rows[] = {{"orientation6.jpg", 5, 1},
                        {"orientation6.jpg", 2, 1},
                        {"NikonD70.jpg", 5, 2},
                        {"NikonD70.jpg", 7, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(QLatin1String(row.picture))
                         .arg(row.orientation)
                         .toStdString());
        TempDir dir;
        const QString path = dir.File(QStringLiteral("m.jpg"));
        ASSERT_TRUE(
            WriteFile(path, WithOrientation(ReadFile(DataPath(row.picture)), row.orientation)));
        const QImage before = shownBy(path);
        CPicture picture;
        ASSERT_EQ(picture.LoadForDisplay(path, QSize(2000, 2000), true), CPicture::kLoaded);
        ASSERT_TRUE(close(picture.GetImage()->convertToFormat(QImage::Format_RGB32), before));
        ASSERT_EQ(picture.TurnShownLossless(90), StatusOk);
        EXPECT_EQ(CPicture(path).GetOrientation(), row.orientationAfter);
        const QImage after = shownBy(path);
        EXPECT_TRUE(close(after, before.transformed(QTransform().rotate(90))));
        EXPECT_TRUE(close(picture.GetImage()->convertToFormat(QImage::Format_RGB32), after));
        // And back: what readers show is what they showed at first.
        ASSERT_EQ(picture.TurnShownLossless(270), StatusOk);
        EXPECT_TRUE(close(shownBy(path), before));
        EXPECT_TRUE(close(picture.GetImage()->convertToFormat(QImage::Format_RGB32), before));
    }
}
