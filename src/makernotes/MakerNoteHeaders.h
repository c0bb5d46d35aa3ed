#pragma once

// Recognising a maker note by the bytes it begins with and the maker code the
// Make text gave. One row per known header, in the order in which they are
// tried: the first row that applies decides how the note is read.

#include "metadata/ByteReader.h"

#include <cstdint>
#include <string_view>

class QString;

// How a recognised note is read.
enum class MakerNoteForm : std::uint8_t
{
    NikonTiff,  // own TIFF header at byte 10, then a chain of directories
    NikonPlain, // no header: read only for the Nikon D1 models
    Canon,      // no header, both byte orders, then the Canon finishing step
    FujiChain,  // little-endian; a chain of directories from the offset at byte 8
    BothOrders, // directory at the header length, in the object's byte order, else the other
    OneOrder,   // directory at the header length, in the object's byte order only
    JvcText,    // a text of "KEY:value" fields, no directory
    None,       // nothing is read
};

// Stands in the maker column for rows that apply whatever the maker code.
inline constexpr std::uint32_t kAnyMaker = 0xFFFFFFFF;

struct MakerNoteHeader
{
    std::uint32_t maker;        // maker code the row needs, or kAnyMaker
    std::string_view signature; // bytes the note begins with, NUL included where it counts
    MakerNoteForm form;
    std::uint8_t headerLength; // where the directory's entry count stands
    std::uint32_t setsMaker;   // maker code the header sets, 0 to keep the object's
    bool orderFollows = false; // bytes 4 and 5 ("II" or "MM") give the byte order
};

// The first row that applies to a note under a maker code; never null (the
// table ends with a row that applies to every note).
const MakerNoteHeader& FindMakerNoteHeader(const ByteReader& note, std::uint32_t makerCode);

// The Nikon models whose header-less notes are read: the (lower-case) model
// contains "nikon d1", or begins "d1" as the RAW decoder names it, and no
// decimal digit follows ("nikon d1x" and "d1x", not "nikon d100").
bool IsNikonD1Model(const QString& model);
