// The makers' decoders that are not written yet. Each one here claims no
// entry, so the walker shows every entry of that maker as its generic row.
// A maker's own source replaces its functions here when it is written.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ExifInfo.h"

bool CExifInfo::DecodeCanonMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::ResolveCanonLens()
{
    return false;
}

bool CExifInfo::DecodeCanonRawTag(const std::uint8_t*, unsigned tag, unsigned)
{
    RecordTagText(this, GROUP_MAKERNOTE, 0x0F000000 | tag, "Unknown tag of CanonRaw(0x%x)", tag);
    return false;
}

bool CExifInfo::DecodeFujiMakerNote(MakerNoteEntry&)
{
    return false;
}

void CExifInfo::RecordFujiLensText() {}

bool CExifInfo::DecodeSonyMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeMinoltaMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeOlympusMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::LocateOlympusMakerNoteIfd(unsigned, const ByteReader&, std::size_t&,
                                          std::string_view)
{
    return false;
}

bool CExifInfo::ReadOlympusIfdEntries(const ByteReader&, unsigned, std::size_t, std::uint32_t)
{
    return false;
}

bool CExifInfo::DecodePentaxMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodePentaxMakerNote(const std::uint8_t*, unsigned, unsigned, unsigned)
{
    return false;
}

bool CExifInfo::DecodeSigmaMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodePanasonicMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeCasioMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeJvcMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeJvcTextNote(const ByteReader&)
{
    return true;
}
