#pragma once

// The decoder of each camera maker and the registry that names them to the
// walker (kMakerNoteDecoders, below), and the makers' finishing steps and
// other readers. Each is defined in its maker's file, beside that maker's
// tables; a new maker's decoder is that function and its row here. A decoder
// reads an entry's value only through the entry's bounded reader and writes
// only through the sink; it returns true when the entry is dealt with (rows
// recorded, or none wanted) and false for the walker's generic row.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ExifInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class MakerNoteSink;

// Nikon: false with entry.mayDefer still set asks for the generic row; false
// with it cleared asks for the entry to be decoded again once the
// deciphering key is known.
bool DecodeNikonMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
// Canon: false only for tag 0x96 on a camera that is not an EOS 5D.
bool DecodeCanonMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodeFujiMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodeSonyMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
// Minolta: tags 1 and 3 hold the camera-settings array as the walker found it.
bool DecodeMinoltaMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodeOlympusMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodePentaxMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodeSigmaMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodePanasonicMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
// Casio: entry.key is the tag, or tag | 0x20000 in the second layout.
bool DecodeCasioMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);
bool DecodeJvcMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink);

// The decoder of each maker, as the walker looks it up by the maker code. The
// walker's own handling of the Nikon, Sony, Minolta, Pentax and Casio notes
// comes on top of it (MakerNoteWalker.cpp).
struct MakerNoteDecoderRow
{
    std::uint32_t maker;
    MakerNoteDecoder decode;
};

inline constexpr MakerNoteDecoderRow kMakerNoteDecoders[] = {
    {MakerNikon, DecodeNikonMakerNote},
    {MakerCanon, DecodeCanonMakerNote},
    {MakerFuji, DecodeFujiMakerNote},
    {MakerSony, DecodeSonyMakerNote},
    {MakerMinolta, DecodeMinoltaMakerNote},
    {MakerOlympus, DecodeOlympusMakerNote},
    {MakerPentax, DecodePentaxMakerNote},
    {MakerSigma, DecodeSigmaMakerNote},
    {MakerPanasonic, DecodePanasonicMakerNote},
    {MakerCasio, DecodeCasioMakerNote},
    {MakerJvc, DecodeJvcMakerNote},
};

// The lens name of a Canon note from its lens type (the rows the camera
// settings recorded decide between lenses that share an id).
bool ResolveCanonLens(MakerNoteSink& sink);
// One CanonRaw (CIFF) record of a .CRW file; false for a record tag outside
// the known list (it still gets a row naming the tag).
bool DecodeCanonRawTag(const ByteReader& value, unsigned tag, MakerNoteSink& sink);
// Fujifilm's lens row, from the focal-length and aperture rows of the walk.
void RecordFujiLensText(MakerNoteSink& sink);
// The Olympus directory locator (reads the start of the picture file) and
// the Olympus entry reader for tables with entries of invalid type.
bool LocateOlympusMakerNoteIfd(MakerNoteSink& sink, unsigned entryCount, const ByteReader& base,
                               std::size_t& position, std::string_view cameraText);
bool ReadOlympusIfdEntries(MakerNoteSink& sink, const ByteReader& base, unsigned entryCount,
                           std::size_t position, std::uint32_t correction);
// The entries of a Pentax DNG private-data block; returns how many were
// handed to the decoder.
unsigned DecodePentaxPrivateData(std::span<const std::byte> block, MakerNoteSink& sink);
// A JVC note of "KEY:value" texts (begins "VER:").
bool DecodeJvcTextNote(const ByteReader& note, MakerNoteSink& sink);
