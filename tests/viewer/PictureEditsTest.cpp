// The viewer's in-place edits on real files: rotation against jpegtran's
// lossless transform, the filters' save, minimising and the RAW original.
#include "viewer/PictureEdits.h"

#include "metadata/JpegCodec.h"
#include "picture/Picture.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using testing_support::ChangedBytes;
using testing_support::DataPath;
using testing_support::LargestDifference;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The stored pixels of a picture, as the file holds them (no orientation applied).
QImage StoredPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

int StoredOrientation(const QString& path)
{
    CPicture picture(path);
    return picture.GetOrientation();
}

// jpegtran's lossless turn of the same file: the DCT data turned, nothing re-encoded.
QString Jpegtran(const QString& source, int angle, const QString& target)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, {QStringLiteral("-rotate"), QString::number(angle),
                            QStringLiteral("-perfect"), QStringLiteral("-copy"),
                            QStringLiteral("all"), QStringLiteral("-outfile"), target, source});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return target;
}

// A photograph-like picture (gradients and detail) of that size as a JPEG.
QByteArray MakeJpeg(QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(
                x, y,
                qRgb((x * 255) / size.width(), (y * 255) / size.height(), ((x ^ y) * 7) & 0xFF));
    return jpeg_codec::Encode(image, quality);
}

// A scaled decode of turned DCT data and the turned scaled decode differ by
// the rounding of the reduced inverse DCT, whose row and column passes are
// not alike: a few levels at most, where a wrong turn differs by far more.
constexpr int kScaledIdctSlack = 4;

} // namespace

#define REQUIRE_JPEGTRAN()                                                                         \
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("jpegtran")).isEmpty())             \
        << "jpegtran is missing (Debian package libjpeg-turbo-progs, scripts/setup.sh)"

TEST(PictureEdits, RotationTurnsTheDctDataAsJpegtranDoesAndResetsTheOrientation)
{
    REQUIRE_JPEGTRAN();
    TempDir dir;
    for (int angle : {90, 180, 270}) {
        const QString path = dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")),
                                      QStringLiteral("turn%1.jpg").arg(angle));
        const QString expected =
            Jpegtran(path, angle, dir.File(QStringLiteral("expected%1.jpg").arg(angle)));
        ASSERT_FALSE(expected.isEmpty());
        const EditOutcome out = RotatePictureFile(path, angle, true);
        ASSERT_EQ(out.result, EditOutcome::Done) << angle;
        EXPECT_FALSE(out.reencoded) << angle;
        // Re-encoding would change the pixels; the same DCT data decodes the same.
        EXPECT_EQ(StoredPixels(path), StoredPixels(expected)) << angle;
        EXPECT_EQ(StoredOrientation(path), 1) << angle;
    }
}

// The user turns the picture as it is shown: upright by its orientation when
// the viewer turns pictures upright, as stored otherwise.
TEST(PictureEdits, RotationStartsFromThePictureAsShown)
{
    REQUIRE_JPEGTRAN();
    TempDir dir;
    const QString source = DataPath(QStringLiteral("orientation6.jpg"));
    const struct
    {
        bool autoUpright;
        int angle;
        int jpegtranAngle; // the turn of the stored pixels that gives the result
    } cases[] = {{true, 90, 180}, {true, 180, 270}, {false, 90, 90}, {false, 270, 270}};
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.Copy(source, QStringLiteral("p%1.jpg").arg(++n));
        const QString expected =
            Jpegtran(source, c.jpegtranAngle, dir.File(QStringLiteral("expected%1.jpg").arg(n)));
        ASSERT_FALSE(expected.isEmpty());
        const EditOutcome out = RotatePictureFile(path, c.angle, c.autoUpright);
        ASSERT_EQ(out.result, EditOutcome::Done) << n;
        EXPECT_FALSE(out.reencoded) << n;
        EXPECT_EQ(StoredPixels(path), StoredPixels(expected)) << n;
        EXPECT_EQ(StoredOrientation(path), 1) << n;
    }
    // A turn that undoes the orientation leaves the stored pixels where they
    // are: only the orientation changes, in place, and nothing is re-encoded.
    const QString back = dir.Copy(source, QStringLiteral("back.jpg"));
    const EditOutcome out = RotatePictureFile(back, 270, true);
    ASSERT_EQ(out.result, EditOutcome::Done);
    EXPECT_FALSE(out.reencoded);
    EXPECT_EQ(StoredOrientation(back), 1);
    EXPECT_EQ(ChangedBytes(ReadFile(back), ReadFile(source)), 1);
}

// The viewer's own turn starts from the picture it shows, decoded small and
// maybe turned upright on load: the file comes out as jpegtran's turn of the
// stored pixels, the image turns in memory and nothing is decoded again.
TEST(PictureEdits, RotationOfTheShownPictureTurnsItsFileAndItsImage)
{
    REQUIRE_JPEGTRAN();
    TempDir dir;
    const QString source = DataPath(QStringLiteral("orientation6.jpg")); // 64 x 48, shown 48 x 64
    const struct
    {
        bool autoUpright;
        int angle;
        int jpegtranAngle;
        QSize fullSize;            // as shown after the turn
        bool bytesDropped = false; // as the pre-loader leaves a neighbour decoded small
    } cases[] = {{true, 90, 180, QSize(64, 48)},
                 {true, 180, 270, QSize(48, 64)},
                 {false, 90, 90, QSize(48, 64)},
                 {false, 180, 180, QSize(64, 48)},
                 {false, 270, 270, QSize(48, 64), true},
                 // The turn back to the stored pixels: only the orientation goes.
                 {true, 270, 0, QSize(64, 48)}};
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.Copy(source, QStringLiteral("s%1.jpg").arg(++n));
        const QString expected =
            c.jpegtranAngle == 0 ? source
                                 : Jpegtran(source, c.jpegtranAngle,
                                            dir.File(QStringLiteral("expected-s%1.jpg").arg(n)));
        ASSERT_FALSE(expected.isEmpty());
        CPicture shown;
        ASSERT_EQ(shown.LoadForDisplay(path, QSize(20, 20), c.autoUpright), CPicture::kLoaded);
        ASSERT_TRUE(shown.IsReduced()) << n;
        if (c.bytesDropped) {
            shown.DropFileData();
            ASSERT_TRUE(shown.GetFileData().isEmpty());
        }
        const QSize before = shown.GetSize();
        const int decodes = CPicture::DecodeCount();

        const EditOutcome out = RotateShownPicture(shown, c.angle);
        ASSERT_EQ(out.result, EditOutcome::Done) << n;
        EXPECT_FALSE(out.reencoded) << n;
        EXPECT_EQ(CPicture::DecodeCount(), decodes) << n;
        EXPECT_EQ(StoredPixels(path), StoredPixels(expected)) << n;
        EXPECT_EQ(StoredOrientation(path), 1) << n;
        EXPECT_EQ(shown.GetFileData(), ReadFile(path)) << n;
        EXPECT_EQ(shown.GetFullSize(), c.fullSize) << n;
        EXPECT_EQ(shown.GetSize(), c.angle == 180 ? before : before.transposed()) << n;
        EXPECT_TRUE(shown.IsFileUnchanged()) << n;
        // The image is what a decode of the new file at that scale gives.
        const QImage decoded = jpeg_codec::DecodeScaled(ReadFile(path), shown.GetSize())
                                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), shown.GetSize()) << n;
        EXPECT_LE(LargestDifference(*shown.GetImage(), decoded), kScaledIdctSlack) << n;
    }
}

// Where the shown picture cannot give a lossless turn, nothing is written and
// the turn is left to a new encoding of the whole picture.
TEST(PictureEdits, RotationOfTheShownPictureWritesNothingWhereItCannotBeLossless)
{
    TempDir dir;
    const QString odd = dir.File(QStringLiteral("odd.jpg"));
    ASSERT_TRUE(WriteFile(odd, MakeJpeg(QSize(200, 130), 90)));
    const QString gif = dir.Copy(DataPath(QStringLiteral("GIF.gif")), QStringLiteral("c.gif"));
    const struct
    {
        QString path;
        int angle;
    } cases[] = {{odd, 90}, {gif, 90}};
    for (const auto& c : cases) {
        const QByteArray before = ReadFile(c.path);
        CPicture shown;
        ASSERT_EQ(shown.LoadForDisplay(c.path, QSize(40, 40), true), CPicture::kLoaded)
            << c.path.toStdString();
        const QSize size = shown.GetSize();
        EXPECT_EQ(RotateShownPicture(shown, c.angle).result, EditOutcome::NotApplied)
            << c.path.toStdString();
        EXPECT_EQ(ReadFile(c.path), before) << c.path.toStdString();
        EXPECT_EQ(shown.GetSize(), size) << c.path.toStdString();
    }
    // Another program replaced the file since it was decoded.
    const QString changed =
        dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("changed.jpg"));
    CPicture shown;
    ASSERT_EQ(shown.LoadForDisplay(changed, QSize(100, 100), true), CPicture::kLoaded);
    const QByteArray other = MakeJpeg(QSize(64, 48), 90);
    ASSERT_TRUE(platform::WriteFileAtomic(changed, {other}));
    const EditOutcome out = RotateShownPicture(shown, 90);
    EXPECT_EQ(out.result, EditOutcome::SaveFailed);
    EXPECT_EQ(out.status, StatusFileChanged);
    EXPECT_EQ(ReadFile(changed), other);
}

TEST(PictureEdits, RotationOfAPartialBlockSizeIsReEncodedAndSaysSo)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("odd.jpg"));
    ASSERT_TRUE(WriteFile(path, MakeJpeg(QSize(50, 30), 95)));
    const QImage before = StoredPixels(path);
    const EditOutcome out = RotatePictureFile(path, 90, true);
    ASSERT_EQ(out.result, EditOutcome::Done);
    EXPECT_TRUE(out.reencoded);
    const QImage after = StoredPixels(path);
    ASSERT_EQ(after.size(), QSize(30, 50));
    // Clockwise: the top left corner goes to the top right.
    const QColor was = before.pixelColor(0, 0);
    const QColor now = after.pixelColor(29, 0);
    EXPECT_LT(std::abs(was.red() - now.red()) + std::abs(was.green() - now.green()), 40);
}

TEST(PictureEdits, RotationThatCannotBeWrittenLeavesTheFile)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("a.jpg"));
    const QByteArray before = ReadFile(path);
    platform::FailNextWriteStep(platform::WriteStep::Rename, EIO);
    const EditOutcome out = RotatePictureFile(path, 90, true);
    EXPECT_EQ(out.result, EditOutcome::SaveFailed);
    EXPECT_NE(out.status, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(RotatePictureFile(dir.File(QStringLiteral("none.jpg")), 90, true).result,
              EditOutcome::LoadFailed);
}

// An edit replaces the file even when it comes out larger: only minimising
// keeps the smaller file.
TEST(PictureEdits, FilterIsSavedEvenWhenTheFileGrows)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("small.jpg"));
    ASSERT_TRUE(WriteFile(path, MakeJpeg(QSize(320, 240), 10)));
    const QByteArray before = ReadFile(path);
    const EditOutcome out = ApplyFilterToFile(path, 5, nullptr, false);
    ASSERT_EQ(out.result, EditOutcome::Done);
    EXPECT_GT(out.newSize, out.oldSize);
    EXPECT_EQ(QFile(path).size(), qint64(out.newSize));
    EXPECT_NE(ReadFile(path), before);
}

TEST(PictureEdits, FilterThatFailsLeavesTheFile)
{
    TempDir dir;
    // The save cannot replace the file.
    const QString jpeg =
        dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("a.jpg"));
    const QByteArray before = ReadFile(jpeg);
    platform::FailNextWriteStep(platform::WriteStep::Rename, EIO);
    const EditOutcome failed = ApplyFilterToFile(jpeg, 19, nullptr, false);
    EXPECT_EQ(failed.result, EditOutcome::SaveFailed);
    EXPECT_EQ(ReadFile(jpeg), before);
    // A format that cannot be written back is not filtered at all.
    const QString gif = dir.Copy(DataPath(QStringLiteral("GIF.gif")), QStringLiteral("b.gif"));
    const QByteArray gifBytes = ReadFile(gif);
    EXPECT_EQ(ApplyFilterToFile(gif, 19, nullptr, false).result, EditOutcome::NotApplied);
    EXPECT_EQ(ReadFile(gif), gifBytes);
    // An effect number outside 1..19.
    EXPECT_EQ(ApplyFilterToFile(jpeg, 20, nullptr, false).result, EditOutcome::NotApplied);
    EXPECT_EQ(ReadFile(jpeg), before);
}

TEST(PictureEdits, MinimizeReplacesTheFileOnlyWithASmallerOne)
{
    TempDir dir;
    const QString minimal = dir.File(QStringLiteral("minimal.jpg"));
    ASSERT_TRUE(WriteFile(minimal, MakeJpeg(QSize(320, 240), 10)));
    const QByteArray before = ReadFile(minimal);
    const EditOutcome same = MinimizePictureFile(minimal, nullptr);
    EXPECT_EQ(same.result, EditOutcome::NotSmaller);
    EXPECT_EQ(ReadFile(minimal), before);

    const QString large = dir.File(QStringLiteral("large.jpg"));
    ASSERT_TRUE(WriteFile(large, MakeJpeg(QSize(320, 240), 100)));
    const EditOutcome smaller = MinimizePictureFile(large, nullptr);
    ASSERT_EQ(smaller.result, EditOutcome::Done);
    EXPECT_LT(smaller.newSize, smaller.oldSize);
    EXPECT_EQ(QFile(large).size(), qint64(smaller.newSize));
}

TEST(PictureEdits, RawOriginalIsTheCameraFileOfTheSameName)
{
    TempDir dir;
    const QString picture = dir.File(QStringLiteral("IMG_0001.jpg"));
    ASSERT_TRUE(WriteFile(picture, "x"));
    EXPECT_EQ(FindRawOriginal(picture), QString());
    // Neither a copy of the picture, nor a side-car, nor a longer name.
    for (const char* name : {"IMG_0001.JPG", "IMG_0001.xmp", "IMG_00011.cr2", "IMG_0001.jpg.bak"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), "x"));
    EXPECT_EQ(FindRawOriginal(picture), QString());
    // The title in another case names another picture's file.
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("img_0001.NEF")), "x"));
    EXPECT_EQ(FindRawOriginal(picture), QString());
    EXPECT_EQ(FindRawOriginal(dir.File(QStringLiteral("img_0001.jpg"))),
              dir.File(QStringLiteral("img_0001.NEF")));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("IMG_0001.CR2")), "x"));
    EXPECT_EQ(FindRawOriginal(picture), dir.File(QStringLiteral("IMG_0001.CR2")));
}
