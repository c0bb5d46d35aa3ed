#include "makernotes/MakerNoteReach.h"

#include "metadata/IfdWalk.h"
#include "metadata/TiffTags.h"

#include <algorithm>
#include <cstdint>

namespace {

// A Nikon note with a TIFF header of its own ("Nikon\0\2", version, then the
// header at byte 10): its offsets count from that header.
constexpr std::size_t kNikonHeader = 10;
// The note's tag that points to its preview directory.
constexpr std::uint16_t kNikonPreviewIfd = 0x0011;

// The furthest byte of a directory's table and of its values, from base's start.
std::uint64_t DirectoryEnd(const ByteReader& base, const Ifd& ifd)
{
    std::uint64_t end = ifd.End() + 4;
    for (const IfdEntry& e : ifd)
        if (!e.InLine() && e.Value(base))
            end = std::max(end, e.ValueAt() + e.Size());
    return end;
}

std::uint64_t NikonReach(const ByteReader& note)
{
    ByteReader base = note.Sub(kNikonHeader);
    const auto order = base.U16BE(0);
    if (order != kByteOrderIntel && order != kByteOrderMotorola)
        return 0;
    base.SetOrder(*order);
    IfdWalk walk(base, 1, 2);
    const auto main = walk.Enter(base.U32(4).value_or(0));
    if (!main)
        return 0;
    std::uint64_t end = DirectoryEnd(base, *main);
    for (const IfdEntry& e : *main) {
        const auto at = e.tag == kNikonPreviewIfd ? e.Number(base) : std::nullopt;
        const auto preview = at ? walk.Enter(*at, 1) : std::nullopt;
        if (!preview)
            continue;
        end = std::max(end, DirectoryEnd(base, *preview));
        std::uint32_t start = 0, length = 0;
        for (const IfdEntry& p : *preview) {
            if (p.tag == kTagJpegOffset)
                start = p.Number(base).value_or(0);
            else if (p.tag == kTagJpegLength)
                length = p.Number(base).value_or(0);
        }
        if (start && length && base.Has(start, length))
            end = std::max(end, std::uint64_t(start) + length);
    }
    return kNikonHeader + end;
}

} // namespace

std::size_t MakerNoteReach(const ByteReader& note, std::size_t counted)
{
    std::uint64_t reach = counted;
    if (note.Matches(0, "Nikon\0\2", 7))
        reach = std::max(reach, NikonReach(note));
    return std::size_t(std::min<std::uint64_t>(reach, note.Size()));
}
