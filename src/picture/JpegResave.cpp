#include "picture/JpegResave.h"

#include "metadata/ByteReader.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegCodec.h"
#include "metadata/JpegSegments.h"
#include "metadata/Orientation.h"
#include "metadata/PropertyItems.h"
#include "metadata/TiffTags.h"
#include "picture/JpegTrailer.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"

#include <QTransform>

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kThumbnailQuality = 75;
// The largest side of a thumbnail made or turned: a header claiming more is
// damage, not a thumbnail.
constexpr int kMaxThumbnailSide = 1024;
constexpr std::string_view kAdobeSignature{"Adobe", 5};
// Adobe's marker: signature, version, two flag words, then the colour transform.
constexpr std::size_t kAdobeTransformAt = 11;
// Marker, length field and signature in front of an EXIF segment's TIFF block.
constexpr std::size_t kExifTiffAt = 4 + kExifSignature.size();

std::span<const std::byte> SpanOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

QByteArray Ordered(std::uint32_t v, int size, std::uint16_t order)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((v >> (8 * (order == kByteOrderIntel ? i : size - 1 - i))) & 0xFF);
    return b;
}

// A TIFF block edited where its bytes stand, in its own byte order. A
// directory read from it is valid only until the block grows.
class TiffEdit
{
public:
    explicit TiffEdit(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        m_bytes.detach();
        const auto order = ByteReader(SpanOf(m_bytes)).U16BE(0);
        if (order == kByteOrderIntel || order == kByteOrderMotorola) {
            m_order = *order;
            if (Reader().U16(2) != 42)
                m_order = 0;
        }
    }

    bool Valid() const { return m_order != 0; }
    std::uint16_t Order() const { return m_order; }
    ByteReader Reader() const { return ByteReader(SpanOf(m_bytes), m_order); }
    QByteArray& Bytes() { return m_bytes; }

    std::optional<std::uint32_t> Ifd0() const { return Reader().U32(4); }
    std::optional<Ifd> Directory(std::uint32_t at) const { return Ifd::At(Reader(), at); }
    std::optional<IfdEntry> Find(std::uint32_t directory, std::uint16_t tag) const
    {
        const auto ifd = Directory(directory);
        if (!ifd)
            return std::nullopt;
        for (const IfdEntry& entry : *ifd)
            if (entry.tag == tag)
                return entry;
        return std::nullopt;
    }
    // Value i of an integer entry (BYTE, SHORT, LONG, SLONG or IFD).
    std::optional<std::uint32_t> Integer(const IfdEntry& entry, std::uint32_t i = 0) const
    {
        const auto value = i < entry.count ? entry.Value(Reader()) : std::nullopt;
        if (!value)
            return std::nullopt;
        switch (entry.type) {
        case 1:
            return value->U8(i);
        case 3:
            return value->U16(2 * i);
        case 4:
        case 9:
        case 13:
            return value->U32(4 * i);
        default:
            return std::nullopt;
        }
    }
    std::optional<std::uint32_t> Integer(std::uint32_t directory, std::uint16_t tag) const
    {
        const auto entry = Find(directory, tag);
        return entry ? Integer(*entry) : std::nullopt;
    }
    // Sets a single SHORT or LONG value in its field.
    bool SetInteger(const IfdEntry& entry, std::uint32_t v)
    {
        if (entry.count != 1)
            return false;
        if (entry.type == 3 && v <= 0xFFFF)
            Put(entry.at + 8, Ordered(v, 2, m_order));
        else if (entry.type == 4 || entry.type == 13 || (entry.type == 9 && v <= INT32_MAX))
            Put(entry.at + 8, Ordered(v, 4, m_order));
        else
            return false;
        return true;
    }
    void Put(std::size_t at, const QByteArray& bytes)
    {
        if (Reader().Has(at, std::size_t(bytes.size())))
            m_bytes.replace(qsizetype(at), bytes.size(), bytes);
    }
    // Adds bytes at the block's end, word aligned; their offset.
    std::uint32_t Append(const QByteArray& bytes)
    {
        if (m_bytes.size() % 2)
            m_bytes.append('\0');
        const auto at = std::uint32_t(m_bytes.size());
        m_bytes += bytes;
        return at;
    }

private:
    QByteArray m_bytes;
    std::uint16_t m_order = 0;
};

// An entry's new value, its bytes in the block's order.
struct NewEntry
{
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    QByteArray value;
};

// Writes the value over the old one of its entry when it has the same type
// and fits the old one's room, padded with zeros (the count stays); false
// when it does not.
bool WriteInPlace(TiffEdit& tiff, const IfdEntry& entry, const NewEntry& value)
{
    if (entry.type != value.type || std::uint64_t(value.value.size()) > entry.Size())
        return false;
    const std::uint64_t at = entry.ValueAt();
    if (!tiff.Reader().Has(at, entry.Size()))
        return false;
    QByteArray filled = value.value;
    filled.append(QByteArray(qsizetype(entry.Size()) - filled.size(), '\0'));
    tiff.Put(std::size_t(at), filled);
    return true;
}

// IFD0 written again at the block's end with the entries replaced or added;
// the values of its other entries, and everything it points to, stay where
// they are. Its entries keep their order, a replaced one its place: a reader
// that gives up on a directory whose first entry is bad (a type it does not
// know) reads it as long as a bad entry stays behind good ones. An added
// entry goes in front of the first one with a higher tag.
void MoveIfd0With(TiffEdit& tiff, std::uint32_t ifd0At, const std::vector<NewEntry>& entries)
{
    const std::uint16_t order = tiff.Order();
    std::vector<std::pair<std::uint16_t, QByteArray>> rows;
    std::uint32_t next = 0;
    {
        const auto ifd = tiff.Directory(ifd0At);
        if (!ifd || !ifd->Complete())
            return;
        next = ifd->Next().value_or(0);
        for (const IfdEntry& e : *ifd)
            rows.emplace_back(e.tag, tiff.Bytes().mid(qsizetype(e.at), 12));
    }
    for (const NewEntry& n : entries) {
        QByteArray row =
            Ordered(n.tag, 2, order) + Ordered(n.type, 2, order) + Ordered(n.count, 4, order);
        if (n.value.size() <= 4)
            row += n.value + QByteArray(4 - n.value.size(), '\0');
        else
            row += Ordered(tiff.Append(n.value), 4, order);
        const auto same = std::find_if(rows.begin(), rows.end(),
                                       [&n](const auto& r) { return r.first == n.tag; });
        if (same != rows.end()) {
            same->second = row;
            continue;
        }
        const auto higher =
            std::find_if(rows.begin(), rows.end(), [&n](const auto& r) { return r.first > n.tag; });
        rows.emplace(higher, n.tag, row);
    }
    QByteArray directory = Ordered(std::uint32_t(rows.size()), 2, order);
    for (const auto& row : rows)
        directory += row.second;
    directory += Ordered(next, 4, order);
    const std::uint32_t at = tiff.Append(directory);
    // The thumbnail's directory comes along behind it: a reader may look for
    // the directories of the chain within the first one's reach, the bytes
    // from it to the block's end.
    if (const auto ifd1 = next ? tiff.Directory(next) : std::nullopt; ifd1 && ifd1->Complete()) {
        const QByteArray copy =
            tiff.Bytes().mid(qsizetype(next), qsizetype(ifd1->End() + 4 - next));
        if (copy.size() == qsizetype(ifd1->End() + 4 - next))
            tiff.Put(at + std::uint32_t(directory.size()) - 4,
                     Ordered(tiff.Append(copy), 4, order));
    }
    tiff.Put(4, Ordered(at, 4, order));
}

NewEntry AsciiEntry(std::uint16_t tag, const QByteArray& text)
{
    return {tag, 2, std::uint32_t(text.size()), text};
}

// The box of a new thumbnail: the old one's, on its side when the picture
// stands the other way.
QSize ThumbnailBox(QSize old, const QSize& picture)
{
    if (old.isEmpty() || old.width() > kMaxThumbnailSide || old.height() > kMaxThumbnailSide)
        old = QSize(160, 120);
    if ((old.width() > old.height()) != (picture.width() > picture.height()))
        old.transpose();
    return old;
}

QByteArray TurnedJpegThumbnail(const QByteArray& old, int transform)
{
    const QSize size = jpeg_codec::ImageSize(old);
    if (size.isEmpty() || size.width() > kMaxThumbnailSide || size.height() > kMaxThumbnailSide)
        return {};
    const QByteArray lossless = jpeg_codec::TransformLossless(old, transform);
    if (!lossless.isEmpty())
        return lossless;
    const QImage image = QImage::fromData(old, "JPEG");
    if (image.isNull())
        return {};
    return jpeg_codec::Encode(OrientedImage(image, transform), kThumbnailQuality);
}

void RefreshJpegThumbnail(TiffEdit& tiff, const IfdEntry& offsetEntry, const IfdEntry& lengthEntry,
                          const ExifRefresh& refresh)
{
    const auto offset = tiff.Integer(offsetEntry);
    const auto length = tiff.Integer(lengthEntry);
    if (!offset || !length || !tiff.Reader().Has(*offset, *length))
        return;
    const QByteArray old = tiff.Bytes().mid(qsizetype(*offset), qsizetype(*length));
    const QByteArray made =
        refresh.thumbnailFrom.isNull()
            ? TurnedJpegThumbnail(old, refresh.thumbnailTransform)
            : MakeThumbnailJpeg(refresh.thumbnailFrom, jpeg_codec::ImageSize(old));
    if (made.isEmpty())
        return;
    std::uint32_t at = *offset;
    const std::uint64_t end = std::uint64_t(*offset) + *length;
    if (end + 1 >= std::uint64_t(tiff.Bytes().size())) {
        // The last thing in the block (but a pad byte): it may grow there.
        tiff.Bytes().truncate(qsizetype(*offset));
        tiff.Bytes().append(made);
    } else if (made.size() <= qsizetype(*length)) {
        tiff.Put(*offset, made + QByteArray(qsizetype(*length) - made.size(), '\0'));
    } else {
        at = tiff.Append(made);
    }
    tiff.SetInteger(offsetEntry, at);
    tiff.SetInteger(lengthEntry, std::uint32_t(made.size()));
}

// An uncompressed thumbnail of 8-bit RGB samples in one strip: its pixels
// written again in place, its sides changing places when it turns.
void RefreshRgbThumbnail(TiffEdit& tiff, std::uint32_t ifd1, const ExifRefresh& refresh)
{
    const auto widthEntry = tiff.Find(ifd1, kTagImageWidth);
    const auto lengthEntry = tiff.Find(ifd1, kTagImageLength);
    const auto strip = tiff.Find(ifd1, kTagStripOffsets);
    const auto bits = tiff.Find(ifd1, kTagBitsPerSample);
    if (!widthEntry || !lengthEntry || !strip || strip->count != 1 || !bits ||
        tiff.Integer(ifd1, kTagCompression) != 1u || tiff.Integer(ifd1, kTagPhotometric) != 2u ||
        tiff.Integer(ifd1, kTagSamplesPerPixel) != 3u ||
        tiff.Integer(ifd1, kTagPlanarConfiguration).value_or(1) != 1)
        return;
    for (std::uint32_t i = 0; i < bits->count; ++i)
        if (tiff.Integer(*bits, i) != 8u)
            return;
    const int w = int(tiff.Integer(*widthEntry).value_or(0));
    const int h = int(tiff.Integer(*lengthEntry).value_or(0));
    const std::uint32_t at = tiff.Integer(*strip).value_or(0);
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF ||
        !tiff.Reader().Has(at, std::uint64_t(w) * h * 3))
        return;
    QImage made;
    if (refresh.thumbnailFrom.isNull()) {
        const QImage old(reinterpret_cast<const uchar*>(tiff.Bytes().constData()) + at, w, h,
                         qsizetype(w) * 3, QImage::Format_RGB888);
        made = OrientedImage(old, refresh.thumbnailTransform);
    } else {
        made = refresh.thumbnailFrom.scaled(ThumbnailBox(QSize(w, h), refresh.thumbnailFrom.size()),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    made = made.convertToFormat(QImage::Format_RGB888);
    if (made.size() != QSize(w, h)) {
        if (made.size() != QSize(h, w) || !tiff.SetInteger(*widthEntry, std::uint32_t(h)) ||
            !tiff.SetInteger(*lengthEntry, std::uint32_t(w)))
            return;
        if (const auto rows = tiff.Find(ifd1, kTagRowsPerStrip))
            tiff.SetInteger(*rows, std::uint32_t(w));
    }
    const qsizetype row = qsizetype(made.width()) * 3;
    for (int y = 0; y < made.height(); ++y)
        tiff.Put(at + std::size_t(y) * std::size_t(row),
                 QByteArray(reinterpret_cast<const char*>(made.constScanLine(y)), row));
}

void RefreshThumbnail(TiffEdit& tiff, const ExifRefresh& refresh)
{
    const auto ifd0At = tiff.Ifd0();
    const auto ifd0 = ifd0At ? tiff.Directory(*ifd0At) : std::nullopt;
    const std::uint32_t ifd1 = ifd0 ? ifd0->Next().value_or(0) : 0;
    if (ifd1 == 0 || !tiff.Directory(ifd1))
        return;
    if (refresh.orientation)
        if (const auto entry = tiff.Find(ifd1, kTagOrientation))
            tiff.SetInteger(*entry, *refresh.orientation);
    if (refresh.thumbnailFrom.isNull() && refresh.thumbnailTransform == orientation::kUpright)
        return;
    const auto offset = tiff.Find(ifd1, kTagJpegOffset);
    const auto length = tiff.Find(ifd1, kTagJpegLength);
    if (offset && length)
        RefreshJpegThumbnail(tiff, *offset, *length, refresh);
    else
        RefreshRgbThumbnail(tiff, ifd1, refresh);
}

QByteArray RefreshedExifSegment(const QByteArray& segment, const ExifRefresh& refresh)
{
    const QByteArray signature(kExifSignature.data(), qsizetype(kExifSignature.size()));
    const QByteArray tiff = segment.mid(qsizetype(kExifTiffAt));
    QByteArray data = signature + RefreshExifTiff(tiff, refresh);
    if (std::size_t(data.size()) > kMaxJpegSegmentData) {
        // A thumbnail grown past what one segment holds stays as it was.
        ExifRefresh without = refresh;
        without.thumbnailFrom = QImage();
        without.thumbnailTransform = orientation::kUpright;
        data = signature + RefreshExifTiff(tiff, without);
    }
    return std::size_t(data.size()) <= kMaxJpegSegmentData ? MakeJpegSegment(kMarkerApp1, data)
                                                           : segment;
}

bool IsStartOfFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int FrameComponents(const std::vector<JpegSegment>& segments)
{
    for (const JpegSegment& s : segments)
        if (IsStartOfFrame(s.marker))
            return s.Data().U8(5).value_or(0);
    return 0;
}

// The colour space an ICC profile in APP2 segments names ("RGB ", "CMYK",
// "GRAY"...): bytes 16 to 19 of the profile, in its first chunk.
QByteArray IccColourSpace(const QByteArray& jpeg, const std::vector<JpegSegment>& segments)
{
    constexpr std::size_t kChunkNumber = kIccSignature.size();
    constexpr std::size_t kSpaceAt = kChunkNumber + 2 + 16;
    for (const JpegSegment& s : segments) {
        if (!s.Is(kMarkerApp2, kIccSignature) || s.Data().U8(kChunkNumber) != 1u ||
            !s.Data().Has(kSpaceAt, 4))
            continue;
        return jpeg.mid(qsizetype(s.offset + 4 + kSpaceAt), 4);
    }
    return {};
}

QByteArray ColourSpaceOfCoding(int components)
{
    return components == 1   ? QByteArray("GRAY")
           : components == 4 ? QByteArray("CMYK")
                             : QByteArray("RGB ");
}

// The colour transform Adobe's marker is to name for a coding: the coder's
// own marker's, else YCbCr for colour, none for grey and CMYK.
std::uint8_t AdobeTransform(const std::vector<JpegSegment>& coded, int components)
{
    for (const JpegSegment& s : coded)
        if (s.Is(kMarkerApp14, kAdobeSignature))
            if (const auto transform = s.Data().U8(kAdobeTransformAt))
                return *transform;
    return components == 3 ? 1 : 0;
}

// newCoding: the coded file is a new encoding (its colour model may not be
// the source's); else the source's own coding turned.
bool BuildHead(const QByteArray& source, const QByteArray& coded, const ExifRefresh& refresh,
               bool newCoding, QByteArray* head, qsizetype* scanStart)
{
    std::size_t sourceEnd = 0, codedEnd = 0;
    const auto kept = JpegHeaderSegments(SpanOf(source), &sourceEnd);
    const auto own = JpegHeaderSegments(SpanOf(coded), &codedEnd);
    if (!kept || !own)
        return false;
    const int components = FrameComponents(*own);
    const QByteArray iccSpace = IccColourSpace(source, *kept);
    const bool iccFits =
        !newCoding || iccSpace.isEmpty() || iccSpace == ColourSpaceOfCoding(components);
    const std::uint8_t transform = AdobeTransform(*own, components);

    // A block continued in a second segment is carried as it is: a patch of
    // the first would cut it.
    const auto exifSegments = std::count_if(kept->begin(), kept->end(), [](const JpegSegment& s) {
        return s.Is(kMarkerApp1, kExifSignature);
    });
    QByteArray out("\xFF\xD8", 2);
    bool exif = exifSegments > 1, adobe = false;
    for (const JpegSegment& s : *kept) {
        if (!IsJpegMetadataMarker(s.marker))
            continue;
        QByteArray segment = source.mid(qsizetype(s.offset), qsizetype(s.size));
        if (!exif && s.Is(kMarkerApp1, kExifSignature)) {
            exif = true;
            segment = RefreshedExifSegment(segment, refresh);
        } else if (s.Is(kMarkerApp2, kIccSignature) && !iccFits) {
            continue;
        } else if (s.Is(kMarkerApp14, kAdobeSignature) && s.data.size() > kAdobeTransformAt) {
            adobe = true;
            if (newCoding)
                segment[qsizetype(4 + kAdobeTransformAt)] = char(transform);
        }
        out += segment;
    }
    if (!exif && !refresh.tiffWhenNone.isEmpty()) {
        // Behind a JFIF segment at the start, where readers of either look.
        qsizetype at = 2;
        for (const JpegSegment& s : *kept) {
            if (s.marker != kMarkerApp0 || std::size_t(at) != s.offset)
                break;
            at += qsizetype(s.size);
        }
        const QByteArray data =
            QByteArray(kExifSignature.data(), qsizetype(kExifSignature.size())) +
            refresh.tiffWhenNone;
        out.insert(std::min(at, out.size()), MakeJpegSegment(kMarkerApp1, data));
    }
    for (const JpegSegment& s : *own) {
        const bool needed =
            newCoding && components == 4 && !adobe && s.Is(kMarkerApp14, kAdobeSignature);
        if (!IsJpegMetadataMarker(s.marker) || needed)
            out += coded.mid(qsizetype(s.offset), qsizetype(s.size));
    }
    if (head)
        *head = std::move(out);
    if (scanStart)
        *scanStart = qsizetype(codedEnd);
    return true;
}

// Items a refresh writes into the EXIF block itself.
bool IsRefreshed(std::uint32_t id)
{
    return id == kTagOrientation || id == kTagSoftware || id == kTagDateTime ||
           id == kTagPixelXDimension || id == kTagPixelYDimension || id == kItemThumbnailData ||
           ThumbnailItemTag(id) != 0;
}

// Every item of a that a refresh does not write stands in b the same.
bool HoldsTheSame(const CPropertyItems& a, const CPropertyItems& b)
{
    for (const PropertyItem& item : a.Items()) {
        if (IsRefreshed(item.id))
            continue;
        const PropertyItem* other = b.Find(item.id);
        if (!other || other->type != item.type || other->value != item.value)
            return false;
    }
    return true;
}

QByteArray AsciiValue(const CPropertyItems& items, std::uint32_t tag)
{
    const PropertyItem* item = items.Find(tag);
    if (!item || item->type != 2 || item->value.isEmpty())
        return {};
    QByteArray text = item->value;
    if (!text.endsWith('\0'))
        text.append('\0');
    return text;
}

QByteArray LittleEndian(std::uint32_t v, int size)
{
    return Ordered(v, size, kByteOrderIntel);
}

PropertyItem NumberItem(std::uint16_t tag, std::uint16_t type, QByteArray value)
{
    PropertyItem item;
    item.id = tag;
    item.type = type;
    item.count = 1;
    item.value = std::move(value);
    return item;
}

// The EXIF block of a picture whose file had none: the items (the save's
// stamp) with what every first directory of a JPEG's EXIF holds, so that
// readers take it as whole: the resolution (the source's JFIF density in
// inches or centimetres, else 72 dots an inch) and centred chroma.
QByteArray ExifTiffWhenNone(const CPropertyItems& items, const QSize& size,
                            const QByteArray& source)
{
    std::uint32_t x = 72, y = 72;
    std::uint16_t unit = 2;
    if (const auto segments = JpegHeaderSegments(SpanOf(source), nullptr)) {
        constexpr std::string_view kJfif{"JFIF\0", 5};
        for (const JpegSegment& s : *segments) {
            const ByteReader data = s.Data();
            const auto units = data.U8(7);
            const auto across = data.U16BE(8);
            const auto down = data.U16BE(10);
            if (!s.Is(kMarkerApp0, kJfif) || !units || !across || !down)
                continue;
            if ((*units == 1 || *units == 2) && *across != 0 && *down != 0) {
                x = *across;
                y = *down;
                unit = *units == 1 ? 2 : 3;
            }
            break;
        }
    }
    CPropertyItems whole = items;
    const PropertyItem defaults[] = {
        NumberItem(kTagXResolution, 5, LittleEndian(x, 4) + LittleEndian(1, 4)),
        NumberItem(kTagYResolution, 5, LittleEndian(y, 4) + LittleEndian(1, 4)),
        NumberItem(kTagResolutionUnit, 3, LittleEndian(unit, 2)),
        NumberItem(kTagYCbCrPositioning, 3, LittleEndian(1, 2)),
    };
    for (const PropertyItem& item : defaults)
        if (!whole.Find(item.id))
            whole.Set(item);
    return BuildExifTiff(whole, size);
}

} // namespace

QByteArray MakeThumbnailJpeg(const QImage& image, const QSize& oldSize)
{
    if (image.isNull())
        return {};
    const QImage small = image.scaled(ThumbnailBox(oldSize, image.size()), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
    return jpeg_codec::Encode(small, kThumbnailQuality);
}

ExifRefresh RefreshForReencoding(const CPropertyItems& items, const QImage& saved,
                                 const QByteArray& source)
{
    ExifRefresh refresh;
    const PropertyItem* orientation = items.Find(kTagOrientation);
    if (orientation && orientation->value.size() >= 2)
        refresh.orientation = std::uint16_t(orientation->Data()[0] | (orientation->Data()[1] << 8));
    refresh.pixelSize = saved.size();
    refresh.software = AsciiValue(items, kTagSoftware);
    refresh.dateTime = AsciiValue(items, kTagDateTime);
    refresh.thumbnailFrom = saved;
    refresh.tiffWhenNone = ExifTiffWhenNone(items, saved.size(), source);
    return refresh;
}

bool ItemsMatchTheFile(const CPropertyItems& items, const CPropertyItems& file)
{
    return HoldsTheSame(items, file) && HoldsTheSame(file, items);
}

QByteArray RefreshExifTiff(const QByteArray& block, const ExifRefresh& refresh)
{
    TiffEdit tiff(block);
    const auto ifd0At = tiff.Valid() ? tiff.Ifd0() : std::nullopt;
    const auto ifd0 = ifd0At ? tiff.Directory(*ifd0At) : std::nullopt;
    if (!ifd0 || !ifd0->Complete())
        return block;

    if (const auto exifAt = tiff.Integer(*ifd0At, kTagExifIfd)) {
        const auto x = tiff.Find(*exifAt, kTagPixelXDimension);
        const auto y = tiff.Find(*exifAt, kTagPixelYDimension);
        const auto xv = x ? tiff.Integer(*x) : std::nullopt;
        const auto yv = y ? tiff.Integer(*y) : std::nullopt;
        if (xv && yv && refresh.swapPixelSize) {
            tiff.SetInteger(*x, *yv);
            tiff.SetInteger(*y, *xv);
        } else if (xv && yv && refresh.pixelSize.isValid()) {
            tiff.SetInteger(*x, std::uint32_t(refresh.pixelSize.width()));
            tiff.SetInteger(*y, std::uint32_t(refresh.pixelSize.height()));
        }
    }

    std::vector<NewEntry> values;
    // An orientation of 1 is what a picture without one has; one already there
    // keeps its type (some cameras write it as a SLONG).
    if (refresh.orientation) {
        const auto entry = tiff.Find(*ifd0At, kTagOrientation);
        if (entry ? !tiff.SetInteger(*entry, *refresh.orientation) : *refresh.orientation != 1)
            values.push_back(
                {kTagOrientation, 3, 1, Ordered(*refresh.orientation, 2, tiff.Order())});
    }
    if (!refresh.software.isEmpty())
        values.push_back(AsciiEntry(kTagSoftware, refresh.software));
    if (!refresh.dateTime.isEmpty())
        values.push_back(AsciiEntry(kTagDateTime, refresh.dateTime));
    std::vector<NewEntry> moved;
    for (const NewEntry& value : values) {
        const auto entry = tiff.Find(*ifd0At, value.tag);
        if (!entry || !WriteInPlace(tiff, *entry, value))
            moved.push_back(value);
    }
    if (!moved.empty())
        MoveIfd0With(tiff, *ifd0At, moved);

    RefreshThumbnail(tiff, refresh);
    return tiff.Bytes();
}

bool BuildCarriedJpegHead(const QByteArray& source, const QByteArray& coded,
                          const ExifRefresh& refresh, QByteArray* head, qsizetype* scanStart)
{
    return BuildHead(source, coded, refresh, true, head, scanStart);
}

bool BuildTurnedJpegHead(const QByteArray& source, const QByteArray& turned, int transform,
                         QByteArray* head, qsizetype* scanStart)
{
    ExifRefresh refresh;
    refresh.orientation = 1;
    refresh.swapPixelSize = orientation::SwapsSides(transform);
    refresh.thumbnailTransform = transform;
    return BuildHead(source, turned, refresh, false, head, scanStart);
}

QByteArray WithOrientationReset(const QByteArray& file)
{
    return WithOrientation(file, orientation::kUpright);
}

QByteArray WithOrientation(const QByteArray& file, int value)
{
    if (!orientation::IsValid(value))
        return {};
    ExifRefresh refresh;
    refresh.orientation = std::uint16_t(value);
    QByteArray out;
    if (file.startsWith(QByteArrayView("II*\0", 4)) ||
        file.startsWith(QByteArrayView("MM\0*", 4))) {
        out = RefreshExifTiff(file, refresh);
    } else {
        const auto segments = JpegHeaderSegments(SpanOf(file), nullptr);
        if (!segments)
            return {};
        // A block continued in a second segment would be cut by a patch of the first.
        std::vector<const JpegSegment*> exif;
        for (const JpegSegment& s : *segments)
            if (s.Is(kMarkerApp1, kExifSignature))
                exif.push_back(&s);
        if (exif.size() != 1)
            return {};
        const JpegSegment& s = *exif.front();
        const std::size_t end = JpegPictureEnd(file).value_or(std::size_t(file.size()));
        if (end < s.offset + s.size)
            return {};
        out = file.left(qsizetype(s.offset)) +
              RefreshedExifSegment(file.mid(qsizetype(s.offset), qsizetype(s.size)), refresh) +
              file.mid(qsizetype(s.offset + s.size), qsizetype(end - s.offset - s.size));
        out += TrailerForTurned(out, file);
    }
    CPropertyItems items;
    items.Load(out);
    const PropertyItem* orientation = items.Find(kTagOrientation);
    if (!orientation || orientation->Length() < 2 || orientation->Data()[0] != value ||
        orientation->Data()[1] != 0)
        return {};
    return out;
}

int JpegComponents(const QByteArray& jpeg)
{
    const auto segments = JpegHeaderSegments(SpanOf(jpeg), nullptr);
    return segments ? FrameComponents(*segments) : 0;
}

QByteArray EncodeInModelOf(const QByteArray& source, const QImage& image, int quality)
{
    const int components = JpegComponents(source);
    if (components == 4)
        return jpeg_codec::EncodeCmyk(image, quality);
    if (components == 1 && image.isGrayscale())
        return jpeg_codec::Encode(image.convertToFormat(QImage::Format_Grayscale8), quality);
    return jpeg_codec::Encode(image, quality);
}
