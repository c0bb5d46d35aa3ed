#include "picture/Histogram.h"

#include <QImage>

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::uint32_t Sum(const std::uint32_t (&counts)[256])
{
    return std::accumulate(std::begin(counts), std::end(counts), 0u);
}

} // namespace

TEST(Histogram, GreyOfPureColours)
{
    EXPECT_EQ(RGB2GRAY(255, 0, 0), 76);
    EXPECT_EQ(RGB2GRAY(0, 255, 0), 149);
    EXPECT_EQ(RGB2GRAY(0, 0, 255), 29);
    EXPECT_EQ(RGB2GRAY(255, 255, 255), 255);
    EXPECT_EQ(RGB2GRAY(0, 0, 0), 0);
}

TEST(Histogram, SamplingGridFollowsPictureSize)
{
    struct Row
    {
        int width, height;
        std::uint32_t samples;
    };
    // 1024 x 768 steps by 2 in both directions; small pictures count every pixel.
    const Row rows[] = {{1024, 768, 512u * 384u},
                        {300, 200, 300u * 200u},
                        {512, 512, 512u * 512u},
                        {2048, 100, 512u * 25u}};
    for (const Row& r : rows) {
        QImage image(r.width, r.height, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        CHistogram h;
        h.Calculate(image, false);
        EXPECT_EQ(Sum(h.grey), r.samples) << r.width << "x" << r.height;
        EXPECT_EQ(h.dwMaxGrey, r.samples);
        EXPECT_EQ(h.red[10], r.samples);
        EXPECT_EQ(h.green[20], r.samples);
        EXPECT_EQ(h.blue[30], r.samples);
    }
}

TEST(Histogram, GreyOnlyLeavesColoursEmptyAndIgnoresAlpha)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 0));
    CHistogram h;
    h.Calculate(image, true);
    EXPECT_EQ(h.grey[76], 8u);
    EXPECT_EQ(Sum(h.red), 0u);

    // A fully transparent black picture counts as black, whatever its format.
    QImage transparent(5, 5, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    h.Calculate(transparent, false);
    EXPECT_EQ(h.grey[0], 25u);
    EXPECT_EQ(h.red[0], 25u);
    EXPECT_EQ(h.blue[0], 25u);
}

TEST(Histogram, EmptyPictureIsNotComputed)
{
    CHistogram h;
    h.grey[3] = 7;
    h.dwMaxGrey = 7;
    h.Calculate(QImage(), false);
    EXPECT_EQ(h.dwMaxGrey, 0u);
    EXPECT_EQ(Sum(h.grey), 0u);
}
