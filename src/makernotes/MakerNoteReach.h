#pragma once

// How far a maker note's own directories reach from its first byte. Some
// notes point past the bytes their entry counts: a Nikon note's preview
// directory and the preview picture it names can stand behind the note, and
// a save that carries only the counted bytes loses them.

#include "metadata/ByteReader.h"

#include <cstddef>

// note holds the note's bytes and whatever follows them in the block that
// holds it. The bytes from the note's start to the furthest value, directory
// or preview picture its directories reach; at least counted, never past
// the end of note.
std::size_t MakerNoteReach(const ByteReader& note, std::size_t counted);
