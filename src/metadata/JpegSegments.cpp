#include "metadata/JpegSegments.h"

#include "metadata/ByteReader.h"

namespace {

constexpr std::uint16_t kMarkerSoi = 0xFFD8;
constexpr std::uint16_t kMarkerEoi = 0xFFD9;
constexpr std::uint16_t kMarkerSos = 0xFFDA;
constexpr std::uint16_t kMarkerApp1 = 0xFFE1;

// One segment of the header: its marker, where it starts and where the next
// one begins.
struct Segment
{
    std::uint16_t marker;
    std::size_t start;
    std::size_t next;
};

// The segment at pos: nothing when no marker stands there or its length runs
// past the end. SOS and EOI come back with next == start.
std::optional<Segment> SegmentAt(const ByteReader& file, std::size_t pos)
{
    const auto marker = file.U16BE(pos);
    if (!marker || (*marker >> 8) != 0xFF)
        return std::nullopt;
    if (*marker == kMarkerSos || *marker == kMarkerEoi)
        return Segment{*marker, pos, pos};
    const auto length = file.U16BE(pos + 2);
    if (!length || *length < 2 || !file.Has(pos + 2, *length))
        return std::nullopt;
    return Segment{*marker, pos, pos + 2 + *length};
}

bool StartsWithSoi(const ByteReader& file)
{
    const auto soi = file.U16BE(0);
    return soi && *soi == kMarkerSoi;
}

} // namespace

std::optional<std::size_t> FindJpegInsertPoint(std::span<const std::byte> jpeg, std::uint32_t count)
{
    const ByteReader file(jpeg);
    if (!StartsWithSoi(file))
        return std::nullopt;
    std::size_t pos = 2;
    for (std::uint32_t n = 0;; ++n) {
        const auto segment = SegmentAt(file, pos);
        if (!segment)
            return std::nullopt;
        if (segment->next == segment->start)
            return segment->start;
        pos = segment->next;
        if (n == count)
            return pos;
    }
}

bool InsertJpegSegment(QByteArray& jpeg, std::size_t at, std::uint16_t marker,
                       const QByteArray& data)
{
    if (std::size_t(data.size()) > kMaxJpegSegmentData || at > std::size_t(jpeg.size()))
        return false;
    const std::size_t length = std::size_t(data.size()) + 2;
    QByteArray segment;
    segment.reserve(qsizetype(length) + 2);
    segment.append(char(marker >> 8)).append(char(marker & 0xFF));
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(data);
    jpeg.insert(qsizetype(at), segment);
    return true;
}

std::optional<std::pair<std::size_t, std::size_t>> FindXmpSegment(std::span<const std::byte> jpeg)
{
    const ByteReader file(jpeg);
    if (!StartsWithSoi(file))
        return std::nullopt;
    std::size_t pos = 2;
    for (;;) {
        const auto segment = SegmentAt(file, pos);
        if (!segment || segment->next == segment->start)
            return std::nullopt;
        if (segment->marker == kMarkerApp1 &&
            segment->next - segment->start >= 4 + kXmpApp1SignatureLength &&
            file.Matches(segment->start + 4, kXmpApp1Signature, kXmpApp1SignatureLength))
            return std::pair{segment->start, segment->next};
        pos = segment->next;
    }
}
