// The Minolta and Sony lens table: the lens id that Minolta notes (tag 0x10C)
// and Sony notes (tag 0xB027) store, and the lens it stands for.

#include "makernotes/LensTables.h"
#include "metadata/SortedRows.h"

#include <QtGlobal>

#include <cstdint>
#include <iterator>
#include <string_view>

namespace {

// clang-format off
constexpr LensName<std::uint32_t> kMinoltaLenses[] = {
    {0, "Minolta AF 28-85mm F3.5-4.5"},
    {1, "Minolta AF 80-200mm F2.8 HS-APO G"},
    {2, "Minolta AF 28-70mm F2.8 G"},
    {3, "Minolta AF 28-80mm F4-5.6"},
    {5, "Minolta AF 35-70mm F3.5-4.5"},
    {6, "Minolta AF 24-85mm F3.5-4.5 [New]"},
    {7, "Minolta AF 100-300mm F4.5-5.6 APO [New] or 100-400mm or Sigma Lens"},
    {8, "Minolta AF 70-210mm F4.5-5.6"},
    {9, "Minolta AF 50mm F3.5 Macro"},
    {10, "Minolta AF 28-105mm F3.5-4.5 [New]"},
    {11, "Minolta AF 300mm F4 HS-APO G"},
    {12, "Minolta AF 100mm F2.8 Soft Focus"},
    {13, "Minolta AF 75-300mm F4.5-5.6"},
    {14, "Minolta AF 100-400mm F4.5-6.7 APO"},
    {15, "Minolta AF 400mm F4.5 HS-APO G"},
    {16, "Minolta AF 17-35mm F3.5 G"},
    {17, "Minolta AF 20-35mm F3.5-4.5"},
    {18, "Minolta AF 28-80mm F3.5-5.6 II"},
    {19, "Minolta AF 35mm F1.4"},
    {20, "Minolta/Sony STF 135mm F2.8 [T4.5]"},
    {22, "Minolta AF 35-80mm F4-5.6"},
    {23, "Minolta AF 200mm F4 G APO Macro"},
    {24, "Minolta/Sony AF 24-105mm F3.5-4.5 (D) or Sigma Lens"},
    {25, "Minolta AF 100-300mm F4.5-5.6 (APO D) or Sigma Lens"},
    {27, "Minolta AF 85mm F1.4 G"},
    {28, "Minolta AF 100mm F2.8 Macro (D) or Tamron Lens"},
    {29, "Minolta AF 75-300mm F4.5-5.6 (D)"},
    {30, "Minolta AF 28-80mm F3.5-5.6 (D) or Sigma Lens"},
    {31, "Minolta/Sony AF 50mm F2.8 Macro (D) or F3.5"},
    {32, "Minolta AF 300mm F2.8 G or 100-400mm F4.5-6.7 x1.5"},
    {33, "Minolta/Sony AF 70-200mm F2.8 G (D) SSM"},
    {35, "Minolta AF 85mm F1.4 G (D) Limited"},
    {36, "Minolta AF 28-100mm F3.5-5.6 (D)"},
    {38, "Minolta AF 17-35mm F2.8-4 (D)"},
    {39, "Minolta AF 28-75mm F2.8 (D)"},
    {40, "Minolta/Sony AF DT 18-70mm F3.5-5.6 (D)"},
    {41, "Minolta/Sony AF DT 11-18mm F4.5-5.6 (D) or Tamron Lens"},
    {42, "Minolta AF DT 18-200mm F3.5-6.3 (D)"},
    {43, "Minolta AF 35mm F1.4 G"},
    {44, "Minolta AF 50mm F1.4"},
    {45, "Carl Zeiss Planar T* 85mm F1.4 ZA"},
    {46, "Carl Zeiss Vario-Sonnar T* DT 16-80mm F3.5-4.5 ZA"},
    {47, "Carl Zeiss Sonnar T* 135mm F1.8 ZA"},
    {48, "Carl Zeiss Vario-Sonnar T* 24-70mm F2.8 ZA SSM (SAL-2470Z)"},
    {49, "Sony AF DT 55-200mm F4-5.6"},
    {50, "Sony AF DT 18-250mm F3.5-6.3"},
    {51, "Sony AF DT 16-105mm F3.5-5.6 or 55-200mm F4-5.5"},
    {52, "Sony 70-300mm F4.5-5.6 G SSM"},
    {53, "Sony AF 70-400mm F4.5-5.6 G SSM (SAL-70400G)"},
    {54, "Carl Zeiss Vario-Sonnar T* 16-35mm F2.8 ZA SSM (SAL-1635Z)"},
    {128, "Tamron Lens (128)"},
    {129, "Tamron Lens (129)"},
    {135, "Vivitar 28-210mm F3.5-5.6"},
    {136, "Tokina EMZ M100 AF 100mm F3.5"},
    {137, "Cosina 70-210mm F2.8-4 AF"},
    {138, "Soligor 19-35mm F3.5-4.5"},
    {142, "Voigtlander 70-300mm F4.5-5.6"},
    {146, "Voigtlander Macro APO-Lanthar 125mm F2.5 SL"},
    {255, "Tamron Lens (255)"},
    {25501, "Minolta AF 50mm F1.7"},
    {25511, "Minolta AF 35-70mm F4 or Other Lens"},
    {25521, "Minolta AF 28-85mm F3.5-4.5 [New] or Other Lens"},
    {25531, "Minolta AF 28-135mm F4-4.5 or Sigma Lens"},
    {25541, "Minolta AF 35-105mm F3.5-4.5"},
    {25551, "Minolta AF 70-210mm F4 Macro or Sigma Lens"},
    {25561, "Minolta AF 135mm F2.8"},
    {25571, "Minolta AF 28mm F2.8"},
    {25581, "Minolta AF 24-50mm F4"},
    {25601, "Minolta AF 100-200mm F4.5"},
    {25611, "Minolta AF 75-300mm F4.5-5.6 or Sigma Lens"},
    {25621, "Minolta/Sony AF 50mm F1.4 [New]"},
    {25631, "Minolta AF 300mm F2.8 G or Sigma Lens"},
    {25641, "Minolta AF 50mm F2.8 Macro"},
    {25651, "Minolta AF 600mm F4"},
    {25661, "Minolta AF 24mm F2.8"},
    {25721, "Minolta/Sony AF 500mm F8 Reflex"},
    {25781, "Minolta AF 16mm F2.8 Fisheye or Sigma Lens"},
    {25791, "Minolta AF 20mm F2.8"},
    {25811, "Minolta/Sony AF 100mm F2.8 Macro New or Sigma or Tamron Lens"},
    {25851, "Beroflex 35-135mm F3.5-4.5"},
    {25858, "Minolta AF 35-105mm F3.5-4.5 New or Tamron Lens"},
    {25881, "Minolta AF 70-210mm F3.5-4.5"},
    {25891, "Minolta AF 80-200mm F2.8 APO or Tokina Lens"},
    {25911, "Minolta AF 35mm F1.4"},
    {25921, "Minolta AF 85mm F1.4 G (D)"},
    {25931, "Minolta AF 200mm F2.8 G APO"},
    {25941, "Minolta AF 3x-1x F1.7-2.8 Macro"},
    {25961, "Minolta AF 28mm F2"},
    {25971, "Minolta AF 35mm F2"},
    {25981, "Minolta AF 100mm F2"},
    {26041, "Minolta AF 80-200mm F4.5-5.6"},
    {26051, "Minolta AF 35-80mm F4-5.6"},
    {26061, "Minolta AF 100-300mm F4.5-5.6 (D)"},
    {26071, "Minolta AF 35-80mm F4-5.6"},
    {26081, "Minolta AF 300mm F2.8 G"},
    {26091, "Minolta AF 600mm F4 HS-APO G"},
    {26121, "Minolta AF 200mm F2.8 G HS-APO"},
    {26131, "Minolta AF 50mm F1.7 New"},
    {26151, "Minolta AF 28-105mm F3.5-4.5 Power Zoom"},
    {26161, "Minolta AF 35-200mm F4.5-5.6 Power Zoom"},
    {26181, "Minolta AF 28-80mm F4-5.6 Power Zoom"},
    {26191, "Minolta AF 80-200mm F4.5-5.6 Power Zoom"},
    {26201, "Minolta AF 28-70mm F2.8 G"},
    {26211, "Minolta AF 100-300mm F4.5-5.6 Power Zoom"},
    {26241, "Minolta AF 35-80mm F4-5.6 Power Zoom"},
    {26281, "Minolta AF 80-200mm F2.8 G"},
    {26291, "Minolta AF 85mm F1.4 New"},
    {26311, "Minolta/Sony AF 100-300mm F4.5-5.6 APO"},
    {26321, "Minolta AF 24-50mm F4 New"},
    {26381, "Minolta AF 50mm F2.8 Macro New"},
    {26391, "Minolta AF 100mm F2.8 Macro"},
    {26411, "Minolta AF 20mm F2.8 New"},
    {26421, "Minolta AF 24mm F2.8 New"},
    {26441, "Minolta AF 100-400mm F4.5-6.7 APO"},
    {26621, "Minolta AF 50mm F1.4 New"},
    {26671, "Minolta AF 35mm F2 New"},
    {26681, "Minolta AF 28mm F2 New"},
    {26721, "Minolta AF 24-105mm F3.5-4.5 (D)"},
    {45741, "Minolta AF 200mm F2.8 G x2 or Tamron or Tokina Lens"},
    {45851, "Tamron SP AF 300mm F2.8 LD IF"},
    {65535, "T-Mount or Other Lens or no lens"},
};
// clang-format on

constexpr const auto& kMinoltaLensNames = kSortedRows<kMinoltaLenses>;
// The order of the rows above is free, because look-ups use the sorted copy. The two sizes can
// differ only if sorting dropped a row whose id was already there; the build then stops, since one
// of the two names would be lost without a word. To give an id a second lens, extend the text of
// its one row, as id 7 does with "or 100-400mm or Sigma Lens".
static_assert(std::size(kMinoltaLensNames) == std::size(kMinoltaLenses),
              "the Minolta lens table lists an id twice");

} // namespace

// Hands out a view of the sorted table, not a copy. The table has static storage, so the span
// stays valid for the whole run and callers may keep it. Its rows are const and come in sorted
// order, which need not be the order they are written in above.
std::span<const LensName<std::uint32_t>> MinoltaLensNames()
{
    // The fixed-size array turns into a span here, which drops the row count from the type;
    // callers read it with size().
    return kMinoltaLensNames;
}

// Builds nothing: the sorted table is a compile-time constant, so FindMinoltaLens gives the same
// answer whether or not this has run. Its one effect is a check of the table in debug builds.
void InitMinoltaLensTable()
{
    // Q_ASSERT leaves its argument unevaluated in ordinary release builds, so nothing with a side
    // effect that the program needs may go inside it. In a debug build a table that fails the test
    // ends the program here, at start-up, not at some later look-up.
    Q_ASSERT(IsLensLookupTable(MinoltaLensNames()));
}

// Looks an id up in the table and gives an empty optional when no row has it, so callers must test
// the result before using it. Id 25501 gives "Minolta AF 50mm F1.7", while 4 has no row and gives
// nothing. Id 0 is a real lens, the 28-85mm, not a mark for a missing value; a body without a lens
// is among the cases of 65535.
std::optional<QString> FindMinoltaLens(std::uint32_t id)
{
    // The search runs over the sorted table, not over kMinoltaLenses, whose rows carry no promise
    // of order. The id is 32 bits wide like the table's keys, so it is not cut short before the
    // comparison.
    return FindLensName(kMinoltaLensNames, id);
}
