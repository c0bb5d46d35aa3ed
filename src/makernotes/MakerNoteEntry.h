#pragma once

// What the maker-note walker hands to each maker's decoder, and what one walk
// carries from directory to directory.

#include "metadata/ByteReader.h"
#include "metadata/IfdWalk.h"

#include <cstdint>
#include <vector>

// One directory entry of a maker note: the entry as the directory holds it
// (tag, type, count), and what a decoder reads it through.
struct MakerNoteEntry : IfdEntry
{
    MakerNoteEntry() = default;
    explicit MakerNoteEntry(const IfdEntry& read) : IfdEntry(read), key(read.tag) {}

    std::uint32_t key = 0; // row key: the tag, or tag | 0x20000 in Casio's second layout
    // The value's bytes in the object's byte order: the entry's own 4-byte
    // field when the value fits there, else exactly type size x count bytes
    // inside the note. A decoder cannot read past them.
    ByteReader value;
    // The directory's bytes and the correction of its stored offsets, for a
    // value that points on to further values inside the note (the Olympus
    // sub-directories).
    ByteReader directory;
    std::uint32_t correction = 0;
    // Nikon's first pass: set while the walker can keep the entry for the
    // second pass; the decoder clears it to ask for that.
    bool mayDefer = false;
};

// A maker's decoder: true when the entry is dealt with (rows recorded, or none
// wanted), false to have the walker record the entry's generic row.
class MakerNoteSink;
using MakerNoteDecoder = bool (*)(MakerNoteEntry& entry, MakerNoteSink& sink);

// Directories inside directories (an embedded directory, a sub-directory of a
// decoder) are walked at most this deep.
inline constexpr unsigned kMaxMakerNoteDepth = 4;
// A chain of directories linked one to the next ends after this many.
inline constexpr unsigned kMaxMakerNoteChain = 16;

// Handed through one walk to its entries.
struct MakerNoteWalkContext
{
    // Nikon: the list that keeps entries for the second pass, or null.
    std::vector<MakerNoteEntry>* deferred = nullptr;
    // Casio: the note had a header, so its entries are of the second layout.
    bool casioHeader = false;
    // How deep inside other directories this walk is.
    unsigned depth = 0;
    // Nikon: the note has a TIFF header of its own, from which its offsets
    // count whatever the model.
    bool ownTiffHeader = false;

    // The same depth without the maker's own context ("no context").
    MakerNoteWalkContext Plain() const { return {nullptr, false, depth, ownTiffHeader}; }
    // A directory found inside this one.
    MakerNoteWalkContext Nested() const { return {nullptr, false, depth + 1, ownTiffHeader}; }
};
