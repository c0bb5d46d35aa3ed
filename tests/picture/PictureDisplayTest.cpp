// Pictures decoded for the screen: reduced decoding, the scaled copy the
// pre-loader prepares, and the clipboard's answer.
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QString MakeJpeg(const TempDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = dir.File(name);
    image.save(path, "JPEG", 85);
    return path;
}

} // namespace

TEST(PictureDisplay, LargeJpegDecodesReducedButKnowsItsSize)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("big.jpg"), QSize(4000, 3000));
    CPicture picture;
    ASSERT_EQ(picture.LoadForDisplay(path, QSize(1920, 1080), true), CPicture::kLoaded);
    // Half size still covers the 1440 x 1080 it is shown at; a quarter would not.
    EXPECT_EQ(picture.GetSize(), QSize(2000, 1500));
    EXPECT_EQ(picture.GetFullSize(), QSize(4000, 3000));
    EXPECT_TRUE(picture.IsReduced());

    // Saving a picture decoded small would shrink the file: refused. (Its
    // height is no whole number of blocks, so no lossless turn can save it.)
    const QByteArray before = ReadFile(path);
    EXPECT_NE(picture.Save(90), StatusOk);
    EXPECT_NE(picture.RotateAndSave(90), StatusOk);
    EXPECT_EQ(ReadFile(path), before);

    // A picture that fits is decoded whole.
    const QString small = MakeJpeg(dir, QStringLiteral("small.jpg"), QSize(800, 600));
    ASSERT_EQ(picture.LoadForDisplay(small, QSize(1920, 1080), true), CPicture::kLoaded);
    EXPECT_FALSE(picture.IsReduced());
    EXPECT_EQ(picture.GetFullSize(), QSize(800, 600));
}

// The box stands upright; a picture turned on loading is measured upright.
TEST(PictureDisplay, TurnedPictureReportsItsUprightSize)
{
    CPicture picture;
    ASSERT_EQ(
        picture.LoadForDisplay(DataPath(QStringLiteral("orientation6.jpg")), QSize(16, 20), true),
        CPicture::kLoaded);
    EXPECT_TRUE(picture.IsRotated());
    EXPECT_TRUE(picture.IsReduced());
    EXPECT_EQ(picture.GetSize(), QSize(24, 32));
    EXPECT_EQ(picture.GetFullSize(), QSize(48, 64));
}

TEST(PictureDisplay, PreLoaderScalesAheadAndTakesOnlyWhatItHolds)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("next.jpg"), QSize(1600, 1200));
    CPictureLoader loader;
    loader.SetDisplaySizer([](const QSize& size) { return size / 4; });

    const int decodes = CPicture::DecodeCount();
    EXPECT_EQ(loader.TakePictureIfHeld(path, true), nullptr);
    EXPECT_EQ(CPicture::DecodeCount(), decodes);

    loader.Request(path, true);
    const std::unique_ptr<CPicture> taken = loader.TakePictureIfHeld(path, true);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetSize(), QSize(1600, 1200));
    EXPECT_EQ(taken->GetDisplayCache().size(), QSize(400, 300));
}

TEST(PictureDisplay, ClipboardReportsWhatItGot)
{
    CPicture empty;
    EXPECT_FALSE(empty.CopyToClipboard(Qt::black));

    TempDir dir;
    CPicture picture(MakeJpeg(dir, QStringLiteral("c.jpg"), QSize(32, 16)));
    ASSERT_TRUE(picture.CopyToClipboard(Qt::black));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(32, 16));
}
