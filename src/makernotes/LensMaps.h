#pragma once

// The process-wide lens maps of the maker-note decoders. Each builder fills its
// map once (later calls do nothing): InitMetadataDictionaries runs them all at
// start-up, before any picture is read, and each lookup runs its own first, so
// a process that skips the start-up (orvanta-dump) builds only the maps of the
// makers it meets. Once built, every thread reads them without a lock.

#include <QString>

#include <cstdint>
#include <map>
#include <set>

// Canon lens type (16 bits) -> lens name.
extern std::map<std::uint16_t, QString> CanonLensNames;
// Canon lens types that several lenses share.
extern std::set<std::uint16_t> CanonAmbiguousLensIds;
// Minolta and Sony lens id (32 bits) -> lens name.
extern std::map<std::uint32_t, QString> MinoltaLensNames;
// The name of a Minolta or Sony lens id, or null.
const QString* FindMinoltaLens(std::uint32_t id);
// Nikon lens-data id (eight upper-case hexadecimal byte pairs separated by
// blanks) -> lens name.
extern std::map<QString, QString> NikonLensNames;
// Olympus lens and extender keys (decimal numbers separated by blanks) -> name.
extern std::map<QString, QString> OlympusLensNames;
extern std::map<QString, QString> OlympusExtenderNames;
// Pentax lens key text -> lens name.
extern std::map<QString, QString> PentaxLensNames;

// The builders, each filling its map the first time it runs.
void InitNikonLensTable();
void InitCanonLensTable();
void InitMinoltaLensTable();
void InitOlympusLensTables();
void InitPentaxLensTable();

// The two largest maps built anew, as their builders build them (the
// benchmarks time a build).
std::map<QString, QString> BuildNikonLensNames();
std::map<std::uint16_t, QString> BuildCanonLensNames();
