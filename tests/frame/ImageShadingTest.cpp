/*
 * Checks two colour helpers: one shifts a colour lighter or darker, the other makes a grey copy of
 * an icon.
 */
#include "frame/ImageShading.h"

#include <gtest/gtest.h>

TEST(ImageShading, ShadeKeepsEveryChannelInRange)
{
    struct Case
    {
        COLORREF color;
        int shade;
        COLORREF expected;
    };
    // All three channels move by the same amount, cut to what the tightest one allows. For 250 and
    // +20 only 5 is left, so each gains 5; for 10 and -20 each loses 10.
    const Case cases[] = {
        {MakeColorRef(250, 120, 10), 20, MakeColorRef(255, 125, 15)},
        {MakeColorRef(250, 120, 10), -20, MakeColorRef(240, 110, 0)},
        {MakeColorRef(100, 100, 100), 30, MakeColorRef(130, 130, 130)},
        {MakeColorRef(255, 0, 7), 10, MakeColorRef(255, 0, 7)},
        {MakeColorRef(12, 34, 56), 0, MakeColorRef(12, 34, 56)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeColorRef(c.color, c.shade), c.expected) << std::hex << c.color;
}

TEST(ImageShading, GreyCopyKeepsBlackAndTransparency)
{
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(255, 0, 0, 255));
    icon.setPixel(1, 0, qRgba(0, 0, 0, 255));
    icon.setPixel(2, 0, qRgba(10, 200, 30, 128));
    const QImage grey = GreyCopy(icon);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(76, 76, 76, 255)); // 0.299 x 255 = 76.2
    EXPECT_EQ(grey.pixel(1, 0), qRgba(0, 0, 0, 255));
    // Integer division drops the rest: 123810 / 1000 gives 123, and alpha stays 128.
    const int v = (299 * 10 + 587 * 200 + 114 * 30) / 1000;
    EXPECT_EQ(grey.pixel(2, 0), qRgba(v, v, v, 128));
}
