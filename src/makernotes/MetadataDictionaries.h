#pragma once

// The start-up of the metadata engine with its maker notes: the maker-note
// decoders registered with the metadata readers, and the process-wide tables
// they read. The tag, XMP and ICC dictionaries and the lens tables are
// constant tables the compiler sorts; nothing needs building before a look-up.

// Registers the maker-note decoders with the metadata readers
// (metadata/MakerNoteReader.h). Later calls do nothing. Enough for a tool
// that reads a few pictures and exits: the XMP toolkit starts with the first
// packet.
void InitMetadataReaders();

// The program's start-up: runs, once and in this order, the Nikon, Canon,
// Minolta and Olympus lens-table builders, starts the XMP toolkit
// (InitXmpDictionaries), runs the Pentax lens-table builder and registers the
// maker-note decoders (InitMetadataReaders). Call on the user-interface thread
// before any metadata is read; later calls do nothing.
void InitMetadataDictionaries();
