/*
 * Gives the lens maps and the ambiguous-id set their one definition; all of them start out empty.
 */
#include "makernotes/LensMaps.h"

std::map<std::uint16_t, QString> CanonLensNames;
std::set<std::uint16_t> CanonAmbiguousLensIds;
std::map<std::uint32_t, QString> MinoltaLensNames;
std::map<QString, QString> NikonLensNames;
std::map<QString, QString> OlympusLensNames;
std::map<QString, QString> OlympusExtenderNames;
std::map<QString, QString> PentaxLensNames;
