/*
 * Codes a QImage into TIFF strips and the directory entries that describe them. The coding is
 * chosen from a file's own entries; then the picture's rows are cut to grey, RGB or RGBA bytes,
 * differenced if asked, and compressed strip by strip. LZW works over a whole strip with a bit
 * writer and a string table made new for each call, while PackBits works row by row. No strip
 * depends on another, so a reader can decode each alone.
 */
#include "picture/TiffEncoder.h"

#include "metadata/TiffTags.h"

#include <QImage>

#include <algorithm>

namespace {

// Uncompressed bytes of one strip, about.
constexpr int kStripBytes = 64 * 1024;

// Reads the first little-endian number only. A missing item, too few bytes or a type other than 3
// and 4 gives 0, the same as a stored 0.
std::uint32_t FirstNumber(const PropertyItem* item)
{
    if (!item || item->value.isEmpty())
        return 0;
    const std::uint8_t* p = item->Data();
    if (item->type == 3 && item->value.size() >= 2)
        return p[0] | (p[1] << 8);
    if (item->type == 4 && item->value.size() >= 4)
        return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    return 0;
}

// Writes codes of a given width, most significant bit first.
class BitWriter
{
public:
    void Put(std::uint32_t code, int width)
    {
        // Only the lowest m_count bits are still to be written, at most 7 between calls; bits
        // above them are already out and get shifted away in time.
        m_bits = (m_bits << width) | code;
        m_count += width;
        while (m_count >= 8) {
            m_count -= 8;
            m_out.append(char((m_bits >> m_count) & 0xFF));
        }
    }
    QByteArray Finish()
    {
        // The last byte is filled up with zero bits on the right: the pending bits 101 become
        // 10100000.
        if (m_count > 0)
            m_out.append(char((m_bits << (8 - m_count)) & 0xFF));
        m_count = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// The code table of the LZW coder: strings as (prefix code, next byte),
// found by open addressing.
class LzwTable
{
public:
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;
    static constexpr int kFirst = 258;
    // The coder clears the table when its next code would be this.
    static constexpr int kFull = 4094;

    LzwTable() { Clear(); }
    void Clear()
    {
        // Clearing the keys is enough: a code is read only where its key matches.
        std::fill(std::begin(m_keys), std::end(m_keys), 0u);
        m_next = kFirst;
    }
    // The code of prefix + byte, or -1.
    int Find(int prefix, std::uint8_t byte) const
    {
        const std::uint32_t key = Key(prefix, byte);
        // Probing stops at a free place, so one must exist. Codes 258 to 4093 are at most 3836
        // strings in 8192 places, provided the table is cleared once Add returns true.
        for (std::uint32_t at = Hash(key);; at = (at + 1) & kMask) {
            if (m_keys[at] == 0)
                return -1;
            if (m_keys[at] == key)
                return m_codes[at];
        }
    }
    // Adds prefix + byte; true when the table is full now.
    bool Add(int prefix, std::uint8_t byte)
    {
        // The pair must not be in the table yet, as Add does not check; Lzw calls it only after
        // Find has returned -1.
        const std::uint32_t key = Key(prefix, byte);
        std::uint32_t at = Hash(key);
        while (m_keys[at] != 0)
            at = (at + 1) & kMask;
        m_keys[at] = key;
        m_codes[at] = std::uint16_t(m_next++);
        return m_next == kFull;
    }

private:
    static constexpr std::uint32_t kSize = 8192;
    static constexpr std::uint32_t kMask = kSize - 1;
    static std::uint32_t Key(int prefix, std::uint8_t byte)
    {
        // The byte fills the low 8 bits and the prefix lies above it, so different pairs get
        // different keys: 65 and 66 give 65 * 256 + 66 + 1 = 16707.
        return ((std::uint32_t(prefix) << 8) | byte) + 1; // 0 marks a free place
    }
    // The product wraps at 32 bits, and its top 13 bits choose one of the 8192 places.
    static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 19 & kMask; }

    std::uint32_t m_keys[kSize];
    std::uint16_t m_codes[kSize];
    int m_next = kFirst;
};

// The width of the next code. The decoder adds a string for every code but
// the first after a clear, and widens its codes once its next free code is
// 511, 1023 or 2047: one code earlier than the table's size needs.
int CodeWidth(int codesSinceClear)
{
    // With 254 codes put since the clear this is 258 + 253 = 511, so the 255th code is the first
    // of 10 bits.
    const int decoderNext = LzwTable::kFirst + std::max(0, codesSinceClear - 1);
    return decoderNext < 511 ? 9 : decoderNext < 1023 ? 10 : decoderNext < 2047 ? 11 : 12;
}

// Runs from the right end so that each byte subtracts a neighbour not yet changed. Grey 10, 12, 15
// becomes 10, 2, 3; the first pixel stays, and differences wrap at 256.
void Predict(QByteArray& row, int samples)
{
    for (qsizetype i = row.size() - 1; i >= samples; --i)
        row[i] = char(std::uint8_t(row[i]) - std::uint8_t(row[i - samples]));
}

} // namespace

PropertyItem TiffNumberItem(std::uint16_t tag, std::uint16_t type,
                            const std::vector<std::uint32_t>& values)
{
    // Any type but 3 takes four bytes a number. As type 3 a number keeps only its low 16 bits; {8,
    // 8, 8} becomes a count of 3 and 6 bytes.
    const int size = type == 3 ? 2 : 4;
    PropertyItem item;
    item.id = tag;
    item.type = type;
    item.count = std::uint32_t(values.size());
    item.value.resize(qsizetype(values.size()) * size);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (int b = 0; b < size; ++b)
            item.value[qsizetype(i) * size + b] = char((values[i] >> (8 * b)) & 0xFF);
    return item;
}

// Extends the prefix while the table knows the longer string, and puts its code when it does not.
// The bytes ABAB give 256, 65, 66, 258, 257: AB became 258 at the second byte and is found again
// at the end. Empty input gives just the clear and end codes.
QByteArray Lzw(const QByteArray& bytes)
{
    BitWriter out;
    auto table = std::make_unique<LzwTable>();
    int sinceClear = 0;
    auto put = [&](int code) { out.Put(std::uint32_t(code), CodeWidth(sinceClear++)); };
    put(LzwTable::kClear);
    // The clear code does not count towards the width; the codes after it start again at 9 bits.
    sinceClear = 0;
    if (!bytes.isEmpty()) {
        int prefix = std::uint8_t(bytes[0]);
        for (qsizetype i = 1; i < bytes.size(); ++i) {
            const std::uint8_t byte = std::uint8_t(bytes[i]);
            const int found = table->Find(prefix, byte);
            if (found >= 0) {
                prefix = found;
                continue;
            }
            put(prefix);
            // The clear code must go out before sinceClear is reset, since the decoder still reads
            // it at the old width. The byte that did not match becomes the next prefix, so none is
            // lost.
            if (table->Add(prefix, byte)) {
                put(LzwTable::kClear);
                table->Clear();
                sinceClear = 0;
            }
            prefix = byte;
        }
        put(prefix);
    }
    put(LzwTable::kEnd);
    return out.Finish();
}

// A run of n equal bytes is written as 1 - n and the byte, n differing bytes as n - 1 and the
// bytes. 5 5 5 7 8 becomes -2 5 1 7 8. Runs end at 128, so the count goes no lower than -127.
QByteArray PackBits(const QByteArray& bytes)
{
    QByteArray out;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = 1;
        while (i + run < n && run < 128 && bytes[i + run] == bytes[i])
            ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(bytes[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of two or the limit of 128.
        qsizetype literal = 1;
        while (i + literal < n && literal < 128 &&
               !(i + literal + 1 < n && bytes[i + literal] == bytes[i + literal + 1]))
            ++literal;
        out.append(char(literal - 1));
        out.append(bytes.constData() + i, literal);
        i += literal;
    }
    return out;
}

TiffPixelCoding TiffPixelCodingOf(const CPropertyItems& fileItems)
{
    TiffPixelCoding coding;
    const std::uint32_t compression = FirstNumber(fileItems.Find(kTagCompression));
    // 0 is what FirstNumber gives for a missing entry, and counts as uncompressed.
    switch (compression) {
    case 0:
    case kTiffNoCompression:
        coding.compression = kTiffNoCompression;
        break;
    case kTiffLzw:
    case kTiffDeflate:
    case kTiffOldDeflate:
    case kTiffPackBits:
        coding.compression = std::uint16_t(compression);
        break;
    default:
        // JPEG, CCITT and the rest: LZW keeps every pixel.
        coding.compression = kTiffLzw;
        break;
    }
    // Judged by the compression chosen above, not the file's: a file whose compression is replaced
    // by LZW keeps its differencing. A missing entry gives 0 and so no predictor.
    coding.predictor = FirstNumber(fileItems.Find(kTagPredictor)) >= 2 &&
                       (coding.compression == kTiffLzw || coding.compression == kTiffDeflate ||
                        coding.compression == kTiffOldDeflate);
    const std::uint32_t photometric = FirstNumber(fileItems.Find(kTagPhotometric));
    const PropertyItem* samples = fileItems.Find(kTagSamplesPerPixel);
    coding.grey = (photometric == 0 || photometric == 1) && (!samples || FirstNumber(samples) <= 1);
    return coding;
}

TiffPixels EncodeTiffPixels(const QImage& source, const TiffPixelCoding& coding)
{
    TiffPixels out;
    if (source.isNull())
        return out;
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // One alpha channel or one coloured pixel is enough to write a grey file's picture in colour.
    const bool grey = coding.grey && !alpha && image.isGrayscale();
    const int samples = grey ? 1 : alpha ? 4 : 3;
    const int w = image.width();
    const int h = image.height();
    const int rowBytes = w * samples;
    // 1000 RGB pixels take 3000 bytes a row, so a strip gets 65536 / 3000 = 21 rows. A row longer
    // than a strip's size still gets a strip of its own.
    const int rowsPerStrip = std::clamp(kStripBytes / std::max(rowBytes, 1), 1, h);

    std::vector<std::uint32_t> counts;
    for (int top = 0; top < h; top += rowsPerStrip) {
        QByteArray raw;
        QByteArray packed;
        raw.reserve(qsizetype(rowBytes) * rowsPerStrip);
        for (int y = top; y < std::min(h, top + rowsPerStrip); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            QByteArray row(rowBytes, '\0');
            char* p = row.data();
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x];
                if (grey) {
                    *p++ = char(qRed(c));
                    continue;
                }
                *p++ = char(qRed(c));
                *p++ = char(qGreen(c));
                *p++ = char(qBlue(c));
                if (alpha)
                    *p++ = char(qAlpha(c));
            }
            if (coding.predictor)
                Predict(row, samples);
            if (coding.compression == kTiffPackBits)
                packed += PackBits(row); // each row packs on its own
            else
                raw += row;
        }
        QByteArray strip;
        switch (coding.compression) {
        case kTiffLzw:
            strip = Lzw(raw);
            break;
        case kTiffDeflate:
        case kTiffOldDeflate:
            strip = qCompress(raw, 6).mid(4); // a zlib stream behind Qt's length
            break;
        case kTiffPackBits:
            strip = packed;
            break;
        default:
            strip = raw;
            break;
        }
        counts.push_back(std::uint32_t(strip.size()));
        out.strips.push_back(std::move(strip));
    }

    out.entries.push_back(TiffNumberItem(kTagImageWidth, 4, {std::uint32_t(w)}));
    out.entries.push_back(TiffNumberItem(kTagImageLength, 4, {std::uint32_t(h)}));
    out.entries.push_back(
        TiffNumberItem(kTagBitsPerSample, 3, std::vector<std::uint32_t>(std::size_t(samples), 8)));
    out.entries.push_back(TiffNumberItem(kTagCompression, 3, {coding.compression}));
    // Grey is written with 0 as black, also for a file that had 0 as white; the levels come from
    // the picture, so its look stays.
    out.entries.push_back(TiffNumberItem(kTagPhotometric, 3, {grey ? 1u : 2u}));
    out.entries.push_back(
        TiffNumberItem(kTagStripOffsets, 4, std::vector<std::uint32_t>(counts.size(), 0)));
    out.entries.push_back(TiffNumberItem(kTagSamplesPerPixel, 3, {std::uint32_t(samples)}));
    out.entries.push_back(TiffNumberItem(kTagRowsPerStrip, 4, {std::uint32_t(rowsPerStrip)}));
    out.entries.push_back(TiffNumberItem(kTagStripByteCounts, 4, counts));
    out.entries.push_back(TiffNumberItem(kTagPlanarConfiguration, 3, {1}));
    if (coding.predictor)
        out.entries.push_back(TiffNumberItem(kTagPredictor, 3, {2}));
    if (alpha)
        out.entries.push_back(TiffNumberItem(kTagExtraSamples, 3, {2})); // unassociated alpha
    return out;
}
