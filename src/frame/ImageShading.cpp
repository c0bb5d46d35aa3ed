/*
 * Colour arithmetic for drawing: one function shifts a single colour, the other greys a whole
 * picture.
 */
#include "frame/ImageShading.h"

#include <QRgb>

#include <algorithm>

COLORREF ShadeColorRef(COLORREF color, int shade)
{
    const int r = ColorRefRed(color);
    const int g = ColorRefGreen(color);
    const int b = ColorRefBlue(color);
    // One common amount keeps the differences between the channels: (250, 120, 10) with -20 is cut
    // to -10 and gives (240, 110, 0).
    int amount = shade;
    if (amount > 0)
        amount = std::min(amount, 255 - std::max({r, g, b}));
    else if (amount < 0)
        amount = std::max(amount, -std::min({r, g, b}));
    return MakeColorRef(r + amount, g + amount, b + amount);
}

QImage GreyCopy(const QImage& icon)
{
    // This format stores each pixel as a QRgb with colours not multiplied by alpha, which the cast
    // below relies on.
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb px = line[x];
            const int r = qRed(px);
            const int g = qGreen(px);
            const int b = qBlue(px);
            if (r == 0 && g == 0 && b == 0)
                continue;
            // Integer thousandths truncate exactly as the fractions do.
            const int v = (299 * r + 587 * g + 114 * b) / 1000;
            line[x] = qRgba(v, v, v, qAlpha(px));
        }
    }
    return grey;
}
