#pragma once

// The process-wide tag dictionaries: the display order of the standard tags
// and five tables from a numeric key to a Chinese label (standard and GPS
// tags, file information, Photoshop, ICC, maker notes). They are constant
// tables sorted by the compiler, read from any thread with nothing built
// first.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// The display order of the standard tags: eleven groups of tag numbers, each
// closed by a 0.
std::span<const std::uint32_t> ExifDisplayOrder();

// Label lookups: the label, or nothing when the key is not in the dictionary.
// Standard tags and GPS tags (0x00 to 0x1E) share one dictionary.
std::optional<QString> ExifTagName(std::uint32_t tag);
std::optional<QString> FileInfoName(std::uint32_t key);
std::optional<QString> PhotoshopName(std::uint32_t key);
std::optional<QString> IccName(std::uint32_t key);
// `key` is the MakerCode (top four bits) OR the decoder's 28-bit row key.
std::optional<QString> MakerNoteName(std::uint32_t key);

// Replaces the label of a maker-note key that is already in the dictionary
// (the Nikon decoders rename five keys while they decode); safe while other
// threads look labels up. `label` is UTF-8 and must outlive the program (a
// string literal). False when the key is not in the dictionary.
bool RelabelMakerNoteName(std::uint32_t key, const char* label);
