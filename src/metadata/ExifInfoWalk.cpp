#include "metadata/ExifInfo.h"
#include "metadata/IfdWalk.h"
#include "metadata/JpegSegments.h"
#include "metadata/MakerNoteReader.h"
#include "metadata/TiffTags.h"
#include "metadata/ValueName.h"

#include <cstring>
#include <optional>

// The container walks: a JPEG file segment by segment up to its scan, a TIFF
// file through its first directory. Every read goes through the file's
// ByteReader; a read that would leave the file is a short read.

namespace {

// The coding process of each SOFn marker.
constexpr auto kCodingProcesses = ValueNames({
    {0xFFC0, "Baseline DCT, Huffman coding"},
    {0xFFC1, "Extended sequential DCT, Huffman coding"},
    {0xFFC2, "Progressive DCT, Huffman coding"},
    {0xFFC3, "Lossless, Huffman coding"},
    {0xFFC5, "Sequential DCT, differential Huffman coding"},
    {0xFFC6, "Progressive DCT, differential Huffman coding"},
    {0xFFC7, "Lossless, Differential Huffman coding"},
    {0xFFC9, "Extended sequential DCT, arithmetic coding"},
    {0xFFCA, "Progressive DCT, arithmetic coding"},
    {0xFFCB, "Lossless, arithmetic coding"},
    {0xFFCD, "Sequential DCT, differential arithmetic coding"},
    {0xFFCE, "Progressive DCT, differential arithmetic coding"},
    {0xFFCF, "Lossless, differential arithmetic coding"},
});

// The record of an APP12 "Ducky" segment that holds the saved quality.
constexpr std::uint16_t kDuckyQuality = 1;

// Marker, length field and signature in front of an XMP packet.
constexpr std::uint32_t kXmpHeaderLength = 2 + kXmpSignature.size();

// An Exif directory that states more entries than this is not read.
constexpr std::uint16_t kMaxExifEntries = 101;

} // namespace

bool CExifInfo::ParseJpegMarkers(const ByteReader& file)
{
    if (!file.Matches(0, "\xFF\xD8", 2))
        return false;
    bool xmpMark = false;
    bool app13Mark = false;
    JpegSegmentWalker walker(file.Bytes());
    while (const auto segment = walker.Next()) {
        const auto m = std::uint16_t(0xFF00 | segment->marker);
        const std::uint32_t L = std::uint32_t(segment->size - 2);
        const std::size_t data = segment->offset + 4; // first byte of the segment's data
        // Whether the segment begins with a five-byte signature followed by
        // at least seven bytes; nothing when the file ends first.
        const auto signedBlock = [&](const char* signature) -> std::optional<bool> {
            if (!file.Has(data, 5))
                return std::nullopt;
            if (!file.Matches(data, signature, 5))
                return false;
            if (!file.Has(data + 5, 7))
                return std::nullopt;
            return true;
        };

        if (const char* process = FindValueName(kCodingProcesses, m)) {
            if (L >= 6) {
                const auto precision = file.U8(data);
                const auto height = file.U16BE(data + 1);
                const auto width = file.U16BE(data + 3);
                const auto components = file.U8(data + 5);
                if (!components)
                    return false;
                RecordTagText(this, GROUP_FILEINFO, 1, "%s", process);
                RecordTagText(this, GROUP_FILEINFO, 4, "%u", unsigned(*width));
                RecordTagText(this, GROUP_FILEINFO, 3, "%u", unsigned(*height));
                RecordTagText(this, GROUP_FILEINFO, 0x102, "%u", unsigned(*precision));
                RecordTagText(this, GROUP_FILEINFO, 2, "%u", unsigned(*components));
            }
        } else if (m == 0xFFE0) { // APP0
            if (L >= 12) {
                const auto jfif = signedBlock("JFIF\0");
                if (!jfif)
                    return false;
                if (*jfif) {
                    const unsigned major = *file.U8(data + 5);
                    const unsigned minor = *file.U8(data + 6);
                    const unsigned units = *file.U8(data + 7);
                    RecordTagText(this, GROUP_FILEINFO, 0x10, "%d.%.2d", major, minor);
                    if (units == 0)
                        RecordTagText(this, GROUP_FILEINFO, 0x11, "None");
                    else if (units == 1)
                        RecordTagText(this, GROUP_FILEINFO, 0x11, "inches");
                    else if (units == 2)
                        RecordTagText(this, GROUP_FILEINFO, 0x11, "cm");
                    RecordTagText(this, GROUP_FILEINFO, 0x12, "%u",
                                  unsigned(*file.U16BE(data + 8)));
                    RecordTagText(this, GROUP_FILEINFO, 0x13, "%u",
                                  unsigned(*file.U16BE(data + 10)));
                }
            }
        } else if (m == 0xFFE1) { // APP1: EXIF or XMP
            if (!file.Has(data, 6))
                return false;
            if (file.Matches(data, kExifSignature.data(), 5)) {
                if (!ReadByteOrder(file, data + 6))
                    return false;
            } else {
                if (!file.Has(data, kXmpSignature.size()))
                    return false;
                // A segment too short to hold the signature has no packet.
                if (file.Matches(data, kXmpSignature.data(), kXmpSignature.size()) &&
                    L >= kXmpHeaderLength) {
                    const std::size_t size = L - kXmpHeaderLength;
                    KeepXmp(file.Span(data + kXmpSignature.size(), size));
                    xmpMark = true;
                }
            }
        } else if (m == 0xFFE2) { // APP2: ICC profile
            if (L > 144 && segment->Is(kMarkerApp2, kIccSignature)) {
                // Chunk number and count, then the profile, which begins with
                // its own size. Only a profile that lies whole inside this one
                // segment is read.
                const std::size_t profile = data + 14;
                const auto size = file.U32BE(profile);
                if (size && *size < L && *size <= L - 16 && file.Has(profile, *size))
                    DecodeIccProfile(file.Span(profile, *size));
            }
        } else if (m == 0xFFEC) { // APP12: Ducky
            if (L >= 14) {
                if (!file.Has(data, 6))
                    return false;
                if (file.Matches(data, "Ducky", 5)) {
                    // The records follow the five signature bytes.
                    const auto tag = file.U16BE(data + 5);
                    const auto n = file.U16BE(data + 7);
                    if (!tag || !n)
                        return false;
                    // A quality record holds four bytes; a shorter one is ignored.
                    if (*n < L - 10 && *n >= 4) {
                        if (!file.Has(data + 9, *n))
                            return false;
                        if (*tag == kDuckyQuality)
                            RecordTagText(this, GROUP_PHOTOSHOP, 1, "%u",
                                          unsigned(*file.U16BE(data + 9 + 2)));
                    }
                }
            }
        } else if (m == 0xFFED) { // APP13: Photoshop resources
            app13Mark = true;
            WalkImageResources(segment->data);
        } else if (m == 0xFFEE) { // APP14: Adobe
            if (L >= 13) {
                const auto adobe = signedBlock("Adobe");
                if (!adobe)
                    return false;
                if (*adobe) {
                    const unsigned version = *file.U16BE(data + 5);
                    const unsigned flags0 = *file.U16BE(data + 7);
                    const unsigned transform = *file.U8(data + 11);
                    RecordTagText(this, GROUP_PHOTOSHOP, 0x1000, "%u", version);
                    if (flags0 & 0x4000)
                        RecordTagText(this, GROUP_PHOTOSHOP, 0x1001,
                                      "Encoded with Blend=1 downsampling");
                    if (transform == 0)
                        RecordTagText(this, GROUP_PHOTOSHOP, 0x1003, "Unknown (RGB or CMYK)");
                    else if (transform == 1)
                        RecordTagText(this, GROUP_PHOTOSHOP, 0x1003, "YCbCr");
                    else if (transform == 2)
                        RecordTagText(this, GROUP_PHOTOSHOP, 0x1003, "YCCK");
                }
            }
        }

        if (!xmpMark)
            ++m_nXmpSegment;
        if (!app13Mark)
            ++m_nIptcSegment;
    }
    return walker.ReachedHeaderEnd();
}

bool CExifInfo::ReadByteOrder(const ByteReader& bytes, std::size_t at)
{
    const auto order = bytes.U16BE(at);
    if (!order)
        return false;
    m_wByteOrder = *order;
    if (m_wByteOrder != kByteOrderIntel && m_wByteOrder != kByteOrderMotorola)
        return false;
    RecordTagText(this, GROUP_FILEINFO, 0, "%c%c", char(m_wByteOrder >> 8),
                  char(m_wByteOrder & 0xFF));
    return true;
}

bool CExifInfo::ParseTiffFile(const ByteReader& bytes)
{
    if (!ReadByteOrder(bytes, 0))
        return false;
    const ByteReader file(bytes.Bytes(), m_wByteOrder);
    const auto magic = file.U16(2);
    const auto first = file.U32(4);
    if (!magic || *magic != 42 || !first || *first >= file.Size())
        return false;

    // A value that does not lie inside the file has no bytes.
    auto valueOf = [&file](const IfdEntry& entry) {
        const auto value = entry.Value(file);
        return value ? value->Bytes() : std::span<const std::byte>();
    };
    QString text;
    auto format = [this, &text, &valueOf](const IfdEntry& entry) {
        const std::span<const std::byte> value = valueOf(entry);
        if (value.empty())
            return;
        FormatStandardTag(text, value, entry.tag, entry.type, entry.count, true);
        AddTagText(entry.tag, text);
    };

    IfdWalk walk(file, 1, 2);
    const auto ifd0 = walk.Enter(*first);
    if (!ifd0)
        return false;
    for (const IfdEntry entry : *ifd0) {
        if (entry.tag == kTagIptc) {
            if (const auto value = valueOf(entry); !value.empty())
                ParseIptc(value);
        } else if (entry.tag == kTagExifIfd) {
            const auto at = entry.Number(file);
            const auto exif = at ? walk.Enter(*at, 1) : std::nullopt;
            if (!exif || exif->Count() >= kMaxExifEntries)
                continue;
            for (const IfdEntry e : *exif) {
                const std::span<const std::byte> value = valueOf(e);
                if (e.tag == kTagMakerNote && value.size() > 4) {
                    if (const MakerNoteReader* notes = RegisteredMakerNoteReader())
                        notes->ParseMakerNote(*this, ByteReader(value, m_wByteOrder));
                } else {
                    format(e);
                }
            }
        } else {
            format(entry);
        }
    }
    // A directory that runs past the file is read as far as it goes.
    return ifd0->Complete();
}
