// The histogram of a 24-megapixel picture (6000 x 4000) as the viewer's
// histogram window first shows it: the counts worked out from the picture and
// the plot drawn into the window's 200 x 100 (and the metadata dialog's
// 266 x 110) rectangle, off screen and then onto the target.
//
// Goal: calculate and draw together under 20 ms.
#include "picture/Histogram.h"
#include "GoalsBenchMain.h"
#include "viewer/DrawHistogram.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// A photo-like picture: gradients with fine texture over the whole range.
const QImage& Picture24Mp()
{
    static const QImage image = [] {
        QImage picture(6000, 4000, QImage::Format_RGB32);
        std::uint32_t noise = 12345u;
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int n = int(noise >> 27);
                line[x] = qRgb((x * 255 / 6000 + n) & 255, (y * 255 / 4000 + n) & 255,
                               ((x + y) / 40 + n) & 255);
            }
        }
        return picture;
    }();
    return image;
}

void CalculateAndDraw(benchmark::State& state, QSize size, bool rgb)
{
    const QImage& picture = Picture24Mp();
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CHistogram histogram; // a picture shown for the first time: nothing counted yet
        QPainter painter(&target);
        DrawHistogram(&painter, QRect(QPoint(0, 0), size), &histogram, rgb, true, 0xFF000000,
                      &picture);
        painter.end();
        benchmark::DoNotOptimize(histogram.dwMaxGrey);
    }
}

void BM_HistogramWindow24Mp(benchmark::State& state)
{
    CalculateAndDraw(state, QSize(200, 100), true);
}

void BM_HistogramMetadataPanel24Mp(benchmark::State& state)
{
    CalculateAndDraw(state, QSize(266, 110), false);
}

void BM_HistogramCalculateOnly24Mp(benchmark::State& state)
{
    const QImage& picture = Picture24Mp();
    for (auto _ : state) {
        CHistogram histogram;
        histogram.Calculate(picture, false);
        benchmark::DoNotOptimize(histogram.dwMaxGrey);
    }
}

void BM_HistogramDrawOnly(benchmark::State& state)
{
    CHistogram histogram;
    histogram.Calculate(Picture24Mp(), false);
    QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        DrawHistogram(&painter, QRect(0, 0, 200, 100), &histogram, true, true, 0xFF000000);
        painter.end();
    }
}

} // namespace

BENCHMARK(BM_HistogramWindow24Mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramMetadataPanel24Mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramCalculateOnly24Mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogramDrawOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<NoApplication>(
        argc, argv,
        {{"histogram window, 24 MP, calculate and draw", GoalMs("BM_HistogramWindow24Mp"), "ms",
          BenchGoal::kBelow, 20},
         {"metadata dialog's histogram, 24 MP, calculate and draw",
          GoalMs("BM_HistogramMetadataPanel24Mp"), "ms", BenchGoal::kBelow, 20}});
}
