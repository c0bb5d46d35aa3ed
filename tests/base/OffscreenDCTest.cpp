/*
 * Checks that what is drawn through COffscreenDC reaches the target when the object is destroyed,
 * and no sooner. The inner blocks set that moment, so the target's pixels are read after them.
 */
#include "base/OffscreenDC.h"

#include <gtest/gtest.h>

TEST(OffscreenDC, ReachesTheTargetOnlyWhenDoneAndInTheSameCoordinates)
{
    QImage target(60, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.translate(5, 5);
    {
        COffscreenDC dc(&painter);
        ASSERT_TRUE(dc.IsMemory());
        dc->fillRect(QRect(10, 10, 20, 10), Qt::red);
        EXPECT_EQ(target.pixel(20, 20), qRgb(255, 255, 255)) << "drawn before the copy";
    }
    EXPECT_EQ(target.pixel(15, 15), qRgb(255, 0, 0)); // (10, 10) moved by (5, 5)
    EXPECT_EQ(target.pixel(34, 24), qRgb(255, 0, 0));
    // The first pixel past the fill: 10 + 5 + 20 = 35 across and 10 + 5 + 10 = 25 down.
    EXPECT_EQ(target.pixel(35, 25), qRgb(255, 255, 255));
    // What was left unpainted keeps the target's content.
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(OffscreenDC, CoversOnlyTheClipBox)
{
    QImage target(60, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setClipRect(QRect(10, 10, 20, 20));
    {
        COffscreenDC dc(&painter);
        EXPECT_EQ(dc.Rect(), QRect(10, 10, 20, 20));
        // The fill asks for the whole image, yet the pixels outside the clip box must stay white.
        dc->fillRect(QRect(0, 0, 60, 40), Qt::blue);
    }
    EXPECT_EQ(target.pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(35, 15), qRgb(255, 255, 255));
}
