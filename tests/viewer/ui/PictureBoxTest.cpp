#include "viewer/ui/PictureBox.h"

#include "picture/Picture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>

using testing_support::DataPath;
using testing_support::TempDir;

TEST(PictureBox, SameFileIsNotLoadedAgainUnlessForced)
{
    TempDir dir;
    dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")));
    CPictureBox box(false);
    box.resize(400, 300);
    const QSize thumb(200, 150);
    ASSERT_TRUE(box.ShowFile(dir.Path(), QStringLiteral("BlueSquare"), QStringLiteral("jpg"), false,
                             &thumb, false));
    EXPECT_TRUE(box.HasPicture());
    const int decodes = CPicture::DecodeCount();
    // The same names, in any case: nothing is loaded, nothing new to show.
    EXPECT_FALSE(box.ShowFile(dir.Path(), QStringLiteral("bluesquare"), QStringLiteral("JPG"),
                              false, &thumb, false));
    EXPECT_EQ(CPicture::DecodeCount(), decodes);
    EXPECT_TRUE(box.ShowFile(dir.Path(), QStringLiteral("BlueSquare"), QStringLiteral("jpg"), true,
                             &thumb, false));
    EXPECT_EQ(CPicture::DecodeCount(), decodes + 1);
}

TEST(PictureBox, MessagesReplaceThePicture)
{
    CPictureBox box(false);
    EXPECT_TRUE(box.SetMessage(QStringLiteral("没有可见图片"), 0));
    EXPECT_EQ(box.GetStatusText(), QStringLiteral("没有可见图片"));
    EXPECT_FALSE(box.SetMessage(QStringLiteral("没有可见图片"), 0));
    EXPECT_TRUE(box.SetMessage(QStringLiteral("ABC"), 0));
    EXPECT_FALSE(box.SetMessage(QStringLiteral("abc"), 0));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    EXPECT_TRUE(box.ShowImage(image, QStringLiteral("/x/y.jpg")));
    EXPECT_EQ(box.GetStatusText(), QString());
    EXPECT_TRUE(box.SetMessage(QStringLiteral("abc"), 0));
}

// The clipboard gets the picture itself, or what the box shows in an area;
// without a picture or with an empty area it gets nothing and says so.
TEST(PictureBox, ClipboardCopies)
{
    TempDir dir;
    dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")));
    CPictureBox box(true);
    box.resize(400, 300);
    EXPECT_FALSE(box.CopyToClipboard(nullptr));
    ASSERT_TRUE(box.ShowFile(dir.Path(), QStringLiteral("BlueSquare"), QStringLiteral("jpg"), false,
                             nullptr, false));
    ASSERT_TRUE(box.CopyToClipboard(nullptr));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(360, 216));

    const QRect empty(10, 10, 0, 5);
    EXPECT_FALSE(box.CopyToClipboard(&empty));
    // An area that starts off the box is cut at its edge.
    const QRect area(QPoint(-20, 10), QPoint(99, 59));
    ASSERT_TRUE(box.CopyToClipboard(&area));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(100, 50));
}

// At actual size a picture larger than the box scrolls; a scroll moves the
// picture by the step and leaves it where it was at the ends.
TEST(PictureBox, ScrollingMovesThePicture)
{
    TempDir dir;
    QImage big(1200, 900, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(dir.File(QStringLiteral("big.png"))));
    CPictureBox box(true);
    box.resize(400, 300);
    ASSERT_TRUE(box.ShowFile(dir.Path(), QStringLiteral("big"), QStringLiteral("png"), false,
                             nullptr, false));
    box.Layout().SetZoom(zoom_mode::kDisplaySize);
    box.ApplyZoom();
    box.UpdateScrollBars();
    EXPECT_FALSE(box.IsWholePictureVisible());
    QImage canvas(400, 300, QImage::Format_RGB32);
    QPainter painter(&canvas);
    box.DrawClient(&painter);
    const QRect before = box.GetDisplayRect();
    EXPECT_EQ(before.size(), QSize(1200, 900));
    box.OnScroll(Qt::Vertical, ScrollCode::LineDown);
    box.DrawClient(&painter);
    EXPECT_EQ(box.GetDisplayRect(), before.translated(0, -20));
    box.OnScroll(Qt::Vertical, ScrollCode::ThumbTrack, 0);
    box.OnScroll(Qt::Vertical, ScrollCode::LineUp);
    box.DrawClient(&painter);
    EXPECT_EQ(box.GetDisplayRect().top(), 0);
}
