// The font window's sample and information line.
#include "fonts/FontPreview.h"

#include <gtest/gtest.h>

// The user's text is never a format: only its first "%s" becomes the family.
TEST(FontPreview, TheFamilyNameFillsTheFirstPlaceholderOnly)
{
    const QString family = QStringLiteral("DejaVu Sans");
    const struct
    {
        // Read as UTF-8 by the loop below. In "%%s" the second percent sign starts the
        // placeholder, so the first one stays and the result is "%DejaVu Sans"; there is no escape
        // for a literal "%s".
        const char* text;
        const char* filled;
    } rows[] = {
        {"%s", "DejaVu Sans"},
        {"%s%s", "DejaVu Sans%s"},
        {"%n%d%x %s %p", "%n%d%x DejaVu Sans %p"},
        {"100%", "100%"},
        {"%%s", "%DejaVu Sans"},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FillFamilyName(QString::fromUtf8(row.text), family),
                  QString::fromUtf8(row.filled))
            << row.text;

    CFontPreview preview;
    const QString standard = preview.SampleText(family);
    EXPECT_TRUE(
        standard.startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnop")));
    EXPECT_TRUE(standard.contains(QStringLiteral("~`!@#$%^&*()_+-=[]{}|\\:;\"'<>,.?/\n")));
    EXPECT_TRUE(standard.endsWith(QStringLiteral("中文字体示例（DejaVu Sans）\n\n")));

    // Each call flips between the standard and the custom text, so the order of the three calls
    // matters: the first shows its argument, the second goes back to the standard sample and drops
    // its argument, the third shows an empty text, which gives the notice.
    preview.ToggleCustomText(QStringLiteral("%s%s %n 你好"));
    EXPECT_EQ(preview.SampleText(family), QStringLiteral("DejaVu Sans%s %n 你好\n\n"));
    preview.ToggleCustomText(QStringLiteral("ignored"));
    EXPECT_EQ(preview.SampleText(family), standard);
    preview.ToggleCustomText(QString());
    EXPECT_EQ(preview.SampleText(family),
              QStringLiteral("Sorry, No Information to set to be displayed\n还没有设置显示信息"));
}

TEST(FontPreview, SizesStopAtTheTableEndsAndTheLineNamesSizeAndStyles)
{
    // The argument is no size: 42 is itself a size of the table, yet the preview starts at 36, the
    // size Restore() goes back to below.
    CFontPreview preview(42);
    EXPECT_EQ(preview.GetSize(), 36);
    // Enlarge() and Shrink() return false at the end of the table, which is what ends these loops.
    while (preview.Enlarge()) {
    }
    EXPECT_EQ(preview.GetSize(), 120);
    while (preview.Shrink()) {
    }
    EXPECT_EQ(preview.GetSize(), 6);
    preview.bold = preview.strikeout = true;
    EXPECT_EQ(preview.SizeText(), QStringLiteral("6pt bold strikeout "));
    // The index counts from 0 and the line from 1, so index 1 of 30 reads "[2/30]".
    EXPECT_EQ(CFontPreview::InfoLine(1, 30, QStringLiteral("Liberation Mono"), preview.SizeText()),
              QStringLiteral("[2/30] Liberation Mono : 6pt bold strikeout "));
    preview.Restore();
    EXPECT_EQ(preview.SizeText(), QStringLiteral("36pt "));
    EXPECT_FALSE(preview.IsStyled());
}
