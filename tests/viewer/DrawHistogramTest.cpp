#include "viewer/DrawHistogram.h"
#include "picture/Histogram.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kLuma = 0xFFA9A9A9;

// The rows of column x painted in colour, as [first, last]; {-1, -1} when none.
std::pair<int, int> PaintedRows(const QImage& image, int x, QRgb colour)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

TEST(DrawHistogramTest, SingleGreyValueFillsOneBarToTheFullHeight)
{
    CHistogram hist;
    hist.grey[100] = 5000;
    hist.dwMaxGrey = 5000;
    // 266 x 110: a plot area of 256 x 100, one column per value.
    const QImage plot = RenderHistogram(266, 110, &hist, false, false, kLuma);
    ASSERT_EQ(plot.size(), QSize(266, 110));
    EXPECT_EQ(PaintedRows(plot, 105, kLuma), std::make_pair(5, 105));
    // Every other value has a bar of height 0: its bottom pixel only.
    EXPECT_EQ(PaintedRows(plot, 104, kLuma), std::make_pair(105, 105));
    EXPECT_EQ(PaintedRows(plot, 5, kLuma), std::make_pair(105, 105));
    EXPECT_EQ(PaintedRows(plot, 260, kLuma), std::make_pair(105, 105));
    EXPECT_EQ(PaintedRows(plot, 261, kLuma), std::make_pair(-1, -1));
    // Unframed: the dark blue baseline under the bars, nothing outside the plot.
    EXPECT_EQ(plot.pixel(5, 106), 0xFF00008Bu);
    EXPECT_EQ(plot.pixel(261, 106), 0xFF00008Bu);
    EXPECT_EQ(qAlpha(plot.pixel(2, 50)), 0);
}

TEST(DrawHistogramTest, FramedPlotComputesAnEmptyHistogramFromThePicture)
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0)); // grey (306 * 255) >> 10 = 76
    CHistogram hist;
    const QImage plot = RenderHistogram(266, 110, &hist, true, true, 0xFF202020, &picture);
    EXPECT_GT(hist.dwMaxGrey, 0u);
    EXPECT_EQ(hist.grey[76], hist.dwMaxGrey);
    EXPECT_EQ(PaintedRows(plot, 76 + 5, 0xFF202020).first, 5);
    EXPECT_EQ(plot.pixel(80, 105), 0xFFFF0000u); // the colour curves along the bottom, red last
    // The red curve peaks at 255, far above the plot's scale of the grey maximum.
    EXPECT_EQ(plot.pixel(150, 50), 0xFFFFFFFFu); // white inside the frame
    EXPECT_EQ(plot.pixel(0, 50), 0xFF000000u);   // the frame
    EXPECT_EQ(plot.pixel(265, 50), 0xFF000000u);
    EXPECT_NE(plot.pixel(150, 107), 0xFF00008Bu); // no baseline when framed
}

TEST(DrawHistogramTest, NothingToPlotLeavesTheFrameOrBaselineOnly)
{
    CHistogram empty;
    const QImage framed = RenderHistogram(60, 40, &empty, false, true, kLuma);
    EXPECT_EQ(framed.pixel(30, 20), 0xFFFFFFFFu);
    const QImage none = RenderHistogram(60, 40, nullptr, false, false, kLuma);
    EXPECT_EQ(none.pixel(5, 36), 0xFF00008Bu);
    EXPECT_EQ(qAlpha(none.pixel(30, 20)), 0);

    QImage target(100, 100, QImage::Format_ARGB32);
    target.fill(Qt::green);
    QPainter painter(&target);
    EXPECT_EQ(DrawHistogram(&painter, QRect(10, 20, 60, 40), &empty, false, true, kLuma), 0);
    EXPECT_EQ(DrawHistogram(&painter, QRect(10, 20, 0, 40), &empty, false, true, kLuma), 1);
    painter.end();
    EXPECT_EQ(target.pixel(40, 40), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(5, 5), QColor(Qt::green).rgba());
}

} // namespace
