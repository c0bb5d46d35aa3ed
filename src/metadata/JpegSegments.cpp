/*
 * Walks the marker segments ahead of a JPEG's scan and finds, collects or inserts segments on that
 * basis. StepJpegMarker classifies the bytes at one position, JpegSegmentWalker::Next repeats it
 * until a segment, the header's end or damage, and the searches below loop on Next. Since Next
 * returns nothing for both endings, callers that must tell them apart ask ReachedHeaderEnd
 * afterwards. WithIptcResource stands apart: it rewrites a list of resources, not a JPEG.
 */
#include "metadata/JpegSegments.h"

#include <algorithm>

JpegStep StepJpegMarker(std::span<const std::byte> head)
{
    const ByteReader r(head);
    const auto ff = r.U8(0);
    const auto code = r.U8(1);
    if (!ff || !code || *ff != 0xFF)
        return {};
    const std::uint8_t m = *code;
    // Only one byte is stepped over, so the second 0xFF is read again as a possible marker start:
    // FF FF E1 becomes FF E1.
    if (m == 0xFF)
        return {JpegStepKind::Fill, m, 1};
    // TEM, RST0-RST7 and SOI carry no length.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8))
        return {JpegStepKind::Standalone, m, 2};
    if (m == kMarkerSos || m == kMarkerEoi)
        return {JpegStepKind::HeaderEnd, m, 0};
    // 0xFF00 is a stuffed byte of entropy-coded data, never a marker here.
    const auto length = r.U16BE(2);
    // The length counts its own two bytes, so less than 2 is impossible; letting it through would
    // make the walker's step.size - 4 wrap around.
    if (m == 0x00 || !length || *length < 2)
        return {};
    return {JpegStepKind::Segment, m, 2 + std::size_t(*length)};
}

bool JpegSegment::Is(std::uint8_t app, std::string_view signature) const
{
    return marker == app && Data().Matches(0, signature.data(), signature.size());
}

JpegSegmentWalker::JpegSegmentWalker(std::span<const std::byte> jpeg) : m_file(jpeg)
{
    m_jpeg = m_file.Matches(0, "\xFF\xD8", 2);
    if (!m_jpeg)
        m_state = State::Damaged;
}

std::optional<JpegSegment> JpegSegmentWalker::Next()
{
    while (m_state == State::Walking) {
        // Near the end fewer than four bytes are passed. Each advance covers bytes already found
        // present, so m_pos does not pass the size and the subtraction cannot wrap.
        const JpegStep step =
            StepJpegMarker(m_file.Span(m_pos, std::min<std::size_t>(4, m_file.Size() - m_pos)));
        switch (step.kind) {
        case JpegStepKind::Fill:
        case JpegStepKind::Standalone:
            m_pos += step.size;
            continue;
        // m_pos stays on the SOS or EOI marker itself, and the changed state makes further calls
        // return nothing.
        case JpegStepKind::HeaderEnd:
            m_state = State::HeaderEnd;
            return std::nullopt;
        case JpegStepKind::Damage:
            m_state = State::Damaged;
            return std::nullopt;
        case JpegStepKind::Segment:
            break;
        }
        if (!m_file.Has(m_pos, step.size)) {
            m_state = State::Damaged;
            return std::nullopt;
        }
        JpegSegment segment{step.marker, m_pos, step.size, m_file.Span(m_pos + 4, step.size - 4)};
        m_pos += step.size;
        return segment;
    }
    return std::nullopt;
}

std::optional<std::vector<JpegSegment>> JpegHeaderSegments(std::span<const std::byte> jpeg,
                                                           std::size_t* headerEnd)
{
    JpegSegmentWalker walker(jpeg);
    std::vector<JpegSegment> segments;
    while (const auto segment = walker.Next())
        segments.push_back(*segment);
    // All or nothing: segments gathered before the damage are dropped too.
    if (!walker.ReachedHeaderEnd())
        return std::nullopt;
    if (headerEnd)
        *headerEnd = walker.HeaderEnd();
    return segments;
}

// The count is zero-based: 0 gives the end of the first segment. With too few segments the
// header's end is given instead.
std::optional<std::size_t> FindJpegInsertPoint(std::span<const std::byte> jpeg, std::uint32_t count)
{
    JpegSegmentWalker walker(jpeg);
    for (std::uint32_t n = 0;; ++n) {
        const auto segment = walker.Next();
        if (!segment)
            return walker.ReachedHeaderEnd() ? std::optional(walker.HeaderEnd()) : std::nullopt;
        if (n == count)
            return segment->offset + segment->size;
    }
}

QByteArray MakeJpegSegment(std::uint8_t marker, const QByteArray& data)
{
    if (std::size_t(data.size()) > kMaxJpegSegmentData)
        return {};
    // 300 data bytes give length 302, written as 01 2E, and a segment of 304 bytes with its
    // marker.
    const std::size_t length = std::size_t(data.size()) + 2;
    QByteArray segment;
    segment.reserve(qsizetype(length) + 2);
    segment.append(char(0xFF)).append(char(marker));
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(data);
    return segment;
}

bool InsertJpegSegment(QByteArray& jpeg, std::size_t at, std::uint16_t marker,
                       const QByteArray& data)
{
    // Checked first because MakeJpegSegment answers oversized data with an empty array, which
    // would insert nothing yet report success.
    if (std::size_t(data.size()) > kMaxJpegSegmentData || at > std::size_t(jpeg.size()))
        return false;
    jpeg.insert(qsizetype(at), MakeJpegSegment(std::uint8_t(marker & 0xFF), data));
    return true;
}

std::optional<std::pair<std::size_t, std::size_t>> FindXmpSegment(std::span<const std::byte> jpeg)
{
    JpegSegmentWalker walker(jpeg);
    while (const auto segment = walker.Next())
        if (segment->Is(kMarkerApp1, kXmpSignature))
            return std::pair{segment->offset, segment->offset + segment->size};
    return std::nullopt;
}

// The new resource takes the place of the first IPTC one; later duplicates are dropped, and
// without one it goes at the end. It is copied as given, so it must bring its own header and
// padding; an empty one removes the old.
std::optional<QByteArray> WithIptcResource(std::span<const std::byte> resources,
                                           const QByteArray& iptc)
{
    const ByteReader r(resources);
    QByteArray out;
    bool replaced = false;
    std::size_t pos = 0;
    while (pos < r.Size()) {
        const auto id = r.U16BE(pos + 4);
        const auto nameLength = r.U8(pos + 6);
        if (!id || !nameLength)
            return std::nullopt;
        // The length byte counts towards the padding: an empty name takes 2 bytes, one of 3 takes
        // 4.
        const std::size_t name = 1 + *nameLength + (*nameLength + 1) % 2; // padded to even
        const auto size = r.U32BE(pos + 6 + name);
        const std::size_t data = pos + 6 + name + 4;
        if (!size || !r.Has(data, *size))
            return std::nullopt;
        // Odd data has a pad byte outside its size, 5 taking 6; the minimum accepts a last
        // resource without it.
        const std::size_t end = std::min<std::size_t>(data + *size + *size % 2, r.Size());
        if (*id == kIptcResourceId) {
            if (!replaced)
                out += iptc;
            replaced = true;
        } else {
            const auto bytes = r.Span(pos, end - pos);
            out.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        }
        pos = end;
    }
    if (!replaced)
        out += iptc;
    return out;
}
