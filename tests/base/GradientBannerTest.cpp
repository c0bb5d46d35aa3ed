#include "base/GradientBitmap.h"
#include "base/SideBanner.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

QRgb Rgb(COLORREF c)
{
    return qRgb(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

} // namespace

TEST(GradientBitmap, RowsRunFromBottomToTop)
{
    const QImage g = CreateGradientBitmap(kDialogBackground, kBannerActive, 27, 100, 0, 256);
    ASSERT_EQ(g.size(), QSize(27, 100));
    EXPECT_EQ(g.pixel(0, 99), qRgb(225, 225, 225));
    EXPECT_EQ(g.pixel(26, 99), qRgb(225, 225, 225));
    // Top row: band 256 x 99 / 100 = 253 of 255, truncated per channel.
    EXPECT_EQ(g.pixel(0, 0), qRgb(6, 103, 214));
    // Band 128 halfway up: 225 + (4 - 225) x 128 / 255 = 115 ...
    EXPECT_EQ(g.pixel(5, 49), qRgb(115, 164, 219));
}

TEST(GradientBitmap, OtherDirectionsAndDegenerateSizes)
{
    const COLORREF black = MakeColorRef(0, 0, 0);
    const COLORREF white = MakeColorRef(255, 255, 255);
    const QImage columns = CreateGradientBitmap(black, white, 4, 2, 1, 4);
    EXPECT_EQ(columns.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(columns.pixel(3, 1), qRgb(255, 255, 255));
    const QImage mirrored = CreateGradientBitmap(black, white, 4, 2, 2, 4);
    EXPECT_EQ(mirrored.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mirrored.pixel(0, 0), qRgb(255, 255, 255));

    EXPECT_TRUE(CreateGradientBitmap(black, white, 0, 10, 0, 256).isNull());
    EXPECT_TRUE(CreateGradientBitmap(black, white, 10, 0, 0, 256).isNull());
    // One band has no far end: everything is the from colour.
    const QImage single = CreateGradientBitmap(white, black, 3, 3, 0, 1);
    EXPECT_EQ(single.pixel(1, 0), qRgb(255, 255, 255));
    // More than 256 steps are held to 256.
    const QImage many = CreateGradientBitmap(black, white, 1, 512, 0, 100000);
    EXPECT_EQ(many.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(SideBanner, ActiveAndInactiveColoursKeepTheirByteOrder)
{
    // 0xD56604 is red 0x04, green 0x66, blue 0xD5: a blue, not an orange.
    EXPECT_EQ(ColorFromColorRef(kBannerActive), QColor(4, 102, 213));
    EXPECT_EQ(ColorFromColorRef(kBannerInactive), QColor(123, 174, 213));
    EXPECT_EQ(ColorFromColorRef(kDialogBackground), QColor(225, 225, 225));
    EXPECT_EQ(ColorRefFromColor(QColor(4, 102, 213)), kBannerActive);
}

TEST(SideBanner, TitleReadsUpwardInWhiteInsideTheStrip)
{
    QImage image(40, 240, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        DrawSideBanner(&p, kDialogBackground, kBannerActive, QStringLiteral("Orvanta 输入"),
                       QRect(0, 0, kBannerWidth, 240));
    }
    // Nothing outside the strip.
    for (int y = 0; y < 240; ++y)
        ASSERT_EQ(image.pixel(kBannerWidth + 1, y), qRgb(0, 0, 0)) << y;
    // Far from the title the strip is the gradient itself.
    EXPECT_EQ(image.pixel(24, 239), Rgb(kDialogBackground));
    EXPECT_EQ(image.pixel(24, 0),
              Rgb(GradientStepColor(kDialogBackground, kBannerActive, 256 * 239 / 240, 256)));

    QRect white;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < kBannerWidth; ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                white |= QRect(x, y, 1, 1);
    ASSERT_FALSE(white.isEmpty());
    EXPECT_GE(white.left(), 2);
    EXPECT_LE(white.right(), 2 + 16);
    EXPECT_LE(white.bottom(), 240 - 4);
    EXPECT_GT(white.bottom(), 240 - 30);          // it starts at the bottom ...
    EXPECT_GT(white.height(), 3 * white.width()); // ... and runs upward
}
