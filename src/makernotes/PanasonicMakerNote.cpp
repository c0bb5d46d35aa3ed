// The Panasonic and Leica maker note: one row per known tag, named from the
// tag's list of values; a value outside the list leaves the tag without a row.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"

#include <optional>
#include <span>

namespace {

struct PanasonicValueText
{
    std::uint32_t value;
    QStringView text;
};

struct PanasonicTag
{
    std::uint16_t tag;
    std::span<const PanasonicValueText> values;
};

// clang-format off
constexpr PanasonicValueText kQuality[] = {
    {2, u"High"}, {3, u"Normal"}, {6, u"Very High"}, {7, u"Raw"}, {9, u"Motion Picture"},
};
constexpr PanasonicValueText kWhiteBalance[] = {
    {1, u"Auto"}, {2, u"Daylight"}, {3, u"Cloudy"}, {4, u"Halogen"}, {5, u"Manual"},
    {8, u"Flash"}, {10, u"Black & White"}, {11, u"Manual"},
};
constexpr PanasonicValueText kFocusMode[] = {
    {1, u"Auto"}, {2, u"Manual"}, {4, u"Auto, Focus button"}, {5, u"Auto, Continuou"},
};
constexpr PanasonicValueText kAfModes[] = {
    {1, u"Spot Mode On"}, {16, u"Spot Mode Off or 3-area (high speed)"}, {256, u"Spot Focusing"},
    {257, u"5-area"}, {4096, u"1-area"}, {4112, u"1-area (high speed)"}, {8192, u"3-area (auto)"},
    {8193, u"3-area (left)"}, {8194, u"3-area (center)"}, {8195, u"3-area (right)"},
};
constexpr PanasonicValueText kStabilisation[] = {
    {2, u"IS Mode 1"}, {3, u"IS Off"}, {4, u"IS Mode 2"},
};
constexpr PanasonicValueText kMacroMode[] = {
    {1, u"On"}, {2, u"Off"}, {257, u"Tele-Macro"},
};
constexpr PanasonicValueText kShootingMode[] = {
    {1, u"Normal"}, {2, u"Portrait"}, {3, u"Scenery"}, {4, u"Sport"}, {5, u"Night Portrait"},
    {6, u"Program"}, {7, u"Aperture Priority"}, {8, u"Shutter Priority"}, {9, u"Macro"},
    {11, u"Manual"}, {12, u"Movie Previe"}, {13, u"Panning"}, {14, u"Simple"},
    {18, u"Firework"}, {19, u"Party"}, {20, u"Sno"}, {21, u"Night Scenery"}, {22, u"Food"},
    {23, u"Baby"}, {24, u"Soft Skin"}, {25, u"Candlelight"}, {26, u"Starry Night"},
    {27, u"High Sensitivity"}, {29, u"Underwater"}, {30, u"Beach"}, {31, u"Aerial Photo"},
    {32, u"Sunset"}, {33, u"Pet"}, {34, u"Intelligent ISO"},
};
constexpr PanasonicValueText kAudio[] = {
    {1, u"Yes"}, {2, u"No"},
};
constexpr PanasonicValueText kColorEffect[] = {
    {1, u"Off"}, {2, u"Warm"}, {3, u"Cool"}, {4, u"Black & White"}, {5, u"Sepia"},
};
constexpr PanasonicValueText kBurstMode[] = {
    {0, u"Off"}, {1, u"Low/High Quality"}, {2, u"Infinite"},
};
constexpr PanasonicValueText kContrast[] = {
    {0, u"Normal"}, {1, u"Low"}, {2, u"High"}, {256, u"Low"}, {272, u"Normal"}, {288, u"High"},
};
constexpr PanasonicValueText kNoiseReduction[] = {
    {0, u"Standard"}, {1, u"Lo"}, {2, u"High"},
};
constexpr PanasonicValueText kSelfTimer[] = {
    {1, u"Off"}, {2, u"10"}, {3, u"2"},
};
constexpr PanasonicValueText kRotation[] = {
    {1, u"Horizontal (normal)"}, {6, u"Rotate 90 CW"}, {8, u"Rotate 270 CW"},
};
constexpr PanasonicValueText kColorMode[] = {
    {0, u"Normal"}, {1, u"Natural"},
};
constexpr PanasonicValueText kOpticalZoomMode[] = {
    {1, u"Standard"}, {2, u"EX Optic"},
};
constexpr PanasonicValueText kConversionLens[] = {
    {1, u"Off"}, {2, u"Wide"}, {3, u"Telephoto"}, {4, u"Macro"},
};
constexpr PanasonicValueText kWorldTimeLocation[] = {
    {1, u"Home"}, {2, u"Destination"},
};
constexpr PanasonicValueText kTextStamp[] = {
    {1, u"Off"}, {2, u"On"},
};
constexpr PanasonicValueText kAdvancedSceneMode[] = {
    {1, u"Normal"}, {2, u"Outdoor/Illuminations/Flower"}, {3, u"Indoor/Architecture/Objects"},
    {4, u"Creative"}, {5, u"Auto"},
};
constexpr PanasonicValueText kFilmMode[] = {
    {1, u"Standard (color)"}, {2, u"Dynamic (color)"}, {3, u"Nature (color)"},
    {4, u"Smooth (color)"}, {5, u"Standard (B&W)"}, {6, u"Dynamic (B&W)"}, {7, u"Smooth (B&W)"},
};
constexpr PanasonicValueText kLeicaQuality[] = {
    {1, u"Fine"}, {2, u"Basic"},
};
constexpr PanasonicValueText kUserProfile[] = {
    {1, u"User Profile 1"}, {2, u"User Profile 2"}, {3, u"User Profile 3"},
    {4, u"User Profile 0 (Dynamic)"},
};
constexpr PanasonicValueText kLeicaWhiteBalance[] = {
    {0, u"Auto or Manual"}, {1, u"Daylight"}, {2, u"Fluorescent"}, {3, u"Tungsten"},
    {4, u"Flash"}, {10, u"Cloudy"}, {11, u"Shado"},
};
constexpr PanasonicValueText kUvIrCorrection[] = {
    {0, u"Not Active"}, {1, u"Active"},
};
constexpr PanasonicValueText kSceneMode[] = {
    {0, u"Off"}, {1, u"Normal"}, {2, u"Portrait"}, {3, u"Scenery"}, {4, u"Sports"},
    {5, u"Night Portrait"}, {6, u"Program"}, {7, u"Aperture Priority"}, {8, u"Shutter Priority"},
    {9, u"Macro"}, {10, u"Spot"}, {11, u"Manual"}, {12, u"Movie Previe"}, {13, u"Panning"},
    {14, u"Simple"}, {15, u"Color Effects"}, {16, u"Self Portrait"}, {17, u"Economy"},
    {18, u"Fireworks"}, {19, u"Party"}, {20, u"Sno"}, {21, u"Night Scenery"}, {22, u"Food"},
    {23, u"Baby"}, {24, u"Soft Skin"}, {25, u"Candlelight"}, {26, u"Starry Night"},
    {27, u"High Sensitivity"}, {28, u"Panorama Assist"}, {29, u"Underwater"}, {30, u"Beach"},
    {31, u"Aerial Photo"}, {32, u"Sunset"}, {33, u"Pet"}, {34, u"Intelligent ISO"},
    {35, u"Clipboard"}, {36, u"High Speed Continuous Shooting"}, {37, u"Intelligent Auto"},
    {39, u"Multi-aspect"}, {42, u"Flash Burst"}, {43, u"Pin Hole"}, {44, u"Film Grain"},
};
constexpr PanasonicValueText kFlashFired[] = {
    {1, u"No"}, {2, u"Yes"},
};

// Leica M lenses by the lens type's value shifted right by two (its two low
// bits say nothing about the lens).
constexpr PanasonicValueText kLeicaLenses[] = {
    {1, u"Elmarit-M 21mm f/2.8"},
    {3, u"Elmarit-M 28mm f/2.8 (III)"},
    {4, u"Tele-Elmarit-M 90mm f/2.8 (II)"},
    {5, u"Summilux-M 50mm f/1.4 (II)"},
    {6, u"Summicron-M 35mm f/2 (IV)"},
    {7, u"Summicron-M 90mm f/2 (II)"},
    {9, u"Elmarit-M 135mm f/2.8 (I/II)"},
    {16, u"Tri-Elmar-M 16-18-21mm f/4 ASPH."},
    {23, u"Summicron-M 50mm f/2 (III)"},
    {24, u"Elmarit-M 21mm f/2.8 ASPH."},
    {25, u"Elmarit-M 24mm f/2.8 ASPH."},
    {26, u"Summicron-M 28mm f/2 ASPH."},
    {27, u"Elmarit-M 28mm f/2.8 (IV)"},
    {28, u"Elmarit-M 28mm f/2.8 ASPH."},
    {29, u"Summilux-M 35mm f/1.4 ASPH."},
    {30, u"Summicron-M 35mm f/2 ASPH."},
    {31, u"Noctilux-M 50mm f/1"},
    {32, u"Summilux-M 50mm f/1.4 ASPH."},
    {33, u"Summicron-M 50mm f/2 (IV, V)"},
    {34, u"Elmar-M 50mm f/2.8"},
    {35, u"Summilux-M 75mm f/1.4"},
    {36, u"Apo-Summicron-M 75mm f/2 ASPH."},
    {37, u"Apo-Summicron-M 90mm f/2 ASPH."},
    {38, u"Elmarit-M 90mm f/2.8"},
    {39, u"Macro-Elmar-M 90mm f/4"},
    {40, u"Macro-Adapter M"},
    {42, u"Tri-Elmar-M 28-35-50mm f/4 ASPH."},
    {43, u"Summarit-M 35mm f/2.5"},
    {44, u"Summarit-M 50mm f/2.5"},
    {45, u"Summarit-M 75mm f/2.5"},
    {46, u"Summarit-M 90mm f/2.5"},
};

// The tags whose value is named from a list, in the order of the tag table.
constexpr PanasonicTag kNamedTags[] = {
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

QString TextOf(std::span<const PanasonicValueText> values, std::uint32_t v)
{
    for (const PanasonicValueText& row : values)
        if (row.value == v)
            return row.text.toString();
    return {};
}

constexpr std::uint16_t kAfModeTag = 0x0F;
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
    if (entry.count == 2) {
        const auto n = entry.value.U16BE(0);
        return n ? TextOf(kAfModes, *n) : QString();
    }
    if (entry.count == 1 && v == 16)
        return QStringLiteral("Normal");
    return {};
}

// The text of a tag of the table, empty for a value it does not name; no value
// when the tag is not in the table.
std::optional<QString> PanasonicText(const MakerNoteEntry& entry, int v)
{
    const std::uint32_t u = std::uint32_t(v);
    for (const PanasonicTag& row : kNamedTags)
        if (row.tag == entry.tag)
            return TextOf(row.values, u);
    switch (entry.tag) {
    case kAfModeTag:
        return AfModeText(entry, v);
    case kPowerOnTime:
        return QString::number(v / 100) + QStringLiteral(" sec");
    case kSerialNumber:
        return QString::asprintf("%.7d", v);
    case kLeicaWhiteBalanceTag:
        if (u > kKelvinBase)
            return QString::number(u - kKelvinBase) + QStringLiteral(" Kelvin");
        return TextOf(kLeicaWhiteBalance, u);
    case kLensType:
        return TextOf(kLeicaLenses, u >> 2);
    case kExternalSensorBrightness:
    case kMeasuredLv:
        return QString::asprintf("%.2f", double(v));
    case kApproximateFNumber:
        return QString::asprintf("%.1f", double(v));
    default:
        return std::nullopt;
    }
}

} // namespace

bool DecodePanasonicMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const std::optional<QString> text = PanasonicText(entry, sink.IntValue(entry));
    if (!text)
        return false;
    if (!text->isEmpty())
        sink.Record(entry.tag, *text);
    return true;
}
