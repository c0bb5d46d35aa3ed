/*
 * Checks LoadResourceIcon against a table of icon numbers and sizes. Each listed icon must load,
 * have its listed size and be neither nearly empty nor a filled square. Icons that stand for
 * different states must differ in their pixels, and unknown numbers must give a null pixmap.
 */
#include "base/ui/ResourceIcon.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Every icon number the program asks for, at the size it shows it.
struct IconCase
{
    int id;
    int size;
    const char* use;
};

// A number that LoadResourceIcon is newly asked for needs a row here, as the test below checks
// nothing but this table.
constexpr IconCase kIcons[] = {
    {128, 32, "program icon in every dialog's corner"},
    {285, 32, "newer version, blinking with 128"},
    {186, 32, "message box: information"},
    {187, 32, "message box: exclamation"},
    {191, 32, "message box: stop"},
    {192, 32, "message box: question"},
    {168, 16, "back"},
    {165, 16, "back, hover"},
    {200, 16, "back, disabled"},
    {169, 16, "forward"},
    {164, 16, "forward, hover"},
    {201, 16, "forward, disabled"},
    {170, 16, "up"},
    {166, 16, "up, hover"},
    {203, 16, "up, disabled"},
    {163, 16, "history"},
    {172, 16, "history, disabled"},
    {204, 16, "pin, free"},
    {205, 16, "pin, on top"},
    {195, 16, "metadata list row"},
    {206, 48, "status: no visible pictures"},
    {207, 48, "status: virtual folder"},
    {208, 48, "status: tool busy"},
    {209, 48, "status: slideshow"},
    {226, 48, "status: no disc in the drive"},
    {240, 48, "status: installed fonts"},
};

// Pixels at least half covered.
int SolidPixels(const QImage& image)
{
    // Expects an image whose pixels carry alpha; the caller converts to ARGB32 first.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    return count;
}

} // namespace

TEST(ResourceIcon, EveryIconTheProgramAsksForIsThereAtItsSize)
{
    for (const IconCase& icon : kIcons) {
        SCOPED_TRACE(testing::Message() << icon.id << " " << icon.use);
        const QPixmap pixmap = LoadResourceIcon(icon.id);
        // A null pixmap ends the whole test here, so later rows stay unchecked until this icon
        // loads.
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(icon.size, icon.size));
        // Drawn on a transparent ground, with enough of it solid to be seen.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        const int area = icon.size * icon.size;
        EXPECT_LT(SolidPixels(image), area);
        // A 16 pixel icon has an area of 256, and 256 / 10 gives 25, so it needs at least 26 solid
        // pixels and at most 255.
        EXPECT_GT(SolidPixels(image), area / 10);
    }
}

TEST(ResourceIcon, TheThreeStatesOfAButtonDiffer)
{
    // Each row holds idle, hover and disabled, in that order; idle is compared with the other two.
    const int sets[][3] = {{168, 165, 200}, {169, 164, 201}, {170, 166, 203}};
    for (const auto& set : sets) {
        const QImage idle = LoadResourceIcon(set[0]).toImage();
        EXPECT_NE(idle, LoadResourceIcon(set[1]).toImage()) << set[0];
        EXPECT_NE(idle, LoadResourceIcon(set[2]).toImage()) << set[0];
    }
    EXPECT_NE(LoadResourceIcon(204).toImage(), LoadResourceIcon(205).toImage());
    EXPECT_NE(LoadResourceIcon(128).toImage(), LoadResourceIcon(285).toImage());
}

TEST(ResourceIcon, UnknownNumberGivesNoIcon)
{
    for (int id : {0, -2, 4711})
        EXPECT_TRUE(LoadResourceIcon(id).isNull()) << id;
}
