/*
 * Runs picture effects by id over small images built in memory and compares the resulting pixels
 * with worked values or bounds. A test gives the address of a QImage to CImageFilter and calls
 * Apply, which changes that image in place and returns whether the effect ran. Copies taken
 * beforehand serve as the reference, since a QImage copy keeps its pixels when the other one is
 * written. The failure notifier belongs to the class and not to a filter object, so the test that
 * sets it also clears it.
 */
#include "picture/ImageFilter.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    // A QRgb picks the overload of fill that takes a raw pixel value. That equals the colour in
    // the 32-bit formats; in an indexed format the number would be taken as a table index.
    image.fill(colour);
    return image;
}

// One pixel per grey level given.
QImage GreyRow(std::initializer_list<int> levels)
{
    QImage image(int(levels.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (int v : levels)
        image.setPixel(x++, 0, qRgb(v, v, v));
    return image;
}

int Red(const QImage& image, int x, int y = 0)
{
    return qRed(image.pixel(x, y));
}

} // namespace

TEST(ImageFilter, NamesByIdAndOnlyIdsOneToNineteen)
{
    EXPECT_EQ(CImageFilter::GetFilterName(1), QStringLiteral("增加对比度"));
    EXPECT_EQ(CImageFilter::GetFilterName(7), QStringLiteral("亮度均衡(色阶均衡)"));
    EXPECT_EQ(CImageFilter::GetFilterName(19), QStringLiteral("灰度"));
    EXPECT_TRUE(CImageFilter::GetFilterName(0).isEmpty());
    EXPECT_TRUE(CImageFilter::GetFilterName(20).isEmpty());

    QString shown;
    int ms = 0, alpha = 0;
    // The lambda holds references to locals of this test, so it must be unset before they go out
    // of scope; the last line does that.
    CImageFilter::SetFailureNotifier([&](const QString& text, int duration, int a) {
        shown = text;
        ms = duration;
        alpha = a;
    });
    QImage image = Filled(4, 4, qRgb(1, 2, 3));
    const QImage before = image;
    CImageFilter filter(&image);
    // With false as second argument a refused id stays silent. The refused call with true below
    // reaches the notifier with the text, 1500 and 255.
    EXPECT_FALSE(filter.Apply(0, false));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(filter.Apply(20, true));
    EXPECT_EQ(shown, QStringLiteral("本图片编码格式暂不支持滤镜处理"));
    EXPECT_EQ(ms, 1500);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(image, before);

    QImage empty;
    // Id 1 is valid, so the refusal here comes from the null image alone.
    EXPECT_FALSE(CImageFilter(&empty).Apply(1, false));
    CImageFilter::SetFailureNotifier(nullptr);
}

TEST(ImageFilter, BrightnessAndContrastTables)
{
    struct Row
    {
        int id, in, out;
    };
    // Ids 3 and 4 move a level by 20 and clamp it: 250 + 20 stops at 255 and 10 - 20 at 0, while
    // 100 falls to 80. Id 1 raises 128 to 132 but keeps both ends fixed.
    const Row rows[] = {{1, 128, 132}, {1, 0, 0},  {1, 255, 255}, {2, 128, 132},
                        {3, 250, 255}, {3, 0, 20}, {4, 10, 0},    {4, 100, 80}};
    for (const Row& r : rows) {
        QImage image = GreyRow({r.in});
        ASSERT_TRUE(CImageFilter(&image).Apply(r.id, false));
        EXPECT_EQ(Red(image, 0), r.out) << "id " << r.id << " value " << r.in;
    }
}

TEST(ImageFilter, EveryEffectKeepsAlpha)
{
    QImage source(40, 30, QImage::Format_ARGB32);
    // The colour channels stay below 256 without wrapping (39 * 6 = 234 at most). Alpha reaches 39
    // * 7 + 29 = 302 and wraps, so transparent, half-transparent and opaque pixels all occur.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            source.setPixel(x, y, qRgba(x * 6, y * 8, (x + y) * 3, (x * 7 + y) % 256));
    for (int id = 1; id <= 19; ++id) {
        // A fresh copy for each id keeps the effects from piling up on one another.
        QImage image = source;
        ASSERT_TRUE(CImageFilter(&image).Apply(id, false)) << id;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), qAlpha(source.pixel(x, y))) << id;
    }
}

TEST(ImageFilter, LevelEffectsLeaveOneColourAndFullRangeAlone)
{
    for (int id : {8, 9, 10}) {
        // The darkest and brightest levels of a channel coincide here, so there is no range to
        // stretch. Apply still reports success.
        QImage image = Filled(16, 16, qRgb(90, 120, 40));
        const QImage before = image;
        EXPECT_TRUE(CImageFilter(&image).Apply(id, false));
        EXPECT_EQ(image, before) << id;
    }
    // Each level from 0 to 255 occurs once, so the range is already full and stretching it must
    // give the same picture.
    QImage ramp(256, 1, QImage::Format_RGB32);
    for (int v = 0; v < 256; ++v)
        ramp.setPixel(v, 0, qRgb(v, v, v));
    const QImage before = ramp;
    EXPECT_TRUE(CImageFilter(&ramp).Apply(8, false));
    EXPECT_EQ(ramp, before);
}

TEST(ImageFilter, EqualizationChangesThePixels)
{
    // Levels 0 and 100 in equal shares: the upper one maps to the top.
    QImage image = GreyRow({0, 0, 100, 100});
    ASSERT_TRUE(CImageFilter(&image).Apply(7, false));
    EXPECT_EQ(Red(image, 0), 0);
    EXPECT_GT(Red(image, 2), 240);
    // Only black pixels: the table is undefined and nothing changes.
    QImage black = Filled(3, 3, qRgb(0, 0, 0));
    const QImage before = black;
    EXPECT_TRUE(CImageFilter(&black).Apply(7, false));
    EXPECT_EQ(black, before);
}

TEST(ImageFilter, LevelEffectsSpreadANarrowRange)
{
    // Two grey levels close together: every level effect pulls them apart.
    for (int id : {7, 8, 9, 10}) {
        QImage image = GreyRow({100, 100, 110, 110});
        ASSERT_TRUE(CImageFilter(&image).Apply(id, false)) << id;
        // The levels start 10 apart, so a difference above 60 needs a real spread and not a mere
        // shift.
        EXPECT_GT(Red(image, 2) - Red(image, 0), 60) << id;
    }
    // Channel stretch maps each channel on its own: blue 10..20 spans 0..255.
    QImage colours(2, 1, QImage::Format_RGB32);
    // Red and green already span 0 to 255. One range shared by the three channels would therefore
    // leave blue at 10 and 20; only a range for each channel takes it to 0 and 255.
    colours.setPixel(0, 0, qRgb(0, 0, 10));
    colours.setPixel(1, 0, qRgb(255, 255, 20));
    ASSERT_TRUE(CImageFilter(&colours).Apply(9, false));
    EXPECT_EQ(qBlue(colours.pixel(0, 0)), 0);
    EXPECT_EQ(qBlue(colours.pixel(1, 0)), 255);
}

TEST(ImageFilter, ConvolutionsOnOneColour)
{
    // Border pixels use only their neighbours inside the picture, so flat
    // areas stay flat up to the edge.
    const std::pair<int, int> rows[] = {{11, 77},  {12, 77},  {13, 77},
                                        {14, 127}, {15, 127}, {16, 255}};
    // Ids 11 to 13 give the flat level back, as weights that add up to one do. Ids 14 and 15 give
    // 127 and id 16 gives white, since no pixel differs from its neighbours.
    for (auto [id, expected] : rows) {
        // Width and height differ, so a mix-up of the two would show at the edges.
        QImage image = Filled(7, 5, qRgb(77, 77, 77));
        ASSERT_TRUE(CImageFilter(&image).Apply(id, false));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(expected, expected, expected))
                    << "id " << id << " at " << x << "," << y;
    }
}

TEST(ImageFilter, DotMatrixIsPureBlackAndWhite)
{
    QImage grey = Filled(32, 32, qRgb(128, 128, 128));
    ASSERT_TRUE(CImageFilter(&grey).Apply(17, false));
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = grey.pixel(x, y);
            ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
            white += c == qRgb(255, 255, 255);
        }
    // Of 1024 pixels, 342 to 681 may be white. Mid grey should come out near half, and the bounds
    // leave the exact dot pattern open.
    EXPECT_GT(white, 32 * 32 / 3);
    EXPECT_LT(white, 32 * 32 * 2 / 3);

    // The two ends must not pick up dots: white stays wholly white and black wholly black.
    for (QRgb colour : {qRgb(255, 255, 255), qRgb(0, 0, 0)}) {
        QImage image = Filled(9, 9, colour);
        const QImage before = image;
        ASSERT_TRUE(CImageFilter(&image).Apply(17, false));
        EXPECT_EQ(image, before);
    }
}

TEST(ImageFilter, GreyAndSaturation)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    ASSERT_TRUE(CImageFilter(&image).Apply(19, false));
    // The usual luma weights give 0.299 * 255 = 76 for red and 0.114 * 255 = 29 for blue. Qt's
    // qGray weighs differently and would give 87 for red.
    EXPECT_EQ(image.pixel(0, 0), qRgb(76, 76, 76));
    EXPECT_EQ(image.pixel(1, 0), qRgb(29, 29, 29));

    // Grey stays grey under either saturation change; colour moves.
    QImage mixed = GreyRow({90});
    ASSERT_TRUE(CImageFilter(&mixed).Apply(5, false));
    EXPECT_EQ(qRed(mixed.pixel(0, 0)), qBlue(mixed.pixel(0, 0)));
    QImage colour(1, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(200, 100, 50));
    ASSERT_TRUE(CImageFilter(&colour).Apply(6, false));
    const QRgb c = colour.pixel(0, 0);
    // Red and blue start 200 - 50 = 150 apart, so anything less means the colour moved towards
    // grey.
    EXPECT_LT(qRed(c) - qBlue(c), 150);
}

TEST(ImageFilter, RippleShiftsRowsInsideTheCircle)
{
    // Red holds x and green holds y, so a pixel tells after the effect which place it was taken
    // from.
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    ASSERT_TRUE(CImageFilter(&image).Apply(18, false));
    // For x = 20 the source is 20 + 20 - 16 = 24. For x = 5 it would be 5 + 5 - 16 = -6, outside
    // the picture, and the pixel keeps its own value.
    EXPECT_EQ(Red(image, 20, 32), 24);           // takes x + 20 % 32 - 16
    EXPECT_EQ(Red(image, 5, 32), 5);             // source left of the picture
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)); // the corner is outside the radius
    EXPECT_EQ(qGreen(image.pixel(20, 32)), 32);  // rows stay rows
}

TEST(ImageFilter, IndexedPicturesAreWorkedOnAs32Bit)
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0)});
    // In this format 0 is a table index, so every pixel becomes the red entry.
    indexed.fill(0);
    ASSERT_TRUE(CImageFilter(&indexed).Apply(19, false));
    // pixel() returns a colour for indexed and 32-bit images alike, so the check holds whichever
    // format the caller's image has afterwards.
    EXPECT_EQ(indexed.pixel(1, 1), qRgb(76, 76, 76));
}
