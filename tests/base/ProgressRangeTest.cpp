/*
 * Checks the arithmetic behind a progress bar: percentage, item text and bar width from a range, a
 * position and a scale of sub-steps per item. Empty ranges and positions far outside the range
 * must give defined results too.
 */
#include "base/ProgressRange.h"

#include <gtest/gtest.h>

TEST(ProgressRange, ScaledRangeCountsItems)
{
    CProgressRange range;
    range.SetRange(0, 10);
    EXPECT_EQ(range.SetScale(4), 1);
    EXPECT_EQ(range.GetUpper(), 40);
    range.SetPos(20);
    // Position and bounds are in sub-steps: 20 of 40 is 50%, and dividing by 4 gives 5 of 10
    // items. Half of 301 pixels is cut to 150.
    EXPECT_EQ(range.Text(), QStringLiteral("50%, 5 of 10"));
    EXPECT_EQ(range.BarWidth(301), 150);
    // A range set after the scale counts sub-steps too.
    range.SetRange(0, 3);
    EXPECT_EQ(range.GetUpper(), 12);
}

TEST(ProgressRange, TextAndWidthTruncate)
{
    struct Case
    {
        int lower, upper, pos, width;
        const char* text;
        int bar;
    };
    // Counting starts at the lower bound, so 15 in 10 to 20 reads 5 of 10.
    const Case cases[] = {
        {0, 3, 1, 100, "33%, 1 of 3", 33}, {0, 3, 2, 100, "66%, 2 of 3", 66},
        {0, 7, 7, 50, "100%, 7 of 7", 50}, {10, 20, 15, 10, "50%, 5 of 10", 5},
        {0, 1, 0, 80, "0%, 0 of 1", 0},
    };
    for (const Case& c : cases) {
        CProgressRange range;
        range.SetRange(c.lower, c.upper);
        range.SetPos(c.pos);
        EXPECT_EQ(range.Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(range.BarWidth(c.width), c.bar) << c.text;
    }
}

TEST(ProgressRange, EqualBoundsDoNotDivideByZero)
{
    CProgressRange range;
    range.SetRange(5, 5);
    range.SetPos(5);
    EXPECT_FALSE(range.IsPaintable());
    EXPECT_EQ(range.Fraction(), 0.0);
    EXPECT_EQ(range.BarWidth(200), 0);
    range.SetPos(9);
    EXPECT_EQ(range.BarWidth(200), 0);

    // An empty job (scope of no pictures) is the common way to get there.
    range.SetRange(0, 0);
    range.SetPos(1);
    EXPECT_EQ(range.BarWidth(200), 0);
}

TEST(ProgressRange, PositionFarBeyondTheRangeStaysDefined)
{
    CProgressRange range;
    range.SetRange(0, 1);
    range.SetPos(2000000000);
    // The bar is not held to the given width, and 2000000000 x 2000 would overflow a 32-bit int on
    // the way.
    EXPECT_GT(range.BarWidth(2000), 2000);
    range.SetScale(0);
    EXPECT_FALSE(range.Text().isEmpty());
}
