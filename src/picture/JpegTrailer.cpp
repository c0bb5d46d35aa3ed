/*
 * Finds the byte at which a JPEG's picture ends and hands out what lies behind it. JpegPictureEnd
 * walks the header segments and then the scans up to EOI, and the trailer functions cut the source
 * at that point. TrailerBehind also patches the multi-picture index inside the caller's head, so
 * the head must be written out after that call, not before.
 */
#include "picture/JpegTrailer.h"

#include "metadata/ByteReader.h"
#include "metadata/JpegSegments.h"
#include "picture/MetadataWriteBack.h"

#include <cstring>
#include <span>

namespace {

// The length is given because the signature's fourth byte is a NUL, at which a plain C string
// would end.
constexpr std::string_view kMpfSignature{"MPF\0", 4};

std::span<const std::byte> SpanOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

// The next 0xFF at or after pos that starts a marker: not a stuffed 0xFF00,
// a restart marker or fill. Entropy-coded data holds no other 0xFF.
std::size_t NextMarker(const QByteArray& jpeg, std::size_t pos)
{
    const std::size_t size = std::size_t(jpeg.size());
    const char* data = jpeg.constData();
    // The search leaves out the last byte, so that a code byte always follows the 0xFF found.
    while (pos + 1 < size) {
        const void* ff = std::memchr(data + pos, 0xFF, size - pos - 1);
        if (!ff)
            return size;
        pos = std::size_t(static_cast<const char*>(ff) - data);
        const auto code = static_cast<unsigned char>(data[pos + 1]);
        // One step is enough: in FF FF D9 the second FF is looked at next and found to start the
        // marker.
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0xFF)
            ++pos;
        else
            return pos;
    }
    return size;
}

// Where the MPF index's header stands in a JPEG header; nothing without one.
std::optional<std::size_t> MpfHeader(const QByteArray& jpeg)
{
    JpegSegmentWalker walker(SpanOf(jpeg));
    while (const auto segment = walker.Next())
        if (segment->Is(kMarkerApp2, kMpfSignature))
            return segment->offset + 4 + kMpfSignature.size();
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> JpegPictureEnd(const QByteArray& jpeg)
{
    JpegSegmentWalker walker(SpanOf(jpeg));
    while (walker.Next()) {
    }
    if (!walker.ReachedHeaderEnd())
        return std::nullopt;
    const ByteReader r(SpanOf(jpeg));
    std::size_t pos = walker.HeaderEnd();
    // Scans, and the tables between them, until EOI.
    while (true) {
        // The inner min keeps the subtraction from wrapping below zero should pos lie past the
        // end.
        const JpegStep step = StepJpegMarker(
            r.Span(pos, std::min<std::size_t>(4, r.Size() - std::min(pos, r.Size()))));
        if (step.kind == JpegStepKind::HeaderEnd && step.marker == kMarkerEoi)
            return pos + 2;
        if (step.kind == JpegStepKind::HeaderEnd) { // SOS: its header, then its data
            // The length counts its own two bytes: with SOS at 600 and a length of 12, the scan
            // data starts at 614.
            const auto length = r.U16BE(pos + 2);
            if (!length || !r.Has(pos + 2, *length))
                return std::nullopt;
            pos = NextMarker(jpeg, pos + 2 + *length);
        } else if (step.kind == JpegStepKind::Damage || !r.Has(pos, step.size)) {
            return std::nullopt;
        } else {
            pos += step.size;
        }
    }
}

QByteArray JpegTrailer(const QByteArray& jpeg)
{
    const std::optional<std::size_t> end = JpegPictureEnd(jpeg);
    if (!end || *end >= std::size_t(jpeg.size()))
        return {};
    return jpeg.sliced(qsizetype(*end));
}

QByteArray TrailerForTurned(QByteArray& turned, const QByteArray& source)
{
    return TrailerBehind(turned, std::size_t(turned.size()), source);
}

QByteArray TrailerBehind(QByteArray& head, std::size_t pictureEnd, const QByteArray& source)
{
    const std::optional<std::size_t> oldEnd = JpegPictureEnd(source);
    if (!oldEnd || *oldEnd >= std::size_t(source.size()))
        return {};
    const std::size_t newEnd = pictureEnd;
    const std::optional<std::size_t> oldHeader = MpfHeader(source);
    const std::optional<std::size_t> newHeader = MpfHeader(head);
    // Without an index in front of the picture's end on both sides, head stays as it is and the
    // trailer is still returned.
    if (oldHeader && newHeader && *oldHeader < *oldEnd && *newHeader < newEnd) {
        const std::size_t from = *oldEnd - *oldHeader;
        // Signed, as the picture may shrink. Header at 100 and end at 5000 give from 4900; a new
        // header at 120 and end at 6020 give 5900, so delta is 1000.
        const std::int64_t delta = std::int64_t(newEnd - *newHeader) - std::int64_t(from);
        MoveMpfPictures(head, *newHeader, from, delta, std::uint32_t(newEnd));
    }
    return source.sliced(qsizetype(*oldEnd));
}

bool RemoveMpfIndex(QByteArray& head)
{
    JpegSegmentWalker walker(SpanOf(head));
    while (const auto segment = walker.Next()) {
        if (segment->Is(kMarkerApp2, kMpfSignature)) {
            // The walker looks into head's own bytes, which this moves, so the walk must not go on
            // afterwards.
            head.remove(qsizetype(segment->offset), qsizetype(segment->size));
            return true;
        }
    }
    return false;
}
