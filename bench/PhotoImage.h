#pragma once

#include <QImage>

#include <cstdint>

// A photo-like picture: smooth gradients with fine texture, so that its JPEG
// has a camera-like size and decoding cost. seed tells pictures apart;
// textureShift sets how coarse the texture is (27 gives 32 levels, 28 gives 16).
inline QImage MakePhoto(int w, int h, int seed = 0, int textureShift = 27)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> textureShift);
            line[x] = qRgb((x * 255 / w + n + seed * 40) & 255, (y * 255 / h + n) & 255,
                           ((x + y) / 30 + n) & 255);
        }
    }
    return image;
}
