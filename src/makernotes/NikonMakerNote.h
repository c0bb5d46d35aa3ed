#pragma once

// The Nikon maker-note decoders: the tag decoder, the two enciphered blocks
// (lens data, shot information) and the lens table they name lenses from.
// They read a note only through the entry's bounded reader and write rows
// only through the sink (DecodeNikonMakerNote, the tag decoder, is in
// MakerNoteDecoders.h).

#include "metadata/ByteReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class MakerNoteSink;

// The two enciphered blocks: tag 0x98 (lens data) and tag 0x91 (shot
// information). While firstPass is set an enciphered block records its
// version only and clears firstPass; otherwise it is deciphered from a
// private copy (the note's own bytes are never changed).
void DecodeNikonLensData(const ByteReader& value, bool& firstPass, MakerNoteSink& sink);
void DecodeNikonShotInfo(const ByteReader& value, bool& firstPass, MakerNoteSink& sink);

// Deciphers `length` bytes from `start` in place; nothing when they do not
// all lie in the buffer. The same call again restores the bytes.
void NikonDecrypt(std::span<std::uint8_t> buffer, std::uint8_t serialKey,
                  std::uint32_t shutterCount, std::size_t start, std::size_t length);

// The name of a lens key ("%02X %02X ... %02X" of the seven lens bytes and
// the lens type); nothing when the table has none.
std::optional<QString> FindNikonLens(const QString& key);

// Value texts of the tag table.
QString NikonEvText(float v);
QString NikonAdjustText(const char* zeroText, const char* format, std::uint8_t raw);
QString NikonRetouchName(int v);
