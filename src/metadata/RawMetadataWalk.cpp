/*
 * Finds the metadata of a camera RAW file by walking its nested structures (TIFF directories, CIFF
 * heaps, MOS and MRW blocks, JPEG segments) and copies what it meets into a RawMetadataCapture.
 * Run picks the first walker from the opening bytes; the walkers then call one another wherever an
 * entry leads to a further structure. They share the read position m_pos and the byte order
 * m_order, so a walker called from the middle of another structure must not leave that structure's
 * reads in the wrong order. Depth guards, a directory limit and Budget bound the work a damaged or
 * circular file can cause; once m_stopped is set, the walkers return.
 */
#include "metadata/RawMetadataWalk.h"

#include "metadata/ByteReader.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegSegments.h"
#include "metadata/TiffTags.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Both words are one byte repeated, so an order mark reads the same whatever m_order is at that
// moment.
constexpr std::uint16_t kOrderIntel = 0x4949;
constexpr std::uint16_t kOrderMotorola = 0x4D4D;

// Bytes of one value by type, for placing an entry's value (inline or at an
// offset). Types above 13 count as 1. IFD (13) is a 4-byte offset.
std::uint64_t InlineSize(std::uint16_t type)
{
    // Two SHORTs (type 3) come to 4 bytes and stay inside the entry; three come to 6 and are
    // stored at an offset.
    constexpr std::uint8_t kSizes[14] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    // Our own table, the index checked against its size.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return type < 14 ? kSizes[type] : 1;
}

bool StartsWith(const QByteArray& text, const char* prefix)
{
    return text.startsWith(QByteArrayView(prefix));
}

// A C string inside bytes: up to the first NUL.
QByteArray CString(const QByteArray& bytes)
{
    // Without a NUL the whole array is the text, so a field filled to its last byte is kept.
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

// "YYYY:MM:DD HH:MM:SS": its six numbers, none when the text is no such date.
std::optional<RawMetadataWalk::DateFields> RawMetadataWalk::ParseDateFields(const QByteArray& text)
{
    // All six numbers are needed and the year must be 1900 or later, so a blank "0000:00:00
    // 00:00:00" gives nothing. Months and days are not checked here.
    DateFields v{};
    // Field widths keep every number small.
    if (std::sscanf(text.constData(), "%4d:%2d:%2d %2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5]) < 6 ||
        v[0] < 1900)
        return std::nullopt;
    return v;
}

// A date's numbers as a local time, as the decoders read shooting times (0
// when the time cannot be had).
std::time_t RawMetadataWalk::LocalTime(const DateFields& v)
{
    std::tm t{};
    // A tm counts years from 1900 and months from 0: 2021:03 becomes 121 and 2. mktime folds
    // values out of range, so month 13 comes out as January of the next year.
    t.tm_year = v[0] - 1900;
    t.tm_mon = v[1] - 1;
    t.tm_mday = v[2];
    t.tm_hour = v[3];
    t.tm_min = v[4];
    t.tm_sec = v[5];
    // A negative flag lets mktime find out whether daylight saving time applied on that date.
    t.tm_isdst = -1;
    const std::time_t time = std::mktime(&t);
    return time == std::time_t(-1) ? 0 : time;
}

void RawMetadataWalk::NoteDate(const QByteArray& text)
{
    if (const auto fields = ParseDateFields(text))
        NoteTime({*fields, 0, true});
}

void RawMetadataWalk::NoteTime(const TimeSource& source)
{
    // A crafted file may hold any number of dates: past a few, the ones met
    // so far become the one time they come to.
    if (m_times.size() >= kMaxTimeSources) {
        // Taken before the list is cleared, since Timestamp reads it. Replacing the list by its
        // result keeps the rule that the last usable time wins.
        const std::time_t time = Timestamp();
        m_times.clear();
        m_times.push_back({{}, time, false});
    }
    m_times.push_back(source);
}

std::time_t RawMetadataWalk::Timestamp() const
{
    // The last time met wins; a date that gives no time leaves the one before.
    for (auto it = m_times.rbegin(); it != m_times.rend(); ++it) {
        // A plain time is final, even when it is 0; only a date that converts to 0 lets the search
        // go on to earlier sources.
        if (!it->isDate)
            return it->time;
        if (const std::time_t time = LocalTime(it->fields))
            return time;
    }
    return 0;
}

namespace {

// A real number as a float, held inside the float's range.
float ToFloat(double v)
{
    // NaN has no place in an order, so it is taken out before the clamp. The clamp is needed
    // because converting a double beyond the float's range is undefined; infinity becomes FLT_MAX.
    if (std::isnan(v))
        return 0;
    return float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
}

// Bytes a MOS text may begin with: NUL, printable ASCII, and the line breaks
// and tabs its values are written with (a value ends in a line feed).
bool IsTextByte(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F);
}

// Keeps a step from nesting deeper than the walk allows.
class DepthGuard
{
public:
    // The depth is compared before it is raised: with a limit of 3, three nested guards are Ok and
    // the fourth is not. A refused guard raises the count too, so the destructor can lower it
    // without asking.
    DepthGuard(unsigned& depth, unsigned limit) : m_depth(depth), m_ok(depth < limit) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool Ok() const { return m_ok; }

private:
    unsigned& m_depth;
    bool m_ok;
};

} // namespace

// The stream is borrowed and must outlive the walk, as must the capture.
RawMetadataWalk::RawMetadataWalk(CRawFileStream& file, RawMetadataCapture& capture)
    : m_file(&file), m_capture(capture)
{}

// The stream only views the bytes, so their memory must outlive the walk. Members are initialised
// in the order of their declaration, so m_ownFile has to be declared before m_file, which points
// to it.
RawMetadataWalk::RawMetadataWalk(std::span<const std::byte> file, RawMetadataCapture& capture)
    : m_ownFile(std::make_unique<CRawFileStream>(file)), m_file(m_ownFile.get()), m_capture(capture)
{}

RawMetadataWalk::~RawMetadataWalk() = default;

// Reads -------------------------------------------------------------------

bool RawMetadataWalk::ReadU16(std::uint64_t off, std::uint16_t& v) const
{
    // Bytes are read in whatever order m_order names at the time of the call. A short read leaves
    // v as it was, so a caller's initial value stands.
    std::uint8_t b[2];
    if (m_file->ReadAt(off, b, 2) != 2)
        return false;
    v = ReadUShortOrdered(b, m_order);
    return true;
}

bool RawMetadataWalk::ReadU32(std::uint64_t off, std::uint32_t& v) const
{
    std::uint8_t b[4];
    if (m_file->ReadAt(off, b, 4) != 4)
        return false;
    v = ReadULongOrdered(b, m_order);
    return true;
}

bool RawMetadataWalk::Get2(std::uint16_t& v)
{
    // The position moves on even when the read fails; callers have to go by the result and not by
    // m_pos.
    const bool ok = ReadU16(m_pos, v);
    m_pos += 2;
    return ok;
}

bool RawMetadataWalk::Get4(std::uint32_t& v)
{
    const bool ok = ReadU32(m_pos, v);
    m_pos += 4;
    return ok;
}

QByteArray RawMetadataWalk::BytesAt(std::uint64_t off, std::uint64_t n) const
{
    // The count is cut to what the file holds before anything is allocated, so a huge count from a
    // damaged entry cannot ask for more memory than the file's size. Subtracting avoids an
    // overflowing off + n. The result may be shorter than asked, which callers check by its size.
    if (off >= FileSize())
        return {};
    n = std::min(n, FileSize() - off);
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    // The array starts uninitialised; cutting it to the bytes actually read keeps the unfilled
    // rest out of sight.
    bytes.resize(qsizetype(m_file->ReadAt(off, bytes.data(), std::size_t(n))));
    return bytes;
}

// Expects m_pos at the first entry, just behind the directory's count. A visit may move m_pos
// freely, as it is set to the next entry afterwards, but a changed m_order is not put back here:
// walkers called from a visit must restore it themselves.
template <typename Visit>
void RawMetadataWalk::WalkDirectory(std::uint64_t base, unsigned count, Visit visit)
{
    // The table is read in one go; its entries are those that lie whole in
    // the file.
    const std::uint64_t first = m_pos;
    const QByteArray table = BytesAt(first, 12 * std::uint64_t(count));
    const Ifd ifd(ByteReader(table.constData(), std::size_t(table.size()), m_order), 0, count);
    for (unsigned i = 0; i < ifd.Readable() && Budget(); ++i) {
        Entry entry;
        static_cast<IfdEntry&>(entry) = ifd.Entry(i);
        // Positions in the table count from its start, so first turns them into file positions.
        // For a table at 10, the second entry is at 22, its value field at 30 and the next entry
        // at 34.
        entry.next = first + entry.at + 12;
        // In 64 bits: a count from the file times the value size cannot wrap
        // round to a small inline value.
        if (std::uint64_t(entry.count) * InlineSize(entry.type) > 4)
            entry.value = base + entry.field;
        else
            entry.value = first + entry.at + 8;
        // WalkMakerNote takes its start from m_pos and not from an argument, so the position must
        // be at the value before the visit.
        m_pos = entry.value;
        visit(entry);
        m_pos = entry.next;
    }
}

// Each call counts one step, so loops call it once per entry, record or segment. The stop is
// permanent and ends the enclosing walks as well. Both tag lists are dereferenced, so the capture
// must still hold them while a walk runs.
bool RawMetadataWalk::Budget()
{
    if (++m_entriesVisited > kMaxEntriesVisited || m_capturedBytes > kMaxCapturedBytes ||
        m_capture.m_pExifTags->size() + m_capture.m_pGpsTags->size() > kMaxRecords ||
        (m_capture.m_pTextPairs && m_capture.m_pTextPairs->size() > kMaxRecords))
        m_stopped = true;
    return !m_stopped;
}

// Dispatch ----------------------------------------------------------------

void RawMetadataWalk::Run()
{
    // Set before any walking, because WalkMakerNote depends on it and a Software or DNG version
    // entry may change it on the way.
    m_bIsRaw = true;
    QByteArray head = BytesAt(0, 32);
    // Padding with NULs lets a file shorter than 32 bytes go through the same tests, as a slice
    // must lie inside the array. The furthest test, 7 bytes at 25, uses it to the last byte.
    head.resize(32, '\0');
    const auto at = [&](int off, const char* bytes, int n) {
        return QByteArrayView(head).sliced(off, n) == QByteArrayView(bytes, n);
    };

    m_order = kOrderMotorola;
    std::uint16_t order = 0;
    ReadU16(0, order);
    // The header length of a CIFF file is stored in the file's own order. The order then goes back
    // to Motorola, in which the JPEG segment length and the FUJIFILM offset below are read.
    m_order = order;
    std::uint32_t headerLength = 0;
    ReadU32(2, headerLength);
    m_order = kOrderMotorola;

    const qsizetype mmmm = head.indexOf("MMMM");
    const qsizetype iiii = head.indexOf("IIII");
    const qsizetype phaseOne = mmmm >= 0 ? mmmm : iiii;
    if (phaseOne >= 0) {
        // A mark at the very start leads to no directory here; the file then ends in the JPEG
        // attempt below, which finds no start marker.
        if (phaseOne > 0) {
            m_bRawContainer = true;
            WalkTiff(0);
        }
    } else if (order == kOrderIntel || order == kOrderMotorola) {
        m_bRawContainer = true;
        if (at(6, "HEAPCCDR", 8)) {
            // WalkCiff sets no order of its own, so both orders are fixed here; a TIFF header met
            // later leaves the record order alone.
            m_order = order;
            m_recordOrder = order;
            m_bHaveRecordOrder = true;
            // The heap runs from the header to the end of the file.
            if (headerLength < FileSize())
                WalkCiff(headerLength, FileSize() - headerLength);
        } else {
            WalkTiff(0);
        }
    } else if (at(0, "\xFF\xD8\xFF\xE1", 4) && at(6, "Exif", 4)) {
        // The segment's length counts from offset 4, so 4 + length is the first byte behind it. In
        // a plain JPEG that byte is the 0xFF of the next marker; anything else means other data
        // follows. The TIFF header is at 12: 4 bytes of markers, 2 of length and 6 of "Exif" with
        // its two NULs.
        std::uint16_t length = 0;
        ReadU16(4, length);
        const QByteArray next = BytesAt(4 + std::uint64_t(length), 1);
        if (next.size() == 1 && static_cast<unsigned char>(next[0]) != 0xFF) {
            m_bRawContainer = true;
            WalkTiff(12);
        }
    } else if (at(25, "ARECOYK", 7) || at(0, "PXN\0", 4) || at(0, "qktk\0", 5) ||
               at(0, "qktn\0", 5)) {
        // Formats of their own: nothing to capture.
    } else if (at(0, "FUJIFILM", 8)) {
        m_bRawContainer = true;
        // The offset leads to an embedded JPEG, whose TIFF header lies 12 bytes in, as in the
        // branch above.
        std::uint32_t jpegOffset = 0;
        if (ReadU32(84, jpegOffset))
            WalkTiff(std::uint64_t(jpegOffset) + 12);
    } else if (at(0, "RIFF", 4) || at(0, "\0\x01\0\x01\0@", 6) || at(0, "DSC-Image", 9) ||
               at(0, "PWAD", 4)) {
        // Nothing to capture.
    } else if (at(0, "\0MRM", 4)) {
        m_bRawContainer = true;
        WalkMrw(0);
    }
    // "FOVb" and "CI" files, and files known only by their length, have
    // nothing the walk captures.

    if (m_make.isEmpty() && !m_stopped) {
        // No make was found, so the file is tried as an ordinary JPEG. What was captured before
        // stays, and with the flag cleared no maker note is walked unless a DNG version entry sets
        // it again.
        m_bIsRaw = false;
        WalkJpeg(0);
    }
}

// TIFF directories ----------------------------------------------------------

void RawMetadataWalk::WalkTiff(std::uint64_t base)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    std::uint16_t order = 0;
    m_pos = base;
    if (!Get2(order))
        return;
    // The word becomes the byte order even when it names none.
    m_order = order;
    if (order != kOrderIntel && order != kOrderMotorola)
        return;
    m_order = order;
    // The first TIFF header with a proper order mark decides the record order; later ones do not
    // change it.
    if (!m_bHaveRecordOrder) {
        m_recordOrder = order;
        m_bHaveRecordOrder = true;
    }
    // The header's magic number is skipped untested, so RAW variants that put another value than
    // 42 there are walked too.
    m_pos += 2;
    // The directory limit starts afresh with each TIFF header, while the entry count in Budget
    // runs on through the whole walk.
    m_directories = 0;
    std::uint32_t offset = 0;
    // The first pass reads the header's offset to the first directory. Later passes read the link
    // behind the table just walked, where WalkIfd leaves m_pos. A zero link ends the chain.
    while (!m_stopped && Get4(offset) && offset != 0) {
        m_pos = base + offset;
        if (WalkIfd(base))
            break;
    }
}

// Returns true when the chain must end, and false when the table was walked and m_pos stands at
// the link to the next directory.
bool RawMetadataWalk::WalkIfd(std::uint64_t base)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return true;
    // A chain that links back to an earlier directory would otherwise go round until the entry
    // budget is spent.
    if (m_directories >= kMaxDirectories)
        return true;
    ++m_directories;
    std::uint16_t entries = 0;
    if (!Get2(entries) || entries > kMaxIfdEntries)
        return true;

    // A directory at 8 with 10 entries has its entries from 10 on and the link to the next
    // directory at 130.
    const std::uint64_t entriesEnd = m_pos + std::uint64_t(entries) * 12;
    std::uint32_t width = 0; // this directory's image width
    WalkDirectory(base, entries, [&](const Entry& entry) {
        // Captured before the switch, so that the make, model and DNG flag are up to date when a
        // later entry leads into a sub-directory.
        CaptureTiffEntry(entry);
        std::uint32_t v = 0;
        switch (entry.tag) {
        case kTagPanasonicSensorWidth:
        case kTagImageWidth:
        case kTagFujiRawWidth:
            if (entry.type == 3) {
                std::uint16_t w = 0;
                if (ReadU16(entry.value, w))
                    width = w;
            } else if (ReadU32(entry.value, v)) {
                width = v;
            }
            break;
        case kTagSubIfds:
            // The width is this directory's own and is known only if its entry came earlier, as it
            // does in tables sorted by tag; the model may stem from an earlier directory.
            if (m_model == "DSLR-A100" && width == 3872)
                break;
            // The value is a list of 4-byte offsets: three of them at 200 stand at 200, 204 and
            // 208. A directory that cannot be walked ends the list, and the links behind
            // sub-directories are not followed.
            for (std::uint32_t k = 0; k < entry.count && !m_stopped; ++k) {
                const std::uint64_t slot = entry.value + std::uint64_t(k) * 4;
                if (!ReadU32(slot, v))
                    break;
                m_pos = base + v;
                if (WalkIfd(base))
                    break;
            }
            break;
        case kTagExifIfd:
            if (ReadU32(entry.value, v)) {
                m_pos = base + v;
                WalkExif(base);
            }
            break;
        case kTagGpsIfd:
            if (ReadU32(entry.value, v)) {
                m_pos = base + v;
                WalkGps(base);
            }
            break;
        case kTagLeaf:
            WalkMos(entry.value);
            break;
        case kTagMrwBlock:
            WalkMrw(entry.value);
            break;
        case kTagDngPrivateData:
            // Without a DNG version seen before, the value is taken as an offset. The block there
            // is tried as MRW blocks first, which ends at once without their mark, and then as a
            // directory; m_pos is set again in between because WalkMrw moves it.
            if (!m_bDng && ReadU32(entry.value, v)) {
                const std::uint64_t block = base + v;
                WalkMrw(block);
                m_pos = block;
                WalkIfd(base);
            }
            break;
        case kTag50459: {
            // This block has a small header of its own: an order word, two skipped bytes and the
            // offset of a directory, counted from the block's start. The outer entries still to
            // come need the old order back, and directories inside the block do not count against
            // the outer limit.
            const std::uint16_t savedOrder = m_order;
            const unsigned savedDirectories = m_directories;
            std::uint16_t order = 0;
            m_pos = entry.value;
            if (Get2(order)) {
                m_order = order;
                std::uint16_t skipped = 0;
                Get2(skipped);
                if (Get4(v)) {
                    m_pos = entry.value + v;
                    WalkIfd(entry.value);
                }
            }
            m_directories = savedDirectories;
            m_order = savedOrder;
            break;
        }
        case kTagSonyOffset:
        case kTagSonyLength:
        case kTagSonyKey:
            // The Sony private directory is enciphered; its deciphering is the
            // decoder library's and not reachable from here, so it is not walked.
            break;
        default:
            break;
        }
    });
    // The visits may have left m_pos anywhere; WalkTiff reads the next link from here.
    m_pos = entriesEnd;
    return false;
}

void RawMetadataWalk::WalkExif(std::uint64_t base)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    WalkEntries(base, false);
}

void RawMetadataWalk::WalkGps(std::uint64_t base)
{
    // No depth guard is needed: GPS entries are only recorded and lead to no further directory.
    WalkEntries(base, true);
}

// The entries of an EXIF or GPS directory at the read position.
void RawMetadataWalk::WalkEntries(std::uint64_t base, bool gps)
{
    std::uint16_t entries = 0;
    if (!Get2(entries))
        return;
    WalkDirectory(base, entries, [&](const Entry& entry) {
        if (gps)
            CaptureRecord(entry, true);
        else
            CaptureExifEntry(entry, base);
    });
}

void RawMetadataWalk::WalkMakerNote(std::uint64_t base)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    // m_order is not touched before the checks below are passed, so their early returns have
    // nothing to restore.
    const std::uint16_t savedOrder = m_order;
    const QByteArray header = BytesAt(m_pos, 10);
    if (StartsWith(header, "KDK") || StartsWith(header, "VER") || StartsWith(header, "IIII") ||
        StartsWith(header, "MMMM") || StartsWith(header, "KC") || StartsWith(header, "MLY"))
        return;
    // Only a NIKON camera's preview directory (entry 0x11) is captured from a
    // maker note; no other maker's note leads anywhere the walk records.
    if (!m_make.startsWith("NIKON") || !m_bIsRaw)
        return;
    // This kind of note holds a TIFF header of its own 10 bytes in, and its offsets count from
    // there: for a note at 1000 the base is 1010, and an offset of 8 leads to 1018. Any other note
    // begins directly with its entry count and keeps the caller's base.
    if (header.size() == 10 && std::memcmp(header.constData(), "Nikon\0", 6) == 0) {
        base = m_pos + 10;
        m_pos = base;
        std::uint16_t order = 0;
        std::uint16_t magic = 0;
        std::uint32_t offset = 0;
        m_order = kOrderMotorola;
        if (!Get2(order)) {
            m_order = savedOrder;
            return;
        }
        m_order = order;
        // Here the magic number must be 42, unlike in WalkTiff.
        if (!Get2(magic) || magic != 42 || !Get4(offset)) {
            m_order = savedOrder;
            return;
        }
        m_pos = base + offset;
    }
    std::uint16_t entries = 0;
    if (Get2(entries) && entries <= kMaxMakerNoteEntries) {
        WalkDirectory(base, entries, [&](const Entry& entry) {
            std::uint32_t v = 0;
            if (entry.tag == kTagNikonPreviewIfd && ReadU32(entry.value, v)) {
                m_pos = base + v;
                WalkIfd(base);
            }
        });
    }
    // The EXIF entries that follow the maker note are in the order of the enclosing file.
    m_order = savedOrder;
}

// CIFF heaps, MOS records, MRW blocks, JPEG segments ------------------------

void RawMetadataWalk::WalkCiff(std::uint64_t offset, std::uint64_t length)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped || length < 4)
        return;
    // A heap lies inside the file; so does its table.
    if (offset > FileSize() || length > FileSize() - offset)
        return;
    // A heap ends with the offset of its table, counted from the heap's start. For a heap at 26 of
    // length 1000 that offset is read at 1022; a value of 900 puts the table at 926.
    std::uint32_t table = 0;
    if (!ReadU32(offset + length - 4, table) || table > length - 4)
        return;
    m_pos = offset + table;
    std::uint16_t records = 0;
    if (!Get2(records) || records == 0 || records > kMaxCiffRecords)
        return;
    for (unsigned i = 0; i < records && Budget(); ++i) {
        std::uint16_t type = 0;
        std::uint32_t recordLength = 0;
        std::uint32_t dataOffset = 0;
        if (!Get2(type) || !Get4(recordLength))
            break;
        // Of the record's 10 bytes, the type (2) and length (4) are read by now and the 4-byte
        // data offset is still to come. The position is kept because the data and sub-heaps lie
        // elsewhere.
        const std::uint64_t next = m_pos + 4;
        if (!Get4(dataOffset))
            break;
        m_pos = offset + dataOffset;
        // The high byte of the type tells how a record is stored: 0x300A gives 0x30, a sub-heap.
        const unsigned storage = type >> 8;
        if (storage == 0x28 || storage == 0x30) {
            // A sub-heap: only one that lies strictly inside this heap, so
            // that no heap can hold itself.
            const std::uint64_t end = std::uint64_t(dataOffset) + recordLength;
            if (end <= length && recordLength < length)
                WalkCiff(m_pos, recordLength);
        } else {
            CaptureCiffRecord(type, recordLength);
            // The walk's own view of the camera.
            std::uint32_t time = 0;
            if (type == 0x180E && ReadU32(m_pos, time))
                NoteTime({{}, std::time_t(time), false});
            // Make and model follow each other as two C strings: in "Canon", NUL, "EOS D30" the
            // make has 5 bytes and the model starts at 6.
            if (type == 0x080A) {
                const QByteArray bytes = BytesAt(m_pos, std::min<std::uint32_t>(recordLength, 128));
                m_make = CString(bytes).left(63);
                const qsizetype after = m_make.size() + 1;
                if (after < bytes.size())
                    m_model = CString(bytes.mid(after)).left(63);
            }
        }
        m_pos = next;
    }
}

void RawMetadataWalk::WalkMos(std::uint64_t offset)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    m_pos = offset;
    std::uint32_t signature = 0;
    while (Budget() && Get4(signature) && signature == 0x504B5453) {
        // A record is a signature (4), 4 skipped bytes, a name (40) and a length (4), then the
        // data. One at 100 has its data at 152, and with a length of 20 the next begins at 172.
        m_pos += 4;
        const QByteArray name = BytesAt(m_pos, 40);
        m_pos += 40;
        std::uint32_t length = 0;
        if (name.size() < 40 || !Get4(length))
            break;
        const std::uint64_t data = m_pos;
        CaptureMosRecord(CString(name), length);
        // The data may hold records itself; without a signature there the call returns at once. It
        // comes after the capture, which reads at m_pos, and the call moves that.
        WalkMos(data);
        // Records follow each other; a length past the file ends the chain.
        if (length > FileSize() - std::min(data, FileSize()))
            break;
        m_pos = data + length;
    }
}

void RawMetadataWalk::WalkMrw(std::uint64_t offset)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    const QByteArray head = BytesAt(offset, 4);
    if (head.size() < 4 || head[0] != '\0' || head[1] != 'M' || head[2] != 'R')
        return;
    const std::uint16_t savedOrder = m_order;
    // The mark's last byte names the order and is doubled into an order word: 'M' (0x4D) gives
    // 0x4D4D, 'I' (0x49) gives 0x4949.
    m_order = std::uint16_t(static_cast<unsigned char>(head[3]) * 0x101);
    m_pos = offset + 4;
    // The size leaves out the 8 bytes of mark and size: blocks at offset 0 with a size of 100 end
    // at 108.
    std::uint32_t size = 0;
    if (Get4(size)) {
        // The blocks end where the header says, and at the latest with the file.
        const std::uint64_t end = std::min<std::uint64_t>(offset + size + 8, FileSize());
        while (m_pos < end && Budget()) {
            const std::uint64_t block = m_pos;
            const QByteArray name = BytesAt(block, 4);
            m_pos += 4;
            std::uint32_t length = 0;
            if (name.size() < 4 || !Get4(length))
                break;
            if (name == QByteArrayView("\0TTW", 4))
                WalkTiff(m_pos);
            // Counted from the block's start, as WalkTiff moves m_pos. Even a block of length 0
            // moves on by 8 bytes, so the loop always advances.
            m_pos = block + 8 + std::uint64_t(length);
        }
    }
    m_order = savedOrder;
}

void RawMetadataWalk::WalkJpeg(std::uint64_t offset)
{
    DepthGuard depth(m_depth, kMaxDepth);
    if (!depth.Ok() || m_stopped)
        return;
    const QByteArray soi = BytesAt(offset, 2);
    if (soi != QByteArrayView("\xFF\xD8", 2))
        return;
    m_pos = offset + 2;
    while (Budget()) {
        const QByteArray head = BytesAt(m_pos, 4);
        const JpegStep step =
            StepJpegMarker(std::as_bytes(std::span(head.constData(), std::size_t(head.size()))));
        if (step.kind == JpegStepKind::Fill || step.kind == JpegStepKind::Standalone) {
            m_pos += step.size;
            continue;
        }
        if (step.kind != JpegStepKind::Segment)
            break;
        // The step covers the marker and the segment, and the length field counts its own 2 bytes.
        // A step of 18 at 100 gives a length of 16, a payload from 104 and an end at 118.
        const std::uint64_t length = step.size - 2; // the length field's value
        const std::uint64_t start = m_pos + 4;
        const std::uint64_t segmentEnd = start + length - 2;
        m_pos = start;
        // Set again for every segment, since a TIFF header in the one before may have left another
        // order.
        m_order = kOrderMotorola;
        if (step.marker == 0xC0 || step.marker == 0xC3)
            m_pos += 5;
        std::uint16_t order = 0;
        std::uint32_t headLength = 0;
        std::uint32_t heap = 0;
        if (Get2(order)) {
            m_order = order;
            // A payload may be a CIFF file in small: its heap starts behind the header and takes
            // the rest of the segment. The header must fit in the payload, or the subtraction
            // would wrap round.
            if (Get4(headLength) && Get4(heap) && heap == 0x48454150 && headLength <= length - 2)
                WalkCiff(start + headLength, length - 2 - headLength);
        }
        // In an EXIF segment the TIFF header follows the 6 bytes of "Exif" and two NULs. In other
        // segments WalkTiff gives up unless an order mark happens to stand there.
        WalkTiff(start + 6);
        m_pos = segmentEnd;
    }
}

// Capture hooks ---------------------------------------------------------------

QByteArray RawMetadataWalk::CopyValue(const Entry& entry, std::uint64_t bytes) const
{
    return BytesAt(entry.value, bytes);
}

void RawMetadataWalk::CaptureRecord(const Entry& entry, bool gps)
{
    // Types above DOUBLE have no value size to read by.
    if (entry.type > 12)
        return;
    const std::uint64_t size = TiffTypeSize(entry.type);
    std::uint64_t count = entry.count;
    // A record over the limit is left out whole and not cut.
    if (size * count > kMaxRecordBytes)
        return;
    if (size != 0 && entry.value + size * count > FileSize()) {
        // Only the values that are in the file, whole; none: no record.
        count = entry.value < FileSize() ? (FileSize() - entry.value) / size : 0;
        if (count == 0)
            return;
    }
    if (size == 0)
        count = entry.count;
    RawTagRecord record;
    record.wTag = entry.tag;
    record.wType = entry.type;
    record.dwCount = std::uint32_t(count);
    // A type without a size gives an empty array that is not null, and the record keeps the
    // entry's count.
    record.pData = size == 0 ? QByteArray("") : BytesAt(entry.value, size * count);
    m_capturedBytes += std::uint64_t(record.pData.size());
    if (gps)
        m_capture.AppendGps(std::move(record));
    else
        m_capture.AppendExif(std::move(record));
}

void RawMetadataWalk::CaptureTiffEntry(const Entry& entry)
{
    CaptureRecord(entry, false);
    const std::uint64_t typeSize = std::max<std::uint64_t>(TiffTypeSize(entry.type), 1);
    // 100 LONG values come to 400 bytes, where the count alone would copy only the first 100.
    const std::uint64_t valueBytes =
        std::min<std::uint64_t>(std::uint64_t(entry.count) * typeSize, kMaxCopyBytes);
    switch (entry.tag) {
    case kTagXmp: {
        const QByteArray copy =
            CopyValue(entry, std::min<std::uint64_t>(entry.count, kMaxCopyBytes));
        // A later packet replaces an earlier one, but an empty one does not.
        if (!copy.isEmpty())
            m_capture.m_pXmp = copy;
        break;
    }
    case kTagIptc: {
        // The record's bytes are count x the type's size: IPTC is often
        // written as LONG values.
        const QByteArray copy = CopyValue(entry, valueBytes);
        if (!copy.isEmpty())
            m_capture.m_pIptc = copy;
        break;
    }
    case kTagIccProfile:
    case kTagAsShotIccProfile:
        // The first profile met is kept, whichever of the two tags or a MOS record brings it.
        if (m_capture.m_pIcc.isNull()) {
            const QByteArray copy =
                CopyValue(entry, std::min<std::uint64_t>(entry.count, kMaxCopyBytes));
            if (!copy.isEmpty())
                m_capture.m_pIcc = copy;
        }
        break;
    case kTagMake:
        m_make = TextValue(entry, 63);
        break;
    case kTagModel:
        m_model = TextValue(entry, 63);
        break;
    case kTagImageDescription:
        m_description = TextValue(entry, 511);
        break;
    case kTagArtist:
        m_artist = TextValue(entry, 63);
        break;
    case kTagSoftware: {
        // A file written by one of these programs is no longer taken as a camera's own. Most names
        // are compared as prefixes, so that a version may follow.
        const QByteArray software = TextValue(entry, 63);
        if (StartsWith(software, "Adobe") || StartsWith(software, "dcraw") ||
            StartsWith(software, "UFRaw") || StartsWith(software, "Bibble") ||
            StartsWith(software, "Nikon Scan") || software == "Digital Photo Professional")
            m_bIsRaw = false;
        break;
    }
    case kTagDateTime: {
        NoteDate(TextValue(entry, 19));
        break;
    }
    case kTagDngVersion:
        // In a table sorted by tag this comes after Software, so a DNG written by a converter
        // counts as RAW again.
        m_bDng = true;
        m_bIsRaw = true;
        break;
    case kTagAsShotNeutral:
        m_bWhiteBalance = true;
        break;
    case kTagPanasonicWbRedLevel: {
        // A Panasonic main directory's white-balance level: the camera
        // recorded its white balance.
        std::uint16_t level = 0;
        if (entry.type == 3 && ReadU16(entry.value, level) && level != 0)
            m_bWhiteBalance = true;
        break;
    }
    default:
        break;
    }
}

void RawMetadataWalk::CaptureExifEntry(const Entry& entry, std::uint64_t base)
{
    switch (entry.tag) {
    case kTagExposureTime:
        // The entries handled by name here are kept as plain numbers, dates or copies and add no
        // tag record; only the default case does.
        m_capture.m_fExposureTime = ToFloat(RealValue(entry));
        return;
    case kTagFNumber:
        m_capture.m_fFNumber = ToFloat(RealValue(entry));
        return;
    case kTagIsoSpeed: {
        std::uint16_t iso = 0;
        if (ReadU16(entry.value, iso))
            m_iso = iso;
        return;
    }
    case kTagDateTimeOriginal:
    case kTagDateTimeDigitized: {
        // 19 characters are exactly the length of "YYYY:MM:DD HH:MM:SS". When both dates are
        // present, the one noted last takes precedence.
        NoteDate(TextValue(entry, 19));
        return;
    }
    case kTagShutterSpeedValue: {
        const double v = RealValue(entry);
        // The value is a base-2 logarithm: 7 stands for 1/128 second. 2 to the power 128 is beyond
        // a float, and such a value, like NaN, leaves m_shutter as it was.
        if (-v < 128)
            m_shutter = ToFloat(std::pow(2.0, -v));
        return;
    }
    case kTagApertureValue:
        // The f-number is the square root of 2 to the power of the value: 6 gives f/8.
        m_aperture = ToFloat(std::pow(2.0, RealValue(entry) / 2));
        return;
    case kTagFocalLength:
        m_focal = ToFloat(RealValue(entry));
        return;
    case kTagMakerNote: {
        const QByteArray copy =
            CopyValue(entry, std::min<std::uint64_t>(entry.count, kMaxCopyBytes));
        if (!copy.isEmpty())
            m_capture.m_pMakerNote = copy;
        const std::uint64_t position = m_pos;
        WalkMakerNote(base);
        m_pos = position;
        return;
    }
    case kTagPixelXDimension:
    case kTagPixelYDimension:
    case kTagCfaPattern:
        // The decoder's own (Kodak sensor sizes, the colour filter pattern).
        return;
    default:
        CaptureRecord(entry, false);
        return;
    }
}

void RawMetadataWalk::CaptureCiffRecord(std::uint16_t type, std::uint32_t length)
{
    if (length < 1 || length > kMaxCiffRecordBytes || m_pos >= FileSize())
        return;
    RawTagRecord record;
    record.wTag = type;
    record.wType = RAW_TYPE_CIFF;
    record.pData = BytesAt(m_pos, length);
    // A record that runs past the end of the file is cut, and the count follows the bytes held.
    // m_pos stays put, as WalkCiff reads the same data again.
    record.dwCount = std::uint32_t(record.pData.size());
    m_capturedBytes += std::uint64_t(record.pData.size());
    m_capture.AppendExif(std::move(record));
}

void RawMetadataWalk::CaptureMosRecord(const QByteArray& name, std::uint32_t length)
{
    // What is not in the file is neither read nor allocated.
    if (name == "icc_camera_profile") {
        if (m_capture.m_pIcc.isNull()) {
            const QByteArray profile = BytesAt(m_pos, length);
            if (!profile.isEmpty())
                m_capture.m_pIcc = profile;
        }
        return;
    }
    if (name == "NeutObj_neutrals" && !m_bWhiteBalance) {
        // Two numbers are enough, but the first two must not be 0, so "0 0 0 0" does not count as
        // a recorded white balance. Once one is known, the record passes on and becomes a text
        // pair.
        int neutrals[4] = {};
        if (std::sscanf(CString(BytesAt(m_pos, std::min<std::uint32_t>(length, 64))).constData(),
                        "%d %d %d %d", &neutrals[0], &neutrals[1], &neutrals[2],
                        &neutrals[3]) >= 2 &&
            neutrals[0] != 0 && neutrals[1] != 0)
            m_bWhiteBalance = true;
        return;
    }
    // Records with these names give no text pair.
    static const char* const kConsumed[] = {
        "JPEG_preview_data",       "ShootObj_back_type",        "icc_camera_to_tone_matrix",
        "CaptProf_color_matrix",   "CaptProf_number_of_planes", "CaptProf_raw_data_rotation",
        "CaptProf_mosaic_pattern", "ImgProf_rotation_angle",
    };
    for (const char* consumed : kConsumed)
        if (name == consumed)
            return;

    // A text begins with text bytes; only then is its value read (at most as
    // much as a metadata copy).
    const QByteArray probe = BytesAt(m_pos, std::min<std::uint32_t>(length, 8));
    // An empty record has no byte to fail on and gives a pair with an empty value.
    for (const char c : probe)
        if (!IsTextByte(static_cast<unsigned char>(c)))
            return;
    QByteArray pairName = name;
    pairName.replace('_', ' ');
    QByteArray value = CString(BytesAt(m_pos, std::min<std::uint32_t>(length, kMaxCopyBytes)));
    value.replace('\n', ' ');
    m_capture.AppendTextPair(platform::FromGbkLenient(pairName), platform::FromGbkLenient(value));
    m_capturedBytes += std::uint64_t(value.size());
}

// Gives the first value of an entry, whatever its count. A failed read and a zero denominator both
// give 0, so callers cannot tell them from a stored 0.
double RawMetadataWalk::RealValue(const Entry& entry) const
{
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint32_t u32b = 0;
    switch (entry.type) {
    case 3:
        return ReadU16(entry.value, u16) ? u16 : 0;
    // The cast brings back the sign: 0xFFFF is -1.
    case 8:
        return ReadU16(entry.value, u16) ? std::int16_t(u16) : 0;
    case 4:
        return ReadU32(entry.value, u32) ? u32 : 0;
    case 9:
        return ReadU32(entry.value, u32) ? std::int32_t(u32) : 0;
    case 5:
        if (!ReadU32(entry.value, u32) || !ReadU32(entry.value + 4, u32b))
            return 0;
        return u32b == 0 ? 0 : double(u32) / double(u32b);
    case 10:
        if (!ReadU32(entry.value, u32) || !ReadU32(entry.value + 4, u32b))
            return 0;
        return u32b == 0 ? 0 : double(std::int32_t(u32)) / double(std::int32_t(u32b));
    case 11: {
        if (!ReadU32(entry.value, u32))
            return 0;
        float f;
        std::memcpy(&f, &u32, 4);
        return f;
    }
    case 12: {
        if (!ReadU32(entry.value, u32) || !ReadU32(entry.value + 4, u32b))
            return 0;
        // Each half is already in the right order by itself; which one is the high half depends on
        // the file: Intel stores the low half first.
        const std::uint64_t bits = m_order == kOrderIntel ? (std::uint64_t(u32b) << 32) | u32
                                                          : (std::uint64_t(u32) << 32) | u32b;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: {
        const QByteArray first = BytesAt(entry.value, 1);
        return first.isEmpty() ? 0 : static_cast<unsigned char>(first[0]);
    }
    }
}

QByteArray RawMetadataWalk::TextValue(const Entry& entry, std::size_t maxLength) const
{
    // maxLength counts no terminator, and longer text is cut without notice. Only the first line
    // of what remains is returned.
    QByteArray text =
        CString(BytesAt(entry.value, std::min<std::uint64_t>(entry.count, maxLength)));
    const qsizetype newline = text.indexOf('\n');
    if (newline >= 0)
        text.truncate(newline);
    return text;
}
