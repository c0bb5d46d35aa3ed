// The makers' decoders that are not written yet. Each one here claims no
// entry, so the walker shows every entry of that maker as its generic row.
// A maker's own source replaces its functions here when it is written.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ExifInfo.h"

bool CExifInfo::DecodeNikonMakerNote(MakerNoteEntry&)
{
    return false;
}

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

bool CExifInfo::DecodeSonyMakerNote(MakerNoteEntry&)
{
    return false;
}

bool CExifInfo::DecodeMinoltaMakerNote(MakerNoteEntry&)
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
