#pragma once

#include "TiffBuilder.h"

#include <QByteArray>

// A small but complete DNG that LibRaw develops: width x height 16-bit
// samples of an RGGB colour filter array, uncompressed, with the given EXIF
// orientation (6 and 8 make it a portrait picture).
inline QByteArray TinyDng(int width, int height, int orientation = 1)
{
    QByteArray pixels;
    pixels.reserve(width * height * 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = (x * 4000 / width + y * 50) & 0xFFF;
            pixels += char(v & 0xFF);
            pixels += char(v >> 8);
        }
    }
    const auto build = [&](std::uint32_t stripOffset) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        tiff.Add(ifd0, 254, 4, 1, tiff.Long(0));
        tiff.Add(ifd0, 256, 4, 1, tiff.Long(std::uint32_t(width)));
        tiff.Add(ifd0, 257, 4, 1, tiff.Long(std::uint32_t(height)));
        tiff.Add(ifd0, 258, 3, 1, tiff.Short(16));
        tiff.Add(ifd0, 259, 3, 1, tiff.Short(1));
        tiff.Add(ifd0, 262, 3, 1, tiff.Short(32803));
        tiff.Add(ifd0, 271, 2, 6, TiffBuilder::Ascii("Canon"));
        tiff.Add(ifd0, 272, 2, 15, TiffBuilder::Ascii("Canon EOS 350D"));
        tiff.Add(ifd0, 273, 4, 1, tiff.Long(stripOffset));
        tiff.Add(ifd0, 274, 3, 1, tiff.Short(std::uint16_t(orientation)));
        tiff.Add(ifd0, 277, 3, 1, tiff.Short(1));
        tiff.Add(ifd0, 278, 4, 1, tiff.Long(std::uint32_t(height)));
        tiff.Add(ifd0, 279, 4, 1, tiff.Long(std::uint32_t(pixels.size())));
        tiff.Add(ifd0, 33421, 3, 2, tiff.Short(2) + tiff.Short(2));
        tiff.Add(ifd0, 33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4));
        tiff.Add(ifd0, 50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4));
        tiff.Add(ifd0, 50708, 2, 15, TiffBuilder::Ascii("Canon EOS 350D"));
        tiff.Add(ifd0, 50717, 4, 1, tiff.Long(4095));
        return tiff.Build();
    };
    // The strip follows the directory: its offset is the directory's size.
    const QByteArray head = build(0);
    return build(std::uint32_t(head.size())) + pixels;
}
