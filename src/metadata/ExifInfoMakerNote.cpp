// The maker-note members of CExifInfo: each hands over to the decoders that
// makernotes/ plugged in (MakerNoteHooks.h). Without them a note is read as
// one that no header row knows: TRUE, and no rows.

#include "metadata/ExifInfo.h"

#include "metadata/MakerNoteHooks.h"
#include "metadata/ValueTexts.h"

namespace {

// The entries are matched to the fields of MakerNoteHooks by position, so a new field there needs
// its entry at the same place here. The results differ on purpose: parsing a note, decoding its
// directory and decoding a JVC text note report true, while the searches, repairs and single-entry
// decoders report false and leave their output arguments alone.
constexpr MakerNoteHooks kNoDecoders = {
    [](CExifInfo&, const ByteReader&) { return true; },
    [](CExifInfo&, const ByteReader&, std::size_t&, MakerNoteWalkContext&) { return false; },
    [](CExifInfo&, const ByteReader&, std::size_t, MakerNoteWalkContext&) { return false; },
    [](CExifInfo&, const ByteReader&, unsigned, std::span<const std::byte>, unsigned, std::size_t&,
       std::uint32_t*, std::uint32_t, const MakerNoteWalkContext&) { return false; },
    [](CExifInfo&, std::uint32_t, const ByteReader&, std::size_t&, unsigned, std::uint32_t,
       MakerNoteWalkContext&) { return true; },
    [](const ByteReader&, std::size_t& position, std::uint32_t, MakerNoteEntry&) {
        // A TIFF directory entry takes 12 bytes, so the position moves on even though nothing is
        // read: 10 becomes 22. A caller that steps through a directory thus still advances after a
        // false.
        position += 12;
        return false;
    },
    [](CExifInfo&, std::uint32_t, MakerNoteEntry&) { return false; },
    [](CExifInfo&) { return false; },
    [](CExifInfo&, const ByteReader&, unsigned) { return false; },
    [](CExifInfo&) {},
    [](CExifInfo&, unsigned, const ByteReader&, std::size_t&, std::string_view) { return false; },
    [](CExifInfo&, const ByteReader&, unsigned, std::size_t, std::uint32_t) { return false; },
    [](CExifInfo&, std::span<const std::byte>) { return 0u; },
    [](CExifInfo&, const ByteReader&) { return true; },
};

const MakerNoteHooks& Hooks()
{
    // The lookup is repeated on each call, so decoders installed later take effect from the next
    // call on, and a null result selects the table above.
    const MakerNoteHooks* hooks = InstalledMakerNoteHooks();
    return hooks ? *hooks : kNoDecoders;
}

} // namespace

// The reader takes its byte order from m_wByteOrder, so that member has to be set before a note is
// handed in.
bool CExifInfo::ParseMakerNote(const std::uint8_t* data, std::uint32_t size)
{
    return Hooks().parseMakerNote(*this, ByteReader(data, size, m_wByteOrder));
}

// Both position and context can be changed by the decoder. With the fallback table the answer is
// false and both keep their values.
bool CExifInfo::FindMakerNoteBase(const ByteReader& base, std::size_t& position,
                                  MakerNoteWalkContext& context)
{
    return Hooks().findMakerNoteBase(*this, base, position, context);
}

// Unlike FindMakerNoteBase, this takes the header length by value, so the caller gets no new
// position back; besides the return value, the context is the argument that can carry a result.
bool CExifInfo::FindMakerNoteBaseAnyOrder(const ByteReader& base, std::size_t headerLength,
                                          MakerNoteWalkContext& context)
{
    return Hooks().findMakerNoteBaseAnyOrder(*this, base, headerLength, context);
}

// outCorrection may be null, as RepairSubIfdOffsetByText shows, so an installed decoder has to
// test it before writing. The context is read-only here, which leaves position and outCorrection
// as the arguments that take the repair.
bool CExifInfo::RepairSubIfdOffset(const ByteReader& base, unsigned tag,
                                   std::span<const std::byte> probe, unsigned entryCount,
                                   std::size_t& position, std::uint32_t* outCorrection,
                                   std::uint32_t baseAdjust, const MakerNoteWalkContext& context)
{
    return Hooks().repairSubIfdOffset(*this, base, tag, probe, entryCount, position, outCorrection,
                                      baseAdjust, context);
}

// The text is viewed as bytes in place, with its exact length and no terminating zero added. No
// correction is passed back; a caller that needs it must use RepairSubIfdOffset.
bool CExifInfo::RepairSubIfdOffsetByText(const ByteReader& base, unsigned tag,
                                         std::string_view probe, unsigned entryCount,
                                         std::size_t& position, std::uint32_t baseAdjust,
                                         const MakerNoteWalkContext& context)
{
    return RepairSubIfdOffset(base, tag, std::as_bytes(std::span(probe.data(), probe.size())),
                              entryCount, position, nullptr, baseAdjust, context);
}

// Without decoders this returns true with position unmoved, so a true result does not prove that
// entries were read.
bool CExifInfo::DecodeMakerNoteIfd(std::uint32_t makerCode, const ByteReader& base,
                                   std::size_t& position, unsigned entryCount,
                                   std::uint32_t correction, MakerNoteWalkContext& context)
{
    return Hooks().decodeMakerNoteIfd(*this, makerCode, base, position, entryCount, correction,
                                      context);
}

// The hook gets no CExifInfo, so an entry is read from the arguments alone. On false the entry may
// be unfilled and should not be used, though position may have moved.
bool CExifInfo::ReadIfdEntry(const ByteReader& base, std::size_t& position,
                             std::uint32_t correction, MakerNoteEntry& entry) const
{
    return Hooks().readIfdEntry(base, position, correction, entry);
}

// The flag, not the reader, picks the order passed on: with objectOrder false the value is read as
// little-endian whatever the picture uses. The bytes 01 00 as a 16-bit value give 1 in Intel order
// and 256 in Motorola order.
int CExifInfo::GetIntValue(const ByteReader& value, int type, bool objectOrder) const
{
    return TiffIntValue(value, type, objectOrder ? m_wByteOrder : kByteOrderIntel);
}

// The two unnamed arguments are ignored. The length comes from the type alone, so the caller must
// guarantee that a non-null pointer has at least one value of that type behind it.
int CExifInfo::GetIntValue(const std::uint8_t* value, unsigned, int type, unsigned,
                           bool objectOrder) const
{
    // Callers hand over a whole directory value; its first value is what is read.
    const std::size_t size = value ? TiffTypeSize(std::uint32_t(type)) : 0;
    // A null pointer arrives here with size 0, giving an empty reader instead of a read through
    // null.
    return GetIntValue(ByteReader(value, size), type, objectOrder);
}

// The maker-specific entry decoders share one hook, decodeEntry, and differ just in the maker
// constant they pass. The entry is passed as non-const, so a decoder may change it.
bool CExifInfo::DecodeNikonMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerNikon, entry);
}

bool CExifInfo::DecodeCanonMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerCanon, entry);
}

bool CExifInfo::ResolveCanonLens()
{
    return Hooks().resolveCanonLens(*this);
}

// The pointer and size become a bounded reader in the picture's byte order; size counts bytes.
bool CExifInfo::DecodeCanonRawTag(const std::uint8_t* value, unsigned tag, unsigned size)
{
    return Hooks().decodeCanonRawTag(*this, ByteReader(value, size, m_wByteOrder), tag);
}

bool CExifInfo::DecodeFujiMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerFuji, entry);
}

void CExifInfo::RecordFujiLensText()
{
    Hooks().recordFujiLensText(*this);
}

bool CExifInfo::DecodeSonyMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerSony, entry);
}

bool CExifInfo::DecodeMinoltaMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerMinolta, entry);
}

bool CExifInfo::DecodeOlympusMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerOlympus, entry);
}

// position is passed by reference so that a decoder can move it to the directory; the fallback
// returns false and leaves it as it was.
bool CExifInfo::LocateOlympusMakerNoteIfd(unsigned entryCount, const ByteReader& base,
                                          std::size_t& position, std::string_view cameraText)
{
    return Hooks().locateOlympusMakerNoteIfd(*this, entryCount, base, position, cameraText);
}

// position is a copy here, so the caller's own position does not advance over the entries.
bool CExifInfo::ReadOlympusIfdEntries(const ByteReader& base, unsigned entryCount,
                                      std::size_t position, std::uint32_t correction)
{
    return Hooks().readOlympusIfdEntries(*this, base, entryCount, position, correction);
}

bool CExifInfo::DecodePentaxMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerPentax, entry);
}

// The block is passed as plain bytes without a byte order. The result is a number, not a flag, and
// is 0 when no decoders are installed.
unsigned CExifInfo::DecodePentaxPrivateData(std::span<const std::byte> block)
{
    return Hooks().decodePentaxPrivateData(*this, block);
}

bool CExifInfo::DecodeSigmaMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerSigma, entry);
}

bool CExifInfo::DecodePanasonicMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerPanasonic, entry);
}

bool CExifInfo::DecodeCasioMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerCasio, entry);
}

bool CExifInfo::DecodeJvcMakerNote(MakerNoteEntry& entry)
{
    return Hooks().decodeEntry(*this, MakerJvc, entry);
}

// The caller's reader is passed on unchanged, byte order included. As with ParseMakerNote, the
// fallback answers true.
bool CExifInfo::DecodeJvcTextNote(const ByteReader& note)
{
    return Hooks().decodeJvcTextNote(*this, note);
}
