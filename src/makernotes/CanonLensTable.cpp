/*
 * Turns a LensType id into a lens name and settles the ids that several lenses share. Plain
 * lookups search kCanonLensNames, where a shared id yields empty text. ResolveCanonLens then takes
 * the id from the sink and walks kLensRules, comparing the recorded focal lengths and aperture,
 * and the first rule that fits supplies the name for row 0x1021. It needs the lens type set and
 * the rows 0x1023 and 0x1024 recorded beforehand; without them the name stays as it was.
 */
#include "makernotes/CanonLensTable.h"

#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/SortedRows.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// Ids shared by several lenses have an empty name here; ResolveCanonLens
// picks theirs.
constexpr LensName<std::uint16_t> kCanonLenses[] = {
    {1, "Canon EF 50mm f/1.8"},
    {2, "Canon EF 28mm f/2.8"},
    {3, "Canon EF 135mm f/2.8 Soft"},
    {4, ""},
    {5, "Canon EF 35-70mm f/3.5-4.5"},
    {6, ""},
    {7, "Canon EF 100-300mm F5.6L"},
    {8, ""},
    {9, "Canon EF 70-210mm f/4"},
    {10, ""},
    {11, "Canon EF 35mm f/2"},
    {13, "Canon EF 15mm f/2.8"},
    {14, "Canon EF 50-200mm f/3.5-4.5L"},
    {15, "Canon EF 50-200mm f/3.5-4.5"},
    {16, "Canon EF 35-135mm f/3.5-4.5"},
    {17, "Canon EF 35-70mm f/3.5-4.5A"},
    {18, "Canon EF 28-70mm f/3.5-4.5"},
    {20, "Canon EF 100-200mm f/4.5A"},
    {21, "Canon EF 80-200mm f/2.8L"},
    {22, "Tokina AT-X280AF PRO 28-80mm F2.8 ASPHERICAL"},
    {23, "Canon EF 35-105mm f/3.5-4.5"},
    {24, "Canon EF 35-80mm f/4-5.6 Power Zoom"},
    {25, "Canon EF 35-80mm f/4-5.6 Power Zoom"},
    {26, ""},
    {27, "Canon EF 35-80mm f/4-5.6"},
    {28, ""},
    {29, "Canon EF 50mm f/1.8 MkII"},
    {30, "Canon EF 35-105mm f/4.5-5.6"},
    {31, "Tamron SP AF 300mm f/2.8 LD IF"},
    {32, ""},
    {35, "Canon EF 35-80mm f/4-5.6"},
    {36, "Canon EF 38-76mm f/4.5-5.6"},
    {37, ""},
    {38, "Canon EF 80-200mm f/4.5-5.6"},
    {39, "Canon EF 75-300mm f/4-5.6"},
    {40, "Canon EF 28-80mm f/3.5-5.6"},
    {41, "Canon EF 28-90mm f/4-5.6"},
    {42, ""},
    {43, "Canon EF 28-105mm f/4-5.6"},
    {44, "Canon EF 90-300mm f/4.5-5.6"},
    {45, "Canon EF-S 18-55mm f/3.5-5.6"},
    {46, "Canon EF 28-90mm f/4-5.6"},
    {48, "Canon EF-S 18-55mm f/3.5-5.6 IS"},
    {49, "Canon EF-S 55-250mm f/4-5.6 IS"},
    {50, "Canon EF-S 18-200mm f/3.5-5.6 IS"},
    {124, "Canon MP-E 65mm f/2.8 1-5x Macro Photo"},
    {125, "Canon TS-E 24mm f/3.5L"},
    {126, "Canon TS-E 45mm f/2.8"},
    {127, "Canon TS-E 90mm f/2.8"},
    {129, "Canon EF 300mm f/2.8L"},
    {130, "Canon EF 50mm f/1.0L"},
    {131, ""},
    {132, "Canon EF 1200mm f/5.6L"},
    {134, "Canon EF 600mm f/4L IS"},
    {135, "Canon EF 200mm f/1.8L"},
    {136, "Canon EF 300mm f/2.8L"},
    {137, "Canon EF 85mm f/1.2L"},
    {138, "Canon EF 28-80mm f/2.8-4L"},
    {139, "Canon EF 400mm f/2.8L"},
    {140, "Canon EF 500mm f/4.5L"},
    {141, "Canon EF 500mm f/4.5L"},
    {142, "Canon EF 300mm f/2.8L IS"},
    {143, "Canon EF 500mm f/4L IS"},
    {144, "Canon EF 35-135mm f/4-5.6 USM"},
    {145, "Canon EF 100-300mm f/4.5-5.6 USM"},
    {146, "Canon EF 70-210mm f/3.5-4.5 USM"},
    {147, "Canon EF 35-135mm f/4-5.6 USM"},
    {148, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {149, "Canon EF 100mm f/2"},
    {150, ""},
    {151, "Canon EF 200mm f/2.8L"},
    {152, ""},
    {153, ""},
    {154, "Canon EF 20mm f/2.8 USM"},
    {155, "Canon EF 85mm f/1.8 USM"},
    {156, "Canon EF 28-105mm f/3.5-4.5 USM"},
    {160, "Canon EF 20-35mm f/3.5-4.5 USM"},
    {161, ""},
    {162, "Canon EF 200mm f/2.8L"},
    {163, "Canon EF 300mm f/4L"},
    {164, "Canon EF 400mm f/5.6L"},
    {165, "Canon EF 70-200mm f/2.8 L"},
    {166, "Canon EF 70-200mm f/2.8 L + x1.4"},
    {167, "Canon EF 70-200mm f/2.8 L + x2"},
    {168, "Canon EF 28mm f/1.8 USM"},
    {169, ""},
    {170, "Canon EF 200mm f/2.8L II"},
    {171, "Canon EF 300mm f/4L"},
    {172, "Canon EF 400mm f/5.6L"},
    {173, ""},
    {174, "Canon EF 135mm f/2L"},
    {175, "Canon EF 400mm f/2.8L"},
    {176, "Canon EF 24-85mm f/3.5-4.5 USM"},
    {177, "Canon EF 300mm f/4L IS"},
    {178, "Canon EF 28-135mm f/3.5-5.6 IS"},
    {179, "Canon EF 24mm f/1.4L"},
    {180, "Canon EF 35mm f/1.4L"},
    {181, "Canon EF 100-400mm f/4.5-5.6L IS + x1.4"},
    {182, "Canon EF 100-400mm f/4.5-5.6L IS + x2"},
    {183, "Canon EF 100-400mm f/4.5-5.6L IS"},
    {184, "Canon EF 400mm f/2.8L + x2"},
    {185, "Canon EF 600mm f/4L IS"},
    {186, "Canon EF 70-200mm f/4L"},
    {187, "Canon EF 70-200mm f/4L + 1.4x"},
    {188, "Canon EF 70-200mm f/4L + 2x"},
    {189, "Canon EF 70-200mm f/4L + 2.8x"},
    {190, "Canon EF 100mm f/2.8 Macro"},
    {191, "Canon EF 400mm f/4 DO IS"},
    {193, "Canon EF 35-80mm f/4-5.6 USM"},
    {194, "Canon EF 80-200mm f/4.5-5.6 USM"},
    {195, "Canon EF 35-105mm f/4.5-5.6 USM"},
    {196, "Canon EF 75-300mm f/4-5.6 USM"},
    {197, "Canon EF 75-300mm f/4-5.6 IS"},
    {198, "Canon EF 50mm f/1.4 USM"},
    {199, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {200, "Canon EF 75-300mm f/4-5.6 USM"},
    {201, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {202, "Canon EF 28-80 f/3.5-5.6 USM IV"},
    {208, "Canon EF 22-55mm f/4-5.6 USM"},
    {209, "Canon EF 55-200mm f/4.5-5.6"},
    {210, "Canon EF 28-90mm f/4-5.6 USM"},
    {211, "Canon EF 28-200mm f/3.5-5.6"},
    {212, "Canon EF 28-105mm f/4-5.6 USM"},
    {213, "Canon EF 90-300mm f/4.5-5.6"},
    {214, "Canon EF-S 18-55mm f/3.5-4.5 USM"},
    {215, "Canon EF 55-200mm f/4.5-5.6 II USM"},
    {224, "Canon EF 70-200mm f/2.8L IS USM"},
    {225, "Canon EF 70-200mm f/2.8L IS USM + x1.4"},
    {226, "Canon EF 70-200mm f/2.8L IS USM + x2"},
    {227, "Canon EF 70-200mm f/2.8L IS + 2.8x"},
    {228, "Canon EF 28-105mm f/3.5-4.5 USM"},
    {229, "Canon EF 16-35mm f/2.8L"},
    {230, "Canon EF 24-70mm f/2.8L"},
    {231, "Canon EF 17-40mm f/4L"},
    {232, "Canon EF 70-300mm f/4.5-5.6 DO IS USM"},
    {233, "Canon EF 28-300mm f/3.5-5.6L IS"},
    {234, "Canon EF-S 17-85mm f4-5.6 IS USM"},
    {235, "Canon EF-S10-22mm F3.5-4.5 USM"},
    {236, "Canon EF-S60mm F2.8 Macro USM"},
    {237, "Canon EF 24-105mm f/4L IS"},
    {238, "Canon EF 70-300mm f/4-5.6 IS USM"},
    {239, "Canon EF 85mm f/1.2L II USM"},
    {240, "Canon EF-S 17-55mm f/2.8 IS USM"},
    {241, "Canon EF 50mm f/1.2L USM"},
    {242, "Canon EF 70-200mm f/4L IS USM"},
    {243, "Canon EF 70-200mm f/4L IS + 1.4x"},
    {244, "Canon EF 70-200mm f/4L IS + 2x"},
    {245, "Canon EF 70-200mm f/4L IS + 2.8x"},
    {246, "Canon EF 16-35mm f/2.8L II"},
    {247, "Canon EF 14mm f/2.8L II USM"},
};

// These are the ids with an empty name in kCanonLenses, and each has its rules in kLensRules. The
// three lists must change together: a shared id missing here keeps its empty name, because
// ResolveCanonLens turns it away before reading a rule.
constexpr std::uint16_t kCanonAmbiguousIds[] = {4,  6,   8,   10,  26,  28,  32,  37,
                                                42, 131, 150, 152, 153, 161, 169, 173};

// CanonLensName and CanonLensNames both use this constant rather than kCanonLenses itself, so a
// lookup and a walk over the table see the same rows.
constexpr const auto& kCanonLensNames = kSortedRows<kCanonLenses>;
// An id entered twice would leave the two lengths different, which stops the build here instead of
// letting one of the names go unnoticed.
static_assert(std::size(kCanonLensNames) == std::size(kCanonLenses),
              "the Canon lens table lists an id twice");
// The search looks for a neighbour pair whose left id is not below its right one, so both "10, 8"
// and "8, 8" stop the build. The binary search in ResolveCanonLens relies on this order.
static_assert(std::ranges::adjacent_find(kCanonAmbiguousIds, std::ranges::greater_equal()) ==
                  std::end(kCanonAmbiguousIds),
              "the shared Canon lens ids are not in order");

// Which row a resolution rule compares; the last rule of an id is its default.
enum class LensRow
{
    Short,           // 0x1024, short focal length
    Long,            // 0x1023, long focal length
    Aperture,        // 0x1026, largest aperture
    ApertureMissing, // no 0x1026 row: the id stays unresolved
    Otherwise,
};

// One step in deciding a shared id: if the row chosen by "row" holds exactly "text", the lens is
// "name".
struct LensRule
{
    // Rules of one id need not stand together, but their order among themselves decides which one
    // wins.
    std::uint16_t id;
    LensRow row;
    // Compared as text, not as a number: "28" does not match "28.0". Focal lengths are recorded as
    // whole field numbers and the aperture with one decimal, so the literals follow those forms.
    // ApertureMissing and Otherwise ignore it.
    std::string_view text;
    // Empty text means that the id is knowingly left undecided, as for id 26 without an aperture
    // row.
    std::string_view name;
};

// The first matching rule of an id wins.
constexpr LensRule kLensRules[] = {
    {4, LensRow::Long, "105", "Canon EF 35-105mm f/3.5-4.5 or Sigma Lens "},
    {4, LensRow::Otherwise, "", "Sigma UC Zoom 35-135mm f/4-5.6"},
    {6, LensRow::Short, "18", "Sigma 18-125mm F3.5-5.6 DC IF ASP"},
    {6, LensRow::Otherwise, "", "Tokina AF193-2 19-35mm f/3.5-4.5"},
    {8, LensRow::Short, "70", "Sigma 70-300mm F4-5.6 DG MACRO"},
    {8, LensRow::Otherwise, "", "Tokina AT-X242AF 24-200mm F3.5-5.6"},
    {10, LensRow::Short, "105", "Sigma 105mm f/2.8 Macro EX"},
    {10, LensRow::Short, "28", "Sigma 28mm f/1.8"},
    {10, LensRow::Otherwise, "", "Canon EF 50mm f/2.5 Macro or Sigma Lens"},
    {26, LensRow::ApertureMissing, "", ""},
    {26, LensRow::Aperture, "2.8", "Canon EF 100mm f/2.8 Macro"},
    {26, LensRow::Otherwise, "", "Cosina 100mm f/3.5 Macro AF or Tamron"},
    {28, LensRow::Long, "105", "Tamron SP AF 28-105mm f/2.8 LD Aspherical IF"},
    {28, LensRow::Long, "75", "Tamron SP AF 28-75mm f/2.8 XR Di LD Aspherical [ IF ] Macro"},
    {28, LensRow::Long, "300", "Tamron AF 70-300mm f/4.5-5.6 Di LD 1:2 Macro Zoom"},
    {28, LensRow::Short, "28", "Tamron AF Aspherical 28-200mm f/3.8-5.6"},
    {28, LensRow::Otherwise, "", "Canon EF 80-200mm f/4.5-5.6 or Tamron Lens"},
    {32, LensRow::Short, "24", "Canon EF 24mm f/2.8"},
    {32, LensRow::Otherwise, "", "Sigma 15mm f/2.8 EX Fisheye"},
    {37, LensRow::Short, "35", "Canon EF 35-80mm f/4-5.6"},
    {37, LensRow::Otherwise, "", "Tamron 70-200mm f/2.8 Di LD IF Macro"},
    {42, LensRow::Long, "200", "Canon EF 28-200mm f/3.5-5.6"},
    {42, LensRow::Otherwise, "",
     "Tamron AF 28-300mm f/3.5-6.3 XR Di VC LD Aspherical [IF] Macro Model A20"},
    {131, LensRow::Short, "17", "Sigma 17-35mm f/2.8-4 EX DG Aspherical HSM"},
    {131, LensRow::Short, "8", "Sigma 8mm f/3.5 EX DG Circular Fisheye"},
    {131, LensRow::Short, "120", "Sigma APO 120-300mm f/2.8 EX DG HSM"},
    {131, LensRow::Short, "50", "Sigma APO 50-150mm f/2.8 EX DC HSM"},
    {131, LensRow::Otherwise, "", "Canon EF 28-80mm f/2.8-4L or Sigma Lens"},
    {150, LensRow::Short, "14", "Canon EF 14mm f/2.8L"},
    {150, LensRow::Short, "30", "Sigma 30mm f/1.4 DC HSM"},
    {150, LensRow::Short, "24", "Sigma 24mm f/1.8 DG Macro EX"},
    {150, LensRow::Otherwise, "", "Sigma 20mm EX f/1.8"},
    {152, LensRow::Short, "14", "Sigma 14mm f/2.8 EX Aspherical HSM"},
    {152, LensRow::Short, "12", "Sigma 12-24mm f/4.5-5.6"},
    {152, LensRow::Long, "20", "Sigma 10-20mm f/4-5.6"},
    {152, LensRow::Long, "300", "Canon EF 300mm f/4L IS or Sigma Lens"},
    {152, LensRow::Otherwise, "", "Sigma 100-300 f/4"},
    {153, LensRow::Short, "28", "Tamron AF 28-300mm, 18-200mm f/3.5-6.3 Di II"},
    {153, LensRow::Short, "18", "Tamron 18-250mm f/3.5-6.3 Di II_LD Aspherical (IF) Macro"},
    {153, LensRow::Otherwise, "", "Canon EF 35-350mm f/3.5-5.6L or Tamron or Sigma Bigma"},
    {161, LensRow::Short, "28", "Canon EF 28-70mm f/2.8L"},
    {161, LensRow::Short, "24", "Sigma 24-70mm EX f/2.8"},
    {161, LensRow::Otherwise, "", "Tamron 90mm f/2.8"},
    {169, LensRow::Short, "17", "Canon EF 17-35mm f/2.8L"},
    {169, LensRow::Short, "15", "Sigma 15-30mm f/3.5-4.5 EX DG Aspherical"},
    {169, LensRow::Long, "200", "Sigma 18-200mm f/3.5-6.3 DC OS"},
    {169, LensRow::Otherwise, "", "Sigma 18-50/2.8 Macro"},
    {173, LensRow::Short, "180", "Canon EF 180mm Macro f/3.5L or Sigma 180mm F3.5"},
    {173, LensRow::Otherwise, "", "Sigma 150mm f/2.8 Macro"},
};

// The name a rule gives: the rule's name when it matches, empty text for a
// rule that leaves the id unresolved, nothing when it does not apply.
std::optional<std::string_view> Apply(const LensRule& rule, const QString* shortFocal,
                                      const QString* longFocal, const QString* aperture)
{
    // Both focal-length pointers are dereferenced without a test, so the caller must have found
    // both rows. Only the aperture may be null.
    switch (rule.row) {
    case LensRow::Short:
        return IsStringEqual(*shortFocal, rule.text) ? std::optional(rule.name) : std::nullopt;
    case LensRow::Long:
        return IsStringEqual(*longFocal, rule.text) ? std::optional(rule.name) : std::nullopt;
    case LensRow::Aperture:
        // The null test has to come first, since a lens without a usable aperture field has no
        // 0x1026 row to compare.
        return aperture && IsStringEqual(*aperture, rule.text) ? std::optional(rule.name)
                                                               : std::nullopt;
    case LensRow::ApertureMissing:
        // The optional is filled even when the name is empty. That ends the caller's search,
        // whereas nullopt would send it on to the id's later rules.
        return aperture ? std::nullopt : std::optional(rule.name);
    case LensRow::Otherwise:
        // This matches whatever was recorded, so a rule placed after it for the same id would not
        // be reached.
        return rule.name;
    }
    // Each enumerator returns above; this line serves a value outside the enumeration.
    return std::nullopt;
}

} // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const LensName<std::uint16_t>> CanonLensNames()
{
    return kCanonLensNames;
}

// Gives other code the same list that ResolveCanonLens searches, again as a view of static data.
std::span<const std::uint16_t> CanonAmbiguousLensIds()
{
    return kCanonAmbiguousIds;
}

// Checks the table's form at run time, but only where Q_ASSERT is active; with QT_NO_DEBUG defined
// the call does nothing.
void InitCanonLensTable()
{
    Q_ASSERT(IsLensLookupTable(CanonLensNames()));
}

// A shared id counts as found and gives empty text, so callers must tell an empty name from a
// missing one.
std::optional<QString> CanonLensName(std::uint16_t id)
{
    return FindLensName(kCanonLensNames, id);
}

bool IsStringEqual(const QString& text, std::string_view literal)
{
    // The length is passed along because a string_view need not end in a NUL. The bytes are read
    // as Latin-1, which suits the plain ASCII literals in the rules.
    return text == QLatin1String(literal.data(), qsizetype(literal.size()));
}

// The name of a shared LensType picked by the focal-length and aperture rows
// (0x1024 short, 0x1023 long, 0x1026 aperture), recorded under 0x1021; false
// when the id is not shared or the rows do not decide.
bool ResolveCanonLens(MakerNoteSink& sink)
{
    // This is the id last stored through SetCanonLensType, by the camera settings or by the camera
    // info entry.
    const std::uint16_t id = sink.CanonLensType();
    // The limits 4 and 173 are the first and last entries of kCanonAmbiguousIds. A shared id added
    // beyond either end needs the limits widened too, or it would be refused here.
    if (id == 0 || !std::ranges::binary_search(kCanonAmbiguousIds, id) || id < 4 || id > 173)
        return false;
    // DescribeLens records these rows in steps and may stop after the long focal length, so one
    // can exist without the other.
    const QString* shortFocal = sink.Row(0x1024);
    const QString* longFocal = sink.Row(0x1023);
    // Besides giving up on an undecidable id, this protects the unchecked dereferences in Apply.
    if (!shortFocal || !longFocal)
        return false;
    // May be null; the rules themselves say what a missing aperture means for their id.
    const QString* aperture = sink.Row(0x1026);
    // With id 28, short "28" and long "105" the first rule of that id wins. With long "200" the
    // three Long rules fail and the Short rule for "28" gives the 28-200mm name. Putting that
    // Short rule first would hide the 28-105mm and 28-75mm lenses.
    for (const LensRule& rule : kLensRules) {
        if (rule.id != id)
            continue;
        if (const auto name = Apply(rule, shortFocal, longFocal, aperture)) {
            // An empty name is a decision not to name the lens, so row 0x1021 is left alone
            // instead of being overwritten.
            if (name->empty())
                return false;
            // Replaces the empty text that was recorded under this key when the shared id was
            // first read.
            sink.Record(0x1021, QString::fromLatin1(name->data(), qsizetype(name->size())));
            return true;
        }
    }
    // Each shared id now ends in an Otherwise rule, so this is reached only if an id is added
    // without one.
    return false;
}
