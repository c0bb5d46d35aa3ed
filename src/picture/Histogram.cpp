#include "picture/Histogram.h"

#include <QImage>

#include <cmath>
#include <cstring>

void CHistogram::Clear()
{
    dwMaxGrey = 0;
    std::memset(grey, 0, sizeof grey);
    std::memset(red, 0, sizeof red);
    std::memset(green, 0, sizeof green);
    std::memset(blue, 0, sizeof blue);
}

void CHistogram::Calculate(const QImage& image, bool bGreyOnly)
{
    Clear();
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return;

    // About 512 sampled columns, and rows about as dense as the columns.
    float stepX = static_cast<float>(width) / 512.0f;
    const long long rowsWanted = static_cast<long long>(height) * 512 / width;
    float stepY = static_cast<float>(height) / static_cast<float>(rowsWanted);
    if (!(stepX >= 1.0f))
        stepX = 1.0f;
    if (!(stepY >= 1.0f))
        stepY = 1.0f;
    const float rowsF = static_cast<float>(height) / stepY;
    const int rows = std::isfinite(rowsF) ? static_cast<int>(rowsF) : 0;

    // 32-bit pixels are read in place; any other format through pixel(),
    // which hands back non-premultiplied colours like the direct read.
    const bool direct =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    auto count = [&](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        ++grey[RGB2GRAY(r, g, b)];
        if (!bGreyOnly) {
            ++red[r];
            ++green[g];
            ++blue[b];
        }
    };

    float y = 0.0f;
    for (int row = 0; row < rows; ++row) {
        const int yi = static_cast<int>(y);
        if (yi >= height)
            break;
        const QRgb* line =
            direct ? reinterpret_cast<const QRgb*>(image.constScanLine(yi)) : nullptr;
        // stepX >= 1, so x grows by at least one column each time.
        for (float x = 0.0f; x < static_cast<float>(width);
             x = static_cast<float>(static_cast<int>(x + stepX))) {
            const int xi = static_cast<int>(x);
            count(direct ? line[xi] : image.pixel(xi, yi));
        }
        y = static_cast<float>(static_cast<int>(y + stepY));
    }

    for (std::uint32_t c : grey)
        dwMaxGrey = c > dwMaxGrey ? c : dwMaxGrey;
}
