// The maker-note directory walker: reads each 12-byte entry and hands it to
// the decoder of the maker. An entry that no decoder claims still becomes a
// row, the generic text of its raw value.

#include "makernotes/MakerNoteWalker.h"

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"
#include "metadata/IfdWalk.h"
#include "metadata/ValueTexts.h"

#include <algorithm>

namespace {

MakerNoteDecoder DecoderOf(std::uint32_t makerCode)
{
    for (const MakerNoteDecoderRow& row : kMakerNoteDecoders)
        if (row.maker == makerCode)
            return row.decode;
    return nullptr;
}

// Sony notes of some models embed a directory of the Minolta layout; its
// first entry is always this one (tag 0, UNDEFINED, 4 bytes "MLT0").
constexpr std::uint16_t kSonyMinoltaTag = 0xB028;
constexpr std::uint8_t kMinoltaFirstEntry[12] = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00,
                                                 0x00, 0x04, 'M',  'L',  'T',  '0'};
// Casio's second layout ("QVC" header) keeps its rows apart from the first.
constexpr std::uint32_t kCasioSecondLayout = 0x20000;
// The date field of a Minolta camera-settings array (field 21).
constexpr std::size_t kMinoltaDateOffset = 0x54;

bool IsOutOfLine(const MakerNoteEntry& entry)
{
    return std::uint64_t(TiffTypeSize(entry.type)) * entry.count > 4;
}

void DecodeOrGenericRow(MakerNoteSink& sink, MakerNoteDecoder decode, MakerNoteEntry& entry)
{
    if (!decode || !decode(entry, sink))
        sink.RecordGeneric(entry);
}

void WalkNikonEntry(MakerNoteSink& sink, MakerNoteEntry& entry, MakerNoteWalkContext& context)
{
    entry.mayDefer = true;
    if (DecodeNikonMakerNote(entry, sink))
        return;
    if (!entry.mayDefer && context.deferred) {
        context.deferred->push_back(entry);
        return;
    }
    sink.RecordGeneric(entry);
}

// The Minolta directory inside a Sony note: its first entry is searched for
// in the bytes right after the Sony entries.
void WalkSonyMinoltaIfd(MakerNoteSink& sink, const ByteReader& dir, unsigned entryCount,
                        const MakerNoteWalkContext& context)
{
    const std::uint64_t start = 12 * std::uint64_t(entryCount);
    const std::uint64_t limit = std::min<std::uint64_t>(dir.Size(), start + 0x40);
    for (std::uint64_t i = start; i < limit; i += 2) {
        if (i < 2 || !dir.Matches(i, kMinoltaFirstEntry, sizeof kMinoltaFirstEntry))
            continue;
        const auto minolta = Ifd::At(dir, i - 2);
        if (!minolta || !minolta->Complete())
            continue;
        std::size_t position = i;
        MakerNoteWalkContext nested = context.Nested();
        DecodeMakerNoteIfd(sink, MakerMinolta, dir, position, minolta->Count(), 0, nested);
        return;
    }
}

void WalkSonyEntry(MakerNoteSink& sink, const ByteReader& dir, MakerNoteEntry& entry,
                   unsigned entryCount, const MakerNoteWalkContext& context)
{
    if (entry.tag == kSonyMinoltaTag && entry.count > 0) {
        WalkSonyMinoltaIfd(sink, dir, entryCount, context);
        return;
    }
    if (DecodeSonyMakerNote(entry, sink))
        return;
    if (entry.tag < 0xE00 && DecodeMinoltaMakerNote(entry, sink))
        return;
    sink.RecordGeneric(entry);
}

// Minolta's camera settings (tags 1 and 3) are found in the note by the date
// taken that the array holds, not through the entry's own offset. The array
// is big-endian whatever the note's byte order.
void WalkMinoltaSettings(MakerNoteSink& sink, const ByteReader& dir, MakerNoteEntry& entry,
                         unsigned entryCount)
{
    const QString taken = sink.DateTaken();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ScanDateTimeFields(taken, &year, &month, &day, &hour, &minute, &second))
        return;
    const bool anyDate = year == 0 && month == 0 && day == 0;
    const std::uint64_t start = 12 * std::uint64_t(entryCount);
    const std::uint64_t limit = std::min<std::uint64_t>(dir.Size(), start + 0x80);
    for (std::uint64_t i = start; i < limit; ++i) {
        // An array whose date field lies past the note is no array; nor is
        // any that starts later.
        const auto date = dir.U32BE(i + kMinoltaDateOffset);
        if (!date)
            return;
        const bool match = anyDate || ((*date >> 16) == std::uint32_t(year) &&
                                       ((*date >> 8) & 0xFF) == std::uint32_t(month) &&
                                       (*date & 0xFF) == std::uint32_t(day));
        if (!match)
            continue;
        const std::uint64_t length = std::uint64_t(TiffTypeSize(entry.type)) * entry.count;
        MakerNoteEntry array = entry;
        array.value = dir.Sub(i, std::min<std::uint64_t>(length, dir.Size() - i));
        array.value.SetOrder(kByteOrderMotorola);
        const std::uint16_t own = sink.ByteOrder();
        sink.SetByteOrder(kByteOrderMotorola);
        const bool decoded = DecodeMinoltaMakerNote(array, sink);
        sink.SetByteOrder(own);
        if (!decoded)
            sink.RecordGeneric(entry);
        return;
    }
}

// Pentax notes count their offsets from the EXIF block. Until the walk has
// found how (from the entry of tag 5, whose value recurs in the entry of tag
// 0x215), out-of-line values cannot be placed and are left out.
void WalkPentaxEntry(MakerNoteSink& sink, const ByteReader& dir, MakerNoteEntry& entry,
                     std::size_t firstEntry, unsigned entryCount, std::uint32_t& correction,
                     const MakerNoteWalkContext& context)
{
    if (correction == 0 && IsOutOfLine(entry))
        return;
    if (!DecodePentaxMakerNote(entry, sink)) {
        sink.RecordGeneric(entry);
        return;
    }
    if (entry.tag != 5 || sink.Make().contains(QLatin1String("asahi")))
        return;
    std::size_t position = firstEntry;
    std::uint32_t found = 0;
    if (RepairSubIfdOffset(sink, dir, 0x215, entry.value.Span(0, 4), entryCount, position, &found,
                           0, context))
        correction = found;
}

} // namespace

bool ReadIfdEntry(const ByteReader& base, const IfdEntry& read, std::uint32_t correction,
                  MakerNoteEntry& entry)
{
    entry = MakerNoteEntry(read);
    entry.directory = base;
    entry.correction = correction;
    if (TiffTypeSize(read.type) == 0)
        return false;
    if (read.InLine()) {
        entry.value = read.Field(base);
        return true;
    }
    // Modulo 2^32: a correction may exceed the stored offset.
    const auto value = read.Value(base, correction);
    if (!value)
        return false;
    entry.value = *value;
    return true;
}

bool ReadIfdEntry(const ByteReader& base, std::size_t& position, std::uint32_t correction,
                  MakerNoteEntry& entry)
{
    const Ifd one(base, position, 1);
    position += 12;
    if (one.Readable() == 0) {
        entry = MakerNoteEntry();
        return false;
    }
    return ReadIfdEntry(base, one.Entry(0), correction, entry);
}

bool DecodeMakerNoteEntry(std::uint32_t makerCode, MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const MakerNoteDecoder decode = DecoderOf(makerCode);
    return decode && decode(entry, sink);
}

bool DecodeMakerNoteIfd(MakerNoteSink& sink, std::uint32_t makerCode, const ByteReader& base,
                        std::size_t& position, unsigned entryCount, std::uint32_t correction,
                        MakerNoteWalkContext& context)
{
    if (context.depth > kMaxMakerNoteDepth)
        return false;
    ByteReader dir = base;
    dir.SetOrder(sink.ByteOrder());
    const std::size_t firstEntry = position;
    const Ifd ifd(dir, firstEntry, entryCount);
    entryCount = ifd.Count();
    const MakerNoteDecoder decode = DecoderOf(makerCode);

    for (unsigned i = 0; i < entryCount; ++i) {
        // A table that runs past the note ends here: no later entry can be read.
        if (i >= ifd.Readable())
            return makerCode != MakerCanon;
        position += 12;
        MakerNoteEntry entry;
        if (!ReadIfdEntry(dir, ifd.Entry(i), correction, entry)) {
            // A Canon table ends in an entry of tag 0; any other broken entry
            // means the walk went wrong (the other byte order may fit).
            if (makerCode == MakerCanon)
                return entry.tag == 0;
            continue;
        }
        switch (makerCode) {
        case MakerNikon:
            WalkNikonEntry(sink, entry, context);
            break;
        case MakerSony:
            WalkSonyEntry(sink, dir, entry, entryCount, context);
            break;
        case MakerMinolta:
            if (entry.tag == 1 || entry.tag == 3)
                WalkMinoltaSettings(sink, dir, entry, entryCount);
            else
                DecodeOrGenericRow(sink, decode, entry);
            break;
        case MakerPentax:
            WalkPentaxEntry(sink, dir, entry, firstEntry, entryCount, correction, context);
            break;
        case MakerCasio:
            if (context.casioHeader)
                entry.key |= kCasioSecondLayout;
            DecodeOrGenericRow(sink, decode, entry);
            break;
        default:
            DecodeOrGenericRow(sink, decode, entry);
            break;
        }
    }
    return true;
}
