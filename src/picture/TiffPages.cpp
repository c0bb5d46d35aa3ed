/*
 * Holds the pages of a TIFF file as uncompressed samples, so that they can be turned or changed by
 * an effect and coded again in their own format. Reading goes through the directories twice in
 * step: a walk of its own collects every entry, and libtiff decodes the samples. Writing lets
 * libtiff code each page into a file in memory, takes the coded strips out of it, and has the
 * whole file built from them. The result is read again and compared before it is handed out. A
 * failed read leaves no pages, while a failed effect leaves them as they were.
 */
#include "picture/TiffPages.h"

#include "metadata/ByteReader.h"
#include "metadata/IfdWalk.h"
#include "metadata/Orientation.h"
#include "metadata/PropertyItems.h"
#include "metadata/TiffTags.h"
#include "picture/ImageFilter.h"
#include "picture/LibTiff.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/TiffEncoder.h"

#include <QImage>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>

namespace {

// Values of the photometric entry: how a page's samples are meant as colours.
constexpr std::uint16_t kMinIsWhite = 0;
constexpr std::uint16_t kMinIsBlack = 1;
constexpr std::uint16_t kRgb = 2;
constexpr std::uint16_t kPalette = 3;
constexpr std::uint16_t kYCbCr = 6;

// Pages walked at most; a longer chain is not rewritten.
constexpr unsigned kMaxPages = 1024;
// Uncompressed bytes of one written strip, about.
constexpr qint64 kStripBytes = 64 * 1024;

// Compressions that libtiff codes again exactly as they were (where it was
// built with them). JPEG is not among them: coding it again loses detail.
constexpr std::uint16_t kKeptCompressions[] = {
    1,     // none
    3,     // CCITT T.4 (group 3 fax)
    4,     // CCITT T.6 (group 4 fax)
    5,     // LZW
    8,     // Deflate
    32773, // PackBits
    32946, // Deflate, the old number
    34925, // LZMA
    50000, // Zstandard
};

// Tags that tell how a page's samples read as colours without being part
// of the coding written here: a page keeps them as they are.
constexpr std::uint16_t kDescribingTags[] = {
    0x00FE, // NewSubfileType
    0x00FF, // SubfileType
    0x0118, // MinSampleValue
    0x0119, // MaxSampleValue
    0x014C, // InkSet
    0x014D, // InkNames
    0x014E, // NumberOfInks
    0x0150, // DotRange
    0x0211, // YCbCrCoefficients
    0x0213, // YCbCrPositioning
    0x0214, // ReferenceBlackWhite
};

// Tags of a later page that point to directories of its own: no later page
// carries them here.
constexpr std::uint16_t kDirectoryTags[] = {kTagSubIfds, kTagExifIfd, kTagGpsIfd, kTagInteropIfd,
                                            0x0190};

// Being listed is not enough: LZMA or Zstandard, for example, may be left out of a libtiff build,
// and a page that cannot be coded again must be refused on reading.
bool Kept(std::uint16_t compression)
{
    return std::find(std::begin(kKeptCompressions), std::end(kKeptCompressions), compression) !=
               std::end(kKeptCompressions) &&
           TIFFIsCODECConfigured(compression);
}

// The pointer leads into the given vector and holds only until that changes. Of entries with the
// same tag the first is taken.
const PropertyItem* FindEntry(const std::vector<PropertyItem>& entries, std::uint16_t tag)
{
    for (const PropertyItem& item : entries)
        if (item.id == tag)
            return &item;
    return nullptr;
}

// The SHORT or LONG numbers of an entry.
std::vector<std::uint32_t> NumbersOf(const PropertyItem* item)
{
    std::vector<std::uint32_t> out;
    if (!item)
        return out;
    // Types other than 3 and 4 get the unit 0, which skips the loop and gives an empty list. Bytes
    // at the end that do not fill a number are dropped. The bytes 2C 01 as type 3 give 300.
    const int unit = item->type == 3 ? 2 : item->type == 4 ? 4 : 0;
    for (qsizetype at = 0; unit && at + unit <= item->value.size(); at += unit) {
        std::uint32_t v = 0;
        for (int b = unit - 1; b >= 0; --b)
            v = (v << 8) | std::uint8_t(item->value[at + b]);
        out.push_back(v);
    }
    return out;
}

// The fallback serves for a missing entry, an empty one and one of another type; a stored 0 comes
// back as 0.
std::uint32_t FirstNumberOf(const PropertyItem* item, std::uint32_t otherwise)
{
    const std::vector<std::uint32_t> numbers = NumbersOf(item);
    return numbers.empty() ? otherwise : numbers.front();
}

// The directories of the page chain, their entries as items; nothing when
// the chain cannot be walked to its end.
std::optional<std::vector<std::vector<PropertyItem>>> DirectoryEntries(const QByteArray& file)
{
    ByteReader tiff(std::as_bytes(std::span(file.constData(), std::size_t(file.size()))));
    // The mark is two equal bytes, II or MM, so it reads the same before the order is known.
    const auto order = tiff.U16(0);
    if (!order || (*order != kByteOrderIntel && *order != kByteOrderMotorola))
        return std::nullopt;
    tiff.SetOrder(*order);
    // 42 marks the classic TIFF with 32-bit offsets; a BigTIFF has 43 here and is refused.
    if (tiff.U16(2).value_or(0) != 42)
        return std::nullopt;
    std::vector<std::vector<PropertyItem>> pages;
    IfdWalk walk(tiff, 0, kMaxPages);
    std::uint32_t next = tiff.U32(4).value_or(0);
    while (next != 0) {
        const auto ifd = walk.Enter(next);
        // One bad directory gives up the whole file: the pages behind it could not be found, and a
        // file written again would lack them.
        if (!ifd || !ifd->Complete())
            return std::nullopt;
        std::vector<PropertyItem> entries;
        for (const IfdEntry& entry : *ifd)
            entries.push_back(PropertyItemOf(tiff, entry.tag, entry));
        pages.push_back(std::move(entries));
        next = ifd->Next().value_or(0);
    }
    return pages;
}

// Bits of a row, most significant bit first (libtiff's order for decoded samples).
std::uint32_t GetBits(const std::uint8_t* row, qint64 at, int n)
{
    // The bit position counts from the start of the row: at >> 3 is the byte, and the rest the
    // place in it. Four bits at position 4 of the byte 0xA7 give 7. More than 32 bits do not fit
    // the result.
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        v = (v << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1u);
    return v;
}

void PutBits(std::uint8_t* row, qint64 at, int n, std::uint32_t v)
{
    // Zeros are written as well as ones, so what stood there before does not matter; the other
    // bits of a shared byte stay.
    for (int i = n - 1; i >= 0; --i, ++at) {
        const std::uint8_t mask = std::uint8_t(0x80u >> (at & 7));
        if ((v >> i) & 1u)
            row[at >> 3] |= mask;
        else
            row[at >> 3] &= std::uint8_t(~mask);
    }
}

// Going bit by bit lets n be more than 32, as with 3 samples of 12 bits, and lets the two places
// lie differently within their bytes.
void CopyBits(const std::uint8_t* from, qint64 fromAt, std::uint8_t* to, qint64 toAt, int n)
{
    for (int i = 0; i < n; ++i)
        PutBits(to, toAt + i, 1, GetBits(from, fromAt + i, 1));
}

// The colours of a page that an effect can work on and write back.
enum class Colours
{
    None,
    Grey,
    Rgb,
    Palette,
};

} // namespace

// A decoded page. The sizes and the planar field tell how the bytes in planes are to be read, so
// they must change together with them.
struct CTiffPages::Page
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = kMinIsBlack;
    std::uint16_t compression = 1;
    std::uint16_t planar = 1;
    std::uint16_t predictor = 1;
    std::uint16_t fillOrder = 1;
    std::uint16_t sampleFormat = 1;
    // Set only when the page has the entry, so that a page without it is written without it.
    std::optional<std::uint32_t> t4Options;
    std::optional<std::uint32_t> t6Options;
    std::vector<std::uint32_t> extraSamples;
    std::vector<std::uint16_t> colormap; // red, then green, then blue: 2^bits each
    // The samples: one block of rows per plane (one plane unless each sample
    // has its own), top row first, each row starting on a byte.
    std::vector<QByteArray> planes;
    // Every entry of the page's directory, numbers little-endian.
    std::vector<PropertyItem> entries;

    // Three 8-bit samples are one plane of 24 bits a pixel when planar is 1, and three planes of 8
    // bits a pixel when it is 2. Code that goes over Planes() with PixelBits() covers both
    // layouts.
    int Planes() const { return planar == 2 ? samples : 1; }
    int PlaneSamples() const { return planar == 2 ? 1 : samples; }
    int PixelBits() const { return bits * PlaneSamples(); }
    // Rows round up to whole bytes: 10 pixels of 1 bit take 2. The product is made in 64 bits so
    // that a wide page does not overflow it.
    qsizetype RowBytes() const { return qsizetype((qint64(width) * PixelBits() + 7) / 8); }
    int ColormapSize() const { return 1 << bits; }

    // Sample s of a pixel.
    std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int s) const
    {
        // The position is not checked: x, y and s must lie within the page.
        const int plane = planar == 2 ? s : 0;
        const int index = planar == 2 ? 0 : s;
        const auto* row =
            reinterpret_cast<const std::uint8_t*>(planes[plane].constData()) + y * RowBytes();
        if (bits == 8)
            return row[qint64(x) * PlaneSamples() + index];
        // The second of two 4-bit samples of pixel 3 starts at bit (3 * 2 + 1) * 4 = 28, the low
        // half of byte 3.
        return GetBits(row, (qint64(x) * PlaneSamples() + index) * bits, bits);
    }
    void SetSample(std::uint32_t x, std::uint32_t y, int s, std::uint32_t v)
    {
        const int plane = planar == 2 ? s : 0;
        const int index = planar == 2 ? 0 : s;
        // The non-const data() detaches the array first, so writing here does not reach a copy of
        // the page that shares the bytes.
        auto* row = reinterpret_cast<std::uint8_t*>(planes[plane].data()) + y * RowBytes();
        if (bits == 8)
            row[qint64(x) * PlaneSamples() + index] = std::uint8_t(v);
        else
            PutBits(row, (qint64(x) * PlaneSamples() + index) * bits, bits, v);
    }

    Colours ColourKind() const
    {
        // Only unsigned samples qualify. The grey depths are those whose top level divides 255
        // evenly (1, 3, 15, 255), which PutGrey needs to get from a level back to a sample. Extra
        // samples are allowed for grey and RGB, since the effect path leaves them alone.
        if (sampleFormat != 1)
            return Colours::None;
        if ((photometric == kMinIsWhite || photometric == kMinIsBlack) &&
            (bits == 1 || bits == 2 || bits == 4 || bits == 8))
            return Colours::Grey;
        if (photometric == kRgb && bits == 8 && samples >= 3)
            return Colours::Rgb;
        if (photometric == kPalette && bits <= 8 && samples == 1)
            return Colours::Palette;
        return Colours::None;
    }
    // A colour map of 16-bit entries, or of 8-bit ones as some writers put them.
    bool WideColormap() const
    {
        return std::any_of(colormap.begin(), colormap.end(),
                           [](std::uint16_t v) { return v > 255; });
    }
    QRgb PaletteColour(std::uint32_t index) const
    {
        // The map is three tables in a row: with 4 bits, index 5 takes its red at 5, green at 21
        // and blue at 37. The index must be below ColormapSize().
        const int shift = WideColormap() ? 8 : 0;
        const int n = ColormapSize();
        return qRgb(colormap[index] >> shift, colormap[n + index] >> shift,
                    colormap[2 * n + index] >> shift);
    }
};

namespace {

using Page = CTiffPages::Page;

// Takes the layout from libtiff and the finer settings from page.entries, which must be filled
// before the call. False means that the page could not be coded again the same way, and Read then
// refuses the whole file.
bool ReadCoding(TIFF* tif, Page& page)
{
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height) || page.width == 0 ||
        page.height == 0 || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &page.photometric))
        return false;
    // For these, libtiff fills in TIFF's own default when the entry is missing. The sizes and the
    // photometric value have none, so the check above requires them.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &page.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &page.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &page.planar);
    if (!Kept(page.compression) || page.bits == 0 || page.bits > 64 || page.samples == 0 ||
        (page.planar != 1 && page.planar != 2))
        return false;
    const std::vector<PropertyItem>& e = page.entries;
    page.predictor = std::uint16_t(FirstNumberOf(FindEntry(e, kTagPredictor), 1));
    page.fillOrder = std::uint16_t(FirstNumberOf(FindEntry(e, kTagFillOrder), 1));
    page.sampleFormat = std::uint16_t(FirstNumberOf(FindEntry(e, kTagSampleFormat), 1));
    if (const PropertyItem* t4 = FindEntry(e, kTagT4Options))
        page.t4Options = FirstNumberOf(t4, 0);
    if (const PropertyItem* t6 = FindEntry(e, kTagT6Options))
        page.t6Options = FirstNumberOf(t6, 0);
    page.extraSamples = NumbersOf(FindEntry(e, kTagExtraSamples));
    // At least one sample must be left for the colour: 4 samples with 1 extra pass, 1 sample with
    // 1 extra does not.
    if (page.extraSamples.size() >= page.samples)
        return false;
    if (page.photometric == kPalette) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        // Up to 16 bits the map stays at 65536 entries a colour. The three arrays belong to
        // libtiff and go away with its directory, hence the copies below.
        if (page.bits > 16 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
            return false;
        const int n = page.ColormapSize();
        page.colormap.assign(red, red + n);
        page.colormap.insert(page.colormap.end(), green, green + n);
        page.colormap.insert(page.colormap.end(), blue, blue + n);
    }
    return true;
}

// A strip of sub-sampled YCbCr (blocks of lumas followed by their Cb and Cr)
// as rows of Y, Cb, Cr for every pixel.
void ExpandYCbCr(const std::uint8_t* strip, std::uint32_t top, std::uint32_t rows,
                 std::uint16_t wide, std::uint16_t high, Page& page)
{
    // With 2 x 2 blocks a unit is 4 lumas, one Cb and one Cr, 6 bytes in all, and a page 5 pixels
    // wide has 3 blocks a row. Each pixel gets its own luma and the Cb and Cr of its block. Blocks
    // are stored whole, so the two breaks leave out what hangs over the right and bottom edges.
    const std::uint32_t blocksWide = (page.width + wide - 1) / wide;
    const std::uint32_t blockRows = (rows + high - 1) / high;
    const int unit = wide * high + 2;
    auto* plane = reinterpret_cast<std::uint8_t*>(page.planes[0].data());
    for (std::uint32_t by = 0; by < blockRows; ++by) {
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block = strip + (qint64(by) * blocksWide + bx) * unit;
            for (int dy = 0; dy < high; ++dy) {
                // Counts from the top of the strip, not of the page; top is added when the pixel
                // is placed.
                const std::uint32_t y = by * high + dy;
                if (y >= rows)
                    break;
                for (int dx = 0; dx < wide; ++dx) {
                    const std::uint32_t x = bx * wide + dx;
                    if (x >= page.width)
                        break;
                    std::uint8_t* pixel = plane + (top + y) * page.RowBytes() + qint64(x) * 3;
                    pixel[0] = block[dy * wide + dx];
                    pixel[1] = block[wide * high];
                    pixel[2] = block[wide * high + 1];
                }
            }
        }
    }
}

bool ReadStrips(TIFF* tif, Page& page, std::uint16_t wide, std::uint16_t high)
{
    std::uint32_t perStrip = page.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    // A file without the entry gets a huge default from libtiff, meaning one strip for the whole
    // page. The lower limit keeps the division below from dividing by zero.
    perStrip = std::clamp<std::uint32_t>(perStrip, 1, page.height);
    const std::uint32_t perPlane = (page.height + perStrip - 1) / perStrip;
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0 || TIFFNumberOfStrips(tif) < perPlane * std::uint32_t(page.Planes()))
        return false;
    const bool subsampled = wide != 1 || high != 1;
    QByteArray buffer(stripSize, '\0');
    for (int p = 0; p < page.Planes(); ++p) {
        for (std::uint32_t s = 0; s < perPlane; ++s) {
            const std::uint32_t top = s * perStrip;
            const std::uint32_t rows = std::min(perStrip, page.height - top);
            // The strips of one plane follow those of the plane before: with 10 strips a plane,
            // strip 3 of plane 1 is number 13.
            const tmsize_t n = TIFFReadEncodedStrip(tif, std::uint32_t(p) * perPlane + s,
                                                    buffer.data(), stripSize);
            const auto* strip = reinterpret_cast<const std::uint8_t*>(buffer.constData());
            if (subsampled) {
                // Blocks are counted as ExpandYCbCr reads them, rounded up both ways, so that it
                // never reads past what was decoded: 3 rows of blocks 2 high need 2 rows of
                // blocks.
                const qint64 units = qint64((rows + high - 1) / high) *
                                     ((page.width + wide - 1) / wide) * (wide * high + 2);
                if (n < units)
                    return false;
                ExpandYCbCr(strip, top, rows, wide, high, page);
                continue;
            }
            const qint64 bytes = qint64(rows) * page.RowBytes();
            // libtiff returns -1 for a strip it cannot decode, so this one comparison catches
            // failed and short strips alike.
            if (n < bytes)
                return false;
            std::memcpy(page.planes[p].data() + qint64(top) * page.RowBytes(), strip,
                        std::size_t(bytes));
        }
    }
    return true;
}

bool ReadTiles(TIFF* tif, Page& page)
{
    std::uint32_t tileWide = 0, tileHigh = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWide);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHigh);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    // A tile column must start on a byte of the row.
    if (tileWide == 0 || tileHigh == 0 || tileSize <= 0 || tileRow <= 0 ||
        (qint64(tileWide) * page.PixelBits()) % 8 != 0)
        return false;
    QByteArray buffer(tileSize, '\0');
    const qsizetype rowBytes = page.RowBytes();
    for (int p = 0; p < page.Planes(); ++p) {
        for (std::uint32_t y0 = 0; y0 < page.height; y0 += tileHigh) {
            for (std::uint32_t x0 = 0; x0 < page.width; x0 += tileWide) {
                const std::uint32_t tile = TIFFComputeTile(tif, x0, y0, 0, std::uint16_t(p));
                const std::uint32_t rows = std::min(tileHigh, page.height - y0);
                // Only the rows that lie on the page must have been decoded; the rest of a tile at
                // the bottom edge is padding.
                if (TIFFReadEncodedTile(tif, tile, buffer.data(), tileSize) < rows * tileRow)
                    return false;
                // The division leaves no rest because of the check on tile columns above: 1-bit
                // tiles 16 pixels wide put the third one at byte 4. The last tile of a row is cut
                // where the page's row ends.
                const qsizetype from = qsizetype(qint64(x0) * page.PixelBits() / 8);
                const qsizetype bytes = std::min<qsizetype>(tileRow, rowBytes - from);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(page.planes[p].data() + qint64(y0 + r) * rowBytes + from,
                                buffer.constData() + qint64(r) * tileRow, std::size_t(bytes));
            }
        }
    }
    return true;
}

bool ReadSamples(TIFF* tif, Page& page, qint64& budget)
{
    std::uint16_t wide = 1, high = 1;
    if (page.photometric == kYCbCr) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &wide, &high);
        const auto factor = [](std::uint16_t v) { return v == 1 || v == 2 || v == 4; };
        // Sub-sampled colours are taken only in the one layout that ExpandYCbCr knows: three 8-bit
        // samples in one plane, stored in strips.
        if (!factor(wide) || !factor(high) ||
            ((wide != 1 || high != 1) &&
             (page.bits != 8 || page.samples != 3 || page.planar != 1 || TIFFIsTiled(tif))))
            return false;
    }
    // All pages together take no more than one decoded picture may.
    const qint64 bytes = qint64(page.RowBytes()) * page.height;
    // The budget runs down from page to page and is checked before the memory for this page is
    // taken.
    if (bytes * page.Planes() > budget)
        return false;
    budget -= bytes * page.Planes();
    // The planes need their full size now, as strips and tiles are copied to their places by
    // offset.
    page.planes.assign(std::size_t(page.Planes()), QByteArray(qsizetype(bytes), '\0'));
    return TIFFIsTiled(tif) ? ReadTiles(tif, page) : ReadStrips(tif, page, wide, high);
}

// The page must still have its old width and height here; Transform swaps them only once every
// plane is done.
QByteArray TransformPlane(const QByteArray& source, const Page& page, int transform)
{
    const orientation::Parts parts = orientation::PartsOf(transform);
    const std::uint32_t w = page.width, h = page.height;
    const bool swapped = orientation::SwapsSides(transform);
    const std::uint32_t turnedWide = swapped ? h : w;
    const std::uint32_t turnedHigh = swapped ? w : h;
    const int bits = page.PixelBits();
    const qsizetype fromRow = page.RowBytes();
    const qsizetype toRow = qsizetype((qint64(turnedWide) * bits + 7) / 8);
    // Starting from zeros leaves the padding bits at the row ends zero, as no pixel is written
    // there.
    QByteArray turned(toRow * turnedHigh, '\0');
    const auto* from = reinterpret_cast<const std::uint8_t*>(source.constData());
    auto* to = reinterpret_cast<std::uint8_t*>(turned.data());
    for (std::uint32_t sy = 0; sy < h; ++sy) {
        for (std::uint32_t sx = 0; sx < w; ++sx) {
            // Where the page's pixel lands: mirrored first, then turned clockwise.
            const std::uint32_t mx = parts.mirrored ? w - 1 - sx : sx;
            // A page 3 wide and 2 high turned by 90 becomes 2 wide and 3 high, and its top left
            // pixel goes to x = 2 - 1 - 0 = 1, y = 0, the top right corner.
            const std::uint32_t x = parts.angle == 90    ? h - 1 - sy
                                    : parts.angle == 180 ? w - 1 - mx
                                    : parts.angle == 270 ? sy
                                                         : mx;
            const std::uint32_t y = parts.angle == 90    ? mx
                                    : parts.angle == 180 ? h - 1 - sy
                                    : parts.angle == 270 ? w - 1 - mx
                                                         : sy;
            // A pixel of whole bytes moves in one piece, whatever samples are in it; 1-bit or
            // 4-bit pixels share bytes with their neighbours and must go bit by bit.
            if (bits % 8 == 0)
                std::memcpy(to + y * toRow + qint64(x) * (bits / 8),
                            from + sy * fromRow + qint64(sx) * (bits / 8), std::size_t(bits / 8));
            else
                CopyBits(from + sy * fromRow, qint64(sx) * bits, to + y * toRow, qint64(x) * bits,
                         bits);
        }
    }
    return turned;
}

QImage ToImage(const Page& page)
{
    // A page of no usable kind and an image that cannot be allocated both give a null image, which
    // ApplyEffect takes as failure.
    const Colours kind = page.ColourKind();
    if (kind == Colours::None)
        return {};
    QImage image(int(page.width), int(page.height), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const std::uint32_t top = (1u << page.bits) - 1;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            if (kind == Colours::Grey) {
                // Levels are spread over 0 to 255: the 4-bit sample 5 gives 5 * 255 / 15 = 85, and
                // 170 where 0 means white.
                int level = int(page.Sample(x, y, 0) * 255 / top);
                if (page.photometric == kMinIsWhite)
                    level = 255 - level;
                line[x] = qRgb(level, level, level);
            } else if (kind == Colours::Rgb) {
                line[x] = qRgb(int(page.Sample(x, y, 0)), int(page.Sample(x, y, 1)),
                               int(page.Sample(x, y, 2)));
            } else {
                line[x] = page.PaletteColour(page.Sample(x, y, 0));
            }
        }
    }
    return image;
}

// Grey levels back into the page's levels; false when one is not among them.
bool PutGrey(Page& page, const QImage& image)
{
    const std::uint32_t top = (1u << page.bits) - 1;
    // The way back from ToImage: for 4 bits the step is 255 / 15 = 17, so 85 becomes 5 again,
    // while 90 lies between two levels and fails. Samples before the failing pixel are already
    // changed, so the caller must work on a copy.
    const int step = int(255 / top);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            const QRgb c = line[x];
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
            const int level = page.photometric == kMinIsWhite ? 255 - qRed(c) : qRed(c);
            if (level % step != 0)
                return false;
            page.SetSample(x, y, 0, std::uint32_t(level / step));
        }
    }
    return true;
}

// Only samples 0 to 2 are written; a fourth one, such as alpha, keeps its value.
void PutRgb(Page& page, const QImage& image)
{
    for (std::uint32_t y = 0; y < page.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            page.SetSample(x, y, 0, std::uint32_t(qRed(line[x])));
            page.SetSample(x, y, 1, std::uint32_t(qGreen(line[x])));
            page.SetSample(x, y, 2, std::uint32_t(qBlue(line[x])));
        }
    }
}

// The new colours in the palette: each entry takes its new colour when every
// pixel of it turned the same way; else a palette of the colours the picture
// has now, when the page's bits can index them all.
bool PutPalette(Page& page, const QImage& image)
{
    const int n = page.ColormapSize();
    // Asked once, before the map changes: the entries written below could give another answer.
    const bool wide = page.WideColormap();
    const auto entry = [wide](int channel) {
        // 257 spreads 0 to 255 over the full 16 bits, 255 becoming 65535, and the shift by 8 in
        // PaletteColour gives back exactly the same channel.
        return std::uint16_t(wide ? channel * 257 : channel);
    };
    std::vector<std::optional<QRgb>> turnedTo(static_cast<std::size_t>(n));
    bool sameEntries = true;
    for (std::uint32_t y = 0; y < page.height && sameEntries; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            std::optional<QRgb>& to = turnedTo[page.Sample(x, y, 0)];
            // The top byte is set in every colour compared or stored, so that only red, green and
            // blue decide.
            if (to && *to != (line[x] | 0xFF000000u)) {
                sameEntries = false;
                break;
            }
            to = line[x] | 0xFF000000u;
        }
    }
    // The samples keep their indices here and only the map changes. Two entries may well end up
    // with the same colour.
    if (sameEntries) {
        for (int i = 0; i < n; ++i) {
            if (!turnedTo[i] || *turnedTo[i] == page.PaletteColour(std::uint32_t(i)))
                continue; // unused or unchanged: the entry keeps its own precision
            page.colormap[i] = entry(qRed(*turnedTo[i]));
            page.colormap[n + i] = entry(qGreen(*turnedTo[i]));
            page.colormap[2 * n + i] = entry(qBlue(*turnedTo[i]));
        }
        return true;
    }
    std::map<QRgb, std::uint32_t> indices;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < page.width; ++x) {
            // Colours get their indices in the order in which they first appear. With 4 bits the
            // 17th colour fails, and by then part of the samples is overwritten, so here too the
            // page must be a copy.
            const auto [at, added] =
                indices.emplace(line[x] | 0xFF000000u, std::uint32_t(indices.size()));
            if (added && indices.size() > std::size_t(n))
                return false;
            page.SetSample(x, y, 0, at->second);
        }
    }
    // Every index was given out anew, so the old entries mean nothing now; those left unused
    // become black.
    std::fill(page.colormap.begin(), page.colormap.end(), std::uint16_t(0));
    for (const auto& [colour, index] : indices) {
        page.colormap[index] = entry(qRed(colour));
        page.colormap[n + index] = entry(qGreen(colour));
        page.colormap[2 * n + index] = entry(qBlue(colour));
    }
    return true;
}

// False can leave the page half changed; only a page that may be thrown away should be passed.
bool PutImage(Page& page, const QImage& image)
{
    switch (page.ColourKind()) {
    case Colours::Grey:
        return PutGrey(page, image);
    case Colours::Rgb:
        PutRgb(page, image);
        return true;
    case Colours::Palette:
        return PutPalette(page, image);
    case Colours::None:
        break;
    }
    return false;
}

// In libtiff the predictor belongs to these codecs. EncodePage asks twice, for the tag it sets and
// for the entry it writes, so that the two agree.
bool TakesPredictor(std::uint16_t compression)
{
    return compression == 5 || compression == 8 || compression == 32946 || compression == 34925 ||
           compression == 50000;
}

// The page coded by libtiff with its own coding, in the byte order of the
// file it goes into (samples of more than 8 bits follow it): the coded
// strips, and the entries that describe them. No strips when libtiff could
// not code it.
TiffPixels EncodePage(const Page& page, bool bigEndian)
{
    TiffPixels out;
    const qsizetype rowBytes = page.RowBytes();
    // A 1-bit page 2480 pixels wide has 310 bytes a row and gets 65536 / 310 = 211 rows a strip. A
    // page with longer rows than a strip's size gets one row a strip.
    const std::uint32_t perStrip = std::uint32_t(
        std::clamp<qint64>(kStripBytes / std::max<qint64>(rowBytes, 1), 1, qint64(page.height)));
    const std::uint32_t perPlane = (page.height + perStrip - 1) / perStrip;
    QByteArray file;
    {
        // The writer is needed only to produce the bytes of a small TIFF in memory; Finish hands
        // them over before the block ends.
        const std::unique_ptr<CLibTiff> writer = CLibTiff::OpenWrite(bigEndian);
        if (!writer)
            return out;
        TIFF* tif = writer->Handle();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar);
        // Must come before the fax options and the predictor: libtiff knows those tags only after
        // the compression that owns them is set.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression);
        TIFFSetField(tif, TIFFTAG_FILLORDER, page.fillOrder);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, perStrip);
        if (page.sampleFormat != 1)
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
        if (page.compression == 3 && page.t4Options)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, *page.t4Options);
        if (page.compression == 4 && page.t6Options)
            TIFFSetField(tif, TIFFTAG_GROUP4OPTIONS, *page.t6Options);
        if (page.predictor != 1 && TakesPredictor(page.compression))
            TIFFSetField(tif, TIFFTAG_PREDICTOR, page.predictor);
        if (!page.extraSamples.empty()) {
            std::vector<std::uint16_t> extra(page.extraSamples.begin(), page.extraSamples.end());
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
        }
        if (page.photometric == kPalette) {
            std::vector<std::uint16_t> map = page.colormap;
            const int n = page.ColormapSize();
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        // The samples hold Cb and Cr for every pixel since reading spread them out, so the page is
        // no longer sub-sampled. Without this line libtiff would assume 2 x 2.
        if (page.photometric == kYCbCr)
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        for (int p = 0; p < page.Planes(); ++p) {
            for (std::uint32_t s = 0; s < perPlane; ++s) {
                // The last strip of a plane takes just the rows that are left.
                const std::uint32_t rows = std::min(perStrip, page.height - s * perStrip);
                // libtiff may work in the buffer it is given (the predictor does).
                QByteArray strip =
                    page.planes[p].mid(qsizetype(s) * perStrip * rowBytes, rows * rowBytes);
                if (TIFFWriteEncodedStrip(tif, std::uint32_t(p) * perPlane + s, strip.data(),
                                          strip.size()) < 0)
                    return out;
            }
        }
        file = writer->Finish();
    }
    // The coded strips as the file holds them, taken by their offsets so that
    // no reading turns their bits about (nor cuts a large one into rows).
    const std::unique_ptr<CLibTiff> reader = CLibTiff::OpenRead(file, CLibTiff::WholeStrips);
    if (!reader)
        return out;
    const std::uint64_t* offsets = nullptr;
    const std::uint64_t* counts = nullptr;
    const std::uint32_t strips = TIFFNumberOfStrips(reader->Handle());
    // The entries below promise perStrip rows a strip, so the strip count must be the one that
    // follows from it.
    if (strips != perPlane * std::uint32_t(page.Planes()) ||
        !TIFFGetField(reader->Handle(), TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(reader->Handle(), TIFFTAG_STRIPBYTECOUNTS, &counts))
        return out;
    std::vector<QByteArray> coded;
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < strips; ++i) {
        // The offset is checked first so that the subtraction cannot wrap, and no sum of the two
        // is made that could.
        if (offsets[i] > std::uint64_t(file.size()) ||
            counts[i] > std::uint64_t(file.size()) - offsets[i])
            return out;
        coded.push_back(file.mid(qsizetype(offsets[i]), qsizetype(counts[i])));
        sizes.push_back(std::uint32_t(counts[i]));
    }

    // These entries repeat the tags set on the writer, under the same conditions. A change to one
    // side needs the same change on the other, or the directory would describe other data than the
    // strips hold.
    std::vector<PropertyItem>& e = out.entries;
    e.push_back(TiffNumberItem(kTagImageWidth, 4, {page.width}));
    e.push_back(TiffNumberItem(kTagImageLength, 4, {page.height}));
    e.push_back(
        TiffNumberItem(kTagBitsPerSample, 3, std::vector<std::uint32_t>(page.samples, page.bits)));
    e.push_back(TiffNumberItem(kTagCompression, 3, {page.compression}));
    e.push_back(TiffNumberItem(kTagPhotometric, 3, {page.photometric}));
    if (page.fillOrder != 1)
        e.push_back(TiffNumberItem(kTagFillOrder, 3, {page.fillOrder}));
    e.push_back(TiffNumberItem(kTagStripOffsets, 4, std::vector<std::uint32_t>(strips, 0)));
    e.push_back(TiffNumberItem(kTagSamplesPerPixel, 3, {page.samples}));
    e.push_back(TiffNumberItem(kTagRowsPerStrip, 4, {perStrip}));
    e.push_back(TiffNumberItem(kTagStripByteCounts, 4, sizes));
    e.push_back(TiffNumberItem(kTagPlanarConfiguration, 3, {page.planar}));
    if (page.compression == 3 && page.t4Options)
        e.push_back(TiffNumberItem(kTagT4Options, 4, {*page.t4Options}));
    if (page.compression == 4 && page.t6Options)
        e.push_back(TiffNumberItem(kTagT6Options, 4, {*page.t6Options}));
    if (page.predictor != 1 && TakesPredictor(page.compression))
        e.push_back(TiffNumberItem(kTagPredictor, 3, {page.predictor}));
    if (page.photometric == kPalette)
        e.push_back(
            TiffNumberItem(kTagColorMap, 3,
                           std::vector<std::uint32_t>(page.colormap.begin(), page.colormap.end())));
    if (!page.extraSamples.empty())
        e.push_back(TiffNumberItem(kTagExtraSamples, 3, page.extraSamples));
    if (page.sampleFormat != 1)
        e.push_back(TiffNumberItem(kTagSampleFormat, 3,
                                   std::vector<std::uint32_t>(page.samples, page.sampleFormat)));
    if (page.photometric == kYCbCr)
        e.push_back(TiffNumberItem(kTagYCbCrSubSampling, 3, {1, 1}));
    for (const std::uint16_t tag : kDescribingTags)
        if (const PropertyItem* item = FindEntry(page.entries, tag))
            e.push_back(*item);
    // Set last: each return before this leaves the strips empty, which is how Write sees a
    // failure.
    out.strips = std::move(coded);
    return out;
}

// The same samples, but for the bits that pad each row to a whole byte.
bool SamePlane(const QByteArray& a, const QByteArray& b, qsizetype rowBytes, int padBits)
{
    if (a.size() != b.size() || rowBytes <= 0)
        return false;
    // With 2 padding bits the mask is 0xFC, so the top 6 bits of a row's last byte are compared.
    const std::uint8_t last = std::uint8_t(0xFFu << padBits);
    for (qsizetype row = 0; row < a.size(); row += rowBytes) {
        if (std::memcmp(a.constData() + row, b.constData() + row, std::size_t(rowBytes - 1)) != 0)
            return false;
        if ((std::uint8_t(a[row + rowBytes - 1]) & last) !=
            (std::uint8_t(b[row + rowBytes - 1]) & last))
            return false;
    }
    return true;
}

bool SamePage(const Page& a, const Page& b)
{
    // The samples are compared only after the layout agrees, since a's row size serves for both
    // pages. The other entries are not compared.
    if (a.width != b.width || a.height != b.height || a.bits != b.bits || a.samples != b.samples ||
        a.photometric != b.photometric || a.compression != b.compression || a.planar != b.planar ||
        a.colormap != b.colormap || a.planes.size() != b.planes.size())
        return false;
    // 10 pixels of 1 bit leave 8 - 2 = 6 padding bits. The outer remainder turns the 8 of a full
    // last byte into 0.
    const int padBits = int((8 - (qint64(a.width) * a.PixelBits()) % 8) % 8);
    for (std::size_t p = 0; p < a.planes.size(); ++p)
        if (!SamePlane(a.planes[p], b.planes[p], a.RowBytes(), padBits))
            return false;
    return true;
}

} // namespace

// These are defined here because Page is complete only in this file, and the vector of pages needs
// that to move and destroy them.
CTiffPages::CTiffPages() = default;
CTiffPages::~CTiffPages() = default;
CTiffPages::CTiffPages(CTiffPages&&) noexcept = default;
CTiffPages& CTiffPages::operator=(CTiffPages&&) noexcept = default;

bool CTiffPages::Read(const QByteArray& file)
{
    // Cleared before anything can fail, so a false result goes with no pages rather than with
    // those of an earlier file.
    m_pages.clear();
    auto directories = DirectoryEntries(file);
    const std::unique_ptr<CLibTiff> reader = directories ? CLibTiff::OpenRead(file) : nullptr;
    if (!reader)
        return false;
    std::vector<Page> pages;
    // The shift takes the limit from megabytes to bytes. ReadSamples draws on this one budget for
    // page after page.
    qint64 budget = qint64(CPicture::GetAllocationLimit()) << 20;
    TIFF* tif = reader->Handle();
    do {
        // The page that libtiff stands at is matched by position with the directory of the same
        // number from the own walk.
        if (pages.size() >= directories->size())
            return false;
        Page page;
        page.entries = std::move((*directories)[pages.size()]);
        // A later page is written from its own entries: each must be one
        // that stands on its own.
        if (!pages.empty()) {
            for (const PropertyItem& item : page.entries)
                if (TiffTypeSize(item.type) == 0 ||
                    std::find(std::begin(kDirectoryTags), std::end(kDirectoryTags), item.id) !=
                        std::end(kDirectoryTags))
                    return false;
        }
        // ReadCoding must run first: ReadSamples sizes the planes from the fields it fills.
        if (!ReadCoding(tif, page) || !ReadSamples(tif, page, budget) || reader->Failed())
            return false;
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tif));
    // TIFFReadDirectory returns 0 at the end of the chain and on an error alike; the page count
    // and Failed tell them apart.
    if (pages.size() != directories->size() || reader->Failed())
        return false;
    m_pages = std::move(pages);
    return true;
}

int CTiffPages::Count() const
{
    return int(m_pages.size());
}

QSize CTiffPages::PageSize(int page) const
{
    if (page < 0 || page >= Count())
        return {};
    return QSize(int(m_pages[std::size_t(page)].width), int(m_pages[std::size_t(page)].height));
}

void CTiffPages::Turn(int angle)
{
    // Other angles, 0 among them, change nothing.
    if (angle == 90 || angle == 180 || angle == 270)
        Transform(orientation::OfTurn(angle));
}

void CTiffPages::Transform(int transform)
{
    if (!orientation::IsValid(transform) || transform == orientation::kUpright)
        return;
    for (Page& page : m_pages) {
        // The planes go first, while width and height still describe them. A turn by 180 or a
        // plain mirroring needs no more than this.
        for (QByteArray& plane : page.planes)
            plane = TransformPlane(plane, page, transform);
        if (!orientation::SwapsSides(transform))
            continue;
        std::swap(page.width, page.height);
        for (PropertyItem& item : page.entries) {
            // Resolutions go with the sides: 200 across and 100 down become 100 across and 200
            // down. The values stay in place and only the tags change.
            if (item.id == kTagXResolution)
                item.id = kTagYResolution;
            else if (item.id == kTagYResolution)
                item.id = kTagXResolution;
        }
    }
    // The samples themselves now stand turned, so the later pages' orientation entries are set to
    // 1, upright. The first page is left out because Write passes on whole entry lists only for
    // the later ones.
    for (std::size_t i = 1; i < m_pages.size(); ++i)
        for (PropertyItem& item : m_pages[i].entries)
            if (item.id == kTagOrientation)
                item = TiffNumberItem(kTagOrientation, 3, {1});
}

bool CTiffPages::ApplyEffect(int effect)
{
    // The work is done on a copy and taken over only when every page succeeded: a failure on the
    // third page leaves the first two unchanged as well.
    std::vector<Page> changed = m_pages;
    for (Page& page : changed) {
        QImage image = ToImage(page);
        // The format is checked after the effect because PutImage reads the lines as 32-bit
        // pixels.
        if (image.isNull() || !CImageFilter(&image).Apply(effect, false) ||
            image.format() != QImage::Format_RGB32 || !PutImage(page, image))
            return false;
    }
    m_pages = std::move(changed);
    return true;
}

QByteArray CTiffPages::Write(const CPropertyItems& items, const QByteArray& source) const
{
    if (m_pages.empty())
        return {};
    std::vector<TiffPixels> coded;
    for (const Page& page : m_pages) {
        // The source's first two bytes give the byte order, which must be known here already,
        // since samples of more than 8 bits are coded in it.
        coded.push_back(EncodePage(page, source.startsWith("MM")));
        // A page that cannot be coded stops the writing; going on would give a file without it.
        if (coded.back().strips.empty())
            return {};
    }
    std::vector<TiffPage> later;
    // The loop starts at 1: the first page's strips stay in coded[0] and are described by the
    // caller's items, while later pages bring the entries they were read with.
    for (std::size_t i = 1; i < m_pages.size(); ++i)
        later.push_back({std::move(coded[i]), m_pages[i].entries});
    const QByteArray file = BuildTiffFile(items, coded[0], PageSize(0), source, later);
    // The file stands only when libtiff reads these very pages from it.
    CTiffPages written;
    // Reading runs under the same limits as for any file, so a result that this class could not
    // open again is not handed out either.
    if (!written.Read(file) || written.Count() != Count())
        return {};
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (!SamePage(m_pages[i], written.m_pages[i]))
            return {};
    return file;
}
