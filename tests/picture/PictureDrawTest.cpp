/*
 * Draws pictures into black canvases and clipboard images, then checks return codes and single
 * pixels, so a wrong copy or position shows in the output. The first test follows one picture's
 * display cache through its life: empty, built by a scaled draw, reused, replaced and dropped. The
 * others check that drawing an animation leaves that cache empty, that a draw which cannot work
 * returns an error status, and that a clipboard copy is flattened onto a colour.
 */
#include "picture/Picture.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QImage Canvas(int w, int h)
{
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    return canvas;
}

} // namespace

TEST(PictureDraw, ScaledCopyIsBuiltOncePerSize)
{
    CPicture picture(DataPath(QStringLiteral("orientation6.jpg")));
    ASSERT_EQ(picture.GetStatus(), 1);
    QImage canvas = Canvas(200, 200);
    QPainter painter(&canvas);

    ASSERT_EQ(picture.Draw(&painter, QRect(0, 0, 64, 48)), StatusOk);
    EXPECT_TRUE(picture.GetDisplayCache().isNull()); // its own size: drawn directly

    ASSERT_EQ(picture.Draw(&painter, QRect(10, 10, 128, 96)), StatusOk);
    ASSERT_EQ(picture.GetDisplayCache().size(), QSize(128, 96));
    // The key identifies the image's contents, so an equal key later means the copy was not built
    // again; the size alone could not tell.
    const qint64 built = picture.GetDisplayCache().cacheKey();
    painter.end();
    // The quadrants land where the rectangle puts them.
    EXPECT_GT(qRed(canvas.pixel(20, 20)), 200);
    // The rectangle covers x 10 to 137 and y 10 to 105, with its middle at x 74. So x 20 and x 120
    // fall in different halves, and (190, 190) lies outside and stays black.
    EXPECT_GT(qGreen(canvas.pixel(120, 20)), 200);
    EXPECT_EQ(canvas.pixel(190, 190), qRgb(0, 0, 0));

    // The same size again reuses the copy; another size replaces it.
    QImage second = Canvas(200, 200);
    QPainter p2(&second);
    // The position differs from the draw at (10, 10), so reuse depends on the size and not on
    // where the picture lands.
    picture.Draw(&p2, QRect(50, 50, 128, 96));
    EXPECT_EQ(picture.GetDisplayCache().cacheKey(), built);
    picture.Draw(&p2, QRect(0, 0, 30, 20));
    EXPECT_EQ(picture.GetDisplayCache().size(), QSize(30, 20));
    picture.DropDisplayCache();
    EXPECT_TRUE(picture.GetDisplayCache().isNull());
}

TEST(PictureDraw, AnimationsAreDrawnDirectly)
{
    CPicture gif(DataPath(QStringLiteral("dispose_bgnd.gif")));
    QImage canvas = Canvas(300, 300);
    QPainter painter(&canvas);
    EXPECT_EQ(gif.Draw(&painter, QRect(0, 0, 250, 250)), StatusOk);
    // Drawing on both sides of the frame change shows that neither frame leaves a scaled copy
    // behind.
    gif.NextFrame();
    EXPECT_EQ(gif.Draw(&painter, QRect(0, 0, 250, 250)), StatusOk);
    EXPECT_TRUE(gif.GetDisplayCache().isNull());
}

TEST(PictureDraw, NothingToDrawOrNoPainter)
{
    CPicture missing(QStringLiteral("/nonexistent/x.jpg"));
    QImage canvas = Canvas(10, 10);
    QPainter painter(&canvas);
    EXPECT_EQ(missing.Draw(&painter, QRect(0, 0, 5, 5)), StatusGenericError);
    CPicture png(DataPath(QStringLiteral("PNG.png")));
    EXPECT_EQ(png.Draw(nullptr, QRect(0, 0, 5, 5)), StatusInvalidParameter);
}

TEST(PictureDraw, ClipboardCopyShowsTheBackgroundThroughTransparency)
{
    TempDir dir;
    QImage half(4, 2, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    half.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const QString path = dir.File(QStringLiteral("half.png"));
    ASSERT_TRUE(half.save(path));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), 1);

    EXPECT_TRUE(picture.CopyToClipboard(QColor(0, 0, 200)));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(4, 2));
    EXPECT_EQ(copied.pixel(0, 0), qRgb(255, 0, 0));
    // A transparent pixel must come out as the background colour, and as opaque: qRgb sets alpha
    // to 255, so leftover transparency would fail the comparison too.
    EXPECT_EQ(copied.pixel(3, 1), qRgb(0, 0, 200));
}
