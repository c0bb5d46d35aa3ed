#pragma once

// The process-wide lens maps of the maker-note decoders. They start empty; the
// lens-table builders fill each once at start-up, before any picture is read,
// and from then on every thread reads them without a lock.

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
// Nikon lens-data id (eight upper-case hexadecimal byte pairs separated by
// blanks) -> lens name.
extern std::map<QString, QString> NikonLensNames;
// Olympus lens and extender keys (decimal numbers separated by blanks) -> name.
extern std::map<QString, QString> OlympusLensNames;
extern std::map<QString, QString> OlympusExtenderNames;
// Pentax lens key text -> lens name.
extern std::map<QString, QString> PentaxLensNames;

// The builders, each run once at start-up by InitMetadataDictionaries.
void InitNikonLensTable();
void InitCanonLensTable();
void InitMinoltaLensTable();
void InitOlympusLensTables();
void InitPentaxLensTable();
