/*
 * Paints a gradient by first computing a table of band colours and then choosing a band for each
 * pixel from its distance along the direction. GradientStepColor blends the channels one by one,
 * and CreateGradientBitmap uses it to fill the table. The table holds QRgb values, whose red and
 * blue bytes stand the other way round from COLORREF.
 */
#include "base/GradientBitmap.h"

#include <QRgb>

#include <algorithm>
#include <vector>

namespace {

int Blend(int from, int to, int i, int steps)
{
    // A single band has no far end to blend towards.
    if (steps <= 1)
        return from;
    // Band 0 gives from and band steps - 1 exactly to. The division drops the fraction: from 200
    // to 100 in 4 bands, band 1 is 200 - 33 = 167.
    return from + (to - from) * i / (steps - 1);
}

} // namespace

COLORREF GradientStepColor(COLORREF from, COLORREF to, int i, int steps)
{
    return MakeColorRef(Blend(ColorRefRed(from), ColorRefRed(to), i, steps),
                        Blend(ColorRefGreen(from), ColorRefGreen(to), i, steps),
                        Blend(ColorRefBlue(from), ColorRefBlue(to), i, steps));
}

QImage CreateGradientBitmap(COLORREF from, COLORREF to, int width, int height, int direction,
                            int steps)
{
    if (width <= 0 || height <= 0)
        return {};
    steps = std::clamp(steps, 1, 256);
    std::vector<QRgb> table(static_cast<std::size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const COLORREF c = GradientStepColor(from, to, i, steps);
        table[static_cast<std::size_t>(i)] =
            qRgb(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
    }
    // Needs 0 <= along < length, which keeps the index below steps. With 256 steps and a height of
    // 100, the top row has along 99 and takes band 253, short of the last one. The product is
    // formed in long long so that a large size can't overflow it.
    auto entry = [&](long long along, long long length) {
        return table[static_cast<std::size_t>(steps * along / length)];
    };

    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        const int fromBottom = height - 1 - row;
        switch (direction) {
        case 0:
            std::fill(line, line + width, entry(fromBottom, height));
            break;
        case 1:
            for (int x = 0; x < width; ++x)
                line[x] = entry(x, width);
            break;
        case 2:
            for (int x = 0; x < width; ++x)
                line[x] = entry(width - 1 - x, width);
            break;
        default:
            // The largest sum is width + height - 2, at the top-right corner, so the length is one
            // more.
            for (int x = 0; x < width; ++x)
                line[x] = entry(x + fromBottom, width + height - 1);
            break;
        }
    }
    return image;
}
