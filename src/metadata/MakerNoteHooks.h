#pragma once

// The maker-note decoders belong to makernotes/, the layer above this one, yet
// the metadata readers are the ones that meet a maker note (EXIF tag 37500,
// the CanonRaw records, a DNG's private data). That layer plugs its decoders
// in here once at start-up (InitMetadataDictionaries), so that nothing here
// calls up into it. Before that, and in a program without it, a maker note
// gives no rows.

#include "metadata/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class CExifInfo;
struct MakerNoteEntry;
struct MakerNoteWalkContext;

// What each maker-note member of CExifInfo hands over to (same names, same
// arguments, the object first).
struct MakerNoteHooks
{
    bool (*parseMakerNote)(CExifInfo& info, const ByteReader& note);
    bool (*findMakerNoteBase)(CExifInfo& info, const ByteReader& base, std::size_t& position,
                              MakerNoteWalkContext& context);
    bool (*findMakerNoteBaseAnyOrder)(CExifInfo& info, const ByteReader& base,
                                      std::size_t headerLength, MakerNoteWalkContext& context);
    bool (*repairSubIfdOffset)(CExifInfo& info, const ByteReader& base, unsigned tag,
                               std::span<const std::byte> probe, unsigned entryCount,
                               std::size_t& position, std::uint32_t* outCorrection,
                               std::uint32_t baseAdjust, const MakerNoteWalkContext& context);
    bool (*decodeMakerNoteIfd)(CExifInfo& info, std::uint32_t makerCode, const ByteReader& base,
                               std::size_t& position, unsigned entryCount, std::uint32_t correction,
                               MakerNoteWalkContext& context);
    bool (*readIfdEntry)(const ByteReader& base, std::size_t& position, std::uint32_t correction,
                         MakerNoteEntry& entry);
    // The decoder of a maker (the registry's row of makerCode) on one entry.
    bool (*decodeEntry)(CExifInfo& info, std::uint32_t makerCode, MakerNoteEntry& entry);
    bool (*resolveCanonLens)(CExifInfo& info);
    bool (*decodeCanonRawTag)(CExifInfo& info, const ByteReader& value, unsigned tag);
    void (*recordFujiLensText)(CExifInfo& info);
    bool (*locateOlympusMakerNoteIfd)(CExifInfo& info, unsigned entryCount, const ByteReader& base,
                                      std::size_t& position, std::string_view cameraText);
    bool (*readOlympusIfdEntries)(CExifInfo& info, const ByteReader& base, unsigned entryCount,
                                  std::size_t position, std::uint32_t correction);
    unsigned (*decodePentaxPrivateData)(CExifInfo& info, std::span<const std::byte> block);
    bool (*decodeJvcTextNote)(CExifInfo& info, const ByteReader& note);
};

// Plugs the decoders in; hooks must stay alive for the rest of the process.
// Called at start-up, before any metadata is read.
void InstallMakerNoteHooks(const MakerNoteHooks* hooks);
// The decoders plugged in, or null.
const MakerNoteHooks* InstalledMakerNoteHooks();
