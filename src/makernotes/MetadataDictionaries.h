#pragma once

// The start-up of the metadata engine with its maker notes: every
// process-wide table they read, and the maker-note decoders plugged into the
// metadata readers.

// Builds, once and in this order, the tag dictionaries, the Nikon, Canon,
// Minolta and Olympus lens tables, the XMP dictionaries (starting the XMP
// toolkit), the Pentax lens table and the ICC signature tables, and plugs the
// maker-note decoders into the metadata readers. Call on the user-interface
// thread before any metadata is read; later calls do nothing.
void InitMetadataDictionaries();
