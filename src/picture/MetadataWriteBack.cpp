#include "picture/MetadataWriteBack.h"

#include "makernotes/MakerNoteHeaders.h"
#include "makernotes/MakerNoteReach.h"
#include "metadata/ByteReader.h"
#include "metadata/DateTimeText.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegCodec.h"
#include "metadata/JpegSegments.h"
#include "metadata/PropertyItems.h"
#include "metadata/RawInfo.h"
#include "metadata/TagDictionaries.h"
#include "metadata/TiffTags.h"
#include "picture/JpegQuality.h"
#include "picture/JpegResave.h"
#include "picture/JpegTrailer.h"
#include "picture/PictureLoader.h"
#include "picture/PngChunks.h"
#include "picture/TiffEncoder.h"
#include "platform/FileStamp.h"
#include "platform/Gbk.h"
#include "platform/OleDateTime.h"
#include "platform/RegularFile.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxSegmentData = kMaxJpegSegmentData;
constexpr std::size_t kMaxIccChunk = kMaxSegmentData - 14;
constexpr std::size_t kMaxPhotoshopChunk = kMaxSegmentData - kPhotoshopSignature.size();
// Items larger than this are left out when the EXIF block would not fit.
constexpr std::size_t kLargeItem = 4096;

QByteArray SignatureBytes(std::string_view signature)
{
    return QByteArray(signature.data(), qsizetype(signature.size()));
}

bool IsExifDirectoryTag(std::uint32_t tag)
{
    if (tag == kTagExposureTime || tag == kTagFNumber || tag == kTagExposureProgram ||
        tag == kTagSpectralSensitivity || tag == kTagIsoSpeed || tag == kTagOecf ||
        (tag >= kTagSensitivityType && tag <= kTagIsoSpeedLatitudeZzz))
        return true;
    if ((tag >= 0x9000 && tag <= 0x92FF) || (tag >= 0x9400 && tag <= 0x94FF))
        return true;
    return (tag >= 0xA000 && tag <= 0xA4FF && tag != kTagInteropIfd) || tag == kTagGamma;
}

// Tags that describe a TIFF file's own pixel storage or point to other
// directories: they have no meaning inside a JPEG's EXIF block.
bool IsLeftOut(std::uint32_t tag)
{
    if (tag >= 0x5000 && tag <= 0x5FFF) // thumbnail, frame delays and other non-tag ids
        return true;
    switch (tag) {
    case kTagNewSubfileType:
    case kTagSubfileType:
    case kTagImageWidth:
    case kTagImageLength:
    case kTagBitsPerSample:
    case kTagCompression:
    case kTagPhotometric:
    case kTagStripOffsets:
    case kTagSamplesPerPixel:
    case kTagRowsPerStrip:
    case kTagStripByteCounts:
    case kTagMinSampleValue:
    case kTagMaxSampleValue:
    case kTagPlanarConfiguration:
    case kTagPredictor:
    case kTagColorMap:
    case kTagTileOffsets:
    case kTagTileByteCounts:
    case kTagSubIfds:
    case kTagExtraSamples:
    case kTagSampleFormat:
    case kTagJpegOffset:
    case kTagJpegLength:
    case kTagYCbCrSubSampling:
    case kTagExifIfd:
    case kTagGpsIfd:
    case kTagInteropIfd:
    case kTagIccProfile:
        return true;
    default:
        return false;
    }
}

// An item ready for a directory: the entry's tag, type and count as the new
// directory holds them (where the entry and its value stand is for the block
// to decide when it is written), and its value bytes (little-endian).
struct Field : IfdEntry
{
    QByteArray value;
    bool pinned = false; // the value goes to the block's pinned offset
};

Field NewField(std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray value)
{
    Field f;
    f.tag = tag;
    f.type = type;
    f.count = count;
    f.value = std::move(value);
    return f;
}

void PutNumber(QByteArray& b, std::size_t at, std::uint32_t v, int size, std::uint16_t order)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (order == kByteOrderMotorola ? size - 1 - i : i);
        b[qsizetype(at) + i] = char((v >> shift) & 0xFF);
    }
}

void PutU16(QByteArray& b, std::size_t at, std::uint32_t v, std::uint16_t order = kByteOrderIntel)
{
    PutNumber(b, at, v, 2, order);
}

void PutU32(QByteArray& b, std::size_t at, std::uint32_t v, std::uint16_t order = kByteOrderIntel)
{
    PutNumber(b, at, v, 4, order);
}

// A value of the items (numbers little-endian) in a block's byte order.
QByteArray InOrder(QByteArray value, std::uint16_t type, std::uint16_t order)
{
    const std::uint32_t unit = TiffSwapUnit(type);
    if (unit == 1 || order != kByteOrderMotorola)
        return value;
    for (qsizetype at = 0; at + qsizetype(unit) <= value.size(); at += unit)
        std::reverse(value.begin() + at, value.begin() + at + unit);
    return value;
}

QByteArray LittleEndian(std::uint32_t v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A TIFF block ("II") that grows at its end. Values may be pinned to offsets
// given in advance: a maker note whose own offsets count from the TIFF header
// must stand where it stood in the source, and so must what it points to
// outside itself. Whatever is laid out later steps over them.
class TiffBlock
{
public:
    explicit TiffBlock(std::uint16_t order = kByteOrderIntel)
        : m_bytes(order == kByteOrderMotorola ? QByteArray("MM\0\x2A\0\0\0\x08", 8)
                                              : QByteArray("II\x2A\0\x08\0\0\0", 8)),
          m_order(order == kByteOrderMotorola ? kByteOrderMotorola : kByteOrderIntel)
    {}

    std::uint16_t Order() const { return m_order; }
    void PutU16(std::size_t at, std::uint32_t v) { ::PutU16(m_bytes, at, v, m_order); }
    void PutU32(std::size_t at, std::uint32_t v) { ::PutU32(m_bytes, at, v, m_order); }

    // The first pin is the one a pinned field points to. Pins do not overlap
    // and stand past the header.
    void Pin(std::size_t at, const QByteArray& value)
    {
        if (m_pins.empty())
            m_pinAt = at;
        m_pins.push_back({at, value});
        std::stable_sort(m_pins.begin(), m_pins.end(),
                         [](const Pinned& a, const Pinned& b) { return a.at < b.at; });
    }
    std::size_t PinnedAt() const { return m_pinAt; }

    // Room for n bytes, word aligned; their offset.
    std::size_t Allocate(std::size_t n)
    {
        while (m_next < m_pins.size() &&
               std::size_t(m_bytes.size() + m_bytes.size() % 2) + n > m_pins[m_next].at)
            PlacePin();
        Align();
        const std::size_t at = std::size_t(m_bytes.size());
        m_bytes.append(QByteArray(qsizetype(n), '\0'));
        return at;
    }
    std::size_t Append(const QByteArray& value)
    {
        const std::size_t at = Allocate(std::size_t(value.size()));
        m_bytes.replace(qsizetype(at), value.size(), value);
        return at;
    }
    QByteArray& Bytes() { return m_bytes; }
    QByteArray Finish()
    {
        while (m_next < m_pins.size())
            PlacePin();
        return m_bytes;
    }

private:
    void Align()
    {
        if (m_bytes.size() % 2)
            m_bytes.append('\0');
    }
    void PlacePin()
    {
        const Pinned& pin = m_pins[m_next++];
        m_bytes.append(QByteArray(qsizetype(pin.at) - m_bytes.size(), '\0'));
        m_bytes.append(pin.value);
    }

    struct Pinned
    {
        std::size_t at = 0;
        QByteArray value;
    };
    QByteArray m_bytes;
    std::uint16_t m_order;
    std::vector<Pinned> m_pins; // by offset
    std::size_t m_next = 0;     // the first pin not placed yet
    std::size_t m_pinAt = 0;
};

// Appends one directory with its out-of-line values; returns the directory's
// offset. Pointers to later directories are filled in afterwards through
// EntryValueAt.
std::size_t AppendDirectory(TiffBlock& block, const std::vector<Field>& fields)
{
    const std::size_t entries = fields.size();
    const std::size_t at = block.Allocate(2 + 12 * entries + 4);
    block.PutU16(at, std::uint32_t(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        const Field& f = fields[i];
        const std::size_t e = at + 2 + 12 * i;
        block.PutU16(e, f.tag);
        block.PutU16(e + 2, f.type);
        block.PutU32(e + 4, f.count);
        const QByteArray value = InOrder(f.value, f.type, block.Order());
        if (f.pinned) {
            block.PutU32(e + 8, std::uint32_t(block.PinnedAt()));
        } else if (value.size() <= 4) {
            block.Bytes().replace(qsizetype(e + 8), value.size(), value);
        } else {
            block.PutU32(e + 8, std::uint32_t(block.Append(value)));
        }
    }
    return at;
}

// Where the value of the entry with a tag stands in a directory written from
// fields; the next-directory link when tag is 0.
std::size_t EntryValueAt(std::size_t directory, const std::vector<Field>& fields, std::uint16_t tag)
{
    if (tag == 0)
        return directory + 2 + 12 * fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].tag == tag)
            return directory + 2 + 12 * i + 8;
    return 0;
}

std::optional<Field> ToField(const PropertyItem& item, const QSize& imageSize)
{
    const std::uint32_t unit = TiffTypeSize(item.type);
    // An entry of no values (a count of 0) is carried as it was.
    if (unit == 0 || (item.value.isEmpty() && item.count != 0) || item.id > 0xFFFF)
        return std::nullopt;
    Field f;
    f.tag = std::uint16_t(item.id);
    f.type = item.type;
    f.value = item.value;
    f.count = item.count;
    if (std::uint64_t(unit) * f.count != std::uint64_t(f.value.size())) {
        if (f.value.size() % unit != 0)
            return std::nullopt;
        f.count = std::uint32_t(f.value.size() / unit);
    }
    // The pixel dimensions follow the picture that is written.
    if ((item.id == kTagPixelXDimension || item.id == kTagPixelYDimension) &&
        (f.type == 3 || f.type == 4) && imageSize.isValid()) {
        const int v = item.id == kTagPixelXDimension ? imageSize.width() : imageSize.height();
        f.value = LittleEndian(std::uint32_t(v), f.type == 3 ? 2 : 4);
        f.count = 1;
    }
    return f;
}

// How much of the items an EXIF block holds: everything with the maker note
// where it stood, everything, or the small items only.
enum class ExifLayout
{
    MakerNoteInPlace,
    Packed,
    Small,
};

// IFD1: the JPEG thumbnail with the tags that describe it. Strip offsets would
// point at strips that are not carried.
std::vector<Field> ThumbnailFields(const CPropertyItems& items)
{
    std::vector<Field> fields;
    const PropertyItem* data = items.Find(kItemThumbnailData);
    if (!data || data->value.isEmpty())
        return fields;
    for (const PropertyItem& item : items.Items()) {
        const std::uint16_t tag = ThumbnailItemTag(item.id);
        if (tag == 0 || tag == kTagStripOffsets || tag == kTagStripByteCounts)
            continue;
        PropertyItem asTag = item;
        asTag.id = tag;
        if (const auto field = ToField(asTag, QSize()))
            fields.push_back(*field);
    }
    fields.push_back(NewField(kTagJpegOffset, 4, 1, LittleEndian(0, 4)));
    fields.push_back(
        NewField(kTagJpegLength, 4, 1, LittleEndian(std::uint32_t(data->value.size()), 4)));
    return fields;
}

// Tags that describe how a TIFF file stores its pixels, or point into the
// file: the new file's own pixel entries stand in their place.
bool IsPixelStorageTag(std::uint32_t tag)
{
    // What the picture is and how YCbCr would read hold for any coding.
    if (tag == kTagIccProfile || tag == kTagNewSubfileType || tag == kTagSubfileType ||
        tag == kTagYCbCrCoefficients || tag == kTagYCbCrPositioning)
        return false;
    if (IsLeftOut(tag) || (tag >= 0x0200 && tag <= 0x0209) || (tag >= 0x0211 && tag <= 0x0214) ||
        (tag >= 0x014C && tag <= 0x014E))
        return true;
    switch (tag) {
    case kTagFreeOffsets:
    case kTagFreeByteCounts:
    case kTagT4Options:
    case kTagT6Options:
    case kTagTileWidth:
    case kTagTileLength:
    case kTagDotRange:
    case kTagJpegTables:
        return true;
    default:
        return false;
    }
}

// A TIFF block ("II"), or with pixels a whole TIFF file: its strips first,
// then IFD0 with the pixels' entries among the items' tags, and no thumbnail
// directory (in a file it would be a second page).
// The pixels' strips placed in the block, and their entries with the
// strips' offsets.
// The sides keep the type the directory gave them (SHORT where it fits).
std::vector<Field> PlacePixels(TiffBlock& block, const TiffPixels& pixels,
                               const std::vector<PropertyItem>& before)
{
    std::vector<Field> fields;
    // The strips in one run, no pad between them: readers take a picture's
    // strips (a thumbnail's above all) as one area of data.
    QByteArray run;
    std::vector<std::uint32_t> offsets;
    for (const QByteArray& strip : pixels.strips) {
        offsets.push_back(std::uint32_t(run.size()));
        run += strip;
    }
    const std::size_t runAt = run.isEmpty() ? 0 : block.Append(run);
    for (std::uint32_t& offset : offsets)
        offset += std::uint32_t(runAt);
    for (PropertyItem entry : pixels.entries) {
        if (entry.id == kTagStripOffsets) {
            for (std::size_t i = 0; i < offsets.size(); ++i)
                PutU32(entry.value, 4 * i, offsets[i]);
        }
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const PropertyItem& b) { return b.id == entry.id; });
        if ((entry.id == kTagImageWidth || entry.id == kTagImageLength) && entry.type == 4 &&
            entry.count == 1 && old != before.end() && old->type == 3 && entry.value.size() == 4 &&
            entry.value[2] == 0 && entry.value[3] == 0) {
            entry.type = 3;
            entry.value.truncate(2);
        }
        if (const auto field = ToField(entry, QSize()))
            fields.push_back(*field);
    }
    return fields;
}

// A directory's own entry for the tag stands among the pixels' entries.
bool HasField(const std::vector<Field>& fields, std::uint32_t tag)
{
    return std::any_of(fields.begin(), fields.end(),
                       [tag](const Field& f) { return f.tag == tag; });
}

// The first number of a SHORT or LONG value (little-endian); 0 without one.
std::uint32_t FirstNumber(const QByteArray& value, std::uint16_t type)
{
    const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
    std::uint32_t v = 0;
    for (int i = 0; i < size && i < value.size(); ++i)
        v |= std::uint32_t(std::uint8_t(value[i])) << (8 * i);
    return size != 0 && value.size() >= size ? v : 0;
}

std::uint32_t FieldNumber(const std::vector<Field>& fields, std::uint16_t tag)
{
    const auto it =
        std::find_if(fields.begin(), fields.end(), [tag](const Field& f) { return f.tag == tag; });
    return it == fields.end() ? 0 : FirstNumber(it->value, it->type);
}

// A tag of the old pixel storage that the new strips' entries leave out but
// that still holds of them, carried as it was: one that restates their
// default (1: no predictor, unsigned samples, the first fill order) for each
// value, and the reference black and white of samples read in the same
// photometric interpretation as before (entries: the directory's own).
bool StillHolds(const PropertyItem& item, const std::vector<Field>& pixelFields,
                const std::vector<PropertyItem>& entries)
{
    if (HasField(pixelFields, item.id))
        return false;
    const std::uint32_t samples = FieldNumber(pixelFields, kTagSamplesPerPixel);
    if (item.id == kTagReferenceBlackWhite) {
        const auto photometric =
            std::find_if(entries.begin(), entries.end(),
                         [](const PropertyItem& e) { return e.id == kTagPhotometric; });
        return photometric != entries.end() && item.count == 2 * samples &&
               FirstNumber(photometric->value, photometric->type) ==
                   FieldNumber(pixelFields, kTagPhotometric);
    }
    if ((item.id != kTagPredictor && item.id != kTagSampleFormat && item.id != kTagFillOrder) ||
        item.type != 3 || item.value.isEmpty() || item.value.size() != 2 * qsizetype(item.count))
        return false;
    for (qsizetype at = 0; at < item.value.size(); at += 2)
        if (item.value[at] != 1 || item.value[at + 1] != 0)
            return false;
    return item.id != kTagSampleFormat || item.count == samples;
}

// A run of the file's bytes that stays where it stood.
struct FileRun
{
    std::uint32_t at = 0;
    std::uint32_t size = 0;
};

// Where the maker note of a TIFF file stands and how many bytes it spans:
// its counted bytes, or further where its own directories reach past them;
// and the blocks its entries point to outside those, at file offsets.
struct FileMakerNote
{
    std::uint32_t at = 0;
    std::uint32_t size = 0;
    std::vector<FileRun> outside; // by offset, none overlapping another or the note
    bool uncarried = false;       // an entry points where no block can stay
};

// The values of the note's first directory that lie outside it. Offsets count
// from the file's first byte, unless every value fits in the note counted
// from its own start while not every one does counted from the file's.
void FindBlocksOutside(const ByteReader& file, FileMakerNote& note)
{
    const ByteReader bytes = file.Sub(note.at, note.size);
    const MakerNoteHeader& header = FindMakerNoteHeader(bytes, kAnyMaker);
    if (header.form != MakerNoteForm::OneOrder && header.form != MakerNoteForm::BothOrders)
        return;
    std::optional<Ifd> ifd = Ifd::At(bytes, header.headerLength);
    if ((!ifd || !ifd->Complete()) && header.form == MakerNoteForm::BothOrders) {
        ByteReader other = bytes;
        other.SetOrder(bytes.Order() == kByteOrderIntel ? kByteOrderMotorola : kByteOrderIntel);
        ifd = Ifd::At(other, header.headerLength);
    }
    if (!ifd)
        return;
    std::vector<IfdEntry> values;
    bool allInNote = true, allInFile = true;
    for (const IfdEntry& e : *ifd) {
        if (e.InLine() || TiffTypeSize(e.type) == 0)
            continue;
        values.push_back(e);
        allInNote = allInNote && bytes.Has(e.ValueAt(), e.Size());
        allInFile =
            allInFile && e.ValueAt() >= note.at && e.ValueAt() + e.Size() <= note.at + note.size;
    }
    if (allInNote && !allInFile)
        return;
    std::vector<FileRun> runs;
    for (const IfdEntry& e : values) {
        const std::uint64_t at = e.ValueAt(), end = at + e.Size();
        if (at >= note.at && end <= std::uint64_t(note.at) + note.size)
            continue;
        // Bytes the source does not hold are no block to carry.
        if (!file.Has(at, e.Size()))
            continue;
        // A block over the header or across the note cannot stay where it stood.
        if (at < 8 || (at < std::uint64_t(note.at) + note.size && end > note.at)) {
            note.uncarried = true;
            continue;
        }
        runs.push_back({std::uint32_t(at), std::uint32_t(e.Size())});
    }
    std::sort(runs.begin(), runs.end(),
              [](const FileRun& a, const FileRun& b) { return a.at < b.at; });
    // Blocks that share bytes stay as one.
    for (const FileRun& run : runs) {
        if (!note.outside.empty() && run.at <= note.outside.back().at + note.outside.back().size) {
            FileRun& last = note.outside.back();
            last.size = std::max(last.at + last.size, run.at + run.size) - last.at;
        } else {
            note.outside.push_back(run);
        }
    }
}

// Nothing (at 0) when the file has no maker note.
FileMakerNote FindFileMakerNote(const QByteArray& file)
{
    ByteReader tiff(file.constData(), std::size_t(file.size()));
    const auto order = tiff.U16BE(0);
    if (order != kByteOrderIntel && order != kByteOrderMotorola)
        return {};
    tiff.SetOrder(*order);
    IfdWalk walk(tiff, 1, 2);
    const auto ifd0 = walk.Enter(tiff.U32(4).value_or(0));
    if (!ifd0)
        return {};
    for (const IfdEntry& e : *ifd0) {
        if (e.tag != kTagExifIfd)
            continue;
        const auto exifAt = e.Number(tiff);
        const auto exif = exifAt ? walk.Enter(*exifAt, 1) : std::nullopt;
        if (!exif)
            return {};
        for (const IfdEntry& note : *exif) {
            if (note.tag != kTagMakerNote || note.InLine() || !note.Value(tiff))
                continue;
            const std::uint64_t at = note.ValueAt();
            const std::size_t reach =
                MakerNoteReach(tiff.Sub(std::size_t(at)), std::size_t(note.Size()));
            FileMakerNote found{std::uint32_t(at), std::uint32_t(reach), {}, false};
            FindBlocksOutside(tiff, found);
            return found;
        }
    }
    return {};
}

// The file's maker note is the items' and keeps its place in a file written anew.
bool NoteStaysInPlace(const CPropertyItems& items, const QByteArray& source,
                      const FileMakerNote& fileNote)
{
    const PropertyItem* note = items.Find(kTagMakerNote);
    return fileNote.at >= 8 && note &&
           source.mid(fileNote.at, fileNote.size).startsWith(note->value);
}

QByteArray BuildTiff(const CPropertyItems& items, const QSize& imageSize, ExifLayout layout,
                     const TiffPixels* pixels = nullptr, const QByteArray& source = {},
                     const std::vector<TiffPage>& laterPages = {})
{
    const bool small = layout == ExifLayout::Small;
    std::vector<Field> ifd0, exif, gps, interop, ifd1;
    // A TIFF file keeps its byte order, so that a maker note that reads in
    // it (Canon, Olympus, Nikon's plain notes) still reads.
    TiffBlock block(pixels && source.startsWith("MM") ? kByteOrderMotorola : kByteOrderIntel);
    // Its maker note stays where it stood, byte for byte with whatever its
    // directories reach past its counted bytes: offsets into it count from
    // the file's first byte, or from the note's own header.
    const FileMakerNote fileNote = pixels ? FindFileMakerNote(source) : FileMakerNote();
    const QByteArray noteBytes = source.mid(fileNote.at, fileNote.size);
    const bool notePinned = NoteStaysInPlace(items, source, fileNote);
    // A note kept that points where nothing can stay would point at other bytes.
    if (notePinned && fileNote.uncarried)
        return {};
    if (notePinned) {
        block.Pin(fileNote.at, noteBytes);
        for (const FileRun& run : fileNote.outside)
            block.Pin(run.at, source.mid(run.at, run.size));
    }
    if (pixels)
        ifd0 = PlacePixels(block, *pixels, items.Items());
    const std::vector<Field> pixelFields = ifd0;
    for (const PropertyItem& item : items.Items()) {
        const bool holds = pixels && StillHolds(item, pixelFields, items.Items());
        if (!holds && (pixels ? IsPixelStorageTag(item.id) || HasField(pixelFields, item.id)
                              : IsLeftOut(item.id)))
            continue;
        if (small && (item.id == kTagMakerNote || std::size_t(item.value.size()) > kLargeItem))
            continue;
        auto field = ToField(item, imageSize);
        if (!field)
            continue;
        if (item.id == kTagMakerNote && notePinned) {
            field->pinned = true;
        } else if (item.id == kTagMakerNote && layout == ExifLayout::MakerNoteInPlace &&
                   items.MakerNoteOffset() >= 8) {
            field->pinned = true;
            block.Pin(items.MakerNoteOffset(), field->value);
        }
        // The GPS directory gets the ids the reader takes from it, no more:
        // an item of another directory numbered past them goes back there.
        if (item.id <= kLastGpsTag)
            gps.push_back(*field);
        else if (IsExifDirectoryTag(item.id))
            exif.push_back(*field);
        else
            ifd0.push_back(*field);
    }
    if (ifd0.empty() && exif.empty() && gps.empty())
        return {};
    if (!exif.empty()) {
        for (const PropertyItem& item : items.InteropItems())
            if (const auto field = ToField(item, QSize()))
                interop.push_back(*field);
        if (!interop.empty())
            exif.push_back(NewField(kTagInteropIfd, 4, 1, LittleEndian(0, 4)));
        ifd0.push_back(NewField(kTagExifIfd, 4, 1, LittleEndian(0, 4)));
    }
    if (!gps.empty())
        ifd0.push_back(NewField(kTagGpsIfd, 4, 1, LittleEndian(0, 4)));
    if (!small && !pixels)
        ifd1 = ThumbnailFields(items);
    auto byTag = [](const Field& a, const Field& b) { return a.tag < b.tag; };
    for (auto* list : {&ifd0, &exif, &gps, &interop, &ifd1})
        std::stable_sort(list->begin(), list->end(), byTag);

    const std::size_t ifd0At = AppendDirectory(block, ifd0);
    block.PutU32(4, std::uint32_t(ifd0At));
    auto link = [&](std::size_t from, const std::vector<Field>& to) {
        block.PutU32(from, std::uint32_t(AppendDirectory(block, to)));
    };
    if (!exif.empty()) {
        const std::size_t exifAt = AppendDirectory(block, exif);
        block.PutU32(EntryValueAt(ifd0At, ifd0, std::uint16_t(kTagExifIfd)), std::uint32_t(exifAt));
        if (!interop.empty())
            link(EntryValueAt(exifAt, exif, std::uint16_t(kTagInteropIfd)), interop);
    }
    if (!gps.empty())
        link(EntryValueAt(ifd0At, ifd0, std::uint16_t(kTagGpsIfd)), gps);
    if (!ifd1.empty()) {
        const std::size_t ifd1At = AppendDirectory(block, ifd1);
        block.PutU32(EntryValueAt(ifd0At, ifd0, 0), std::uint32_t(ifd1At));
        const std::size_t thumbnail = block.Append(items.Find(kItemThumbnailData)->value);
        block.PutU32(EntryValueAt(ifd1At, ifd1, kTagJpegOffset), std::uint32_t(thumbnail));
    }
    // The further pages of a file, each directory linked from the one before.
    std::size_t chain = EntryValueAt(ifd0At, ifd0, 0);
    for (const TiffPage& page : laterPages) {
        std::vector<Field> fields = PlacePixels(block, page.pixels, page.entries);
        const std::vector<Field> own = fields;
        for (const PropertyItem& entry : page.entries) {
            if (!StillHolds(entry, own, page.entries) &&
                (IsPixelStorageTag(entry.id) || HasField(own, entry.id)))
                continue;
            auto field = ToField(entry, QSize());
            if (!field)
                continue;
            fields.push_back(*field);
        }
        std::stable_sort(fields.begin(), fields.end(), byTag);
        const std::size_t at = AppendDirectory(block, fields);
        block.PutU32(chain, std::uint32_t(at));
        chain = EntryValueAt(at, fields, 0);
    }
    return block.Finish();
}

QByteArray ExifSegment(const CPropertyItems& items, const QSize& imageSize)
{
    for (const ExifLayout layout :
         {ExifLayout::MakerNoteInPlace, ExifLayout::Packed, ExifLayout::Small}) {
        const QByteArray tiff = BuildTiff(items, imageSize, layout);
        if (tiff.isEmpty())
            return {};
        if (std::size_t(tiff.size()) + kExifSignature.size() <= kMaxSegmentData)
            return MakeJpegSegment(kMarkerApp1, SignatureBytes(kExifSignature) + tiff);
    }
    return {};
}

std::vector<QByteArray> IccSegments(const CPropertyItems& items)
{
    std::vector<QByteArray> out;
    const PropertyItem* icc = items.Find(kTagIccProfile);
    if (!icc || icc->value.isEmpty())
        return out;
    const std::size_t total = std::size_t(icc->value.size());
    const std::size_t chunks = (total + kMaxIccChunk - 1) / kMaxIccChunk;
    if (chunks > 255)
        return out;
    for (std::size_t i = 0; i < chunks; ++i) {
        QByteArray payload = SignatureBytes(kIccSignature);
        payload.append(char(i + 1));
        payload.append(char(chunks));
        payload.append(icc->value.mid(qsizetype(i * kMaxIccChunk), qsizetype(kMaxIccChunk)));
        out.push_back(MakeJpegSegment(kMarkerApp2, payload));
    }
    return out;
}

// The Photoshop resources but the IPTC record in APP13 segments, each with its
// signature; a block longer than one segment runs on in the next, as
// Photoshop writes it.
std::vector<QByteArray> PhotoshopSegments(const CPropertyItems& items)
{
    std::vector<QByteArray> out;
    // The IPTC record is the metadata object's to write, as with every save.
    const QByteArray& kept = items.PhotoshopResources();
    const QByteArray resources =
        WithIptcResource(std::as_bytes(std::span(kept.constData(), std::size_t(kept.size()))), {})
            .value_or(kept);
    for (qsizetype at = 0; at < resources.size(); at += qsizetype(kMaxPhotoshopChunk))
        out.push_back(
            MakeJpegSegment(kMarkerApp13, SignatureBytes(kPhotoshopSignature) +
                                              resources.mid(at, qsizetype(kMaxPhotoshopChunk))));
    return out;
}

} // namespace

QString SoftwareStampText(int nEncoderQuality)
{
    QString text = QStringLiteral("Orvanta 4.4d(%1)").arg(QLatin1String(kStampDomain));
    if (nEncoderQuality != 0)
        text += QString::asprintf("; ImgQuality:%i,%i", EncoderValueToQuality(nEncoderQuality),
                                  nEncoderQuality);
    return text;
}

bool StripAllPropertyItems(CPropertyItems* image)
{
    if (image)
        image->RemoveAll();
    return true;
}

bool CopyPropertyItems(CPropertyItems* dst, const CPropertyItems& src, bool bKnownOnly)
{
    if (!dst)
        return true;
    const QSize size = dst->Size();
    for (PropertyItem item : src.Items()) {
        if (bKnownOnly && !ExifTagName(item.id))
            continue;
        if ((item.id == kTagPixelXDimension || item.id == kTagPixelYDimension) &&
            (item.type == 3 || item.type == 4) && size.isValid()) {
            const int v = item.id == kTagPixelXDimension ? size.width() : size.height();
            const int bytes = item.type == 3 ? 2 : 4;
            QByteArray value = item.value;
            const QByteArray number = LittleEndian(std::uint32_t(v), bytes);
            for (int i = 0; i < bytes && i < value.size(); ++i)
                value[i] = number[i];
            item.value = value;
        }
        dst->Set(item);
    }
    // What the items do not carry travels with them: the maker note's place,
    // the Interoperability directory and the Photoshop resources.
    if (dst->Find(kTagMakerNote))
        dst->SetMakerNoteOffset(src.MakerNoteOffset());
    dst->SetInteropItems(src.InteropItems());
    dst->SetPhotoshopResources(src.PhotoshopResources());
    return true;
}

void SetAsciiProperty(CPropertyItems* image, std::uint32_t tag, const QString& text)
{
    if (!image || text.isEmpty())
        return;
    PropertyItem item;
    item.id = tag;
    item.type = 2;
    item.value = platform::ToGbk(text);
    item.value.append('\0');
    item.count = std::uint32_t(item.value.size());
    image->Set(item);
}

int SetNumericProperty(CPropertyItems* image, std::uint32_t tag, std::uint16_t type, double value)
{
    if (!image)
        return 2;
    PropertyItem item;
    item.id = tag;
    item.type = type;
    item.count = 1;
    if (type == 3) {
        item.value = LittleEndian(std::uint32_t(static_cast<int>(value)), 2);
    } else if (type == 5 || type == 10) {
        const bool whole = value >= 1.0;
        const double scale = whole ? 100.0 : 1000000.0;
        const std::int64_t numerator = static_cast<std::int64_t>(value * scale);
        item.value = LittleEndian(std::uint32_t(numerator), 4) +
                     LittleEndian(std::uint32_t(static_cast<std::int64_t>(scale)), 4);
    } else {
        return 2;
    }
    image->Set(item);
    return 0;
}

void SetDateTimeProperty(CPropertyItems* image, std::uint32_t tag, const QDateTime& time)
{
    SetAsciiProperty(image, tag, time.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
}

namespace {

// One record of a RAW file's directory as an item: numbers turned from the
// file's byte order into the items' little-endian order, other types as they are.
PropertyItem RawRecordItem(const RawTagRecord& record, std::uint16_t order)
{
    PropertyItem item;
    item.id = record.wTag;
    item.type = record.wType;
    std::uint32_t unit = 0; // bytes of one number to turn; 0: copy as is
    switch (record.wType) {
    case 3:
    case 8:
        unit = 2;
        break;
    case 4:
    case 9:
    case 5:
    case 10:
    case 11:
        unit = 4;
        break;
    case 12:
        unit = 8;
        break;
    default:
        break;
    }
    if (unit == 0) {
        item.value = record.pData;
        item.count = std::uint32_t(record.pData.size());
        if (record.dwCount < item.count)
            item.count = record.dwCount;
        item.value.truncate(qsizetype(item.count));
        return item;
    }
    const std::uint32_t perValue = TiffTypeSize(record.wType);
    const std::uint64_t wanted = std::uint64_t(perValue) * record.dwCount;
    const std::size_t bytes =
        std::size_t(std::min<std::uint64_t>(wanted, std::uint64_t(record.pData.size())));
    const std::size_t whole = bytes - bytes % perValue;
    item.count = std::uint32_t(whole / perValue);
    item.value = record.pData.left(qsizetype(whole));
    if (order != kByteOrderIntel) {
        for (std::size_t at = 0; at + unit <= whole; at += unit)
            std::reverse(item.value.begin() + qsizetype(at),
                         item.value.begin() + qsizetype(at + unit));
    }
    return item;
}

void SetBlock(CPropertyItems* image, std::uint32_t tag, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    PropertyItem item;
    item.id = tag;
    item.type = 7;
    item.value = bytes;
    item.count = std::uint32_t(bytes.size());
    image->Set(item);
}

// A camera value held as a float, as the decimal it stands for: 2.8f is
// 2.7999999523, which would otherwise truncate to 279/100.
double Decimal(float value)
{
    return std::round(double(value) * 1e6) / 1e6;
}

} // namespace

void WriteRawShootingData(CPropertyItems* image, CRawInfo* raw, bool bFixedOnly)
{
    if (!image || !raw)
        return;
    if (!bFixedOnly && raw->m_pExifTags &&
        raw->m_pszMake.compare(QLatin1String("panasonic"), Qt::CaseInsensitive) != 0) {
        for (const RawTagRecord& record : *raw->m_pExifTags) {
            if (record.wType == RAW_TYPE_CIFF || record.pData.isEmpty())
                continue;
            const PropertyItem item = RawRecordItem(record, raw->m_wByteOrder);
            if (!item.value.isEmpty())
                image->Set(item);
        }
        raw->FreeExifTags();
    }

    if (raw->m_tTimestamp != 0)
        SetDateTimeProperty(image, kTagDateTimeOriginal,
                            QDateTime::fromSecsSinceEpoch(raw->m_tTimestamp));
    SetAsciiProperty(image, kTagImageDescription, raw->m_pszDescription);
    SetAsciiProperty(image, kTagMake, raw->m_pszMake);
    SetAsciiProperty(image, kTagModel, raw->m_pszModel);
    SetAsciiProperty(image, kTagArtist, raw->m_pszArtist);
    if (raw->m_fFocalLength > 0)
        SetNumericProperty(image, kTagFocalLength, 5, Decimal(raw->m_fFocalLength));
    if (raw->m_fShutter > 0)
        SetNumericProperty(image, kTagShutterSpeedValue, 10, -std::log2(double(raw->m_fShutter)));
    if (raw->m_fExposureTime > 0)
        SetNumericProperty(image, kTagExposureTime, 5, Decimal(raw->m_fExposureTime));
    if (raw->m_fAperture > 0)
        SetNumericProperty(image, kTagApertureValue, 5,
                           std::log(double(raw->m_fAperture)) / std::log(1.4142));
    if (raw->m_fFNumber > 0)
        SetNumericProperty(image, kTagFNumber, 5, Decimal(raw->m_fFNumber));
    if (raw->m_fIsoSpeed > 0)
        SetNumericProperty(image, kTagIsoSpeed, 3, Decimal(raw->m_fIsoSpeed));
    // The RAW decode is upright already.
    SetNumericProperty(image, kTagOrientation, 3, 1);

    if (!bFixedOnly) {
        SetBlock(image, kTagMakerNote, raw->m_pMakerNote);
        SetBlock(image, kTagIccProfile, raw->m_pIcc);
        SetBlock(image, kTagXmp, raw->m_pXmp);
        SetBlock(image, kTagIptc, raw->m_pIptc);
    }
}

void RemakeThumbnail(CPropertyItems* items, const QImage& image)
{
    const PropertyItem* old = items ? items->Find(kItemThumbnailData) : nullptr;
    if (!old || image.isNull())
        return;
    const QByteArray jpeg = MakeThumbnailJpeg(image, jpeg_codec::ImageSize(old->value));
    if (jpeg.isEmpty()) {
        items->Remove(kItemThumbnailData);
        return;
    }
    PropertyItem thumbnail = *old;
    thumbnail.value = jpeg;
    thumbnail.count = std::uint32_t(jpeg.size());
    items->Set(thumbnail);
    const PropertyItem* orientation = items->Find(kTagOrientation);
    const PropertyItem* thumbnailOrientation = items->Find(ThumbnailItemId(kTagOrientation));
    if (orientation && thumbnailOrientation) {
        PropertyItem same = *orientation;
        same.id = thumbnailOrientation->id;
        items->Set(same);
    }
}

bool StampSoftware(CPropertyItems* image, int nEncoderQuality)
{
    SetAsciiProperty(image, kTagSoftware, SoftwareStampText(nEncoderQuality));
    SetDateTimeProperty(image, kTagDateTime, QDateTime::currentDateTime());
    return true;
}

bool ReadQualityStamp(const CPropertyItems& image, int* pQuality, int* pEncoderQuality)
{
    const PropertyItem* item = image.Find(kTagSoftware);
    if (!item || item->value.isEmpty())
        return false;
    const QByteArray text = item->value.left(item->value.indexOf('\0'));
    const QByteArray mark = QByteArray("(") + kStampDomain + "); ImgQuality";
    const qsizetype at = text.indexOf(mark);
    if (at < 0)
        return false;
    const qsizetype colon = text.indexOf(':', at + mark.size());
    if (colon < 0)
        return false;
    int quality = 0, encoder = 0;
    if (std::sscanf(text.constData() + colon + 1, "%i,%i", &quality, &encoder) != 2)
        return false;
    if (pQuality)
        *pQuality = quality;
    if (pEncoderQuality)
        *pEncoderQuality = encoder;
    return true;
}

QString FormatExifDateTime(std::time_t t)
{
    if (t == 0)
        return QStringLiteral("0000:00:00 00:00:00");
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return QStringLiteral("0000:00:00 00:00:00");
    return QString::asprintf("%4d:%.2d:%.2d %.2d:%.2d:%.2d", parts.tm_year + 1900, parts.tm_mon + 1,
                             parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

namespace {

// More than any JPEG the program writes back to holds; a device or FIFO is
// never read.
constexpr qint64 kWriteBackSizeLimit = qint64(512) << 20;

// The file's bytes and the stamp of the file they were read from: what is
// written back goes only over that file.
QByteArray ReadWholeFile(const QString& path, bool* ok, platform::CFileStamp* stamp)
{
    QByteArray bytes;
    *stamp = platform::CFileStamp::Of(path);
    *ok = platform::ReadRegularFile(path, kWriteBackSizeLimit, &bytes) &&
          platform::CFileStamp::Of(path) == *stamp;
    return bytes;
}

} // namespace

bool ShiftExifDateInFile(const QString& path, bool bForward, const COleDateTimeSpan& span,
                         const platform::CFileStamp* expected)
{
    bool ok = false;
    platform::CFileStamp read;
    const QByteArray bytes = ReadWholeFile(path, &ok, &read);
    if (ok && expected && !(read == *expected)) {
        errno = ESTALE;
        return false;
    }
    constexpr std::size_t kScan = 1024;
    if (!ok || std::size_t(bytes.size()) < kScan)
        return false;
    const ByteReader r(bytes.constData(), kScan);

    // DateTimeOriginal's directory entry (36867, ASCII, 20 characters) in
    // either byte order; its value offset counts from the EXIF TIFF header.
    static constexpr std::uint8_t kBig[8] = {0x90, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x14};
    static constexpr std::uint8_t kLittle[8] = {0x03, 0x90, 0x02, 0x00, 0x14, 0x00, 0x00, 0x00};
    std::size_t base = 0;
    std::uint32_t offset = 0;
    for (std::size_t i = 2; i <= 1003 && offset == 0; ++i) {
        if (base == 0 && r.U16BE(i) == 0xFFE1 &&
            r.Matches(i + 4, kExifSignature.data(), kExifSignature.size()))
            base = i + 10;
        if (r.Matches(i, kBig, 8))
            offset = r.U32BE(i + 8).value_or(0);
        else if (r.Matches(i, kLittle, 8))
            offset = ByteReader(bytes.constData(), kScan, kByteOrderIntel).U32(i + 8).value_or(0);
        if (r.Matches(i, kBig, 8) || r.Matches(i, kLittle, 8))
            break;
    }
    const std::uint64_t at = std::uint64_t(base) + offset;
    if (base == 0 || offset == 0 || at + 20 > std::uint64_t(bytes.size()))
        return false;

    const QString text = QString::fromLatin1(bytes.constData() + at, 19);
    COleDateTime time;
    if (!ParseDateTime(text, time))
        return false;
    time = bForward ? time + span : time - span;
    if (time.GetStatus() != COleDateTime::valid)
        return false;
    const QByteArray stamp =
        QString::asprintf("%4d:%02d:%02d %02d:%02d:%02d", time.GetYear(), time.GetMonth(),
                          time.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond())
            .toLatin1()
            .left(19);
    if (stamp.size() != 19)
        return false;
    QByteArray changed = bytes;
    changed.replace(qsizetype(at), 19, stamp);
    changed[qsizetype(at + 19)] = '\0';
    CPictureLoader::WaitIdleShared(path);
    return platform::WriteFileAtomicOver(path, {changed}, read);
}

namespace {

// The JPEG without the header segments drop picks: every other byte as it
// was, and a multi-picture index that follows what the picture in front of
// its further pictures lost. Nothing when the bytes are no JPEG; the bytes
// as they were when drop picks none.
std::optional<QByteArray> WithoutSegments(const QByteArray& jpeg,
                                          const std::function<bool(const JpegSegment&)>& drop)
{
    const auto segments =
        JpegHeaderSegments(std::as_bytes(std::span(jpeg.constData(), jpeg.size())), nullptr);
    if (!segments)
        return std::nullopt;
    const std::size_t end = JpegPictureEnd(jpeg).value_or(std::size_t(jpeg.size()));
    QByteArray picture;
    std::size_t from = 0;
    for (const JpegSegment& s : *segments) {
        if (!drop(s))
            continue;
        picture += jpeg.mid(qsizetype(from), qsizetype(s.offset - from));
        from = s.offset + s.size;
    }
    if (from == 0)
        return jpeg;
    if (end < from)
        return std::nullopt;
    picture += jpeg.mid(qsizetype(from), qsizetype(end - from));
    picture += TrailerForTurned(picture, jpeg);
    return picture;
}

constexpr std::uint32_t kPngExif = 0x65584966u; // eXIf

} // namespace

bool RemoveXmpFromJpeg(const QString& path, bool* pNoneThere)
{
    if (pNoneThere)
        *pNoneThere = false;
    bool ok = false;
    platform::CFileStamp read;
    const QByteArray bytes = ReadWholeFile(path, &ok, &read);
    if (!ok)
        return false;
    const auto without = WithoutSegments(bytes, [](const JpegSegment& s) {
        return s.Is(kMarkerApp1, kXmpSignature) || s.Is(kMarkerApp1, kExtendedXmpSignature);
    });
    if (!without || without->size() == bytes.size()) {
        if (pNoneThere)
            *pNoneThere = true;
        return false;
    }
    CPictureLoader::WaitIdleShared(path);
    return platform::WriteFileAtomicOver(path, {*without}, read);
}

QByteArray WithoutExif(const QByteArray& file)
{
    if (const auto jpeg = WithoutSegments(
            file, [](const JpegSegment& s) { return s.Is(kMarkerApp1, kExifSignature); }))
        return *jpeg;
    PngChunkWalker walker(file);
    if (!walker.IsPng())
        return file;
    QByteArray out = file.left(8);
    std::size_t next = 8;
    bool dropped = false;
    // A cut chunk ends the walk; it and what follows IEND go as they are.
    while (const auto chunk = walker.Next()) {
        if (chunk->cut)
            break;
        next = chunk->offset + chunk->Size();
        if (chunk->type == kPngExif)
            dropped = true;
        else
            out.append(file.constData() + chunk->offset, qsizetype(chunk->Size()));
    }
    return dropped ? out + file.mid(qsizetype(next)) : file;
}

void RemoveExifItems(CPropertyItems* items)
{
    if (!items)
        return;
    constexpr std::uint16_t kShotTags[] = {kTagImageDescription, kTagMake,     kTagModel,
                                           kTagSoftware,         kTagDateTime, kTagArtist,
                                           kTagCopyright};
    std::vector<std::uint32_t> gone;
    for (const PropertyItem& item : items->Items())
        if (item.id <= kLastGpsTag || IsExifDirectoryTag(item.id) ||
            std::find(std::begin(kShotTags), std::end(kShotTags), item.id) != std::end(kShotTags))
            gone.push_back(item.id);
    for (const std::uint32_t id : gone)
        items->Remove(id);
    items->SetInteropItems({});
    items->SetMakerNoteOffset(0);
}

QByteArray BuildExifTiff(const CPropertyItems& items, const QSize& imageSize)
{
    return BuildTiff(items, imageSize, ExifLayout::MakerNoteInPlace);
}

QByteArray BuildTiffFile(const CPropertyItems& items, const TiffPixels& pixels,
                         const QSize& imageSize, const QByteArray& source,
                         const std::vector<TiffPage>& laterPages)
{
    return BuildTiff(items, imageSize, ExifLayout::Packed, &pixels, source, laterPages);
}

bool TiffRewriteKeepsItsBlocks(const CPropertyItems& items, const QByteArray& source)
{
    const FileMakerNote fileNote = FindFileMakerNote(source);
    return !fileNote.uncarried || !NoteStaysInPlace(items, source, fileNote);
}

namespace {

// The colour chunks: unsafe to copy by their names, since they say how to
// read pixel values; a save keeps the values as they were read.
bool IsPngColourChunk(std::uint32_t type)
{
    return type == 0x69434350u     // iCCP
           || type == 0x73524742u  // sRGB
           || type == 0x67414D41u  // gAMA
           || type == 0x6348524Du  // cHRM
           || type == 0x63494350u  // cICP
           || type == 0x6D444376u  // mDCv
           || type == 0x634C4C69u; // cLLi
}

constexpr std::uint32_t kPngBkgd = 0x624B4744u;
constexpr std::uint32_t kPngTime = 0x74494D45u;
constexpr std::uint32_t kPngTrns = 0x74524E53u;

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray PngChunkOf(std::uint32_t type, const QByteArray& data)
{
    QByteArray chunk(8, '\0');
    PutNumber(chunk, 0, std::uint32_t(data.size()), 4, kByteOrderMotorola);
    PutNumber(chunk, 4, type, 4, kByteOrderMotorola);
    chunk += data;
    QByteArray crc(4, '\0');
    PutNumber(crc, 0, Crc32(chunk.mid(4)), 4, kByteOrderMotorola);
    return chunk + crc;
}

// A PNG file's header and palette, as far as a background colour needs them.
struct PngColours
{
    int depth = 0;
    int colourType = -1;
    QByteArray palette; // PLTE's RGB triples
};

PngColours PngColoursOf(const QByteArray& png)
{
    PngColours c;
    PngChunkWalker walker(png);
    while (const auto chunk = walker.Next()) {
        if (chunk->cut || chunk->type == kPngIdat)
            break;
        const QByteArray data =
            png.mid(qsizetype(chunk->DataOffset()), qsizetype(chunk->available));
        if (chunk->type == kPngIhdr && data.size() >= 10) {
            c.depth = std::uint8_t(data[8]);
            c.colourType = std::uint8_t(data[9]);
        } else if (chunk->type == kPngPlte) {
            c.palette = data;
        }
    }
    return c;
}

// A sample of a depth as 16 bits, and back.
std::uint16_t To16(std::uint32_t v, int depth)
{
    const std::uint32_t top = depth >= 16 ? 0xFFFF : (1u << depth) - 1;
    return top ? std::uint16_t(std::min<std::uint32_t>(v, top) * 0xFFFFu / top) : 0;
}

std::uint16_t From16(std::uint16_t v, int depth)
{
    const std::uint32_t top = depth >= 16 ? 0xFFFF : (1u << depth) - 1;
    return std::uint16_t((std::uint32_t(v) * top + 0x7FFF) / 0xFFFF);
}

// A bKGD chunk's colour as 16-bit red, green and blue.
std::optional<QRgba64> BackgroundOf(const QByteArray& data, const PngColours& c)
{
    const ByteReader r(data.constData(), std::size_t(data.size()));
    if (c.colourType == 3) {
        const auto index = r.U8(0);
        if (!index || qsizetype(*index) * 3 + 3 > c.palette.size())
            return std::nullopt;
        const auto at = qsizetype(*index) * 3;
        return QRgba64::fromRgba(std::uint8_t(c.palette[at]), std::uint8_t(c.palette[at + 1]),
                                 std::uint8_t(c.palette[at + 2]), 255);
    }
    if (c.colourType == 0 || c.colourType == 4) {
        const auto grey = r.U16BE(0);
        if (!grey)
            return std::nullopt;
        const std::uint16_t v = To16(*grey, c.depth);
        return QRgba64::fromRgba64(v, v, v, 0xFFFF);
    }
    const auto red = r.U16BE(0), green = r.U16BE(2), blue = r.U16BE(4);
    if (!red || !green || !blue)
        return std::nullopt;
    return QRgba64::fromRgba64(To16(*red, c.depth), To16(*green, c.depth), To16(*blue, c.depth),
                               0xFFFF);
}

// The bKGD chunk of a colour for a file of these colours: the nearest
// palette entry of a palette picture, the grey of a grey one.
QByteArray BackgroundChunk(QRgba64 colour, const PngColours& c)
{
    QByteArray data;
    auto put16 = [&data](std::uint16_t v) {
        data.append(char(v >> 8));
        data.append(char(v & 0xFF));
    };
    if (c.colourType == 3) {
        int best = -1;
        int bestDistance = INT_MAX;
        for (int i = 0; i * 3 + 3 <= c.palette.size(); ++i) {
            const int dr = std::uint8_t(c.palette[i * 3]) - colour.red8();
            const int dg = std::uint8_t(c.palette[i * 3 + 1]) - colour.green8();
            const int db = std::uint8_t(c.palette[i * 3 + 2]) - colour.blue8();
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best < 0)
            return {};
        data.append(char(best));
    } else if (c.colourType == 0 || c.colourType == 4) {
        put16(From16(std::uint16_t((colour.red() + colour.green() + colour.blue()) / 3), c.depth));
    } else if (c.colourType == 2 || c.colourType == 6) {
        put16(From16(colour.red(), c.depth));
        put16(From16(colour.green(), c.depth));
        put16(From16(colour.blue(), c.depth));
    } else {
        return {};
    }
    return PngChunkOf(kPngBkgd, data);
}

} // namespace

PngMetadata PngMetadataOf(const QByteArray& png)
{
    PngMetadata metadata;
    const PngColours colours = PngColoursOf(png);
    bool pixelsSeen = false;
    PngChunkWalker walker(png);
    while (const auto chunk = walker.Next()) {
        if (chunk->cut)
            break;
        if (chunk->type == kPngIdat)
            pixelsSeen = true;
        // The background is written again in the new file's colours.
        if (chunk->type == kPngBkgd) {
            metadata.background = BackgroundOf(
                png.mid(qsizetype(chunk->DataOffset()), qsizetype(chunk->available)), colours);
            continue;
        }
        // The time of the last change is the picture's, whatever its coding.
        if (!chunk->IsAncillary() ||
            !(chunk->IsSafeToCopy() || IsPngColourChunk(chunk->type) || chunk->type == kPngTime))
            continue;
        (pixelsSeen ? metadata.back : metadata.front)
            .append(png.constData() + chunk->offset, qsizetype(chunk->Size()));
    }
    return metadata;
}

namespace {

// The smallest PNG depth (1, 2, 4 or 8 bits) that holds n levels or entries,
// and not below the file's own.
int DepthFor(int n, int depth)
{
    int d = std::clamp(depth, 1, 8);
    while (d < 8 && n > (1 << d))
        d *= 2;
    return d;
}

// Grey levels or palette indices, d bits each, most significant bits first,
// each row behind its filter byte (0: none).
QByteArray PackRows(const QImage& image, int d, const std::function<int(QRgb)>& sample)
{
    QByteArray raw;
    const qsizetype rowBytes = (qsizetype(image.width()) * d + 7) / 8;
    raw.reserve((rowBytes + 1) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row(rowBytes + 1, '\0');
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const qint64 bit = qint64(x) * d;
            const int shift = 8 - d - int(bit % 8);
            row[qsizetype(1 + bit / 8)] =
                char(std::uint8_t(row[qsizetype(1 + bit / 8)]) | (sample(pixels[x]) << shift));
        }
        raw += row;
    }
    return raw;
}

QByteArray PngOf(const QImage& image, int depth, int colourType, const QByteArray& palette,
                 const QByteArray& alphas, const QByteArray& raw)
{
    QByteArray header(13, '\0');
    PutNumber(header, 0, std::uint32_t(image.width()), 4, kByteOrderMotorola);
    PutNumber(header, 4, std::uint32_t(image.height()), 4, kByteOrderMotorola);
    header[8] = char(depth);
    header[9] = char(colourType);
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += PngChunkOf(kPngIhdr, header);
    if (!palette.isEmpty())
        png += PngChunkOf(kPngPlte, palette);
    if (!alphas.isEmpty())
        png += PngChunkOf(kPngTrns, alphas);
    // qCompress puts the length in front of the zlib stream IDAT holds.
    png += PngChunkOf(kPngIdat, qCompress(raw, 9).mid(4));
    png += PngChunkOf(kPngIend, {});
    return png;
}

} // namespace

QByteArray EncodePngLike(const QImage& image, const QByteArray& png)
{
    const PngColours c = PngColoursOf(png);
    if (image.isNull() || (c.colourType != 0 && c.colourType != 3) || c.depth > 8)
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (c.colourType == 0) {
        // Grey as long as every pixel is an opaque grey; as few bits as its levels allow.
        int depth = std::max(1, c.depth);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = row[x];
                if (qAlpha(p) != 255 || qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                    return {};
                while (depth < 8 && qRed(p) % (255 / ((1 << depth) - 1)) != 0)
                    depth *= 2;
            }
        }
        const int top = (1 << depth) - 1;
        return PngOf(argb, depth, 0, {}, {},
                     PackRows(argb, depth, [top](QRgb p) { return qRed(p) * top / 255; }));
    }
    // The file's palette first, so that colours the edit kept keep their entries.
    QList<QRgb> table;
    QHash<QRgb, int> index;
    for (qsizetype at = 0; at + 3 <= c.palette.size() && table.size() < 256; at += 3) {
        const QRgb colour = qRgb(std::uint8_t(c.palette[at]), std::uint8_t(c.palette[at + 1]),
                                 std::uint8_t(c.palette[at + 2]));
        if (!index.contains(colour))
            index.insert(colour, int(table.size()));
        table.push_back(colour);
    }
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (index.contains(row[x]))
                continue;
            // More colours than a palette holds: the edit needs RGB.
            if (table.size() >= 256)
                return {};
            index.insert(row[x], int(table.size()));
            table.push_back(row[x]);
        }
    }
    QByteArray palette, alphas;
    int lastTranslucent = -1;
    for (int i = 0; i < table.size(); ++i) {
        palette += char(qRed(table[i]));
        palette += char(qGreen(table[i]));
        palette += char(qBlue(table[i]));
        if (qAlpha(table[i]) != 255)
            lastTranslucent = i;
    }
    for (int i = 0; i <= lastTranslucent; ++i)
        alphas += char(qAlpha(table[i]));
    const int depth = DepthFor(int(table.size()), c.depth);
    return PngOf(argb, depth, 3, palette, alphas,
                 PackRows(argb, depth, [&index](QRgb p) { return index.value(p); }));
}

QByteArray BuildPngFile(const QByteArray& encoded, const PngMetadata& metadata)
{
    PngChunkWalker walker(encoded);
    if (!walker.IsPng())
        return {};
    QByteArray out = encoded.left(8);
    out.reserve(encoded.size() + metadata.front.size() + metadata.back.size());
    // The background goes behind the palette, in front of the pixels.
    QByteArray background = metadata.background
                                ? BackgroundChunk(*metadata.background, PngColoursOf(encoded))
                                : QByteArray();
    while (const auto chunk = walker.Next()) {
        if (chunk->cut)
            return {};
        const bool own = chunk->type == kPngIhdr || chunk->type == kPngPlte ||
                         chunk->type == kPngIdat || chunk->type == kPngTrns;
        if (chunk->type == kPngIdat) {
            out += background;
            background.clear();
        }
        if (chunk->type == kPngIend)
            out += metadata.back;
        if (own || chunk->type == kPngIend)
            out.append(encoded.constData() + chunk->offset, qsizetype(chunk->Size()));
        // The colour chunks go in front of the palette; all in front of the pixels.
        if (chunk->type == kPngIhdr)
            out += metadata.front;
    }
    return out;
}

namespace {

std::span<const std::byte> SpanOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

std::optional<std::vector<JpegSegment>> HeaderSegments(const QByteArray& jpeg, std::size_t* scan)
{
    return JpegHeaderSegments(SpanOf(jpeg), scan);
}

QByteArray Bytes(const QByteArray& jpeg, const JpegSegment& s)
{
    return jpeg.mid(qsizetype(s.offset), qsizetype(s.size));
}

} // namespace

bool BuildJpegHead(const QByteArray& encoded, const CPropertyItems* items, const QSize& imageSize,
                   QByteArray* head, qsizetype* scanStart)
{
    std::size_t scan = 0;
    const auto segments = HeaderSegments(encoded, &scan);
    if (!segments)
        return false;

    std::vector<QByteArray> header;
    const QByteArray exif = items ? ExifSegment(*items, imageSize) : QByteArray();
    if (!exif.isEmpty())
        header.push_back(exif);
    if (items) {
        for (QByteArray& chunk : IccSegments(*items))
            header.push_back(std::move(chunk));
        for (QByteArray& chunk : PhotoshopSegments(*items))
            header.push_back(std::move(chunk));
    }
    for (const JpegSegment& s : *segments) {
        // With an EXIF block the file starts with it; the encoder's JFIF goes.
        if (!exif.isEmpty() && s.Is(kMarkerApp0, std::string_view("JFIF\0", 5)))
            continue;
        header.push_back(Bytes(encoded, s));
    }
    QByteArray out;
    qsizetype total = 2;
    for (const QByteArray& h : header)
        total += h.size();
    out.reserve(total);
    out.append(char(0xFF));
    out.append(char(0xD8));
    for (const QByteArray& h : header)
        out.append(h);
    if (head)
        *head = std::move(out);
    if (scanStart)
        *scanStart = qsizetype(scan);
    return true;
}

namespace {

// An entry of the first directory of a TIFF block inside bytes, with where
// its value (or the value's offset) stands in those bytes and the block's
// byte order.
struct Ifd0Entry
{
    IfdEntry entry;        // its `at` counts from the block's first byte
    std::size_t field = 0; // in bytes
    std::uint16_t order = 0;
};

// IFD0's entry with the tag in the TIFF block that starts at tiff; nothing
// when the block or the entry is not there. A directory that runs past the
// bytes gives the entries before that point.
std::optional<Ifd0Entry> FindIfd0Entry(const QByteArray& bytes, std::size_t tiff, std::uint16_t tag)
{
    const ByteReader r(bytes.constData(), std::size_t(bytes.size()));
    const auto order = r.U16BE(tiff);
    if (!r.Has(tiff, 8) || (order != kByteOrderIntel && order != kByteOrderMotorola))
        return std::nullopt;
    ByteReader t = r.Sub(tiff);
    t.SetOrder(*order);
    const auto ifd0At = t.U32(4);
    const auto ifd0 = ifd0At ? Ifd::At(t, *ifd0At) : std::nullopt;
    if (!ifd0)
        return std::nullopt;
    for (const IfdEntry& entry : *ifd0)
        if (entry.tag == tag)
            return Ifd0Entry{entry, tiff + entry.at + 8, *order};
    return std::nullopt;
}

} // namespace

bool MoveMpfPictures(QByteArray& jpeg, std::size_t header, std::size_t from, std::int64_t delta,
                     std::uint32_t firstSize)
{
    // Index entries: attribute, size, offset (4 bytes each), two dependent
    // picture numbers (2 bytes each).
    constexpr std::size_t kEntrySize = 16;
    const auto entries = FindIfd0Entry(jpeg, header, kTagMpEntry);
    if (!entries || entries->entry.type != 7 || entries->entry.count % kEntrySize != 0)
        return false;
    const ByteReader r(jpeg.constData(), std::size_t(jpeg.size()), entries->order);
    std::size_t at = entries->field;
    if (entries->entry.count > 4) {
        const auto offset = r.U32(entries->field);
        if (!offset)
            return false;
        at = header + *offset;
    }
    if (!r.Has(at, entries->entry.count))
        return false;
    for (std::size_t e = at; e < at + entries->entry.count; e += kEntrySize) {
        if (e == at) {
            PutNumber(jpeg, e + 4, firstSize, 4, entries->order);
            continue;
        }
        const std::uint32_t offset = *r.U32(e + 8);
        const std::int64_t moved = std::int64_t(offset) + delta;
        if (offset != 0 && offset >= from && moved > 0 && moved <= INT32_MAX)
            PutNumber(jpeg, e + 8, std::uint32_t(moved), 4, entries->order);
    }
    return true;
}

QByteArray BuildJpegFile(const QByteArray& encoded, const CPropertyItems* items,
                         const QSize& imageSize)
{
    QByteArray head;
    qsizetype scan = 0;
    if (!BuildJpegHead(encoded, items, imageSize, &head, &scan))
        return {};
    return head + encoded.mid(scan);
}
