#pragma once

// The maker-note entry and directory walker: recognising a note by its
// header, finding where its directory begins and how its stored offsets
// relate to it, and walking its entries into the decoder of the maker
// (MakerNoteDecoders.h). Every read goes through a ByteReader over the note's
// own bytes. A position counts from the directory base; a correction is
// subtracted (modulo 2^32) from each stored out-of-line offset to make it a
// position.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/IfdWalk.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class MakerNoteSink;

// Recognises the header and decodes the note into the maker-note group; may
// change the maker code and the byte order as the header says. False only
// for a note that begins "Nikon" without a valid TIFF header of its own.
bool ParseMakerNote(MakerNoteSink& sink, const ByteReader& note);
// Reads the entry count at position, works out the correction of the
// directory (probing a known value where the maker has one) and walks it;
// position then stands past the entries. False when the entry table does not
// fit in base after the count, or a probe the maker needs failed.
bool FindMakerNoteBase(MakerNoteSink& sink, const ByteReader& base, std::size_t& position,
                       MakerNoteWalkContext& context);
// FindMakerNoteBase from headerLength in the note's byte order and, when that
// fails, once more in the other; the object keeps its own order.
bool FindMakerNoteBaseAnyOrder(MakerNoteSink& sink, const ByteReader& base,
                               std::size_t headerLength, MakerNoteWalkContext& context);
// The correction from a known value (probe) of a known tag: the probe is
// searched for after the entry table, and the tag's stored offset is compared
// with where it was found (less baseAdjust). With outCorrection the
// correction is stored there; without, the directory is walked with it.
bool RepairSubIfdOffset(MakerNoteSink& sink, const ByteReader& base, unsigned tag,
                        std::span<const std::byte> probe, unsigned entryCount,
                        std::size_t& position, std::uint32_t* outCorrection,
                        std::uint32_t baseAdjust, const MakerNoteWalkContext& context);
bool RepairSubIfdOffsetByText(MakerNoteSink& sink, const ByteReader& base, unsigned tag,
                              std::string_view probe, unsigned entryCount, std::size_t& position,
                              std::uint32_t baseAdjust, const MakerNoteWalkContext& context);
// Walks entryCount entries from position under a maker code, handing each to
// the maker's decoder; an entry no decoder claims gets its generic row. False
// only for a Canon directory that broke off at an entry whose tag is not 0,
// or a walk nested too deep.
bool DecodeMakerNoteIfd(MakerNoteSink& sink, std::uint32_t makerCode, const ByteReader& base,
                        std::size_t& position, unsigned entryCount, std::uint32_t correction,
                        MakerNoteWalkContext& context);
// One 12-byte entry at position (which then advances by 12), its value in
// base's byte order. False for an invalid type or a value that does not lie
// inside base.
bool ReadIfdEntry(const ByteReader& base, std::size_t& position, std::uint32_t correction,
                  MakerNoteEntry& entry);
// The same for an entry the directory walk read.
bool ReadIfdEntry(const ByteReader& base, const IfdEntry& read, std::uint32_t correction,
                  MakerNoteEntry& entry);
// The registry's decoder of makerCode on one entry; false when the maker has
// none or its decoder leaves the entry to the generic row.
bool DecodeMakerNoteEntry(std::uint32_t makerCode, MakerNoteEntry& entry, MakerNoteSink& sink);
