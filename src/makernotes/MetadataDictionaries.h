#pragma once

// The start-up of the metadata engine with its maker notes: the maker-note
// decoders registered with the metadata readers, and the process-wide tables
// they read. The tag, XMP and ICC dictionaries are constant tables the compiler
// sorts; the lens maps are built by their builders (below) or, in a process
// that skips them, on their first use.

// Registers the maker-note decoders with the metadata readers
// (metadata/MakerNoteReader.h). Later calls do nothing. Enough for a tool that reads a few pictures
// and exits: the lens maps it needs are built when first looked up, the XMP toolkit starts with the
// first packet.
void InitMetadataReaders();

// The program's start-up: builds, once and in this order, the Nikon, Canon,
// Minolta and Olympus lens maps, starts the XMP toolkit (InitXmpDictionaries),
// builds the Pentax lens map and registers the maker-note decoders
// (InitMetadataReaders). Call on the user-interface thread before any metadata
// is read; later calls do nothing.
void InitMetadataDictionaries();
