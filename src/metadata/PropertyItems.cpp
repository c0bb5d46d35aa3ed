/*
 * Reads a picture file's headers, without decoding pixels, into a list of property items plus
 * pixel size, frame count and byte order. Load clears the object, recognises the format by its
 * first bytes and hands JPEG, TIFF and GIF data to a reader of their own; the other formats only
 * yield a size or validity. ReadJpeg passes the Exif segment on to ReadTiff, so an EXIF block and
 * a TIFF file share one directory walk, told apart by wholeFile. Values are copied and brought to
 * little-endian order on the way in. Find, Set and Remove then work on that list by id, with a
 * linear search.
 */
#include "metadata/PropertyItems.h"

#include "metadata/ByteReader.h"
#include "metadata/FileBytes.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegSegments.h"
#include "metadata/TiffTags.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Pages of a TIFF file counted at most; a longer chain is damaged.
constexpr int kMaxPages = 10000;
// The EXIF, GPS and interoperability directories and the thumbnail's
// directory, besides the pages.
constexpr unsigned kMaxOtherDirectories = 4;

// Pairs a TIFF tag with the id its value gets when it comes from the thumbnail's directory. IFD1
// uses the same tag numbers as IFD0, so without separate ids the thumbnail's values would collide
// with the picture's.
struct ThumbnailRow
{
    std::uint16_t tag;
    std::uint16_t id;
};
// Searched in both directions, so a tag and an id may each stand in one row only; of two equal
// ones the first would win.
constexpr ThumbnailRow kThumbnailRows[] = {
    {kTagImageWidth, 0x5020},
    {kTagImageLength, 0x5021},
    {kTagBitsPerSample, 0x5022},
    {kTagCompression, 0x5023},
    {kTagPhotometric, 0x5024},
    {kTagImageDescription, 0x5025},
    {kTagMake, 0x5026},
    {kTagModel, 0x5027},
    {kTagStripOffsets, 0x5028},
    {kTagOrientation, 0x5029},
    {kTagSamplesPerPixel, 0x502A},
    {kTagRowsPerStrip, 0x502B},
    {kTagStripByteCounts, 0x502C},
    {kTagXResolution, 0x502D},
    {kTagYResolution, 0x502E},
    {kTagPlanarConfiguration, 0x502F},
    {kTagResolutionUnit, 0x5030},
    {kTagTransferFunction, 0x5031},
    {kTagSoftware, 0x5032},
    {kTagDateTime, 0x5033},
    {kTagArtist, 0x5034},
    {kTagWhitePoint, 0x5035},
    {kTagPrimaryChromaticities, 0x5036},
    {kTagYCbCrCoefficients, 0x5037},
    {kTagYCbCrSubSampling, 0x5038},
    {kTagYCbCrPositioning, 0x5039},
    {kTagReferenceBlackWhite, 0x503A},
    {kTagCopyright, 0x503B},
};

// The entries of a directory whose values are readable, and those of a
// known type that hold no value (a count of 0). Entries beyond the block's
// end, of unknown types or with values outside the block are left out;
// nextIfd, when given, becomes the link to the next directory (0 when there
// is none).
std::vector<IfdEntry> ReadIfd(const ByteReader& tiff, const std::optional<Ifd>& ifd,
                              std::uint32_t* nextIfd)
{
    std::vector<IfdEntry> entries;
    // Set before the early return, so a caller following the chain stops when the directory could
    // not be entered.
    if (nextIfd)
        *nextIfd = 0;
    if (!ifd)
        return entries;
    entries.reserve(ifd->Readable());
    for (const IfdEntry read : *ifd) {
        // A directory pointer may be stored as an IFD, which the type table gives no size.
        const bool pointer =
            read.tag == kTagExifIfd || read.tag == kTagGpsIfd || read.tag == kTagInteropIfd;
        // An entry with no values has nothing to read but is still kept; the size check rejects
        // unknown types, which could not be told from damage.
        const bool empty = read.count == 0 && TiffTypeSize(read.type) != 0;
        if (read.Value(tiff) || empty || (pointer && read.Number(tiff)))
            entries.push_back(read);
    }
    if (nextIfd)
        *nextIfd = ifd->Next().value_or(0);
    return entries;
}

// An item of these values, whose bytes lie in the TIFF block.
PropertyItem MakeItem(const ByteReader& tiff, std::uint32_t id, std::uint16_t type,
                      std::uint32_t count, std::span<const std::byte> value)
{
    PropertyItem item;
    item.id = id;
    item.type = type;
    item.count = count;
    item.value = QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size()));
    // Numbers are swapped unit by unit, not as one block: the big-endian SHORTs 00 48 00 01 become
    // 48 00 01 00. Types with a unit of 1 and little-endian files keep their bytes. The loop bound
    // leaves an incomplete unit at the end as it is.
    const std::uint32_t unit = TiffSwapUnit(type);
    if (unit > 1 && !tiff.IsLittleEndian()) {
        const std::span<char> bytes(item.value.data(), std::size_t(item.value.size()));
        for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
            const std::span<char> one = bytes.subspan(i, unit);
            std::reverse(one.begin(), one.end());
        }
    }
    return item;
}

// An unreadable number becomes 0, which the callers take as "no such directory" or "no thumbnail",
// so they need no separate error path.
std::uint32_t EntryNumber(const ByteReader& tiff, const IfdEntry& e)
{
    return e.Number(tiff).value_or(0);
}

} // namespace

PropertyItem PropertyItemOf(const ByteReader& tiff, std::uint32_t id, const IfdEntry& entry)
{
    // The type and count are taken over from the entry unchanged; only the value bytes may be
    // reordered.
    return MakeItem(tiff, id, entry.type, entry.count, tiff.Span(entry.ValueAt(), entry.Size()));
}

// 0 can mean "not carried" because no row has that id. ReadTiff relies on this to drop IFD1 tags
// that are not in the table.
std::uint32_t ThumbnailItemId(std::uint16_t tag)
{
    for (const ThumbnailRow& r : kThumbnailRows)
        if (r.tag == tag)
            return r.id;
    return 0;
}

// The reverse lookup over the same rows, so both directions agree by construction.
std::uint16_t ThumbnailItemTag(std::uint32_t id)
{
    for (const ThumbnailRow& r : kThumbnailRows)
        if (r.id == id)
            return r.tag;
    return 0;
}

// Size, frame count, byte order and validity stay as they are; Load resets those itself.
void CPropertyItems::RemoveAll()
{
    m_items.clear();
    m_interop.clear();
    m_photoshop.clear();
    m_makerNoteOffset = 0;
}

bool CPropertyItems::Load(const QByteArray& bytes)
{
    return Load(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
}

bool CPropertyItems::LoadFile(const QString& path)
{
    // The file's bytes need to live only as long as this call, since the items hold copies and no
    // views into them.
    const CFileBytes file(path);
    return Load(file.Bytes());
}

bool CPropertyItems::Load(std::span<const std::byte> bytes)
{
    // Everything is reset before the format is known, so a failed Load leaves nothing of the
    // previous picture behind.
    RemoveAll();
    m_size = QSize();
    m_nFrameCount = 1;
    m_wByteOrder = 0;
    m_bValid = false;

    // Big-endian suits the signatures and PNG fields; the BMP and metafile branches make a
    // little-endian reader of their own.
    const ByteReader r(bytes, kByteOrderMotorola);
    if (r.Matches(0, "\xFF\xD8", 2)) {
        // Valid means that the signature matched. Damage found later by the format's reader leaves
        // fewer items but does not take this back.
        m_bValid = true;
        ReadJpeg(bytes);
    } else if (r.Matches(0, "II*\0", 4) || r.Matches(0, "MM\0*", 4)) {
        m_bValid = true;
        ReadTiff(bytes, true);
    } else if (r.Matches(0, "\x89PNG\r\n\x1A\n", 8)) {
        m_bValid = true;
        if (r.Matches(12, "IHDR", 4))
            m_size = QSize(int(std::min<std::uint32_t>(*r.U32BE(16), INT32_MAX)),
                           int(std::min<std::uint32_t>(r.U32BE(20).value_or(0), INT32_MAX)));
    } else if (r.Matches(0, "GIF87a", 6) || r.Matches(0, "GIF89a", 6)) {
        m_bValid = true;
        ReadGif(bytes);
    } else if (r.Matches(0, "BM", 2)) {
        const ByteReader le(bytes, kByteOrderIntel);
        const auto header = le.U32(14);
        // The 12-byte header stores width and height as 16-bit numbers at 18 and 20; the longer
        // ones store signed 32-bit numbers at 18 and 22.
        if (header && *header == 12 && le.Has(18, 4)) {
            m_size = QSize(*le.U16(18), *le.U16(20));
        } else if (header && le.Has(18, 8)) {
            const auto w = std::int32_t(*le.U32(18));
            const auto h = std::int32_t(*le.U32(22));
            // A negative height marks rows stored top down, so -480 gives 480. INT32_MIN has no
            // positive counterpart and must be caught before the negation.
            m_size = QSize(w < 0 ? 0 : w, h == INT32_MIN ? 0 : (h < 0 ? -h : h));
        }
        m_bValid = header.has_value();
    } else if (r.Matches(0, "\xD7\xCD\xC6\x9A", 4)) {
        // A placeable metafile: its frame in logical units and units per inch.
        const ByteReader le(bytes, kByteOrderIntel);
        if (le.Has(6, 10)) {
            const int w = std::int16_t(*le.U16(10)) - std::int16_t(*le.U16(6));
            const int h = std::int16_t(*le.U16(12)) - std::int16_t(*le.U16(8));
            const int inch = *le.U16(14);
            // Converts to pixels at 96 per inch: a frame 2880 units wide at 1440 units per inch
            // gives 2880 * 96 / 1440 = 192. The test on inch also keeps the division from dividing
            // by zero.
            if (inch > 0 && w > 0 && h > 0)
                m_size = QSize(w * 96 / inch, h * 96 / inch);
            m_bValid = true;
        }
    } else if (r.Matches(0, "\x01\x00\x09\x00", 4) || r.Matches(0, "\x02\x00\x09\x00", 4)) {
        m_bValid = true; // a metafile without placeable header: no size of its own
    }
    return m_bValid;
}

void CPropertyItems::ReadJpeg(std::span<const std::byte> bytes)
{
    bool exifSeen = false;
    // Keyed by sequence number, so chunks are joined in the right order even when their segments
    // are not. The spans point into the file's bytes, which outlive this call.
    std::map<int, std::span<const std::byte>> iccChunks;
    int iccTotal = 0;
    JpegSegmentWalker walker(bytes);
    while (const auto segment = walker.Next()) {
        const ByteReader seg = segment->Data();
        const std::uint8_t m = segment->marker;
        // Only the first Exif segment is read; later ones are ignored.
        if (!exifSeen && segment->Is(kMarkerApp1, kExifSignature)) {
            exifSeen = true;
            ReadTiff(segment->After(kExifSignature), false);
        } else if (segment->Is(kMarkerApp2, kIccSignature) && seg.Size() > 14) {
            // After the 12 signature bytes come the chunk's number and the total, one byte each,
            // then the profile data from 14 on. Of two chunks with the same number, emplace keeps
            // the first.
            const int seq = *seg.U8(12);
            iccTotal = *seg.U8(13);
            iccChunks.emplace(seq, seg.Sub(14).Bytes());
        } else if (segment->Is(kMarkerApp13, kPhotoshopSignature)) {
            // Resources that run on in a further APP13 segment are joined.
            const auto resources = segment->After(kPhotoshopSignature);
            m_photoshop.append(reinterpret_cast<const char*>(resources.data()),
                               qsizetype(resources.size()));
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC &&
                   m_size.isEmpty() && seg.Has(0, 5)) {
            // A frame header holds the sample precision at 0, the height at 1 and the width at 3.
            // C4, C8 and CC lie in the same marker range but are not frame headers.
            m_size = QSize(*seg.U16(3), *seg.U16(1));
        }
    }
    // The profile is whole only when every chunk 1..n is there.
    if (iccTotal > 0 && int(iccChunks.size()) == iccTotal && iccChunks.begin()->first == 1 &&
        iccChunks.rbegin()->first == iccTotal) {
        PropertyItem icc;
        icc.id = kTagIccProfile;
        icc.type = 7;
        std::size_t total = 0;
        for (const auto& [seq, chunk] : iccChunks)
            total += chunk.size();
        icc.value.reserve(qsizetype(total));
        for (const auto& [seq, chunk] : iccChunks)
            icc.value.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(chunk.size()));
        icc.count = icc.Length();
        // Set, not a plain append, so the joined profile replaces an item that the EXIF block
        // brought in under the same id.
        Set(icc);
    }
}

void CPropertyItems::ReadTiff(std::span<const std::byte> bytes, bool wholeFile)
{
    ByteReader tiff(bytes, kByteOrderMotorola);
    const auto order = tiff.U16(0);
    // Without a valid byte order mark no other field can be read, so this comes before the magic
    // number and the offset of IFD0.
    if (!order || (*order != kByteOrderIntel && *order != kByteOrderMotorola))
        return;
    tiff.SetOrder(*order);
    const auto magic = tiff.U16(2);
    const auto ifd0 = tiff.U32(4);
    if (!magic || *magic != 42 || !ifd0)
        return;
    // Stored only once the header has proved valid; a block turned down above leaves ByteOrder()
    // at 0.
    m_wByteOrder = *order;

    // Every directory is read once; the pages form one chain below IFD0.
    IfdWalk walk(tiff, 1, kMaxPages + kMaxOtherDirectories);
    // The first entry with an id wins, so the order in which directories are read decides between
    // duplicates: IFD0 before EXIF before GPS.
    auto add = [this, &tiff](std::uint32_t id, const IfdEntry& e) {
        if (!Find(id))
            m_items.push_back(PropertyItemOf(tiff, id, e));
    };

    std::uint32_t next = 0;
    const std::vector<IfdEntry> ifd0Entries = ReadIfd(tiff, walk.Enter(*ifd0), &next);
    std::uint32_t exifOffset = 0;
    std::uint32_t gpsOffset = 0;
    for (const IfdEntry& e : ifd0Entries) {
        if (e.tag > kLastGpsTag)
            add(e.tag, e);
        // The pointers are only noted here and followed after the loop, so that all of IFD0 is
        // added first.
        if (e.tag == kTagExifIfd)
            exifOffset = EntryNumber(tiff, e);
        else if (e.tag == kTagGpsIfd)
            gpsOffset = EntryNumber(tiff, e);
        else if (e.tag == kTagImageWidth)
            m_size.setWidth(int(std::min<std::uint32_t>(EntryNumber(tiff, e), INT32_MAX)));
        else if (e.tag == kTagImageLength)
            m_size.setHeight(int(std::min<std::uint32_t>(EntryNumber(tiff, e), INT32_MAX)));
    }
    std::uint32_t interopOffset = 0;
    if (exifOffset) {
        for (const IfdEntry& e : ReadIfd(tiff, walk.Enter(exifOffset, 1), nullptr)) {
            if (e.tag > kLastGpsTag)
                add(e.tag, e);
            // ValueAt() counts from the start of the block, which is the TIFF header. For a whole
            // TIFF file the offset stays 0.
            if (e.tag == kTagInteropIfd)
                interopOffset = EntryNumber(tiff, e);
            else if (e.tag == kTagMakerNote && !wholeFile)
                m_makerNoteOffset = std::uint32_t(e.ValueAt());
        }
    }
    if (interopOffset) {
        // Kept in a list of its own and not filtered, because its low tag numbers would otherwise
        // be taken for GPS items.
        for (const IfdEntry& e : ReadIfd(tiff, walk.Enter(interopOffset, 1), nullptr))
            m_interop.push_back(PropertyItemOf(tiff, e.tag, e));
    }
    if (gpsOffset) {
        for (const IfdEntry& e : ReadIfd(tiff, walk.Enter(gpsOffset, 1), nullptr))
            if (e.tag <= kLastGpsTag)
                add(e.tag, e);
    }

    if (wholeFile) {
        // Each further directory of a TIFF file is a page.
        int pages = 1;
        while (next && pages < kMaxPages) {
            // Entering a page can fail on a chain that loops back or leads outside the block; the
            // pages counted so far then stand. The entries of further pages are not made items.
            const auto page = walk.Enter(next, 1);
            if (!page)
                break;
            next = page->Next().value_or(0);
            ++pages;
        }
        m_nFrameCount = pages;
        return;
    }

    // IFD1 of an EXIF block describes the thumbnail.
    const auto ifd1 = next ? walk.Enter(next, 1) : std::nullopt;
    if (!ifd1)
        return;
    std::uint32_t jpegOffset = 0;
    std::uint32_t jpegLength = 0;
    for (const IfdEntry& e : ReadIfd(tiff, ifd1, nullptr)) {
        // Offset and length only locate the JPEG data and are not kept as items, as they would be
        // meaningless outside this block.
        if (e.tag == kTagJpegOffset)
            jpegOffset = EntryNumber(tiff, e);
        else if (e.tag == kTagJpegLength)
            jpegLength = EntryNumber(tiff, e);
        else if (const std::uint32_t id = ThumbnailItemId(e.tag))
            add(id, e);
    }
    // The range is checked as a whole, so a thumbnail that is cut off gives no item instead of a
    // partial one.
    if (jpegOffset && jpegLength && tiff.Has(jpegOffset, jpegLength) && !Find(kItemThumbnailData))
        m_items.push_back(
            MakeItem(tiff, kItemThumbnailData, 1, jpegLength, tiff.Span(jpegOffset, jpegLength)));
}

void CPropertyItems::ReadGif(std::span<const std::byte> bytes)
{
    const ByteReader r(bytes, kByteOrderIntel);
    m_size = QSize(r.U16(6).value_or(0), r.U16(8).value_or(0));
    // The signature takes 6 bytes and the screen descriptor 7. A global colour table follows when
    // bit 0x80 is set: flags of 0xF7 give 3 << 8 = 768 bytes, so the blocks begin at 781.
    std::size_t pos = 13;
    if (const auto flags = r.U8(10); flags && (*flags & 0x80))
        pos += 3u << ((*flags & 7) + 1);

    // Skips a chain of data sub-blocks; false when it runs off the end.
    auto skipBlocks = [&r](std::size_t& at) {
        while (true) {
            const auto n = r.U8(at);
            if (!n)
                return false;
            // Each step moves on by at least one byte, so the loop ends. The position finishes
            // just past the 0 that closes the chain.
            at += 1 + *n;
            if (*n == 0)
                return true;
        }
    };

    std::vector<std::uint32_t> delays;
    // A graphic control extension stands before the image it applies to, so its delay waits here
    // for the next image and is then cleared. An image without one gets 0.
    std::uint32_t pendingDelay = 0;
    while (true) {
        const auto block = r.U8(pos);
        if (!block || *block == 0x3B)
            break;
        if (*block == 0x21) {
            const auto label = r.U8(pos + 1);
            if (!label)
                break;
            if (*label == 0xF9 && r.U8(pos + 2) == std::uint8_t(4) && r.Has(pos + 3, 4))
                pendingDelay = *r.U16(pos + 4);
            // Moves to the first sub-block's size byte. The graphic control block read above has
            // the same layout and is skipped the same way.
            pos += 2;
            if (!skipBlocks(pos))
                break;
        } else if (*block == 0x2C) {
            const auto flags = r.U8(pos + 9);
            if (!flags)
                break;
            // The separator and nine descriptor bytes, the last of them the flags; a local colour
            // table is sized like the global one.
            pos += 10;
            if (*flags & 0x80)
                pos += 3u << ((*flags & 7) + 1);
            pos += 1; // LZW minimum code size
            // Recorded before the image data is skipped, so a last frame whose data is cut off
            // still counts.
            delays.push_back(pendingDelay);
            pendingDelay = 0;
            if (!skipBlocks(pos))
                break;
        } else {
            break;
        }
    }
    m_nFrameCount = std::max<int>(1, int(delays.size()));
    if (!delays.empty()) {
        PropertyItem item;
        item.id = kItemFrameDelay;
        item.type = 4;
        item.count = std::uint32_t(delays.size());
        item.value.resize(qsizetype(4 * delays.size()));
        for (std::size_t i = 0; i < delays.size(); ++i) {
            // Written byte by byte, lowest first, so the result does not depend on the machine's
            // order: a delay of 10 is stored as 0A 00 00 00.
            const std::uint32_t d = delays[i];
            for (int b = 0; b < 4; ++b)
                item.value[qsizetype(4 * i + b)] = char((d >> (8 * b)) & 0xFF);
        }
        Set(item);
    }
}

// The pointer refers into the item list; a later Set that appends, a Remove or a new Load can
// invalidate it.
const PropertyItem* CPropertyItems::Find(std::uint32_t id) const
{
    for (const PropertyItem& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// A replaced item keeps its place in the list, and ids stay unique as long as items are added
// through here.
void CPropertyItems::Set(const PropertyItem& item)
{
    for (PropertyItem& existing : m_items) {
        if (existing.id == item.id) {
            existing = item;
            return;
        }
    }
    m_items.push_back(item);
}

bool CPropertyItems::Remove(std::uint32_t id)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [id](const PropertyItem& item) { return item.id == id; });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

QByteArray CPropertyItems::Thumbnail() const
{
    // A missing item and one without bytes look the same to the caller: both give an empty array.
    const PropertyItem* item = Find(kItemThumbnailData);
    return item ? item->value : QByteArray();
}
