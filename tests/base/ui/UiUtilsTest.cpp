/*
 * Checks that InitLogFont sets pixel size, weight, styles and families, and that a second call on
 * the same font replaces what the first one set.
 */
#include "base/ui/UiUtils.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(UiUtils, InitLogFont)
{
    QFont font;
    font.setPointSize(30);
    InitLogFont(&font, 16, QStringLiteral("Arial"), true, false, true, false);
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // Arial gets a fallback family; 宋体 below stands alone.
    EXPECT_EQ(font.families(), QStringList({"Arial", "Liberation Sans"}));
    InitLogFont(&font, 12, QStringLiteral("宋体"), false, true, false, true);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_EQ(font.families(), QStringList({"宋体"}));
}
