// The maker-note entry: recognises the note's header, fixes the byte order
// and the maker code, finds where the directory begins and how its stored
// offsets relate to the note, and has the directory walked.

#include "makernotes/MakerNoteWalker.h"

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteHeaders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"
#include "metadata/IfdWalk.h"
#include "metadata/ValueTexts.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

using namespace std::string_view_literals;

namespace {

std::uint16_t OtherByteOrder(std::uint16_t order)
{
    return order == kByteOrderMotorola ? kByteOrderIntel : kByteOrderMotorola;
}

bool BeginsWithDigit(const QString& text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

// Walks a chain of directories, each linked to the next by the 32-bit value
// after its entries (Nikon and Fujifilm notes). The chain ends on a zero link,
// a link outside the note, a directory that cannot be walked, a directory met
// before, or after kMaxMakerNoteChain directories.
void WalkDirectoryChain(MakerNoteSink& sink, const ByteReader& base, std::uint32_t first,
                        MakerNoteWalkContext& context)
{
    ByteReader ordered = base;
    ordered.SetOrder(sink.ByteOrder());
    IfdWalk walk(ordered, 0, kMaxMakerNoteChain);
    std::uint32_t offset = first;
    while (offset != 0 && offset < base.Size()) {
        const auto dir = walk.Enter(offset);
        if (!dir)
            return;
        std::size_t position = offset;
        if (!FindMakerNoteBase(sink, base, position, context))
            return;
        // The link follows the last entry, however the walk of the entries went.
        const auto link = dir->Next();
        if (!link)
            return;
        offset = *link;
    }
}

// Nikon notes that begin "Nikon": a TIFF header of their own at byte 10, from
// which the directory chain and its offsets are counted.
bool ParseNikonTiffNote(MakerNoteSink& sink, const ByteReader& note)
{
    ByteReader tiff = note.Sub(10);
    const auto order = tiff.U16BE(0);
    if (!order)
        return false;
    tiff.SetOrder(*order);
    const auto magic = tiff.U16(2);
    if (!magic || *magic != 42)
        return false;
    sink.SetByteOrder(*order);

    std::vector<MakerNoteEntry> deferred;
    MakerNoteWalkContext context;
    context.deferred = &deferred;
    context.ownTiffHeader = true;
    WalkDirectoryChain(sink, tiff, tiff.U32(4).value_or(0), context);
    if (deferred.empty())
        return true;

    // The second pass deciphers what the first kept back, keyed by the shutter
    // count and the serial number; without a shutter count it cannot.
    const QString* shutterCount = sink.Row(0xA7);
    if (!shutterCount)
        return true;
    std::uint32_t serial = 0;
    if (const QString* serialRow = sink.Row(0x1D))
        serial = std::uint32_t(LeadingInt(*serialRow));
    if (serial == 0)
        serial = sink.Model().contains(QLatin1String("d50")) ? 0x22 : 0x60;
    sink.SetNikonKey(serial, std::uint32_t(LeadingInt(*shutterCount)));
    for (MakerNoteEntry& entry : deferred) {
        entry.mayDefer = false;
        DecodeNikonMakerNote(entry, sink);
    }
    return true;
}

// After a Canon walk: a lens description that is not a lens number means
// nothing on a compact camera (or any camera but an EOS), so it goes; then the
// lens name is resolved from the lens type.
void FinishCanonMakerNote(MakerNoteSink& sink, bool walked)
{
    if (walked) {
        const QString* lens = sink.Row(0x1022);
        if (lens && !BeginsWithDigit(*lens)) {
            const QString* cameraType = sink.Row(0x4026);
            if ((cameraType && *cameraType == QLatin1String("Compact")) ||
                !sink.Model().startsWith(QLatin1String("eos")))
                sink.Erase(0x1022);
        }
    }
    ResolveCanonLens(sink);
}

bool FindNikonD1MakerNoteBase(MakerNoteSink& sink, const ByteReader& dir, std::size_t& position,
                              unsigned entryCount, MakerNoteWalkContext& context)
{
    // The D1 models count their offsets from the EXIF block; the data area is
    // taken to begin right after the count, the entries and the link.
    std::uint32_t smallest = 0;
    bool anyOutOfLine = false;
    const Ifd ifd(dir, position, entryCount);
    if (!ifd.Complete())
        return false;
    for (const IfdEntry entry : ifd) {
        if (TiffTypeSize(entry.type) == 0)
            return false;
        if (!entry.InLine()) {
            smallest = anyOutOfLine ? std::min(smallest, entry.field) : entry.field;
            anyOutOfLine = true;
        }
    }
    if (!anyOutOfLine)
        return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, 0, context);
    MakerNoteWalkContext plain = context.Plain();
    const std::uint32_t correction = smallest - (12 * entryCount + 6);
    return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, correction, plain);
}

// Olympus notes (and the Epson, Sony and Minolta notes of the Olympus layout)
// count their offsets from the EXIF block; the camera text that tag 0x209
// holds tells how, or else the picture file itself.
bool FindOlympusMakerNoteBase(MakerNoteSink& sink, const ByteReader& dir, std::size_t& position,
                              unsigned entryCount, MakerNoteWalkContext& context)
{
    const std::size_t first = position;
    std::string_view cameraText = "OLYMPUS DIGITAL CAMERA"sv;
    bool epson = false;
    if (sink.Make().contains(QLatin1String("epson"))) {
        cameraText = "EPSON DIGITAL CAMERA"sv;
        epson = true;
    } else if (sink.Make().contains(QLatin1String("sony"))) {
        cameraText = "MP9Q3"sv;
        std::size_t copy = first;
        if (RepairSubIfdOffsetByText(sink, dir, 0x207, cameraText, entryCount, copy, 1, context))
            return true;
    }
    position = first;
    if (RepairSubIfdOffsetByText(sink, dir, 0x209, cameraText, entryCount, position, 0, context))
        return true;
    position = first;
    if (epson) {
        if (RepairSubIfdOffsetByText(sink, dir, 0x209, "EPSON DIGITAL STILL CAMERA"sv, entryCount,
                                     position, 0, context))
            return true;
    } else if (sink.Model().contains(QLatin1String("e-10"))) {
        if (RepairSubIfdOffsetByText(sink, dir, 0x209, "E-10"sv, entryCount, position, 0, context))
            return true;
    }
    position = first;
    if (LocateOlympusMakerNoteIfd(sink, entryCount, dir, position, cameraText))
        return true;
    position = first;
    return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, 0, context);
}

} // namespace

bool ParseMakerNote(MakerNoteSink& sink, const ByteReader& note)
{
    const MakerNoteHeader& header = FindMakerNoteHeader(note, sink.MakerCode());
    if (header.setsMaker != 0)
        sink.SetMakerCode(header.setsMaker);
    if (header.orderFollows) {
        const auto order = note.U16BE(4);
        if (order == kByteOrderIntel || order == kByteOrderMotorola)
            sink.SetByteOrder(*order);
    }

    MakerNoteWalkContext context;
    switch (header.form) {
    case MakerNoteForm::NikonTiff:
        return ParseNikonTiffNote(sink, note);
    case MakerNoteForm::NikonPlain:
        if (IsNikonD1Model(sink.Model()))
            FindMakerNoteBaseAnyOrder(sink, note, 0, context);
        return true;
    case MakerNoteForm::Canon:
        FinishCanonMakerNote(sink, FindMakerNoteBaseAnyOrder(sink, note, 0, context));
        return true;
    case MakerNoteForm::FujiChain: {
        sink.SetByteOrder(kByteOrderIntel);
        ByteReader fuji = note;
        fuji.SetOrder(kByteOrderIntel);
        WalkDirectoryChain(sink, fuji, fuji.U32(8).value_or(0), context);
        RecordFujiLensText(sink);
        return true;
    }
    case MakerNoteForm::BothOrders:
        FindMakerNoteBaseAnyOrder(sink, note, header.headerLength, context);
        return true;
    case MakerNoteForm::OneOrder: {
        std::size_t position = header.headerLength;
        FindMakerNoteBase(sink, note, position, context);
        return true;
    }
    case MakerNoteForm::JvcText:
        DecodeJvcTextNote(note, sink);
        return true;
    case MakerNoteForm::None:
        return true;
    }
    return true;
}

bool FindMakerNoteBaseAnyOrder(MakerNoteSink& sink, const ByteReader& base,
                               std::size_t headerLength, MakerNoteWalkContext& context)
{
    std::size_t position = headerLength;
    if (FindMakerNoteBase(sink, base, position, context))
        return true;
    const std::uint16_t own = sink.ByteOrder();
    sink.SetByteOrder(OtherByteOrder(own));
    position = headerLength;
    const bool walked = FindMakerNoteBase(sink, base, position, context);
    sink.SetByteOrder(own);
    return walked;
}

bool FindMakerNoteBase(MakerNoteSink& sink, const ByteReader& base, std::size_t& position,
                       MakerNoteWalkContext& context)
{
    ByteReader dir = base;
    dir.SetOrder(sink.ByteOrder());
    const std::size_t countAt = position;
    const auto ifd = Ifd::At(dir, countAt);
    // The whole entry table, after the header and the count, must lie in the note.
    if (!ifd || !ifd->Complete())
        return false;
    const unsigned entryCount = ifd->Count();
    const std::size_t first = std::size_t(ifd->First());
    position = first;

    switch (sink.MakerCode()) {
    case MakerCanon:
        if (RepairSubIfdOffsetByText(sink, dir, 7, "Firmware Version"sv, entryCount, position, 0,
                                     context))
            return true;
        position = first;
        return RepairSubIfdOffsetByText(sink, dir, 7, "Firmware"sv, entryCount, position, 0,
                                        context);
    case MakerSigma: {
        struct Probe
        {
            unsigned tag;
            std::string_view text;
        };
        constexpr Probe kSigmaProbes[] = {{3, "SINGLE"sv}, {3, "MULTI"sv}, {22, "Qual:"sv}};
        for (const Probe& probe : kSigmaProbes) {
            position = first;
            if (RepairSubIfdOffsetByText(sink, dir, probe.tag, probe.text, entryCount, position, 0,
                                         context))
                return true;
        }
        position = first;
        break;
    }
    case MakerJvc:
        if (RepairSubIfdOffsetByText(sink, dir, 2, "CPU"sv, entryCount, position, 0, context))
            return true;
        position = first;
        break;
    case MakerCasio: {
        // A note with a header ("QVC") holds the second layout.
        MakerNoteWalkContext casio = context;
        casio.casioHeader = countAt != 0;
        return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, 0, casio);
    }
    case MakerNikon:
        if (IsNikonD1Model(sink.Model()) && !context.ownTiffHeader)
            return FindNikonD1MakerNoteBase(sink, dir, position, entryCount, context);
        break;
    case MakerOlympus:
        return FindOlympusMakerNoteBase(sink, dir, position, entryCount, context);
    default:
        break;
    }
    return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, 0, context);
}

bool RepairSubIfdOffset(MakerNoteSink& sink, const ByteReader& base, unsigned tag,
                        std::span<const std::byte> probe, unsigned entryCount,
                        std::size_t& position, std::uint32_t* outCorrection,
                        std::uint32_t baseAdjust, const MakerNoteWalkContext& context)
{
    ByteReader dir = base;
    dir.SetOrder(sink.ByteOrder());
    entryCount &= 0xFFFF;

    // Where the known value lies in the note, searched for after the entries.
    const std::uint64_t from = 12 * std::uint64_t(entryCount);
    if (probe.empty() || from > dir.Size())
        return false;
    const auto bytes = dir.Bytes();
    const auto hit = std::search(bytes.begin() + from, bytes.end(), probe.begin(), probe.end());
    if (hit == bytes.end())
        return false;
    const std::uint32_t found = static_cast<std::uint32_t>(hit - bytes.begin());

    // The entry of the tag stores that value's offset as the camera counted it.
    bool known = false;
    std::uint32_t correction = 0;
    const Ifd ifd(dir, position, entryCount);
    for (unsigned i = 0; i < ifd.Count(); ++i) {
        if (i >= ifd.Readable())
            return false;
        const IfdEntry entry = ifd.Entry(i);
        if (TiffTypeSize(entry.type) == 0) {
            if (sink.MakerCode() == MakerOlympus)
                return ReadOlympusIfdEntries(sink, dir, entryCount, entry.at, correction);
            return false;
        }
        if (entry.tag == tag) {
            // Modulo 2^32: a correction may exceed the stored offset.
            correction = entry.field - (found - baseAdjust);
            known = true;
            if (sink.MakerCode() != MakerOlympus)
                break;
        }
    }
    if (!known)
        return false;
    if (outCorrection) {
        *outCorrection = correction;
        return true;
    }
    MakerNoteWalkContext plain = context.Plain();
    return DecodeMakerNoteIfd(sink, sink.MakerCode(), dir, position, entryCount, correction, plain);
}

bool RepairSubIfdOffsetByText(MakerNoteSink& sink, const ByteReader& base, unsigned tag,
                              std::string_view probe, unsigned entryCount, std::size_t& position,
                              std::uint32_t baseAdjust, const MakerNoteWalkContext& context)
{
    return RepairSubIfdOffset(sink, base, tag, std::as_bytes(std::span(probe.data(), probe.size())),
                              entryCount, position, nullptr, baseAdjust, context);
}
