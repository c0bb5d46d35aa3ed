// The Panasonic and Leica maker note: one row per known tag, named from the
// tag's list of values; a value outside the list leaves the tag without a row.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"
#include "metadata/ValueName.h"

#include <optional>
#include <span>

namespace {

// clang-format off
constexpr auto kQuality = ValueNames({
    {2, "High"}, {3, "Normal"}, {6, "Very High"}, {7, "Raw"}, {9, "Motion Picture"},
});
// The stored numbers 5 and 11 share the text "Manual", so the row does not tell them apart.
// Numbers in the gaps, such as 6 or 9, have no name and give no row.
constexpr auto kWhiteBalance = ValueNames({
    {1, "Auto"}, {2, "Daylight"}, {3, "Cloudy"}, {4, "Halogen"}, {5, "Manual"},
    {8, "Flash"}, {10, "Black & White"}, {11, "Manual"},
});
constexpr auto kFocusMode = ValueNames({
    {1, "Auto"}, {2, "Manual"}, {4, "Auto, Focus button"}, {5, "Auto, Continuo"},
});
// Each key is the two AF bytes joined as first * 256 + second, which is how AfModeText reads them:
// bytes 16 and 16 give 4112, bytes 32 and 2 give 8194, "3-area (center)".
constexpr auto kAfModes = ValueNames({
    {1, "Spot Mode On"}, {16, "Spot Mode Off or 3-area (high speed)"}, {256, "Spot Focusing"},
    {257, "5-area"}, {4096, "1-area"}, {4112, "1-area (high speed)"}, {8192, "3-area (auto)"},
    {8193, "3-area (left)"}, {8194, "3-area (center)"}, {8195, "3-area (right)"},
});
constexpr auto kStabilisation = ValueNames({
    {2, "IS Mode 1"}, {3, "IS Off"}, {4, "IS Mode 2"},
});
constexpr auto kMacroMode = ValueNames({
    {1, "On"}, {2, "Off"}, {257, "Tele-Macro"},
});
// Close to kSceneMode but not the same list: 10, 15 to 17 and 28 have names there and none here,
// so the two tags cannot share one list.
constexpr auto kShootingMode = ValueNames({
    {1, "Normal"}, {2, "Portrait"}, {3, "Scenery"}, {4, "Sport"}, {5, "Night Portrait"},
    {6, "Program"}, {7, "Aperture Priority"}, {8, "Shutter Priority"}, {9, "Macro"},
    {11, "Manual"}, {12, "Movie Previe"}, {13, "Panning"}, {14, "Simple"},
    {18, "Firework"}, {19, "Party"}, {20, "Sno"}, {21, "Night Scenery"}, {22, "Food"},
    {23, "Baby"}, {24, "Soft Skin"}, {25, "Candlelight"}, {26, "Starry Night"},
    {27, "High Sensitivity"}, {29, "Underwater"}, {30, "Beach"}, {31, "Aerial Photo"},
    {32, "Sunset"}, {33, "Pet"}, {34, "Intelligent ISO"},
});
// Here 1 is yes and 2 is no, while kFlashFired has them the other way round. Neither list names 0,
// so a stored 0 gives no row.
constexpr auto kAudio = ValueNames({
    {1, "Yes"}, {2, "No"},
});
constexpr auto kColorEffect = ValueNames({
    {1, "Off"}, {2, "Warm"}, {3, "Cool"}, {4, "Black & White"}, {5, "Sepia"},
});
constexpr auto kBurstMode = ValueNames({
    {0, "Off"}, {1, "Low/High Quality"}, {2, "Infinite"},
});
// Two scales in one list: 0 to 2, and 256, 272 and 288. They use the same three texts in a
// different order: the first starts at "Normal", the second at "Low".
constexpr auto kContrast = ValueNames({
    {0, "Normal"}, {1, "Low"}, {2, "High"}, {256, "Low"}, {272, "Normal"}, {288, "High"},
});
constexpr auto kNoiseReduction = ValueNames({
    {0, "Standard"}, {1, "Lo"}, {2, "High"},
});
// The texts are bare numbers without a unit: a stored 2 shows as "10" and a stored 3 as "2".
constexpr auto kSelfTimer = ValueNames({
    {1, "Off"}, {2, "10"}, {3, "2"},
});
constexpr auto kRotation = ValueNames({
    {1, "Horizontal (normal)"}, {6, "Rotate 90 CW"}, {8, "Rotate 270 CW"},
});
constexpr auto kColorMode = ValueNames({
    {0, "Normal"}, {1, "Natural"},
});
constexpr auto kOpticalZoomMode = ValueNames({
    {1, "Standard"}, {2, "EX Optic"},
});
constexpr auto kConversionLens = ValueNames({
    {1, "Off"}, {2, "Wide"}, {3, "Telephoto"}, {4, "Macro"},
});
constexpr auto kWorldTimeLocation = ValueNames({
    {1, "Home"}, {2, "Destination"},
});
constexpr auto kTextStamp = ValueNames({
    {1, "Off"}, {2, "On"},
});
constexpr auto kAdvancedSceneMode = ValueNames({
    {1, "Normal"}, {2, "Outdoor/Illuminations/Flower"}, {3, "Indoor/Architecture/Objects"},
    {4, "Creative"}, {5, "Auto"},
});
constexpr auto kFilmMode = ValueNames({
    {1, "Standard (color)"}, {2, "Dynamic (color)"}, {3, "Nature (color)"},
    {4, "Smooth (color)"}, {5, "Standard (B&W)"}, {6, "Dynamic (B&W)"}, {7, "Smooth (B&W)"},
});
constexpr auto kLeicaQuality = ValueNames({
    {1, "Fine"}, {2, "Basic"},
});
constexpr auto kUserProfile = ValueNames({
    {1, "User Profile 1"}, {2, "User Profile 2"}, {3, "User Profile 3"},
    {4, "User Profile 0 (Dynamic)"},
});
// Consulted only for values up to kKelvinBase; PanasonicText turns anything above it into a
// temperature before it gets to this list.
constexpr auto kLeicaWhiteBalance = ValueNames({
    {0, "Auto or Manual"}, {1, "Daylight"}, {2, "Fluorescent"}, {3, "Tungsten"},
    {4, "Flash"}, {10, "Cloudy"}, {11, "Shado"},
});
constexpr auto kUvIrCorrection = ValueNames({
    {0, "Not Active"}, {1, "Active"},
});
// Unlike kShootingMode this list names 0, so a stored 0 gives the row "Off". The numbers 38, 40
// and 41 have no name.
constexpr auto kSceneMode = ValueNames({
    {0, "Off"}, {1, "Normal"}, {2, "Portrait"}, {3, "Scenery"}, {4, "Sports"},
    {5, "Night Portrait"}, {6, "Program"}, {7, "Aperture Priority"}, {8, "Shutter Priority"},
    {9, "Macro"}, {10, "Spot"}, {11, "Manual"}, {12, "Movie Previe"}, {13, "Panning"},
    {14, "Simple"}, {15, "Color Effects"}, {16, "Self Portrait"}, {17, "Economy"},
    {18, "Fireworks"}, {19, "Party"}, {20, "Sno"}, {21, "Night Scenery"}, {22, "Food"},
    {23, "Baby"}, {24, "Soft Skin"}, {25, "Candlelight"}, {26, "Starry Night"},
    {27, "High Sensitivity"}, {28, "Panorama Assist"}, {29, "Underwater"}, {30, "Beach"},
    {31, "Aerial Photo"}, {32, "Sunset"}, {33, "Pet"}, {34, "Intelligent ISO"},
    {35, "Clipboard"}, {36, "High Speed Continuous Shooting"}, {37, "Intelligent Auto"},
    {39, "Multi-aspect"}, {42, "Flash Burst"}, {43, "Pin Hole"}, {44, "Film Grain"},
});
constexpr auto kFlashFired = ValueNames({
    {1, "No"}, {2, "Yes"},
});

// Leica M lenses by the lens type's value shifted right by two (its two low
// bits say nothing about the lens).
constexpr auto kLeicaLenses = ValueNames({
    {1, "Elmarit-M 21mm f/2.8"},
    {3, "Elmarit-M 28mm f/2.8 (III)"},
    {4, "Tele-Elmarit-M 90mm f/2.8 (II)"},
    {5, "Summilux-M 50mm f/1.4 (II)"},
    {6, "Summicron-M 35mm f/2 (IV)"},
    {7, "Summicron-M 90mm f/2 (II)"},
    {9, "Elmarit-M 135mm f/2.8 (I/II)"},
    {16, "Tri-Elmar-M 16-18-21mm f/4 ASPH."},
    {23, "Summicron-M 50mm f/2 (III)"},
    {24, "Elmarit-M 21mm f/2.8 ASPH."},
    {25, "Elmarit-M 24mm f/2.8 ASPH."},
    {26, "Summicron-M 28mm f/2 ASPH."},
    {27, "Elmarit-M 28mm f/2.8 (IV)"},
    {28, "Elmarit-M 28mm f/2.8 ASPH."},
    {29, "Summilux-M 35mm f/1.4 ASPH."},
    {30, "Summicron-M 35mm f/2 ASPH."},
    {31, "Noctilux-M 50mm f/1"},
    {32, "Summilux-M 50mm f/1.4 ASPH."},
    {33, "Summicron-M 50mm f/2 (IV, V)"},
    {34, "Elmar-M 50mm f/2.8"},
    {35, "Summilux-M 75mm f/1.4"},
    {36, "Apo-Summicron-M 75mm f/2 ASPH."},
    {37, "Apo-Summicron-M 90mm f/2 ASPH."},
    {38, "Elmarit-M 90mm f/2.8"},
    {39, "Macro-Elmar-M 90mm f/4"},
    {40, "Macro-Adapter M"},
    {42, "Tri-Elmar-M 28-35-50mm f/4 ASPH."},
    {43, "Summarit-M 35mm f/2.5"},
    {44, "Summarit-M 50mm f/2.5"},
    {45, "Summarit-M 75mm f/2.5"},
    {46, "Summarit-M 90mm f/2.5"},
});

// The tags whose value is named from a list, in the order of the tag table.
constexpr FieldValueNames kNamedTags[] = {
    {0x01, kQuality},
    {0x03, kWhiteBalance},
    {0x07, kFocusMode},
    {0x1A, kStabilisation},
    {0x1C, kMacroMode},
    {0x1F, kShootingMode},
    {0x20, kAudio},
    {0x28, kColorEffect},
    {0x2A, kBurstMode},
    {0x2C, kContrast},
    {0x2D, kNoiseReduction},
    {0x2E, kSelfTimer},
    {0x30, kRotation},
    {0x32, kColorMode},
    {0x34, kOpticalZoomMode},
    {0x35, kConversionLens},
    {0x3A, kWorldTimeLocation},
    {0x3B, kTextStamp},
    {0x3D, kAdvancedSceneMode},
    {0x42, kFilmMode},
    {0x300, kLeicaQuality},
    {0x302, kUserProfile},
    {0x325, kUvIrCorrection},
    {0x8001, kSceneMode},
    {0x8007, kFlashFired},
};
// clang-format on

constexpr std::uint16_t kAfModeTag = 0x0F;
// This tag and the ones down to kApproximateFNumber need more than a plain list lookup. Each has
// its own case in PanasonicText, which is reached only while the tag stays out of kNamedTags.
constexpr std::uint16_t kPowerOnTime = 0x29;
constexpr std::uint16_t kSerialNumber = 0x303;
constexpr std::uint16_t kLeicaWhiteBalanceTag = 0x304;
constexpr std::uint16_t kLensType = 0x310;
constexpr std::uint16_t kExternalSensorBrightness = 0x311;
constexpr std::uint16_t kMeasuredLv = 0x312;
constexpr std::uint16_t kApproximateFNumber = 0x313;
// Colour temperatures are stored above this.
constexpr std::uint32_t kKelvinBase = 32768;

// The AF mode's two bytes form one number, high byte first in either byte
// order; a single value says only "Normal" (16).
QString AfModeText(const MakerNoteEntry& entry, int v)
{
    // With two values the bytes themselves are read and v is ignored, because v depends on how the
    // entry was turned into an int. A value too short for two bytes gives an empty text.
    if (entry.count == 2) {
        const auto n = entry.value.U16BE(0);
        return n ? ValueNameText(kAfModes, *n) : QString();
    }
    // Any other single value, and any count other than 1 or 2, ends in the empty text below, so
    // the tag is known but gets no row.
    if (entry.count == 1 && v == 16)
        return QStringLiteral("Normal");
    return {};
}

// The text of a tag of the table, empty for a value it does not name; no value
// when the tag is not in the table.
std::optional<QString> PanasonicText(const MakerNoteEntry& entry, int v)
{
    // The lists are searched with an unsigned number. A negative v wraps to a large one, -1 to
    // 4294967295, which none of the lists holds.
    const std::uint32_t u = std::uint32_t(v);
    // An empty span means the tag is not in kNamedTags. A tag found there returns here even when
    // its value has no name, so a case for the same tag in the switch would have no effect.
    if (const auto names = ValueNamesOf(kNamedTags, entry.tag); !names.empty())
        return ValueNameText(names, u);
    switch (entry.tag) {
    case kAfModeTag:
        return AfModeText(entry, v);
    case kPowerOnTime:
        // Whole-number division drops the hundredths: 250 gives "2 sec" and 99 gives "0 sec".
        return QString::number(v / 100) + QStringLiteral(" sec");
    case kSerialNumber:
        // Pads with leading zeros to seven digits, so 1234 becomes "0001234"; a longer number is
        // shown in full.
        return QString::asprintf("%.7d", v);
    case kLeicaWhiteBalanceTag:
        // 38268 gives 38268 - 32768 = "5500 Kelvin". The base itself is not above the limit, so
        // 32768 goes to the list, where it has no name.
        if (u > kKelvinBase)
            return QString::number(u - kKelvinBase) + QStringLiteral(" Kelvin");
        return ValueNameText(kLeicaWhiteBalance, u);
    case kLensType:
        // The shift makes four neighbouring values share a lens: 104 to 107 all become 26,
        // "Summicron-M 28mm f/2 ASPH.".
        return ValueNameText(kLeicaLenses, u >> 2);
    case kExternalSensorBrightness:
    case kMeasuredLv:
        return QString::asprintf("%.2f", double(v));
    case kApproximateFNumber:
        return QString::asprintf("%.1f", double(v));
    default:
        // No value, as opposed to an empty text: DecodePanasonicMakerNote leaves such an entry
        // unclaimed, but claims a known tag with an unlisted value.
        return std::nullopt;
    }
}

} // namespace

// Turns one entry into at most one row. The result says whether the tag is known, not whether a
// row was recorded, so a caller must not count rows by it.
bool DecodePanasonicMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const std::optional<QString> text = PanasonicText(entry, sink.IntValue(entry));
    if (!text)
        return false;
    // An empty text stands for a value without a name; the row is left out and the entry still
    // counts as handled.
    if (!text->isEmpty())
        sink.Record(entry.tag, *text);
    return true;
}
