#pragma once

// The maker-note decoders belong to makernotes/, the layer above this one, yet
// the metadata readers are the ones that meet a maker note (EXIF tag 37500,
// a .CRW file's CanonRaw records, a DNG's private data). That layer registers
// its reader once at start-up (InitMetadataReaders), so that nothing here
// calls up into it; the reader writes into the metadata object through the
// object's public face. Before that, and in a program without it, a maker
// note gives no rows.

#include "metadata/ByteReader.h"

#include <cstddef>
#include <span>

class CExifInfo;

class MakerNoteReader
{
public:
    // Recognises the note's header and decodes the note into the object's
    // maker-note group; may change its maker code and byte order as the
    // header says. False only for a note that begins "Nikon" without a valid
    // TIFF header of its own.
    virtual bool ParseMakerNote(CExifInfo& info, const ByteReader& note) const = 0;
    // One CanonRaw (CIFF) record of a .CRW file; false for a record tag
    // outside the known list.
    virtual bool DecodeCanonRawTag(CExifInfo& info, const ByteReader& value,
                                   unsigned tag) const = 0;
    // The entries of a Pentax or Samsung DNG private-data block; how many
    // were decoded.
    virtual unsigned DecodePentaxPrivateData(CExifInfo& info,
                                             std::span<const std::byte> block) const = 0;

protected:
    ~MakerNoteReader() = default;
};

// Registers the reader; it must stay alive for the rest of the process. Call
// at start-up, before any metadata is read; a later call replaces the reader.
void RegisterMakerNoteReader(const MakerNoteReader& reader);
// The registered reader, or null.
const MakerNoteReader* RegisteredMakerNoteReader();
