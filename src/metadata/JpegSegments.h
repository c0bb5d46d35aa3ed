#pragma once

#include "metadata/ByteReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The segment level of a JPEG file: the one walk every reader and writer of
// the program steps with, and the signatures of the APP segments it knows.
// From SOI on the header is a run of markers. A marker is 0xFF and a code;
// 0xFF bytes in front of it are fill. RSTn, TEM and a stray SOI stand alone;
// every other marker but SOS and EOI is followed by a 2-byte big-endian length
// that counts itself, then its data. SOS or EOI ends the header.

// Signatures at the start of an APP segment's data, NULs included.
inline constexpr std::string_view kExifSignature{"Exif\0\0", 6};
inline constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view kExtendedXmpSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
inline constexpr std::string_view kIccSignature{"ICC_PROFILE\0", 12};
inline constexpr std::string_view kPhotoshopSignature{"Photoshop 3.0\0", 14};

// The signature of an XMP APP1 segment, as the writers use it.
inline constexpr const char* kXmpApp1Signature = kXmpSignature.data();
inline constexpr std::size_t kXmpApp1SignatureLength = kXmpSignature.size();

inline constexpr std::uint8_t kMarkerApp0 = 0xE0;
inline constexpr std::uint8_t kMarkerApp1 = 0xE1;
inline constexpr std::uint8_t kMarkerApp2 = 0xE2;
inline constexpr std::uint8_t kMarkerApp13 = 0xED;
inline constexpr std::uint8_t kMarkerApp14 = 0xEE;
inline constexpr std::uint8_t kMarkerSos = 0xDA;
inline constexpr std::uint8_t kMarkerEoi = 0xD9;

// The most data one segment can hold: its length field counts itself too.
inline constexpr std::size_t kMaxJpegSegmentData = 0xFFFF - 2;

// What stands at a position of the header.
enum class JpegStepKind
{
    Fill,       // a 0xFF in front of a marker: one byte
    Standalone, // RSTn, TEM or SOI: two bytes, no length
    Segment,    // a marker with a length: `size` bytes
    HeaderEnd,  // SOS or EOI
    Damage,     // no marker, a length below 2, or the bytes end
};

struct JpegStep
{
    JpegStepKind kind = JpegStepKind::Damage;
    std::uint8_t marker = 0;
    std::size_t size = 0; // bytes from the position to the next one
};

// The rule of the walk, for readers that step through a file with small reads:
// what the (up to) four bytes at a position say. Whether a segment's data lies
// inside the file is for the caller to check.
JpegStep StepJpegMarker(std::span<const std::byte> head);

// One segment of the header.
struct JpegSegment
{
    std::uint8_t marker = 0;
    std::size_t offset = 0;          // of its marker's 0xFF
    std::size_t size = 0;            // marker, length field and data
    std::span<const std::byte> data; // after the length field

    // The data, read big-endian.
    ByteReader Data() const { return ByteReader(data); }
    bool Is(std::uint8_t app, std::string_view signature) const;
    // The data after a signature that Is() matched.
    std::span<const std::byte> After(std::string_view signature) const
    {
        return data.subspan(signature.size());
    }
};

// Walks the segments of a JPEG file's header in a span, one Next() at a time.
class JpegSegmentWalker
{
public:
    explicit JpegSegmentWalker(std::span<const std::byte> jpeg);

    // The next segment; nothing when the header ended or is damaged.
    std::optional<JpegSegment> Next();

    // False when the bytes do not start with SOI.
    bool IsJpeg() const { return m_jpeg; }
    // True once SOS or EOI was reached; false while walking and on damage.
    bool ReachedHeaderEnd() const { return m_state == State::HeaderEnd; }
    // Where SOS or EOI stands once reached.
    std::size_t HeaderEnd() const { return m_pos; }

private:
    enum class State
    {
        Walking,
        HeaderEnd,
        Damaged,
    };
    ByteReader m_file;
    std::size_t m_pos = 2;
    bool m_jpeg = false;
    State m_state = State::Walking;
};

// The segments of a JPEG header, with where its scan (SOS) or end (EOI)
// begins; nothing when the header is damaged before it.
std::optional<std::vector<JpegSegment>> JpegHeaderSegments(std::span<const std::byte> jpeg,
                                                           std::size_t* headerEnd);

// APPn and COM: the segments that describe a picture rather than code it.
inline bool IsJpegMetadataMarker(std::uint8_t marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// Where a new segment goes so that `count` + 1 segments stand in front of it:
// the position after that many segments, counted from SOI. When the file's
// header ends (SOS or EOI) first, the position of that marker, so the segment
// still lands in the header. Nothing when the bytes are not a JPEG file or a
// segment is cut off.
std::optional<std::size_t> FindJpegInsertPoint(std::span<const std::byte> jpeg,
                                               std::uint32_t count);

// A whole segment (marker, length, data); empty when the data does not fit one.
QByteArray MakeJpegSegment(std::uint8_t marker, const QByteArray& data);

// Inserts a segment (marker, length, data) at a position. FALSE, with the bytes
// unchanged, when the data does not fit one segment.
bool InsertJpegSegment(QByteArray& jpeg, std::size_t at, std::uint16_t marker,
                       const QByteArray& data);

// Start and end (one past the last byte) of the first XMP APP1 segment in the
// file's header; nothing when there is none or the header is damaged.
std::optional<std::pair<std::size_t, std::size_t>> FindXmpSegment(std::span<const std::byte> jpeg);

// The Photoshop resource that holds the IPTC record.
inline constexpr std::uint16_t kIptcResourceId = 0x0404;

// A block of Photoshop resources with its IPTC resource replaced by `iptc` (a
// whole resource, or nothing to take it out), or with it added at the end;
// nothing when a resource runs past the block.
std::optional<QByteArray> WithIptcResource(std::span<const std::byte> resources,
                                           const QByteArray& iptc);
