/*
 * Checks how CTextBlock cuts text into lines, places the block in an area and draws it. Layout
 * comes first: it produces the lines and measures that Anchor then uses to work out a position.
 * The cutting tests go through LaidOut and compare Lines, so they need no painter. The last test
 * paints into an image and searches its pixels for a colour.
 */
#include "base/TextBlock.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace {

// A monospaced face makes every width a multiple of one advance.
QFont Mono()
{
    QFont font(QStringLiteral("Liberation Mono"));
    // A size in pixels keeps the widths independent of the screen's resolution.
    font.setPixelSize(10);
    return font;
}

int Advance()
{
    return QFontMetrics(Mono()).horizontalAdvance(QLatin1Char('a'));
}

// A block laid out with room for `columns` characters per line.
CTextBlock LaidOut(const QString& text, int columns, const QString& breakChars = {},
                   bool skipEmpty = false, bool trim = false)
{
    CTextBlock block(text);
    block.SetFont(Mono());
    // The margin of 3 is taken off on both sides, so adding 2 * 3 leaves exactly the wanted
    // columns for text.
    block.Layout(nullptr, QRect(0, 0, columns * Advance() + 2 * 3, 400), 100, 3, 0, breakChars,
                 skipEmpty, trim);
    return block;
}

} // namespace

TEST(TextBlock, LinesEndAtLineFeedsAndWhereTheWidthRunsOut)
{
    struct Case
    {
        const char* text;
        // A line takes one character more than this before it is cut: 10 columns give 11
        // characters, and 0 columns still give one per line, so the cutting moves forward.
        int columns;
        QStringList lines;
    };
    const Case cases[] = {
        {"first\nsecond", 40, {"first", "second"}},
        {"first\r\nsecond\r\n", 40, {"first", "second"}},
        // The character that overflows stays on its line.
        {"abcdefghijklmno", 10, {"abcdefghijk", "lmno"}},
        {"abc", 0, {"a", "b", "c"}},
        {"", 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaidOut(QString::fromUtf8(c.text), c.columns).Lines(), c.lines) << c.text;
}

TEST(TextBlock, BreakCharactersCutOnlyLinesThatRanOutOfWidth)
{
    // The width cut gives "aaa bbb ccc", 11 characters; the line is then taken back to its last
    // space and "ccc" moves to the next one. The space stays at the end of the first line unless
    // trimming removes it.
    EXPECT_EQ(
        LaidOut(QStringLiteral("aaa bbb ccc ddd"), 10, QStringLiteral(" "), false, true).Lines(),
        QStringList({"aaa bbb", "ccc ddd"}));
    EXPECT_EQ(LaidOut(QStringLiteral("aaa bbb ccc ddd"), 10, QStringLiteral(" ")).Lines(),
              QStringList({"aaa bbb ", "ccc ddd"}));
    // A line that ended at its line feed fits already and is not cut again.
    EXPECT_EQ(LaidOut(QStringLiteral("a b\nc"), 40, QStringLiteral(" ")).Lines(),
              QStringList({"a b", "c"}));
    // No break character after the first one: the width cut stands.
    EXPECT_EQ(LaidOut(QStringLiteral(" abcdefghijklmn"), 10, QStringLiteral(" ")).Lines(),
              QStringList({" abcdefghij", "klmn"}));
}

TEST(TextBlock, EmptyLinesStayUnlessSkipped)
{
    const QString lf = QStringLiteral("one\n\ntwo\n  \nthree");
    EXPECT_EQ(LaidOut(lf, 40).Lines(), QStringList({"one", "", "two", "  ", "three"}));
    EXPECT_EQ(LaidOut(lf, 40, {}, false, true).Lines(),
              QStringList({"one", "", "two", "", "three"}));
    // The line of two spaces counts as empty here even though trimming is off.
    EXPECT_EQ(LaidOut(lf, 40, {}, true).Lines(), QStringList({"one", "two", "three"}));
    const QString crlf = QStringLiteral("one\r\n\r\ntwo");
    EXPECT_EQ(LaidOut(crlf, 40).Lines(), QStringList({"one", "", "two"}));
    // The carriage return left between the two line feeds does not keep the second line from
    // counting as empty.
    EXPECT_EQ(LaidOut(crlf, 40, {}, true).Lines(), QStringList({"one", "two"}));
}

TEST(TextBlock, AnchorsAtNinePlaces)
{
    CTextBlock block(QStringLiteral("abcd\nab"));
    block.SetFont(Mono());
    const QRect area(100, 50, 200, 120);
    // The area spans 100 to 300 across and 50 to 170 down. The margins, 10 and 5, shift the block
    // at the edges but not where it is centred: position 1 starts at 110, 55, while position 5
    // halves the space left over.
    block.Layout(nullptr, area, 100, 10, 5);
    const int w = block.Widest();
    const int h = 2 * block.LineHeight();
    ASSERT_EQ(w, 4 * Advance());
    ASSERT_GT(h, 0);

    struct Case
    {
        int position, x, y;
    };
    const Case cases[] = {
        {1, 110, 55},
        {2, 100 + (200 - w) / 2, 55},
        {3, 300 - 10 - w, 55},
        {4, 110, 50 + (120 - h) / 2},
        {5, 100 + (200 - w) / 2, 50 + (120 - h) / 2},
        {9, 300 - 10 - w, 170 - h - 5},
        {7, 110, 170 - h - 5},
    };
    for (const Case& c : cases) {
        block.Anchor(c.position);
        EXPECT_EQ(block.X(), c.x) << c.position;
        EXPECT_EQ(block.Y(), c.y) << c.position;
    }
    block.Anchor(5);
    // 0 and 10 lie outside the places 1 to 9 and are ignored, so the block stays centred as
    // position 5 left it.
    block.Anchor(0);
    block.Anchor(10);
    EXPECT_EQ(block.X(), 100 + (200 - w) / 2);
    EXPECT_EQ(block.Y(), 50 + (120 - h) / 2);
    EXPECT_EQ(block.GetFrameRect(),
              QRect(QPoint(20, block.Y() - 5), QPoint(200 - 20 - 1, block.Y() + h + 10 - 1)));
}

TEST(TextBlock, DrawsInThePaintersColourUnlessItHasItsOwn)
{
    auto render = [](CTextBlock& block) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont big = Mono();
        big.setPixelSize(24);
        p.setFont(big);
        p.setPen(Qt::red);
        // The painter gets its font and pen before Layout, which is handed the painter as well.
        block.Layout(&p, image.rect(), 100, 2, 2);
        block.Draw(&p, 1, Qt::AlignLeft);
        // The painter has to let go of the image here, as its destructor would run only after the
        // return value is made.
        p.end();
        return image;
    };
    // Glyph edges are smoothed: look for pixels close to the pure colour.
    auto has = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // All three channels must be close, so the white background (255, 255, 255) does
                // not pass for red or blue.
                if (std::abs(qRed(px) - qRed(colour)) < 40 &&
                    std::abs(qGreen(px) - qGreen(colour)) < 40 &&
                    std::abs(qBlue(px) - qBlue(colour)) < 40)
                    return true;
            }
        return false;
    };
    CTextBlock plain(QStringLiteral("HHHH"));
    const QImage a = render(plain);
    EXPECT_TRUE(has(a, qRgb(255, 0, 0)));

    CTextBlock blue(QStringLiteral("HHHH"));
    blue.SetColor(Qt::blue);
    const QImage b = render(blue);
    EXPECT_TRUE(has(b, qRgb(0, 0, 255)));
    // The block's own colour replaces the red pen altogether, leaving no trace of it.
    EXPECT_FALSE(has(b, qRgb(255, 0, 0)));
}
