// The maker-note entry: recognises the note's header, fixes the byte order
// and the maker code, finds where the directory begins and how its stored
// offsets relate to the note, and has the directory walked.

#include "makernotes/MakerNoteEntry.h"
#include "makernotes/MakerNoteHeaders.h"
#include "metadata/ExifInfo.h"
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
void WalkDirectoryChain(CExifInfo& info, const ByteReader& base, std::uint32_t first,
                        MakerNoteWalkContext& context)
{
    std::set<std::uint32_t> walked;
    std::uint32_t offset = first;
    while (offset != 0 && offset < base.Size() && walked.size() < kMaxMakerNoteChain &&
           walked.insert(offset).second) {
        std::size_t position = offset;
        if (!info.FindMakerNoteBase(base, position, context))
            return;
        ByteReader dir = base;
        dir.SetOrder(info.m_wByteOrder);
        // The link follows the last entry, however the walk of the entries went.
        const std::uint64_t entries = dir.U16(offset).value_or(0);
        const auto link = dir.U32(offset + 2 + 12 * entries);
        if (!link)
            return;
        offset = *link;
    }
}

// Nikon notes that begin "Nikon": a TIFF header of their own at byte 10, from
// which the directory chain and its offsets are counted.
bool ParseNikonTiffNote(CExifInfo& info, const ByteReader& note)
{
    ByteReader tiff = note.Sub(10);
    const auto order = tiff.U16BE(0);
    if (!order)
        return false;
    tiff.SetOrder(*order);
    const auto magic = tiff.U16(2);
    if (!magic || *magic != 42)
        return false;
    info.m_wByteOrder = *order;

    std::vector<MakerNoteEntry> deferred;
    MakerNoteWalkContext context;
    context.deferred = &deferred;
    WalkDirectoryChain(info, tiff, tiff.U32(4).value_or(0), context);
    if (deferred.empty())
        return true;

    // The second pass deciphers what the first kept back, keyed by the shutter
    // count and the serial number; without a shutter count it cannot.
    const QString* shutterCount = info.FindText(GROUP_MAKERNOTE, 0xA7);
    if (!shutterCount)
        return true;
    info.m_nShutterCount = std::uint32_t(LeadingInt(*shutterCount));
    info.m_nSerial = 0;
    if (const QString* serial = info.FindText(GROUP_MAKERNOTE, 0x1D))
        info.m_nSerial = std::uint32_t(LeadingInt(*serial));
    if (info.m_nSerial == 0)
        info.m_nSerial = info.m_strModel.contains(QLatin1String("d50")) ? 0x22 : 0x60;
    for (MakerNoteEntry& entry : deferred) {
        entry.mayDefer = false;
        info.DecodeNikonMakerNote(entry);
    }
    return true;
}

// After a Canon walk: a lens description that is not a lens number means
// nothing on a compact camera (or any camera but an EOS), so it goes; then the
// lens name is resolved from the lens type.
void FinishCanonMakerNote(CExifInfo& info, bool walked)
{
    if (walked) {
        const auto lens = info.m_mapMakerNote.find(0x1022);
        if (lens != info.m_mapMakerNote.end() && !BeginsWithDigit(lens->second)) {
            const QString* cameraType = info.FindText(GROUP_MAKERNOTE, 0x4026);
            if ((cameraType && *cameraType == QLatin1String("Compact")) ||
                !info.m_strModel.startsWith(QLatin1String("eos")))
                info.m_mapMakerNote.erase(lens);
        }
    }
    info.ResolveCanonLens();
}

bool FindNikonD1MakerNoteBase(CExifInfo& info, const ByteReader& dir, std::size_t& position,
                              unsigned entryCount, MakerNoteWalkContext& context)
{
    // The D1 models count their offsets from the EXIF block; the data area is
    // taken to begin right after the count, the entries and the link.
    std::uint32_t smallest = 0;
    bool anyOutOfLine = false;
    for (unsigned i = 0; i < entryCount; ++i) {
        const std::size_t at = position + 12 * std::size_t(i);
        const std::uint32_t typeSize = TiffTypeSize(dir.U16(at + 2).value_or(0));
        if (typeSize == 0)
            return false;
        if (typeSize * std::uint64_t(dir.U32(at + 4).value_or(0)) > 4) {
            const std::uint32_t offset = dir.U32(at + 8).value_or(0);
            smallest = anyOutOfLine ? std::min(smallest, offset) : offset;
            anyOutOfLine = true;
        }
    }
    if (!anyOutOfLine)
        return info.DecodeMakerNoteIfd(info.m_nMakerCode, dir, position, entryCount, 0, context);
    MakerNoteWalkContext plain = context.Plain();
    const std::uint32_t correction = smallest - (12 * entryCount + 6);
    return info.DecodeMakerNoteIfd(info.m_nMakerCode, dir, position, entryCount, correction, plain);
}

// Olympus notes (and the Epson, Sony and Minolta notes of the Olympus layout)
// count their offsets from the EXIF block; the camera text that tag 0x209
// holds tells how, or else the picture file itself.
bool FindOlympusMakerNoteBase(CExifInfo& info, const ByteReader& dir, std::size_t& position,
                              unsigned entryCount, MakerNoteWalkContext& context)
{
    const std::size_t first = position;
    std::string_view cameraText = "OLYMPUS DIGITAL CAMERA"sv;
    bool epson = false;
    if (info.m_strMake.contains(QLatin1String("epson"))) {
        cameraText = "EPSON DIGITAL CAMERA"sv;
        epson = true;
    } else if (info.m_strMake.contains(QLatin1String("sony"))) {
        cameraText = "MP9Q3"sv;
        std::size_t copy = first;
        if (info.RepairSubIfdOffsetByText(dir, 0x207, cameraText, entryCount, copy, 1, context))
            return true;
    }
    position = first;
    if (info.RepairSubIfdOffsetByText(dir, 0x209, cameraText, entryCount, position, 0, context))
        return true;
    position = first;
    if (epson) {
        if (info.RepairSubIfdOffsetByText(dir, 0x209, "EPSON DIGITAL STILL CAMERA"sv, entryCount,
                                          position, 0, context))
            return true;
    } else if (info.m_strModel.contains(QLatin1String("e-10"))) {
        if (info.RepairSubIfdOffsetByText(dir, 0x209, "E-10"sv, entryCount, position, 0, context))
            return true;
    }
    position = first;
    if (info.LocateOlympusMakerNoteIfd(entryCount, dir, position, cameraText))
        return true;
    position = first;
    return info.DecodeMakerNoteIfd(info.m_nMakerCode, dir, position, entryCount, 0, context);
}

} // namespace

bool CExifInfo::ParseMakerNote(const std::uint8_t* data, std::uint32_t size)
{
    const ByteReader note(data, size, m_wByteOrder);
    const MakerNoteHeader& header = FindMakerNoteHeader(note, m_nMakerCode);
    if (header.setsMaker != 0)
        m_nMakerCode = header.setsMaker;
    if (header.orderFollows) {
        const auto order = note.U16BE(4);
        if (order == kByteOrderIntel || order == kByteOrderMotorola)
            m_wByteOrder = *order;
    }

    MakerNoteWalkContext context;
    switch (header.form) {
    case MakerNoteForm::NikonTiff:
        return ParseNikonTiffNote(*this, note);
    case MakerNoteForm::NikonPlain:
        if (IsNikonD1Model(m_strModel))
            FindMakerNoteBaseAnyOrder(note, 0, context);
        return true;
    case MakerNoteForm::Canon:
        FinishCanonMakerNote(*this, FindMakerNoteBaseAnyOrder(note, 0, context));
        return true;
    case MakerNoteForm::FujiChain: {
        m_wByteOrder = kByteOrderIntel;
        ByteReader fuji = note;
        fuji.SetOrder(kByteOrderIntel);
        WalkDirectoryChain(*this, fuji, fuji.U32(8).value_or(0), context);
        RecordFujiLensText();
        return true;
    }
    case MakerNoteForm::BothOrders:
        FindMakerNoteBaseAnyOrder(note, header.headerLength, context);
        return true;
    case MakerNoteForm::OneOrder: {
        std::size_t position = header.headerLength;
        FindMakerNoteBase(note, position, context);
        return true;
    }
    case MakerNoteForm::JvcText:
        DecodeJvcTextNote(note);
        return true;
    case MakerNoteForm::None:
        return true;
    }
    return true;
}

bool CExifInfo::FindMakerNoteBaseAnyOrder(const ByteReader& base, std::size_t headerLength,
                                          MakerNoteWalkContext& context)
{
    std::size_t position = headerLength;
    if (FindMakerNoteBase(base, position, context))
        return true;
    const std::uint16_t own = m_wByteOrder;
    m_wByteOrder = OtherByteOrder(own);
    position = headerLength;
    const bool walked = FindMakerNoteBase(base, position, context);
    m_wByteOrder = own;
    return walked;
}

bool CExifInfo::FindMakerNoteBase(const ByteReader& base, std::size_t& position,
                                  MakerNoteWalkContext& context)
{
    ByteReader dir = base;
    dir.SetOrder(m_wByteOrder);
    const std::size_t countAt = position;
    const auto count = dir.U16(countAt);
    // The whole entry table, after the header and the count, must lie in the note.
    if (!count || !dir.Has(countAt + 2, 12 * std::uint64_t(*count)))
        return false;
    const unsigned entryCount = *count;
    const std::size_t first = countAt + 2;
    position = first;

    switch (m_nMakerCode) {
    case MakerCanon:
        if (RepairSubIfdOffsetByText(dir, 7, "Firmware Version"sv, entryCount, position, 0,
                                     context))
            return true;
        position = first;
        return RepairSubIfdOffsetByText(dir, 7, "Firmware"sv, entryCount, position, 0, context);
    case MakerSigma: {
        struct Probe
        {
            unsigned tag;
            std::string_view text;
        };
        constexpr Probe kSigmaProbes[] = {{3, "SINGLE"sv}, {3, "MULTI"sv}, {22, "Qual:"sv}};
        for (const Probe& probe : kSigmaProbes) {
            position = first;
            if (RepairSubIfdOffsetByText(dir, probe.tag, probe.text, entryCount, position, 0,
                                         context))
                return true;
        }
        position = first;
        break;
    }
    case MakerJvc:
        if (RepairSubIfdOffsetByText(dir, 2, "CPU"sv, entryCount, position, 0, context))
            return true;
        position = first;
        break;
    case MakerCasio: {
        // A note with a header ("QVC") holds the second layout.
        MakerNoteWalkContext casio = context;
        casio.casioHeader = countAt != 0;
        return DecodeMakerNoteIfd(m_nMakerCode, dir, position, entryCount, 0, casio);
    }
    case MakerNikon:
        if (IsNikonD1Model(m_strModel))
            return FindNikonD1MakerNoteBase(*this, dir, position, entryCount, context);
        break;
    case MakerOlympus:
        return FindOlympusMakerNoteBase(*this, dir, position, entryCount, context);
    default:
        break;
    }
    return DecodeMakerNoteIfd(m_nMakerCode, dir, position, entryCount, 0, context);
}

bool CExifInfo::RepairSubIfdOffset(const ByteReader& base, unsigned tag,
                                   std::span<const std::byte> probe, unsigned entryCount,
                                   std::size_t& position, std::uint32_t* outCorrection,
                                   std::uint32_t baseAdjust, const MakerNoteWalkContext& context)
{
    ByteReader dir = base;
    dir.SetOrder(m_wByteOrder);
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
    for (unsigned i = 0; i < entryCount; ++i) {
        std::size_t at = position + 12 * std::size_t(i);
        const auto entryTag = dir.U16(at);
        const auto type = dir.U16(at + 2);
        const auto stored = dir.U32(at + 8);
        if (!entryTag || !type || !stored)
            return false;
        if (TiffTypeSize(*type) == 0) {
            if (m_nMakerCode == MakerOlympus)
                return ReadOlympusIfdEntries(dir, entryCount, at, correction);
            return false;
        }
        if (*entryTag == tag) {
            // Modulo 2^32: a correction may exceed the stored offset.
            correction = *stored - (found - baseAdjust);
            known = true;
            if (m_nMakerCode != MakerOlympus)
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
    return DecodeMakerNoteIfd(m_nMakerCode, dir, position, entryCount, correction, plain);
}

bool CExifInfo::RepairSubIfdOffsetByText(const ByteReader& base, unsigned tag,
                                         std::string_view probe, unsigned entryCount,
                                         std::size_t& position, std::uint32_t baseAdjust,
                                         const MakerNoteWalkContext& context)
{
    return RepairSubIfdOffset(base, tag, std::as_bytes(std::span(probe.data(), probe.size())),
                              entryCount, position, nullptr, baseAdjust, context);
}
