/*
 * Tests cropping from the selection rectangle to the written file. The pure functions come first:
 * one maps a screen rectangle to picture pixels, the other derives the output size. The file tests
 * then fill a CCropOptions by hand and crop a copy of a sample picture in a temporary folder,
 * either in place with an undo manager or into another folder. They judge the outcome by hashing
 * the file and by decoding it again through CPicture.
 */
#include "batch/CropJob.h"

#include "picture/Picture.h"
#include "picture/UndoManager.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// A file that does not decode gives the invalid QSize(), so a comparison with a real size fails
// instead of dereferencing a null image.
QSize PictureSize(const QString& path, bool upright = false)
{
    CPicture picture(path, 0, 0, upright);
    return picture.GetImage() ? picture.GetImage()->size() : QSize();
}

// Near enough for a JPEG's colours.
bool Near(const QColor& a, const QColor& b)
{
    // The three channel differences are summed: pure blue against pure red gives 255 + 0 + 255 =
    // 510, far above the limit, so the two cannot be confused.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           90;
}

TEST(CropJob, SelectionInPicturePixelsAndOutputSizes)
{
    // A 640 x 480 picture drawn at half size from (100, 50).
    const QRect display(100, 50, 320, 240);
    // One screen pixel covers two picture pixels, so screen (150, 60) maps to ((150 - 100) * 2,
    // (60 - 50) * 2) = (100, 20).
    const QSize picture(640, 480);
    const struct
    {
        QRect screen;
        QRect expected;
    } maps[] = {
        {QRect(100, 50, 320, 240), QRect(0, 0, 640, 480)},
        {QRect(150, 60, 100, 40), QRect(100, 20, 200, 80)},
        // Partly outside: clipped to the picture's pixels.
        {QRect(50, 20, 100, 100), QRect(0, 0, 100, 140)},
        {QRect(400, 250, 100, 100), QRect(600, 400, 40, 80)},
        // Wholly outside: nothing.
        {QRect(0, 0, 50, 40), QRect()},
    };
    for (const auto& c : maps)
        EXPECT_EQ(MapCropToPicture(c.screen, display, picture), c.expected) << c.screen.x();
    // An empty display rectangle offers no scale to map by, so the result is empty too.
    EXPECT_EQ(MapCropToPicture(QRect(0, 0, 10, 10), QRect(), picture), QRect());

    // This stays landscape in every row, so the 320 x 800 result shows that LongEdge takes its
    // proportions from the screen rectangle: 40 / 100 * 800 = 320. An edge of 0 gives QSize(0, 0),
    // not the invalid QSize().
    const QRect inPicture(100, 20, 200, 80);
    const struct
    {
        CropSizeChoice choice;
        QRect screen;
        int edge;
        QSize size;
    } sizes[] = {
        {CropSizeChoice::PictureRatio, QRect(150, 60, 100, 40), 0, QSize(200, 80)},
        {CropSizeChoice::ScreenSize, QRect(150, 60, 100, 40), 0, QSize(100, 40)},
        {CropSizeChoice::LongEdge, QRect(150, 60, 100, 40), 800, QSize(800, 320)},
        {CropSizeChoice::LongEdge, QRect(150, 60, 40, 100), 800, QSize(320, 800)},
        {CropSizeChoice::LongEdge, QRect(150, 60, 50, 50), 300, QSize(300, 300)},
        {CropSizeChoice::LongEdge, QRect(150, 60, 100, 40), 0, QSize(0, 0)},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(CropOutputSize(c.choice, inPicture, c.screen, c.edge), c.size) << c.edge;
}

TEST(CropJob, InPlaceKeepsAnUndoCopyThatGivesTheBytesBack)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), "a.jpg");
    const QByteArray before = FileHash(path);
    CUndoManager undo(dir.File(QStringLiteral("undo")));
    // The folder must exist before the crop, which otherwise ends in NoSnapshot.
    QDir().mkpath(dir.File(QStringLiteral("undo")));

    CCropOptions options;
    options.source = QRect(100, 50, 300, 200);
    // Half the source in each direction, so the crop has to scale as well as cut.
    options.size = QSize(150, 100);
    options.nEncoderQuality = 90;
    ASSERT_EQ(CropInPlace(path, options, undo), CropResult::Done);
    EXPECT_EQ(PictureSize(path), QSize(150, 100));
    EXPECT_TRUE(undo.CanUndo(path));
    ASSERT_TRUE(undo.Undo(path));
    EXPECT_EQ(FileHash(path), before);
    ASSERT_TRUE(undo.Redo(path));
    EXPECT_EQ(PictureSize(path), QSize(150, 100));
}

// The original must not be replaced unless its undo copy is safely made; a
// crop that fails leaves the file and its history as they were.
TEST(CropJob, NoUndoCopyOrAFailedCropLeavesTheFileAlone)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), "a.jpg");
    const QByteArray before = FileHash(path);
    CCropOptions options;
    options.source = QRect(0, 0, 100, 100);
    options.size = QSize(100, 100);
    options.nEncoderQuality = 90;

    CUndoManager nowhere(dir.File(QStringLiteral("missing/folder")));
    EXPECT_EQ(CropInPlace(path, options, nowhere), CropResult::NoSnapshot);
    EXPECT_EQ(FileHash(path), before);
    EXPECT_FALSE(nowhere.CanUndo(path));

    QDir().mkpath(dir.File(QStringLiteral("undo")));
    CUndoManager undo(dir.File(QStringLiteral("undo")));
    // 600 + 100 passes 640 and 400 + 100 passes 480. MapCropToPicture clips such a rectangle, but
    // the crop itself refuses it.
    options.source = QRect(600, 400, 100, 100); // reaches outside 640 x 480
    EXPECT_EQ(CropInPlace(path, options, undo), CropResult::Failed);
    EXPECT_EQ(FileHash(path), before);
    EXPECT_FALSE(undo.CanUndo(path));

    // A file that is not a picture.
    const QString text = dir.File(QStringLiteral("b.jpg"));
    testing_support::WriteFile(text, "not a picture");
    options.source = QRect(0, 0, 10, 10);
    EXPECT_EQ(CropInPlace(text, options, undo), CropResult::Failed);
    EXPECT_EQ(ReadFile(text), QByteArray("not a picture"));
    EXPECT_FALSE(undo.CanUndo(text));
}

TEST(CropJob, IntoAFolderAndUprightAsShown)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), "o.jpg");
    const QByteArray before = FileHash(path);
    const QString out = dir.File(QStringLiteral("out"));
    QDir().mkpath(out);
    // Shown upright the picture is 48 x 64: blue top-left, red top-right.
    ASSERT_EQ(PictureSize(path, true), QSize(48, 64));
    CCropOptions options;
    // The upper half of the picture in upright coordinates.
    options.source = QRect(0, 0, 48, 32);
    options.size = QSize(48, 32);
    options.nEncoderQuality = 95;
    options.folder = out;
    options.bUpright = true;
    ASSERT_TRUE(CropPictureFile(path, options));
    EXPECT_EQ(FileHash(path), before);
    const QString result = out + QStringLiteral("/o.jpg");
    ASSERT_TRUE(QFileInfo::exists(result));
    // Saved upright with orientation 1: no viewer turns it a second time.
    CPicture cropped(result, 0, 0, true);
    ASSERT_NE(cropped.GetImage(), nullptr);
    EXPECT_FALSE(cropped.IsRotated());
    EXPECT_EQ(cropped.GetOrientation(), 1);
    EXPECT_EQ(cropped.GetImage()->size(), QSize(48, 32));
    // The size alone would not show which part was taken, so one pixel near each upper corner is
    // sampled, a little inside the edges.
    EXPECT_TRUE(Near(cropped.GetImage()->pixelColor(6, 6), Qt::blue));
    EXPECT_TRUE(Near(cropped.GetImage()->pixelColor(40, 6), Qt::red));
}

} // namespace
