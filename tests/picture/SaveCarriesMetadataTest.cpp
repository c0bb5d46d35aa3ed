#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// TIFF and PNG saves carry what they do not change: a TIFF keeps its byte
// order, its Interoperability directory and its maker note where its offsets
// still hold (with what its directories reach past its counted bytes); a PNG
// keeps its background and time chunks and stays palette or grey where its
// new pixels allow.

using namespace testing_support;

namespace {

// exiftool's values of the tags (-n), one line each, "-" for a missing one.
QStringList Tags(const QString& path, const QStringList& tags)
{
    QStringList args = {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-f")};
    for (const QString& t : tags)
        args << u'-' + t;
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), args << path);
    if (!tool.waitForFinished(60000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(u'\n');
}

// exiv2's lines of one group (-pa), as it reads them.
QStringList Exiv2Group(const QString& path, const QString& group)
{
    QProcess tool;
    tool.start(QStringLiteral("exiv2"), {QStringLiteral("-pa"), path});
    tool.waitForFinished(60000);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(group))
            lines << line.simplified();
    return lines;
}

QByteArray Binary(const QString& path, const QString& tag)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-b"), u'-' + tag, path});
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

// The saves of a TIFF or PNG file: a turn, an effect, and a new encoding of
// the same pixels.
struct Save
{
    const char* name;
    std::function<int(CPicture&)> run;
};

const Save kSaves[] = {
    {"turn", [](CPicture& p) { return p.RotateAndSave(90); }},
    {"effect",
     [](CPicture& p) {
         return p.ApplyEffect(CImageFilter::ContrastUp, false) ? p.Save(0) : StatusGenericError;
     }},
    {"new encoding",
     [](CPicture& p) {
         p.ImageChanged();
         return p.Save(0);
     }},
};

} // namespace

TEST(SaveCarriesMetadata, TiffMakerNotesReadTheSameAfterEverySave)
{
    InitMetadataDictionaries();
    struct Case
    {
        const char* file;
        QStringList tags;  // values exiftool reads the same after the save
        const char* exiv2; // exiv2's groups of the note (a prefix), read the same after too
    };
    const Case cases[] = {
        // Olympus: offsets from the file's start.
        {"olympus-note.tif",
         {"Olympus:CameraType", "Olympus:CameraID", "Olympus:FocalPlaneDiagonal",
          "Olympus:LensDistortionParams", "InteropIFD:InteropIndex", "ExifByteOrder"},
         "Exif.Olympus"},
        // Minolta in a big-endian file: the note reads in the file's order.
        {"minolta-note-mm.tif",
         {"Minolta:MakerNoteVersion", "Minolta:MinoltaQuality", "Minolta:IntervalNumber",
          "ExifByteOrder"},
         "Exif.Minolta"},
        // Nikon: the preview directory and picture lie past the counted bytes.
        {"nikon-preview-outside.tif",
         {"Nikon:SerialNumber", "PreviewIFD:PreviewImageLength", "ExifByteOrder"},
         "Exif.Nikon"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString source = DataPath(QString::fromLatin1(c.file));
        const QStringList before = Tags(source, c.tags);
        ASSERT_GT(Exiv2Group(source, c.exiv2).size(), 2) << c.file;
        ASSERT_FALSE(before.contains(QStringLiteral("-")))
            << c.file << before.join(' ').toStdString();
        for (const Save& save : kSaves) {
            SCOPED_TRACE(std::string(c.file) + ", " + save.name);
            const QString path = dir.Copy(source, QString::fromLatin1(save.name) + ".tif");
            CPicture picture(path);
            ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
            ASSERT_EQ(save.run(picture), StatusOk);
            EXPECT_EQ(Tags(path, c.tags), before);
            EXPECT_EQ(Exiv2Group(path, c.exiv2), Exiv2Group(source, c.exiv2));
            EXPECT_EQ(Binary(path, QStringLiteral("PreviewIFD:PreviewImage")),
                      Binary(source, QStringLiteral("PreviewIFD:PreviewImage")));
        }
    }
}

TEST(SaveCarriesMetadata, PngKeepsBackgroundTimeAndColoursWhereThePixelsAllow)
{
    struct Case
    {
        const char* file;
        const char* save; // of kSaves
        // BitDepth, ColorType, BackgroundColor, ModifyDate (tIME), Comment after the save.
        QStringList after;
    };
    const QStringList tags = {"BitDepth", "ColorType", "BackgroundColor", "PNG:ModifyDate",
                              "Comment"};
    const Case cases[] = {
        // A turn and a new encoding keep the four-colour palette as it was.
        {"palette-bkgd.png",
         "turn",
         {"8", "3", "3", "2019:05:04 03:02:01", "palette with a background"}},
        {"palette-bkgd.png",
         "new encoding",
         {"8", "3", "3", "2019:05:04 03:02:01", "palette with a background"}},
        // The effect makes new colours, which a palette of 256 still holds:
        // the background keeps its colour at the entry it has now.
        {"palette-bkgd.png",
         "effect",
         {"8", "3", "3", "2019:05:04 03:02:01", "palette with a background"}},
        // Black and white stays one bit of grey, with its background.
        {"PNG.png", "turn", {"1", "0", "0", "-", "test comment"}},
        {"PNG.png", "effect", {"1", "0", "0", "-", "test comment"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.save);
        TempDir dir;
        const QString path = dir.Copy(DataPath(QString::fromLatin1(c.file)));
        CPicture picture(path);
        ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
        const QImage before = picture.GetImage()->copy();
        const Save* save = std::find_if(std::begin(kSaves), std::end(kSaves), [&](const Save& s) {
            return s.name == std::string(c.save);
        });
        ASSERT_EQ(save->run(picture), StatusOk);
        QStringList after = Tags(path, tags);
        EXPECT_EQ(after, c.after);
        // Every pixel as the picture held it.
        CPicture saved(path);
        ASSERT_EQ(saved.GetStatus(), CPicture::kLoaded);
        EXPECT_EQ(saved.GetImage()->convertToFormat(QImage::Format_RGB32),
                  picture.GetImage()->convertToFormat(QImage::Format_RGB32));
    }
}

TEST(SaveCarriesMetadata, PngBecomesRgbOnlyWhenThePaletteCannotHoldTheEdit)
{
    // A new picture of a thousand colours in place of the four-colour one:
    // no palette holds it, and the background keeps its colour in RGB.
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("palette-bkgd.png")));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    QImage colours(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 8, y * 8, (x + y) * 4));
    const std::unique_ptr<CExifInfo> metadata = CPictureLoader::BuildMetadata(&picture);
    ASSERT_EQ(picture.SaveNewBitmap(metadata.get(), colours, 0, nullptr, nullptr, {}, {}),
              StatusOk);
    EXPECT_EQ(Tags(path, {"BitDepth", "ColorType", "BackgroundColor", "PNG:ModifyDate"}),
              QStringList({"8", "2", "250 250 210", "2019:05:04 03:02:01"}));
    CPicture saved(path);
    ASSERT_EQ(saved.GetStatus(), CPicture::kLoaded);
    EXPECT_EQ(saved.GetImage()->convertToFormat(QImage::Format_RGB32), colours);
}
