#include "picture/MetadataWriteBack.h"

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
#include "picture/PictureLoader.h"
#include "picture/PngChunks.h"
#include "picture/TiffEncoder.h"
#include "platform/Gbk.h"
#include "platform/OleDateTime.h"
#include "platform/RegularFile.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

void PutU16(QByteArray& b, std::size_t at, std::uint32_t v)
{
    b[qsizetype(at)] = char(v & 0xFF);
    b[qsizetype(at + 1)] = char((v >> 8) & 0xFF);
}

void PutU32(QByteArray& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[qsizetype(at + i)] = char((v >> (8 * i)) & 0xFF);
}

QByteArray LittleEndian(std::uint32_t v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A TIFF block ("II") that grows at its end. One value may be pinned to an
// offset given in advance: a maker note whose own offsets count from the TIFF
// header must stand where it stood in the source. Whatever is laid out later
// steps over it.
class TiffBlock
{
public:
    TiffBlock() : m_bytes("II\x2A\0\x08\0\0\0", 8) {}

    void Pin(std::size_t at, const QByteArray& value)
    {
        m_pinAt = at;
        m_pinned = value;
        m_hasPin = true;
    }
    std::size_t PinnedAt() const { return m_pinAt; }

    // Room for n bytes, word aligned; their offset.
    std::size_t Allocate(std::size_t n)
    {
        if (m_hasPin && std::size_t(m_bytes.size() + m_bytes.size() % 2) + n > m_pinAt)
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
        if (!m_hasPin)
            return;
        m_hasPin = false;
        m_bytes.append(QByteArray(qsizetype(m_pinAt) - m_bytes.size(), '\0'));
        m_bytes.append(m_pinned);
    }

    QByteArray m_bytes;
    QByteArray m_pinned;
    std::size_t m_pinAt = 0;
    bool m_hasPin = false;
};

// Appends one directory with its out-of-line values; returns the directory's
// offset. Pointers to later directories are filled in afterwards through
// EntryValueAt.
std::size_t AppendDirectory(TiffBlock& block, const std::vector<Field>& fields)
{
    const std::size_t entries = fields.size();
    const std::size_t at = block.Allocate(2 + 12 * entries + 4);
    PutU16(block.Bytes(), at, std::uint32_t(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        const Field& f = fields[i];
        const std::size_t e = at + 2 + 12 * i;
        PutU16(block.Bytes(), e, f.tag);
        PutU16(block.Bytes(), e + 2, f.type);
        PutU32(block.Bytes(), e + 4, f.count);
        if (f.pinned) {
            PutU32(block.Bytes(), e + 8, std::uint32_t(block.PinnedAt()));
        } else if (f.value.size() <= 4) {
            block.Bytes().replace(qsizetype(e + 8), f.value.size(), f.value);
        } else {
            const std::size_t value = block.Append(f.value);
            PutU32(block.Bytes(), e + 8, std::uint32_t(value));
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
    if (unit == 0 || item.value.isEmpty() || item.id > 0xFFFF)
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
    if (tag == kTagIccProfile)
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

// Blocks that other readers take as bytes whatever type the entry names
// (IPTC often stands as LONG): the items hold their numbers turned to
// little-endian, which for a big-endian file turned their bytes about.
bool IsByteBlockTag(std::uint32_t tag)
{
    return tag == kTagXmp || tag == kTagIptc || tag == kTagPhotoshop || tag == kTagIccProfile;
}

void RestoreBlockBytes(Field& field, std::uint16_t sourceOrder)
{
    const std::uint32_t unit = field.type == 3 || field.type == 8   ? 2
                               : field.type == 4 || field.type == 9 ? 4
                                                                    : 1;
    if (unit == 1 || sourceOrder != kByteOrderMotorola)
        return;
    for (qsizetype at = 0; at + qsizetype(unit) <= field.value.size(); at += unit)
        std::reverse(field.value.begin() + at, field.value.begin() + at + unit);
}

// A TIFF block ("II"), or with pixels a whole TIFF file: its strips first,
// then IFD0 with the pixels' entries among the items' tags, and no thumbnail
// directory (in a file it would be a second page).
// The pixels' strips placed in the block, and their entries with the
// strips' offsets.
std::vector<Field> PlacePixels(TiffBlock& block, const TiffPixels& pixels)
{
    std::vector<Field> fields;
    std::vector<std::uint32_t> offsets;
    for (const QByteArray& strip : pixels.strips)
        offsets.push_back(std::uint32_t(block.Append(strip)));
    for (PropertyItem entry : pixels.entries) {
        if (entry.id == kTagStripOffsets) {
            for (std::size_t i = 0; i < offsets.size(); ++i)
                PutU32(entry.value, 4 * i, offsets[i]);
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

QByteArray BuildTiff(const CPropertyItems& items, const QSize& imageSize, ExifLayout layout,
                     const TiffPixels* pixels = nullptr, std::uint16_t sourceOrder = 0,
                     const std::vector<TiffPage>& laterPages = {})
{
    const bool small = layout == ExifLayout::Small;
    std::vector<Field> ifd0, exif, gps, interop, ifd1;
    TiffBlock block;
    if (pixels)
        ifd0 = PlacePixels(block, *pixels);
    const std::vector<Field> pixelFields = ifd0;
    for (const PropertyItem& item : items.Items()) {
        if (pixels ? IsPixelStorageTag(item.id) || HasField(pixelFields, item.id)
                   : IsLeftOut(item.id))
            continue;
        if (small && (item.id == kTagMakerNote || std::size_t(item.value.size()) > kLargeItem))
            continue;
        auto field = ToField(item, imageSize);
        if (!field)
            continue;
        if (pixels && IsByteBlockTag(item.id))
            RestoreBlockBytes(*field, sourceOrder);
        if (item.id == kTagMakerNote && layout == ExifLayout::MakerNoteInPlace &&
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

    QByteArray& bytes = block.Bytes();
    const std::size_t ifd0At = AppendDirectory(block, ifd0);
    PutU32(bytes, 4, std::uint32_t(ifd0At));
    auto link = [&](std::size_t from, const std::vector<Field>& to) {
        PutU32(block.Bytes(), from, std::uint32_t(AppendDirectory(block, to)));
    };
    if (!exif.empty()) {
        const std::size_t exifAt = AppendDirectory(block, exif);
        PutU32(block.Bytes(), EntryValueAt(ifd0At, ifd0, std::uint16_t(kTagExifIfd)),
               std::uint32_t(exifAt));
        if (!interop.empty())
            link(EntryValueAt(exifAt, exif, std::uint16_t(kTagInteropIfd)), interop);
    }
    if (!gps.empty())
        link(EntryValueAt(ifd0At, ifd0, std::uint16_t(kTagGpsIfd)), gps);
    if (!ifd1.empty()) {
        const std::size_t ifd1At = AppendDirectory(block, ifd1);
        PutU32(block.Bytes(), EntryValueAt(ifd0At, ifd0, 0), std::uint32_t(ifd1At));
        const std::size_t thumbnail = block.Append(items.Find(kItemThumbnailData)->value);
        PutU32(block.Bytes(), EntryValueAt(ifd1At, ifd1, kTagJpegOffset), std::uint32_t(thumbnail));
    }
    // The further pages of a file, each directory linked from the one before.
    std::size_t chain = EntryValueAt(ifd0At, ifd0, 0);
    for (const TiffPage& page : laterPages) {
        std::vector<Field> fields = PlacePixels(block, page.pixels);
        const std::vector<Field> own = fields;
        for (const PropertyItem& entry : page.entries) {
            if (IsPixelStorageTag(entry.id) || HasField(own, entry.id))
                continue;
            auto field = ToField(entry, QSize());
            if (!field)
                continue;
            if (IsByteBlockTag(entry.id))
                RestoreBlockBytes(*field, sourceOrder);
            fields.push_back(*field);
        }
        std::stable_sort(fields.begin(), fields.end(), byTag);
        const std::size_t at = AppendDirectory(block, fields);
        PutU32(block.Bytes(), chain, std::uint32_t(at));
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

QByteArray ReadWholeFile(const QString& path, bool* ok)
{
    QByteArray bytes;
    *ok = platform::ReadRegularFile(path, kWriteBackSizeLimit, &bytes);
    return bytes;
}

} // namespace

bool ShiftExifDateInFile(const QString& path, bool bForward, const COleDateTimeSpan& span)
{
    bool ok = false;
    const QByteArray bytes = ReadWholeFile(path, &ok);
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
    return platform::WriteFileAtomic(path, {changed});
}

bool RemoveXmpFromJpeg(const QString& path)
{
    bool ok = false;
    const QByteArray bytes = ReadWholeFile(path, &ok);
    if (!ok)
        return false;
    const auto xmp = FindXmpSegment(std::as_bytes(std::span(bytes.constData(), bytes.size())));
    if (!xmp)
        return false;
    const QByteArrayView all(bytes);
    CPictureLoader::WaitIdleShared(path);
    return platform::WriteFileAtomic(
        path, {all.first(qsizetype(xmp->first)), all.sliced(qsizetype(xmp->second))});
}

QByteArray BuildExifTiff(const CPropertyItems& items, const QSize& imageSize)
{
    return BuildTiff(items, imageSize, ExifLayout::MakerNoteInPlace);
}

QByteArray BuildTiffFile(const CPropertyItems& items, const TiffPixels& pixels,
                         const QSize& imageSize, std::uint16_t sourceOrder,
                         const std::vector<TiffPage>& laterPages)
{
    return BuildTiff(items, imageSize, ExifLayout::Packed, &pixels, sourceOrder, laterPages);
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

} // namespace

PngMetadata PngMetadataOf(const QByteArray& png)
{
    PngMetadata metadata;
    bool pixelsSeen = false;
    PngChunkWalker walker(png);
    while (const auto chunk = walker.Next()) {
        if (chunk->cut)
            break;
        if (chunk->type == kPngIdat)
            pixelsSeen = true;
        if (!chunk->IsAncillary() || !(chunk->IsSafeToCopy() || IsPngColourChunk(chunk->type)))
            continue;
        (pixelsSeen ? metadata.back : metadata.front)
            .append(png.constData() + chunk->offset, qsizetype(chunk->Size()));
    }
    return metadata;
}

QByteArray BuildPngFile(const QByteArray& encoded, const PngMetadata& metadata)
{
    PngChunkWalker walker(encoded);
    if (!walker.IsPng())
        return {};
    QByteArray out = encoded.left(8);
    out.reserve(encoded.size() + metadata.front.size() + metadata.back.size());
    while (const auto chunk = walker.Next()) {
        if (chunk->cut)
            return {};
        const bool own = chunk->type == kPngIhdr || chunk->type == kPngPlte ||
                         chunk->type == kPngIdat || chunk->type == 0x74524E53u; // tRNS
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

void PutOrdered(QByteArray& bytes, std::size_t at, std::uint32_t v, int size, std::uint16_t order)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (order == kByteOrderIntel ? i : size - 1 - i);
        bytes[qsizetype(at) + i] = char((v >> shift) & 0xFF);
    }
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
            PutOrdered(jpeg, e + 4, firstSize, 4, entries->order);
            continue;
        }
        const std::uint32_t offset = *r.U32(e + 8);
        const std::int64_t moved = std::int64_t(offset) + delta;
        if (offset != 0 && offset >= from && moved > 0 && moved <= INT32_MAX)
            PutOrdered(jpeg, e + 8, std::uint32_t(moved), 4, entries->order);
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
