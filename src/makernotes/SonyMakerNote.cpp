// The Sony maker note's own tags. The entries it shares with the Minolta
// layout are left to the Minolta decoder by the walker.

#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ExifInfo.h"
#include "metadata/ValueName.h"

#include <span>

namespace {

// A Sony tag whose values are named, and what an unnamed value shows.
struct SonyTag
{
    std::uint16_t tag;
    // A view, not a copy: the table it points to must outlive the row, which the namespace-scope
    // constants below do.
    std::span<const ValueName> values;
    // Shown for a value outside the list; empty: the entry is left to the
    // next decoder.
    QStringView otherwise;
};

constexpr QStringView kUnknown = u"未知";

// clang-format off
constexpr auto kQuality = ValueNames({
    {0, "RAW"}, {1, "Super Fine"}, {2, "Fine"}, {3, "Standard"}, {4, "Economy"},
    {5, "Extra Fine"}, {6, "RAW + JPEG"}, {7, "Compressed RAW"}, {8, "Compressed RAW + JPEG"},
});
constexpr auto kWhiteBalance = ValueNames({
    {0, "Auto"}, {1, "Color Temperature/Color Filter"}, {16, "Daylight"}, {32, "Cloudy"},
    {48, "Shade"}, {64, "Tungsten"}, {80, "Flash"}, {96, "Fluorescent"}, {112, "Custom"},
});
constexpr auto kSceneMode = ValueNames({
    {0, "Manual (P,A,S or M)"}, {1, "Portrait"}, {4, "Sunset"}, {5, "Sports"},
    {6, "Landscape"}, {8, "Macro"}, {16, "Auto"}, {17, "Night Portrait"},
});
constexpr auto kZoneMatching = ValueNames({
    {0, "ISO Setting Used"}, {1, "High Key"}, {2, "Low Key"},
});
constexpr auto kDynamicRange = ValueNames({
    {0, "Off"}, {1, "Standard"}, {2, "Advanced"},
});
constexpr auto kStabilisation = ValueNames({
    {0, "IS Off"}, {1, "IS On"},
});
constexpr auto kColorMode = ValueNames({
    {0, "Standard"}, {1, "Vivid"}, {2, "Portrait"}, {3, "Landscape"}, {4, "Sunset"},
    {5, "Night Scene"}, {6, "B&W"}, {7, "Adobe RGB"},
});
// The numbering has gaps: 1 to 4 and 10 to 14 have no name, so a value of 3 shows the fallback
// text of its row.
constexpr auto kExposureMode = ValueNames({
    {0, "Auto"}, {5, "Landscape"}, {6, "Program"}, {7, "Aperture Priority"},
    {8, "Shutter Priority"}, {9, "Night Scene"}, {15, "Manual"},
});
constexpr auto kJpegQuality = ValueNames({
    {0, "Normal"}, {1, "Fine"},
});
// 65535 is a named value here and shows "n/a"; an unnamed one such as 3 gives no text, since this
// table's row has no fallback.
constexpr auto kAntiBlur = ValueNames({
    {0, "Off"}, {1, "On (Continuous)"}, {2, "On (Shooting)"}, {65535, "n/a"},
});

// Each tag may have one row only, because the search in SonyText ends at the first match.
constexpr SonyTag kSonyTags[] = {
    {0x0102, kQuality, {}},
    {0x0115, kWhiteBalance, {}},
    {0xB023, kSceneMode, kUnknown},
    {0xB024, kZoneMatching, kUnknown},
    {0xB025, kDynamicRange, kUnknown},
    {0xB026, kStabilisation, kUnknown},
    {0xB029, kColorMode, kUnknown},
    {0xB040, OffOnNames, kUnknown},
    {0xB041, kExposureMode, kUnknown},
    {0xB047, kJpegQuality, kUnknown},
    {0xB04B, kAntiBlur, {}},
    {0xB04E, OffOnNames, kUnknown},
};
// clang-format on

QString SonyText(std::uint16_t tag, std::uint32_t v)
{
    // Zero is the one value with a name; any other is shown as its decimal number, so 200 gives
    // "200".
    if (tag == 0xB021)
        return v == 0 ? QStringLiteral("Auto") : QString::number(v);
    if (tag == 0xB027) {
        // A lens number that is not found becomes an empty text, which makes DecodeSonyMakerNote
        // decline the entry.
        return FindMinoltaLens(v).value_or(QString());
    }
    for (const SonyTag& row : kSonyTags) {
        if (row.tag != tag)
            continue;
        if (const char* name = FindValueName(row.values, v))
            return QString::fromUtf8(name);
        // The tag matched but the value has no name: 2 for 0xB023 gives the fallback text, while 9
        // for 0x0102 gives an empty one.
        return row.otherwise.toString();
    }
    return {};
}

} // namespace

bool DecodeSonyMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const QString text = SonyText(entry.tag, std::uint32_t(sink.IntValue(entry)));
    // Empty text is the only sign that an entry is not handled, so it covers both an unlisted tag
    // and an unnamed value without fallback. Nothing may be recorded before this check, as false
    // passes the entry on.
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}
