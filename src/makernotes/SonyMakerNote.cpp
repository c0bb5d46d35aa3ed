// The Sony maker note's own tags. The entries it shares with the Minolta
// layout are left to the Minolta decoder by the walker.

#include "makernotes/LensMaps.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"

#include <span>

namespace {

struct SonyValueText
{
    std::uint32_t value;
    QStringView text;
};

// A Sony tag whose values are named, and what an unnamed value shows.
struct SonyTag
{
    std::uint16_t tag;
    std::span<const SonyValueText> values;
    // Shown for a value outside the list; empty: the entry is left to the
    // next decoder.
    QStringView otherwise;
};

constexpr QStringView kUnknown = u"未知";

// clang-format off
constexpr SonyValueText kQuality[] = {
    {0, u"RAW"}, {1, u"Super Fine"}, {2, u"Fine"}, {3, u"Standard"}, {4, u"Economy"},
    {5, u"Extra Fine"}, {6, u"RAW + JPEG"}, {7, u"Compressed RAW"}, {8, u"Compressed RAW + JPEG"},
};
constexpr SonyValueText kWhiteBalance[] = {
    {0, u"Auto"}, {1, u"Color Temperature/Color Filter"}, {16, u"Daylight"}, {32, u"Cloudy"},
    {48, u"Shade"}, {64, u"Tungsten"}, {80, u"Flash"}, {96, u"Fluorescent"}, {112, u"Custom"},
};
constexpr SonyValueText kSceneMode[] = {
    {0, u"Manual (P,A,S or M)"}, {1, u"Portrait"}, {4, u"Sunset"}, {5, u"Sports"},
    {6, u"Landscape"}, {8, u"Macro"}, {16, u"Auto"}, {17, u"Night Portrait"},
};
constexpr SonyValueText kZoneMatching[] = {
    {0, u"ISO Setting Used"}, {1, u"High Key"}, {2, u"Low Key"},
};
constexpr SonyValueText kDynamicRange[] = {
    {0, u"Off"}, {1, u"Standard"}, {2, u"Advanced"},
};
constexpr SonyValueText kStabilisation[] = {
    {0, u"IS Off"}, {1, u"IS On"},
};
constexpr SonyValueText kColorMode[] = {
    {0, u"Standard"}, {1, u"Vivid"}, {2, u"Portrait"}, {3, u"Landscape"}, {4, u"Sunset"},
    {5, u"Night Scene"}, {6, u"B&W"}, {7, u"Adobe RGB"},
};
constexpr SonyValueText kOffOn[] = {
    {0, u"Off"}, {1, u"On"},
};
constexpr SonyValueText kExposureMode[] = {
    {0, u"Auto"}, {5, u"Landscape"}, {6, u"Program"}, {7, u"Aperture Priority"},
    {8, u"Shutter Priority"}, {9, u"Night Scene"}, {15, u"Manual"},
};
constexpr SonyValueText kJpegQuality[] = {
    {0, u"Normal"}, {1, u"Fine"},
};
constexpr SonyValueText kAntiBlur[] = {
    {0, u"Off"}, {1, u"On (Continuous)"}, {2, u"On (Shooting)"}, {65535, u"n/a"},
};

constexpr SonyTag kSonyTags[] = {
    {0x0102, kQuality, {}},
    {0x0115, kWhiteBalance, {}},
    {0xB023, kSceneMode, kUnknown},
    {0xB024, kZoneMatching, kUnknown},
    {0xB025, kDynamicRange, kUnknown},
    {0xB026, kStabilisation, kUnknown},
    {0xB029, kColorMode, kUnknown},
    {0xB040, kOffOn, kUnknown},
    {0xB041, kExposureMode, kUnknown},
    {0xB047, kJpegQuality, kUnknown},
    {0xB04B, kAntiBlur, {}},
    {0xB04E, kOffOn, kUnknown},
};
// clang-format on

QString SonyText(std::uint16_t tag, std::uint32_t v)
{
    if (tag == 0xB021)
        return v == 0 ? QStringLiteral("Auto") : QString::number(v);
    if (tag == 0xB027) {
        const auto lens = MinoltaLensNames.find(v);
        return lens != MinoltaLensNames.end() ? lens->second : QString();
    }
    for (const SonyTag& row : kSonyTags) {
        if (row.tag != tag)
            continue;
        for (const SonyValueText& value : row.values)
            if (value.value == v)
                return value.text.toString();
        return row.otherwise.toString();
    }
    return {};
}

} // namespace

bool DecodeSonyMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const QString text = SonyText(entry.tag, std::uint32_t(sink.IntValue(entry)));
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}
