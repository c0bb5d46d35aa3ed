// The makers' decoders that are not written yet. Each one here claims no
// entry, so the walker shows every entry of that maker as its generic row.
// A maker's own source replaces its functions here when it is written.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ExifInfo.h"

bool CExifInfo::DecodeFujiMakerNote(MakerNoteEntry&)
{
    return false;
}

void CExifInfo::RecordFujiLensText() {}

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
