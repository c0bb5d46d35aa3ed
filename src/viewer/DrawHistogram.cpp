/*
 * Draws a histogram into an off-screen image, which DrawHistogram then copies to the caller's
 * painter. A null image is how RenderHistogram reports an empty size. The frame goes down before
 * the plot and the baseline after it. Drawing can fill the caller's CHistogram, since one with no
 * grey maximum is computed from the picture first.
 */
#include "viewer/DrawHistogram.h"

#include "picture/Histogram.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

namespace {

constexpr int kMargin = 5;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBaseline = 0xFF00008B;

} // namespace

QImage RenderHistogram(int width, int height, CHistogram* pHist, bool bRgb, bool bFramed,
                       QRgb lumaColour, const QImage* picture)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage plot(width, height, QImage::Format_ARGB32_Premultiplied);
    plot.fill(Qt::transparent);
    QPainter p(&plot);
    const int W = width - 2 * kMargin;
    const int H = height - 2 * kMargin;

    if (bFramed) {
        p.fillRect(plot.rect(), QColor::fromRgba(0xFFFFFFFF));
        p.setPen(QPen(QColor::fromRgba(0xFF000000), 2));
        p.drawRect(0, 0, width, height);
    }
    if (pHist && pHist->dwMaxGrey == 0 && picture && !picture->isNull())
        pHist->Calculate(*picture, false);
    // The zero test keeps top() from dividing by zero. A width or height of 10 or less leaves no
    // room between the margins.
    if (pHist && pHist->dwMaxGrey != 0 && W > 0 && H > 0) {
        const std::uint64_t max = pHist->dwMaxGrey;
        // Every channel is scaled by the grey maximum, so the colour curves
        // may rise above the plot.
        auto top = [&](std::uint32_t count) {
            // With H 100 and max 200, a count of 50 gives 100 - 25 + 5 = 80 and a count of 0 gives
            // 105, the foot of the bars. The product is 64-bit because it can exceed 32 bits.
            return H - int(std::uint64_t(count) * std::uint64_t(H) / max) + kMargin;
        };
        // The 256 levels are spread over W: with W 128, level 255 lands at 127 + 5 = 132.
        auto x = [&](int i) { return int(std::int64_t(i) * W / 256) + kMargin; };
        const QPen luma(QColor::fromRgba(lumaColour), 1);
        p.setPen(luma);
        // Level 0 stands outside the loop because each curve segment reaches back to level i - 1.
        p.drawLine(kMargin, top(pHist->grey[0]), kMargin, H + kMargin);
        const struct
        {
            const std::uint32_t* counts;
            QRgb colour;
        } curves[] = {{pHist->green, kGreen}, {pHist->blue, kBlue}, {pHist->red, kRed}};
        for (int i = 1; i < 256; ++i) {
            p.setPen(luma);
            p.drawLine(x(i), top(pHist->grey[i]), x(i), H + kMargin);
            if (!bRgb)
                continue;
            for (const auto& curve : curves) {
                p.setPen(QPen(QColor::fromRgba(curve.colour), 1));
                p.drawLine(x(i), top(curve.counts[i]), x(i - 1), top(curve.counts[i - 1]));
            }
        }
    }
    if (!bFramed) {
        p.setPen(QPen(QColor::fromRgba(kBaseline), 1));
        p.drawLine(kMargin, H + kMargin + 1, W + kMargin, H + kMargin + 1);
    }
    return plot;
}

int DrawHistogram(QPainter* painter, const QRect& rect, CHistogram* pHist, bool bRgb, bool bFramed,
                  QRgb lumaColour, const QImage* picture)
{
    const QImage plot =
        RenderHistogram(rect.width(), rect.height(), pHist, bRgb, bFramed, lumaColour, picture);
    if (plot.isNull())
        return 1;
    painter->drawImage(rect.topLeft(), plot);
    return 0;
}
