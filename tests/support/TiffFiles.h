/*
 * Turns descriptions of pages into a TIFF file, and a TIFF file back into records that can be held
 * against them. On the way out, WritePages sets a page's tags, has PlaneRow pack the values of its
 * sample function, and hands the result to libtiff as tiles or scanlines before it ends the
 * directory. On the way in, ReadPages fills one Page for each directory, and Page::Sample undoes
 * the packing. Both ways share one layout: highest bit first, except 16-bit samples, which are
 * copied as machine words.
 */
#pragma once

// TIFF files of several pages as the tests make and check them, through
// libtiff itself: each page's coding as the file states it, its colours as
// libtiff's RGBA interface decodes them, and its samples as stored.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace tiff_files {

// One page to write: its coding and a function giving sample s of a pixel.
struct PageSpec
{
    int width = 0;
    int height = 0;
    int bits = 8;
    int samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int compression = COMPRESSION_NONE;
    int planar = PLANARCONFIG_CONTIG;
    int predictor = 0;   // 0: no tag
    int fillOrder = 0;   // 0: no tag
    // 0 is a valid set of options, so only a negative value can mean that the tag is left out.
    int t4Options = -1;  // Group 3 options; -1: no tag
    // The one value serves as width and length; the TIFF format wants a multiple of 16.
    int tile = 0;        // tile side; 0: strips
    int orientation = 0; // 0: no tag
    float xResolution = 300;
    float yResolution = 300;
    std::vector<std::uint16_t> extraSamples;
    std::vector<std::uint16_t> colormap; // red, green, blue runs of 2^bits
    // Must be set before WritePages, as calling an empty std::function throws. It is asked only
    // for pixels inside the page, and only the low bits of its result, as many as the page's
    // depth, are stored.
    std::function<std::uint32_t(int x, int y, int s)> sample;
};

// A page of that size and coding.
inline PageSpec Coding(int width, int height, int bits, int samples, int photometric,
                       int compression, int planar = PLANARCONFIG_CONTIG)
{
    // The other fields keep their defaults (300 dpi, strips, no optional tags); the caller still
    // has to give the sample function.
    PageSpec page;
    page.width = width;
    page.height = height;
    page.bits = bits;
    page.samples = samples;
    page.photometric = photometric;
    page.compression = compression;
    page.planar = planar;
    return page;
}

// Writes the low n bits of v from bit position at onwards, highest first. It only sets bits, so
// the row must start zeroed. With at 4, n 4 and v 10 (1010) it sets 0x08 and 0x02, and byte 0
// becomes 0x0A.
inline void PutBits(std::vector<std::uint8_t>& row, std::int64_t at, int n, std::uint32_t v)
{
    for (int i = n - 1; i >= 0; --i, ++at)
        if ((v >> i) & 1u)
            row[std::size_t(at >> 3)] |= std::uint8_t(0x80u >> (at & 7));
}

// The reverse of PutBits: 4 bits at position 4 of a byte 0x0A give 1010, so 10. It checks no
// bounds; the caller keeps at + n within the row.
inline std::uint32_t GetBits(const std::uint8_t* row, std::int64_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        v = (v << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1u);
    return v;
}

// The samples of one plane of a row: plane p of a page whose each sample
// has its own plane, the whole pixel otherwise. Samples wider than 8 bits
// are in the machine's order, as libtiff takes them.
inline std::vector<std::uint8_t> PlaneRow(const PageSpec& page, int x0, int width, int y, int p)
{
    const int perPixel = page.planar == PLANARCONFIG_SEPARATE ? 1 : page.samples;
    // Rounded up to whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2. The vector starts
    // zeroed, as PutBits needs.
    std::vector<std::uint8_t> row(
        std::size_t((std::int64_t(width) * perPixel * page.bits + 7) / 8));
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < perPixel; ++i) {
            const int s = page.planar == PLANARCONFIG_SEPARATE ? p : i;
            // A tile may reach past the page: with tiles of 16 on a page 20 wide, the second
            // starts at 16 and its columns from 4 on are filled with 0.
            const bool inside = x0 + x < page.width && y < page.height;
            const std::uint32_t v = inside ? page.sample(x0 + x, y, s) : 0;
            const std::int64_t at = (std::int64_t(x) * perPixel + i) * page.bits;
            if (page.bits == 16) {
                // PutBits would store the high byte first, which is the wrong order on a
                // little-endian machine.
                const std::uint16_t word = std::uint16_t(v);
                std::memcpy(&row[std::size_t(at / 8)], &word, 2);
            } else {
                PutBits(row, at, page.bits, v);
            }
        }
    }
    return row;
}

// Writes the pages into one file; false when libtiff refused one.
inline bool WritePages(const QString& path, const std::vector<PageSpec>& pages)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    for (const PageSpec& page : pages) {
        // The tags must be set before a page's first row or tile, as libtiff lays out the strips
        // and sets up the codec from them.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar);
        // Has to come before the predictor, Group 3 and JPEG quality tags below: libtiff knows
        // those only once their codec is chosen.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, page.xResolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, page.yResolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (pages.size() > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, std::uint16_t(&page - pages.data()),
                         std::uint16_t(pages.size()));
        }
        if (page.predictor)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, page.predictor);
        if (page.fillOrder)
            TIFFSetField(tif, TIFFTAG_FILLORDER, page.fillOrder);
        if (page.t4Options >= 0)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, std::uint32_t(page.t4Options));
        if (page.orientation)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
        if (!page.extraSamples.empty())
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(page.extraSamples.size()),
                         page.extraSamples.data());
        if (!page.colormap.empty()) {
            std::vector<std::uint16_t> map = page.colormap;
            // 48 entries give runs of 16, starting at 0, 16 and 32. libtiff copies 2^bits entries
            // from each pointer, so the map must hold three full runs.
            const std::size_t n = map.size() / 3;
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        if (page.compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        const int planes = page.planar == PLANARCONFIG_SEPARATE ? page.samples : 1;
        if (page.tile) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tile);
            for (int p = 0; p < planes && ok; ++p)
                for (int y0 = 0; y0 < page.height && ok; y0 += page.tile)
                    for (int x0 = 0; x0 < page.width && ok; x0 += page.tile) {
                        // libtiff takes whole tiles, so the buffer has full rows and full height
                        // even at the page's edges.
                        std::vector<std::uint8_t> tile;
                        for (int r = 0; r < page.tile; ++r) {
                            const auto row = PlaneRow(page, x0, page.tile, y0 + r, p);
                            tile.insert(tile.end(), row.begin(), row.end());
                        }
                        ok = TIFFWriteTile(tif, tile.data(), std::uint32_t(x0), std::uint32_t(y0),
                                           0, std::uint16_t(p)) >= 0;
                    }
        } else {
            // JPEG strips need a multiple of 8 rows, or 16 when the chroma is halved vertically.
            // With 7, a page of 20 rows spans three strips (7, 7 and 6).
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.compression == COMPRESSION_JPEG ? 16 : 7);
            for (int p = 0; p < planes && ok; ++p)
                for (int y = 0; y < page.height && ok; ++y) {
                    auto row = PlaneRow(page, 0, page.width, y, p);
                    ok =
                        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), std::uint16_t(p)) >= 0;
                }
        }
        // Ends this page and starts an empty directory, which is why every tag is set anew for
        // each page. After a failure the write loops stop at once for the remaining pages too,
        // since they test ok.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// One page of a file as libtiff reads it.
struct Page
{
    int width = 0;
    int height = 0;
    int bits = 0;
    int samples = 0;
    int photometric = 0;
    int compression = 0;
    int planar = 0;
    int fillOrder = 0;
    // 1 means no prediction; it stays for codings whose predictor ReadPages does not ask for.
    int predictor = 1;
    int orientation = 0; // 0: no tag
    float xResolution = 0;
    float yResolution = 0;
    std::uint16_t chromaWide = 1;
    std::uint16_t chromaHigh = 1;
    std::vector<std::uint16_t> colormap;
    QImage rgba;                  // the colours as stored, top row first
    std::vector<QByteArray> rows; // the samples of each row, when stored in strips without planes
    // Sample s of a pixel, from rows (8 or 16 bits, or fewer).
    std::uint32_t Sample(int x, int y, int s) const
    {
        // The row must have been read: rows is empty for tiled, YCbCr and separate-plane pages,
        // and ends early when a scanline could not be read.
        const auto* row = reinterpret_cast<const std::uint8_t*>(rows[std::size_t(y)].constData());
        const std::int64_t at = (std::int64_t(x) * samples + s) * bits;
        if (bits == 16) {
            std::uint16_t word = 0;
            std::memcpy(&word, row + at / 8, 2);
            return word;
        }
        return GetBits(row, at, bits);
    }
};

// Every page of the file; empty when libtiff cannot open it.
inline std::vector<Page> ReadPages(const QString& path)
{
    std::vector<Page> pages;
    // This holds for the whole process and is not put back afterwards.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return pages;
    do {
        Page page;
        std::uint32_t w = 0, h = 0;
        std::uint16_t v16 = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        page.width = int(w);
        page.height = int(h);
        // Only for tags libtiff hands out as one 16-bit value, since it writes through the pointer
        // unchecked. The reset makes a tag with neither value nor default come out as 0.
        auto field = [&](ttag_t tag) {
            v16 = 0;
            TIFFGetFieldDefaulted(tif, tag, &v16);
            return int(v16);
        };
        page.bits = field(TIFFTAG_BITSPERSAMPLE);
        page.samples = field(TIFFTAG_SAMPLESPERPIXEL);
        page.compression = field(TIFFTAG_COMPRESSION);
        page.planar = field(TIFFTAG_PLANARCONFIG);
        page.fillOrder = field(TIFFTAG_FILLORDER);
        if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v16))
            page.photometric = v16;
        // Asked without libtiff's default, so that a page with no tag stays 0 and differs from one
        // that states top-left.
        if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &v16))
            page.orientation = v16;
        if (page.compression == COMPRESSION_LZW || page.compression == COMPRESSION_ADOBE_DEFLATE)
            page.predictor = field(TIFFTAG_PREDICTOR);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &page.xResolution);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &page.yResolution);
        if (page.photometric == PHOTOMETRIC_YCBCR)
            TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &page.chromaWide,
                                  &page.chromaHigh);
        // These will point into libtiff's own memory, which the next directory replaces, so the
        // runs are copied.
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (page.photometric == PHOTOMETRIC_PALETTE &&
            TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            const int n = 1 << page.bits;
            page.colormap.assign(red, red + n);
            page.colormap.insert(page.colormap.end(), green, green + n);
            page.colormap.insert(page.colormap.end(), blue, blue + n);
        }
        if (!TIFFIsTiled(tif) && page.planar == PLANARCONFIG_CONTIG &&
            page.photometric != PHOTOMETRIC_YCBCR) {
            QByteArray row(TIFFScanlineSize(tif), '\0');
            for (std::uint32_t y = 0; y < h; ++y) {
                if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
                    break;
                // The copy shares its bytes with row until the next row.data() detaches, so rows
                // already stored are not overwritten.
                page.rows.push_back(row);
            }
        }
        // The colours as stored, top row first, whatever the orientation asks.
        if (page.orientation)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // libtiff packs a pixel with red in the lowest byte and alpha multiplied in, which on a
        // little-endian machine is this format. Four bytes a pixel leave no padding between rows,
        // as its raster requires.
        QImage rgba(page.width, page.height, QImage::Format_RGBA8888_Premultiplied);
        // The final 0 lets libtiff go on past read errors; if it still fails, the page's rgba
        // stays null.
        if (!rgba.isNull() &&
            TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<std::uint32_t*>(rgba.bits()),
                                      ORIENTATION_TOPLEFT, 0))
            page.rgba = rgba.convertToFormat(QImage::Format_ARGB32);
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

} // namespace tiff_files
