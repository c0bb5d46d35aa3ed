#pragma once

// The process-wide tag dictionaries: the display order of the standard tags
// and five maps from a numeric key to a Chinese label (standard and GPS tags,
// file information, Photoshop, ICC, maker notes). InitTagDictionaries fills
// them once at start-up (InitMetadataDictionaries, which builds every table
// of the metadata engine and its maker notes, calls it); afterwards they are
// read from any thread.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// Builds every dictionary. Later calls do nothing.
void InitTagDictionaries();

// The display order of the standard tags: eleven groups of tag numbers, each
// closed by a 0. Empty before InitTagDictionaries.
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

// Builders of the XMP dictionaries (which also start the XMP toolkit for the
// process) and the ICC signature tables.
void InitXmpDictionaries();
void InitIccTables();
