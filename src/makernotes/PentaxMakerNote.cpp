// Pentax maker notes (also the copy a Pentax or Samsung DNG keeps in its
// private data): one text per tag, and several rows under composite keys for
// the tags that hold records of bytes.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/PentaxLensTable.h"
#include "makernotes/ValueNames.h"
#include "metadata/ValueName.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Texts of single values (count 1), and of the record bytes under their
// composite keys.
constexpr auto kCaptureModes = ValueNames({
    {0, "自动"},
    {1, "夜景"},
    {2, "人工"},
});

// The list names 0, so a stored 0 gives a row. A number outside the list gives an empty text, and
// DecodePentaxMakerNote then leaves the entry unclaimed.
constexpr auto kQualities = ValueNames({
    {0, "Good"},
    {1, "Better"},
    {2, "Best"},
    {3, "TIFF"},
    {4, "RAW"},
    {5, "Premium"},
});

// For a value of count 1; the same tag with count 2 is looked up in kImageSizeWords. A text with
// "or" means that one stored number stands for more than one size.
constexpr auto kImageSizes = ValueNames({
    {0, "640x480"},
    {1, "Full"},
    {2, "1024x768"},
    {3, "1280x960"},
    {4, "1600x1200"},
    {5, "2048x1536"},
    {8, "2560x1920 or 2304x1728"},
    {9, "3072x2304"},
    {10, "3264x2448"},
    {19, "320x240"},
    {20, "2288x1712"},
    {21, "2592x1944"},
    {22, "2304x1728 or 2592x1944"},
    {23, "3056x2296"},
    {25, "2816x2212 or 2816x2112"},
    {27, "3648x2736"},
});

constexpr auto kPictureModes = ValueNames({
    {0, "Program"},
    {2, "Program AE"},
    {3, "Manual"},
    {5, "Portrait"},
    {6, "Landscape"},
    {8, "Sport"},
    {9, "Night Scene"},
    {11, "Soft"},
    {12, "Surf & Sno"},
    {13, "Sunset or Candlelight"},
    {14, "Autumn"},
    {15, "Macro"},
    {17, "Firework"},
    {18, "Text"},
    {19, "Panorama"},
    {30, "Self Portrait"},
    {31, "Illustration"},
    {33, "Digital Filter"},
    {37, "Museum"},
    {38, "Food"},
    {40, "Green Mode"},
    {49, "Light Pet"},
    {50, "Dark Pet"},
    {51, "Medium Pet"},
    {53, "Underwater"},
    {54, "Candlelight"},
    {55, "Natural Skin Tone"},
    {56, "Synchro Sound Record"},
    {58, "Frame Composite"},
});

// Bit 8 separates the listed values: 0, 1 and 3 are off or did not fire, those from 256 up are on
// or fired. 3 and 259 (256 + 3) differ only in that bit, and in "Did not fire" against "Fired".
constexpr auto kFlashModes = ValueNames({
    {0, "Auto, Did not fire"},
    {1, "Off"},
    {3, "Auto, Did not fire, Red-eye reduction"},
    {256, "Auto, Fired"},
    {258, "On"},
    {259, "Auto, Fired, Red-eye reduction"},
    {260, "On, Red-eye reduction"},
    {261, "On, Wireless"},
    {264, "On, Soft"},
    {265, "On, Slow-sync"},
    {266, "On, Slow-sync, Red-eye reduction"},
    {267, "On, Trailing-curtain Sync"},
});

constexpr auto kFocusModes = ValueNames({
    {0, "Normal"},
    {1, "Macro"},
    {2, "Infinity"},
    {3, "Manual"},
    {4, "Super Macro"},
    {5, "Pan Focu"},
    {16, "AF-S"},
    {17, "AF-C"},
    {18, "AF-A"},
});

// The numbering is not that of kAfPointsInFocus: the centre is 6 here and 5 there. The two values
// at the top of the 16-bit range are not points but special choices.
constexpr auto kAfPointsSelected = ValueNames({
    {1, "Upper-left"},
    {2, "Top"},
    {3, "Upper-right"},
    {4, "Left"},
    {5, "Mid-left"},
    {6, "Center"},
    {7, "Mid-right"},
    {8, "Right"},
    {9, "Lower-left"},
    {10, "Bottom"},
    {11, "Lower-right"},
    {65534, "Fixed Center"},
    {65535, "Auto"},
});

// 0 is a real entry here, and "None" is 65535; kAfPointsInFocus2 in turn uses 0 for "None".
constexpr auto kAfPointsInFocus = ValueNames({
    {0, "Fixed Center or Multiple"},
    {1, "Top-left"},
    {2, "Top-center"},
    {3, "Top-right"},
    {4, "Left"},
    {5, "Center"},
    {6, "Right"},
    {7, "Bottom-left"},
    {8, "Bottom-center"},
    {9, "Bottom-right"},
    {65535, "None"},
});

constexpr auto kMeteringModes = ValueNames({
    {0, "Multi Segment"},
    {1, "Center Weighted"},
    {2, "Spot"},
});

constexpr auto kWhiteBalances = ValueNames({
    {0, "Auto"},
    {1, "Daylight"},
    {2, "Shade"},
    {3, "Fluorescent"},
    {4, "Tungsten"},
    {5, "Manual"},
    {6, "DaylightFluorescent"},
    {7, "DaywhiteFluorescent"},
    {8, "WhiteFluorescent"},
    {9, "Flash"},
    {10, "Cloudy"},
    {65534, "Unknown"},
    {65535, "User Selected"},
});

constexpr auto kWhiteBalanceModes = ValueNames({
    {1, "Auto (Daylight)"},
    {2, "Auto (Shade)"},
    {3, "Auto (Flash)"},
    {4, "Auto (Tungsten)"},
    {7, "Auto (DaywhiteFluorescent)"},
    {8, "Auto (WhiteFluorescent)"},
    {10, "Auto (Cloudy)"},
    {65534, "Preset (Fireworks?)"},
    {65535, "User-Selected"},
});

// Shared by three tags. The numbers do not rise with the level: from lowest to highest the order
// is 5, 0, 3, 1, 4, 2, 6, so the values cannot be compared as amounts.
constexpr auto kLevels = ValueNames({
    {0, "低"},
    {1, "普通"},
    {2, "高"},
    {3, "中等偏低"},
    {4, "中等高"},
    {5, "非常低"},
    {6, "非常高"},
});

constexpr auto kWorldTimeLocations = ValueNames({
    {0, "Hometown"},
    {1, "Destination"},
});

// Matched as one whole 32-bit word, not bit by bit. A word with two of these values combined, such
// as 0x2000004, is not in the list and gives no text.
constexpr auto kImageEditing = ValueNames({
    {0, "Unprocessed"},
    {4, "Digital Filter"},
    {0x2000000, "Cropped"},
    {0x4000000, "Color Filter"},
    {0x10000000, "Frame Synthesis?"},
});

// The key is the tag's first three bytes, the first one highest: bytes 0, 5, 0 give 1280,
// "Portrait", and bytes 2, 1, 1 give 0x20101, "Hi-speed Program".
constexpr auto kPictureModes2 = ValueNames({
    {0, "Program"},
    {1, "Program"},
    {1024, "Standard"},
    {1280, "Portrait"},
    {1536, "Landscape"},
    {1792, "Macro"},
    {2048, "Sport"},
    {2304, "Night Scene Portrait"},
    {2560, "No Flash"},
    {2816, "Night Scene"},
    {3072, "Surf & Sno"},
    {3328, "Text"},
    {3584, "Sunset"},
    {3840, "Kid"},
    {4096, "Pet"},
    {4352, "Candlelight"},
    {4608, "Museum"},
    {0x10400, "Auto PICT (Standard)"},
    {0x10500, "Auto PICT (Portrait)"},
    {0x10600, "Auto PICT (Landscape)"},
    {0x10700, "Auto PICT (Macro)"},
    {0x10800, "Auto PICT (Sport)"},
    {0x20000, "Program AE"},
    {0x20001, "Program AE"},
    {0x20101, "Hi-speed Program"},
    {0x20201, "DOF Program"},
    {0x20301, "MTF Program"},
    {0x30000, "Green Mode"},
    {0x30001, "Green Mode"},
    {0x40000, "Shutter Speed Priority"},
    {0x40001, "Shutter Speed Priority"},
    {0x50000, "Aperture Priority"},
    {0x50001, "Aperture Priority"},
    {0x60001, "Program Tv Shift"},
    {0x70001, "Program Av Shift"},
    {0x80000, "Manual"},
    {0x80001, "Manual"},
    {0x90000, "Bulb"},
    {0x90001, "Bulb"},
    {0xA0001, "Aperture Priority (Off-Auto-Aperture)"},
    {0xB0001, "Manual (Off-Auto-Aperture)"},
    {0xC0001, "Bulb (Off-Auto-Aperture)"},
    {0xD0000, "Shutter & Aperture Priority AE"},
    {0xD0001, "Shutter & Aperture Priority AE (1)"},
    {0xF0000, "Sensitivity Priority AE"},
    {0xF0001, "Sensitivity Priority AE (1)"},
    {0x100000, "Flash X-Sync Speed AE"},
    {0x100001, "Flash X-Sync Speed AE (1)"},
});

constexpr auto kColorSpaces = ValueNames({
    {0, "sRGB"},
    {1, "Adobe RGB"},
});

constexpr auto kImageTones = ValueNames({
    {0, "Natural"},
    {1, "Bright"},
    {2, "Portrait"},
    {3, "Landscape"},
    {4, "Vibrant"},
    {5, "Monochrome"},
});

// Used for tag 0x0071, which DecodePentaxMakerNote handles itself, so an unlisted value is claimed
// without a row.
constexpr auto kHighIsoNoiseReductions = ValueNames({
    {0, "Off"},
    {1, "Weakest"},
    {2, "Weak"},
    {3, "Strong"},
});

constexpr auto kShakeReductionResults = ValueNames({
    {0, "Not stabilized"},
    {1, "Stabilized"},
    {32, "Not ready"},
});

constexpr auto kShakeReductions = ValueNames({
    {0, "ShakeReduction Off"},
    {1, "ShakeReduction On"},
});

constexpr auto kSettingsPictureModes = ValueNames({
    {0, "Scene Mode"},
    {1, "Auto PICT"},
    {2, "Program AE"},
    {3, "Green Mode"},
    {4, "Shutter Speed Priority"},
    {5, "Aperture Priority"},
    {6, "Program Tv Shift"},
    {7, "Program Av Shift"},
    {8, "Manual"},
    {9, "Bulb"},
    {10, "Aperture Priority, Off-Auto-Aperture"},
    {11, "Manual, Off-Auto-Aperture"},
    {12, "Bulb, Off-Auto-Aperture"},
    {13, "Shutter & Aperture Priority AE"},
    {15, "Sensitivity Priority AE"},
    {16, "Flash X-Sync Speed AE"},
});

// Looked up with the upper four bits of the byte only, so no key above 15 could ever match.
// DecodeCameraSettings does the shift: a byte 0x95 is searched as 9.
constexpr auto kSettingsFlashModes = ValueNames({
    {0, "Normal"},
    {1, "Red-eye reduction"},
    {2, "Auto"},
    {3, "Auto, Red-eye reduction"},
    {5, "Wireless (Master)"},
    {6, "Wireless (Control)"},
    {8, "Slow-sync"},
    {9, "Slow-sync, Red-eye reduction"},
    {10, "Trailing-curtain Sync"},
});

// A whole step is 8: 8 is 1.0 and 16 is 2.0, with the thirds and the half at 3, 4 and 5 above the
// whole step before them, as in 11 for 1.3.
constexpr auto kSettingsBracketSteps = ValueNames({
    {3, "0.3"},
    {4, "0.5"},
    {5, "0.7"},
    {8, "1.0"},
    {11, "1.3"},
    {12, "1.5"},
    {13, "1.7"},
    {16, "2.0"},
});

// Apart from 0, the low four bits are the number of shots and the high four bits the position
// counted from 0: 37 is 0x25, so position 2 of 5, shown as "3 of 5".
constexpr auto kSettingsBracketShots = ValueNames({
    {0, "n/a"},
    {3, "1 of 3"},
    {5, "1 of 5"},
    {19, "2 of 3"},
    {21, "2 of 5"},
    {35, "3 of 3"},
    {37, "3 of 5"},
    {53, "4 of 5"},
    {69, "5 of 5"},
});

// The values are sums: 1 for JPEG, 4 for a PEF or 8 for a DNG raw file, plus 0, 32 or 64 for Best,
// Better or Good. 41 = 32 + 8 + 1 is "RAW+JPEG (DNG, Better)".
constexpr auto kSettingsQualities = ValueNames({
    {1, "JPEG (Best)"},
    {4, "RAW (PEF, Best)"},
    {5, "RAW+JPEG (PEF, Best)"},
    {8, "RAW (DNG, Best)"},
    {9, "RAW+JPEG (DNG, Best)"},
    {33, "JPEG (Better)"},
    {36, "RAW (PEF, Better)"},
    {37, "RAW+JPEG (PEF, Better)"},
    {40, "RAW (DNG, Better)"},
    {41, "RAW+JPEG (DNG, Better)"},
    {65, "JPEG (Good)"},
    {68, "RAW (PEF, Good)"},
    {69, "RAW+JPEG (PEF, Good)"},
    {72, "RAW (DNG, Good)"},
    {73, "RAW+JPEG (DNG, Good)"},
});

constexpr auto kSettingsImageSizes = ValueNames({
    {0, "10 MP"},
    {1, "6 MP"},
    {2, "2 MP"},
});

// The scene entries start at 35 and lie 8 apart, up to 147; numbers between them have no text.
constexpr auto kExposureModes = ValueNames({
    {0, "Manual/Program AE"},
    {1, "Aperture Priority/Bulb"},
    {2, "Shutter Speed Priority"},
    {3, "Program"},
    {35, "Standard"},
    {43, "Portrait"},
    {51, "Landscape"},
    {59, "Macro"},
    {67, "Sport"},
    {75, "Night Scene Portrait"},
    {83, "No Flash"},
    {91, "Night Scene"},
    {99, "Surf & Sno"},
    {107, "Text"},
    {115, "Sunset"},
    {123, "Kid"},
    {131, "Pet"},
    {139, "Candlelight"},
    {147, "Museum"},
});

// A flash that fired has 4 added to its value: 2 becomes 6 for the external one, 9 becomes 13 for
// the internal one.
constexpr auto kFlashStatuses = ValueNames({
    {0, "Off"},
    {2, "External, Did not fire"},
    {6, "External, Fired"},
    {9, "Internal, Did not fire"},
    {13, "Internal, Fired"},
});

// The low four bits name the same kinds as in kSettingsFlashModes and the high four bits tell on
// from off: 0xC9 (201) and 0xF9 (249) are both slow-sync with red-eye reduction, the first on, the
// second off.
constexpr auto kInternalFlashModes = ValueNames({
    {134, "On, Wireless (Control)"},
    {149, "On, Wireless (Master)"},
    {192, "On"},
    {193, "On, Red-eye reduction"},
    {194, "On, Auto"},
    {195, "On, Auto, Red-eye reduction"},
    {200, "On, Slow-sync"},
    {201, "On, Slow-sync, Red-eye reduction"},
    {202, "On, Trailing-curtain Sync"},
    {240, "Off, Normal"},
    {241, "Off, Red-eye reduction"},
    {242, "Off, Auto"},
    {243, "Off, Auto, Red-eye reduction"},
    {244, "Off, (Unknown 0xf4)"},
    {245, "Off, Wireless (Master)"},
    {246, "Off, Wireless (Control)"},
    {248, "Off, Slow-sync"},
    {249, "Off, Slow-sync, Red-eye reduction"},
    {250, "Off, Trailing-curtain Sync"},
});

constexpr auto kExternalFlashModes = ValueNames({
    {63, "Off"},
    {64, "On, Auto"},
    {191, "On, Flash Problem"},
    {192, "On, Manual"},
    {196, "On, P-TTL Auto"},
    {197, "On, Contrast-control Sync"},
    {198, "On, High-speed Sync"},
    {204, "On, Wirele"},
    {205, "On, Wireless, High-speed Sync"},
});

// The scale is centred on 176 with 4 to a whole step: 180 is 1.0 and 164 = 176 - 12 is -3.0. Half
// steps stand 3 above the whole step below them, so 179 is 0.5 and 175 is -0.5. 0 and 144 lie
// outside the scale.
constexpr auto kExternalFlashCompensations = ValueNames({
    {0, "n/a"},
    {144, "n/a (Manual Mode)"},
    {164, "-3.0"},
    {167, "-2.5"},
    {168, "-2.0"},
    {171, "-1.5"},
    {172, "-1.0"},
    {175, "-0.5"},
    {176, "0.0"},
    {179, "0.5"},
    {180, "1.0"},
});

constexpr auto kExternalFlashBounces = ValueNames({
    {0, "n/a"},
    {16, "Direct"},
    {48, "Bounce"},
});

constexpr auto kPowerSources = ValueNames({
    {2, "Body Battery"},
    {3, "Grip Battery"},
    {4, "External Power Supply"},
});

constexpr auto kBatteryStates = ValueNames({
    {1, "Battery Empty or Missing"},
    {2, "Battery Almost Empty"},
    {3, "Battery Running Lo"},
    {4, "Battery Full"},
});

// A third numbering of the AF points, for byte 11 of tag 0x021F only. Here one number can name a
// pair of points.
constexpr auto kAfPointsInFocus2 = ValueNames({
    {0, "None"},
    {1, "Lower-left, Bottom"},
    {2, "Bottom"},
    {3, "Lower-right, Bottom"},
    {4, "Mid-left, Center"},
    {5, "Center (horizontal)"},
    {6, "Mid-right, Center"},
    {7, "Upper-left, Top"},
    {8, "Top"},
    {9, "Upper-right, Top"},
    {10, "Right"},
    {11, "Lower-left, Mid-left"},
    {12, "Upper-left, Mid-left"},
    {13, "Bottom, Center"},
    {14, "Top, Center"},
    {15, "Lower-right, Mid-right"},
    {16, "Upper-right, Mid-right"},
    {17, "Left"},
    {18, "Mid-left"},
    {19, "Center (vertical)"},
    {20, "Mid-right"},
});

// Plain tags and composite record keys share this table. They cannot collide: a plain tag has 16
// bits, while a record key is the tag shifted left by 12, the smallest here being 0x5C000. A key
// added for a record byte must follow RecordKey, or RecordNamedBytes will not find it.
constexpr FieldValueNames kPentaxFields[] = {
    {0x0001, kCaptureModes},
    {0x0008, kQualities},
    {0x0009, kImageSizes},
    {0x000B, kPictureModes},
    {0x000C, kFlashModes},
    {0x000D, kFocusModes},
    {0x000E, kAfPointsSelected},
    {0x000F, kAfPointsInFocus},
    {0x0017, kMeteringModes},
    {0x0019, kWhiteBalances},
    {0x001A, kWhiteBalanceModes},
    {0x001F, kLevels},
    {0x0020, kLevels},
    {0x0021, kLevels},
    {0x0022, kWorldTimeLocations},
    {0x0032, kImageEditing},
    {0x0033, kPictureModes2},
    {0x0037, kColorSpaces},
    {0x004F, kImageTones},
    {0x0071, kHighIsoNoiseReductions},
    {0x5C000, kShakeReductionResults},
    {0x5C001, kShakeReductions},
    {0x205000, kSettingsPictureModes},
    {0x205002, kSettingsFlashModes},
    {0x205008, kSettingsBracketSteps},
    {0x205009, kSettingsBracketShots},
    {0x205013, kSettingsQualities},
    {0x205014, kSettingsImageSizes},
    {0x206006, kExposureModes},
    {0x208000, kFlashStatuses},
    {0x208001, kInternalFlashModes},
    {0x208002, kExternalFlashModes},
    {0x208025, kExternalFlashCompensations},
    {0x208026, kExternalFlashBounces},
    {0x216000, kPowerSources},
    {0x216001, kBatteryStates},
    {0x21F011, kAfPointsInFocus2},
};

// Texts of the tags whose value of count 2 is one 32-bit word.
constexpr auto kImageSizeWords = ValueNames({
    {0, "2304x1728"},
    {0x40000, "1600x1200"},
    {0x50000, "2048x1536"},
    {0x80000, "2560x1920"},
    {0x200002, "960x640"},
    {0x210002, "1152x768"},
    {0x220002, "1536x1024"},
    {0x230001, "2400x1600"},
    {0x240000, "3008x2008 or 3040x2024"},
    {0x250000, "3008x2000"},
});

// The key is made of two 16-bit halves. For several entries the high half is the number that
// kPictureModes uses: 5 in 0x50002 is "Portrait" and 15 in 0xF0001 is "Macro".
constexpr auto kPictureModeWords = ValueNames({
    {0, "Auto"},
    {2, "Program AE"},
    {0x50002, "Portrait"},
    {0x60002, "Landscape"},
    {0x90001, "Night Scene"},
    {0xD0001, "Candlelight"},
    {0xF0001, "Macro"},
    {0xFF0000, "Digital Filter?"},
});

// The high half repeats the first three numbers of kLevels: 0x10000 carries 1 and 0x20000 carries
// 2, with the same texts.
constexpr auto kLevelWords = ValueNames({
    {0, "低"},
    {0x10000, "普通"},
    {0x20000, "高"},
});

// Holds just the tags for which PentaxEntryText looks at the count; another tag listed here would
// not be searched.
constexpr FieldValueNames kPentaxWordFields[] = {
    {0x0009, kImageSizeWords}, {0x000B, kPictureModeWords}, {0x001F, kLevelWords},
    {0x0020, kLevelWords},     {0x0021, kLevelWords},
};

// The sensitivity of the camera-settings record (bytes 6 and 20).
constexpr auto kSensitivities = ValueNames({
    {32, "100"},
    {35, "125"},
    {36, "140"},
    {37, "160"},
    {40, "200"},
    {43, "250"},
    {44, "280"},
    {45, "320"},
    {48, "400"},
    {51, "500"},
    {52, "560"},
    {53, "640"},
    {56, "800"},
    {59, "1000"},
    {60, "1100"},
    {61, "1250"},
    {64, "1600"},
});

// Home and destination cities, by number.
constexpr auto kCities = ValueNames({
    {0, "Pago Pago"},     {1, "Honolulu"},      {2, "Anchorage"},       {3, "Vancouver"},
    {4, "San Fransisco"}, {5, "Los Angele"},    {6, "Calgary"},         {7, "Denver"},
    {8, "Mexico City"},   {9, "Chicago"},       {10, "Miami"},          {11, "Toronto"},
    {12, "New York"},     {13, "Santiago"},     {14, "Caracu"},         {15, "Halifax"},
    {16, "Buenos Aire"},  {17, "Sao Paulo"},    {18, "Rio de Janeiro"}, {19, "Madrid"},
    {20, "London"},       {21, "Pari"},         {22, "Milan"},          {23, "Rome"},
    {24, "Berlin"},       {25, "Johannesburg"}, {26, "Istanbul"},       {27, "Cairo"},
    {28, "Jerusalem"},    {29, "Mosco"},        {30, "Jeddah"},         {31, "Tehran"},
    {32, "Dubai"},        {33, "Karachi"},      {34, "Kabul"},          {35, "Male"},
    {36, "Delhi"},        {37, "Colombo"},      {38, "Kathmandu"},      {39, "Dacca"},
    {40, "Yangon"},       {41, "Bangkok"},      {42, "Kuala Lumpur"},   {43, "Vientiane"},
    {44, "Singapore"},    {45, "Phnom Penh"},   {46, "Ho Chi Minh"},    {47, "Jakarta"},
    {48, "Hong Kong"},    {49, "Perth"},        {50, "Beijing"},        {51, "Shanghai"},
    {52, "Manila"},       {53, "Taipei"},       {54, "Seoul"},          {55, "Adelaide"},
    {56, "Tokyo"},        {57, "Guam"},         {58, "Sydney"},         {59, "Noumea"},
    {60, "Wellington"},   {61, "Auckland"},     {62, "Lima"},           {63, "Dakar"},
    {64, "Algier"},       {65, "Helsinki"},     {66, "Athen"},          {67, "Nairobi"},
    {68, "Amsterdam"},    {69, "Stockholm"},    {70, "Lisbon"},
});

// The four parts of the drive mode, one per byte.
constexpr auto kDriveFrames = ValueNames({{0, "Single-frame"}, {1, "Continuous"}});

constexpr auto kDriveTimers =
    ValueNames({{0, "No Timer"}, {1, "Self-timer (12 sec)"}, {2, "Self-timer (2 sec)"}});

constexpr auto kDriveReleases =
    ValueNames({{0, "Shutter Button"}, {1, "Remote Control (3 sec delay)"}, {2, "Remote Control"}});

constexpr auto kDriveExposures = ValueNames({{0, "Single Exposure"}, {1, "Multiple Exposure"}});
// The position in this array is the number of the byte in the value, so reordering the lists would
// name the bytes from the wrong list.
constexpr std::span<const ValueName> kDriveParts[] = {kDriveFrames, kDriveTimers, kDriveReleases,
                                                      kDriveExposures};

// Tags that are read but shown without a row.
constexpr std::uint16_t kPentaxSilentTags[] = {
    0x0012, 0x0013, 0x0014, 0x0202, 0x0203, 0x020A, 0x020B, 0x020D, 0x020E,
    0x020F, 0x0210, 0x0211, 0x0212, 0x0213, 0x0214, 0x03FE, 0x03FF, 0x0402,
};

// Maps "no name found", a null pointer, to the empty text that the callers take as "no row".
QString NameText(const char* name)
{
    return name ? QString::fromUtf8(name) : QString();
}

// The key of byte n of a record tag: n written in decimal and read as
// hexadecimal (byte 13 of tag 0x205 -> 0x205013).
constexpr std::uint32_t RecordKey(std::uint32_t tag, unsigned byte)
{
    // Byte 25 of tag 0x208 gives 0x208000 + 2 * 16 + 5 = 0x208025. The tens are not split any
    // further, so the decimal reading holds for bytes below 100; the highest one used here is 26.
    return (tag << 12) + (byte / 10) * 16 + byte % 10;
}

// The value's bytes, read only where the value has them.
class PentaxValue
{
public:
    // Sets the byte order on the reader kept in this object, so that U16 and U32 follow the order
    // the sink reports. Single bytes are not affected by it.
    PentaxValue(const MakerNoteEntry& entry, std::uint16_t order) : m_value(entry.value)
    {
        m_value.SetOrder(order);
    }
    std::optional<std::uint8_t> Byte(std::size_t n) const { return m_value.U8(n); }
    std::optional<std::uint16_t> U16(std::size_t n) const { return m_value.U16(n); }
    std::optional<std::uint32_t> U32(std::size_t n) const { return m_value.U32(n); }
    // Whether the first n bytes are all there. Code that dereferences several Byte results without
    // testing each one has to ask this first.
    bool Has(std::size_t n) const { return m_value.Has(0, n); }

private:
    ByteReader m_value;
};

// Rows of a record tag: each byte that the value holds and the table names.
void RecordNamedBytes(const PentaxValue& value, std::uint32_t tag,
                      std::initializer_list<unsigned> bytes, MakerNoteSink& sink)
{
    // A byte the value does not hold is passed over and the loop goes on, so a short record still
    // gives the rows of the bytes it has, whatever their order in the list.
    for (unsigned n : bytes) {
        const auto b = value.Byte(n);
        if (!b)
            continue;
        // One key serves both for finding the list and for naming the row. A byte with no entry in
        // its list leaves no row.
        if (const char* name = FindFieldValueName(kPentaxFields, RecordKey(tag, n), *b))
            sink.Record(RecordKey(tag, n), QString::fromUtf8(name));
    }
}

// For bytes shown as a number instead of a name, so the table needs no entry for them. The format
// must take exactly one unsigned argument.
void RecordByteText(const PentaxValue& value, std::uint32_t tag, unsigned n, const char* format,
                    MakerNoteSink& sink)
{
    if (const auto b = value.Byte(n))
        sink.Record(RecordKey(tag, n), QString::asprintf(format, unsigned(*b)));
}

// Byte 2 and the two sensitivity bytes are kept out of the plain list of bytes: the first needs a
// shift before the lookup, and the others share one list that is not in kPentaxFields.
void DecodeCameraSettings(const PentaxValue& value, MakerNoteSink& sink)
{
    RecordNamedBytes(value, 0x205, {0, 8, 9, 13, 14}, sink);
    if (const auto b = value.Byte(2))
        if (const char* name = FindFieldValueName(kPentaxFields, RecordKey(0x205, 2), *b >> 4))
            sink.Record(RecordKey(0x205, 2), QString::fromUtf8(name));
    for (unsigned n : {6u, 20u})
        if (const auto b = value.Byte(n))
            if (const char* name = FindValueName(kSensitivities, *b))
                sink.Record(RecordKey(0x205, n), QString::fromUtf8(name));
}

// Bytes 0 to 2 are steps on logarithmic scales and are turned back into plain numbers; byte 6 is
// named from a list. Each byte is tested for itself, so a short record gives the rows it can.
void DecodeExposureInfo(const PentaxValue& value, MakerNoteSink& sink)
{
    // Eight steps halve the result: 32 gives 24.0 and 40 gives 12.0. A larger byte means a smaller
    // number.
    if (const auto b = value.Byte(0))
        sink.Record(RecordKey(0x206, 0),
                    QString::asprintf("%.1f", 24 * std::pow(2.0, (32 - int(*b)) / 8.0)));
    // Sixteen steps double the result: 68 gives 2^4 / 16 = 1.0 and 84 gives 2^5 / 16 = 2.0.
    if (const auto b = value.Byte(1))
        sink.Record(RecordKey(0x206, 1),
                    QString::asprintf("%.1f", std::pow(2.0, (int(*b) - 4) / 16.0) / 16));
    if (const auto b = value.Byte(2)) {
        // Eight steps double the result, and the added 0.5 makes the cast round to the nearest
        // whole hundred: 40 gives 2.5, cut to 2, shown as 200; 48 gives 400.
        const double iso = std::pow(2.0, (int(*b) - 32) / 8.0) + 0.5;
        sink.Record(RecordKey(0x206, 2), QString::asprintf("%u", 100 * unsigned(iso)));
    }
    RecordNamedBytes(value, 0x206, {6}, sink);
}

void DecodeFlashInfo(const PentaxValue& value, MakerNoteSink& sink)
{
    RecordNamedBytes(value, 0x208, {0, 1, 2, 25, 26}, sink);
    RecordByteText(value, 0x208, 3, "%u", sink);
    if (const auto b = value.Byte(24)) {
        // Only the low five bits take part. Zero is singled out because the power would turn it
        // into 16 instead of 0.
        const unsigned n = *b & 31;
        const unsigned guide = n == 0 ? 0 : unsigned(std::pow(2.0, n / 16 + 4));
        sink.Record(RecordKey(0x208, 24), QString::asprintf("%u", guide));
    }
}

// The keys of this record count 32-bit words, not bytes: 1 stands for bytes 4 to 7 and 4 for bytes
// 16 to 19. Both words are read in the note's byte order.
void DecodeCameraInfo(const PentaxValue& value, MakerNoteSink& sink)
{
    if (const auto word = value.U32(0))
        sink.Record(RecordKey(0x215, 0), QString::asprintf("0x%x", *word));
    const auto y0 = value.Byte(4), y1 = value.Byte(5), month = value.Byte(6), day = value.Byte(7);
    if (y0 && y1 && month && day) {
        // The year is put together high byte first whatever the note's byte order: 7 and 215 give
        // 7 * 256 + 215 = 2007.
        const int year = *y0 * 256 + *y1;
        // A date outside these limits still gets a row, with the text "Unknown"; only a record too
        // short to hold the four bytes leaves the row out.
        if (*day > 31 || *month > 12 || year < 1980 || year > 2050)
            sink.Record(RecordKey(0x215, 1), QStringLiteral("Unknown"));
        else
            sink.Record(RecordKey(0x215, 1),
                        QString::asprintf("%04d:%02d:%02d", year, int(*month), int(*day)));
    }
    if (const auto word = value.U32(16))
        sink.Record(RecordKey(0x215, 4), QString::asprintf("0x%x", *word));
}

// Names each of the first four bytes from its own list and joins the names with commas: bytes 1,
// 0, 0, 0 give "Continuous, No Timer, Shutter Button, Single Exposure". A later byte that is
// missing or unlisted is left out of the text.
QString DriveModeText(const PentaxValue& value)
{
    QString text;
    for (unsigned part = 0; part < std::size(kDriveParts); ++part) {
        const auto b = value.Byte(part);
        // Our own table, the part counted against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        const char* name = b ? FindValueName(kDriveParts[part], *b) : nullptr;
        if (part == 0)
            text = NameText(name);
        else if (name)
            text += QStringLiteral(", ") + QString::fromUtf8(name);
    }
    return text;
}

// All four bytes or nothing: a shorter value gives the empty text. The format must take exactly
// four unsigned arguments.
QString FourBytesText(const PentaxValue& value, const char* format)
{
    const auto a = value.Byte(0), b = value.Byte(1), c = value.Byte(2), d = value.Byte(3);
    if (!a || !b || !c || !d)
        return {};
    return QString::asprintf(format, unsigned(*a), unsigned(*b), unsigned(*c), unsigned(*d));
}

// The text of a tag that makes one row; empty when the value is not listed.
QString PentaxEntryText(const MakerNoteEntry& entry, const PentaxValue& value, int v,
                        MakerNoteSink& sink)
{
    // Widened to the 32 bits of the table keys, which also hold the composite record keys.
    const std::uint32_t tag = entry.tag;
    switch (tag) {
    case 0x0000:
        return FourBytesText(value, "%x.%x.%x.%x");
    case 0x0002: {
        // Two 16-bit numbers in the note's byte order, at bytes 0 and 2; the value has to hold all
        // four bytes.
        const auto w = value.U16(0), h = value.U16(2);
        if (!w || !h)
            return {};
        return QString::asprintf("%i×%i", int(*w), int(*h));
    }
    case 0x0005:
        return QString::asprintf("0x%x", unsigned(v));
    case 0x0006: {
        // The word proves that four bytes are there, which is why the Byte results below are used
        // without a test. The text takes the year high byte first, while the word follows the
        // note's byte order.
        const auto word = value.U32(0);
        if (!word)
            return {};
        // Kept for tag 0x005D, which cannot be worked out without it, so this tag has to be
        // decoded first.
        sink.SetPentaxDateWord(*word);
        return QString::asprintf("%04d:%02d:%02d", *value.Byte(0) * 256 + *value.Byte(1),
                                 int(*value.Byte(2)), int(*value.Byte(3)));
    }
    case 0x0007: {
        // Four bytes are required although three are shown; the fourth still belongs to the word
        // that is handed to the sink for tag 0x005D.
        const auto word = value.U32(0);
        if (!word)
            return {};
        sink.SetPentaxTimeWord(*word);
        return QString::asprintf("%02d:%02d:%02d", int(*value.Byte(0)), int(*value.Byte(1)),
                                 int(*value.Byte(2)));
    }
    case 0x0009:
    case 0x000B:
    case 0x001F:
    case 0x0020:
    case 0x0021:
        // The count picks the table: one value is looked up as it is, two 16-bit values are read
        // together as one word. Other counts give no text.
        if (entry.count == 1)
            return NameText(FindFieldValueName(kPentaxFields, tag, std::uint32_t(v)));
        if (entry.count == 2) {
            // The byte order decides which value becomes the high half: in a big-endian note the
            // values 36 and 0 form 0x240000, in a little-endian one 0 and 36 do.
            const auto word = value.U32(0);
            return word ? NameText(FindFieldValueName(kPentaxWordFields, tag, *word)) : QString();
        }
        return {};
    case 0x0016:
    case 0x0040:
        // The stored number is in tenths with 50 as zero, and the sign is always printed: 53 gives
        // "+0.3", 45 gives "-0.5" and 50 gives "+0.0".
        return QString::asprintf("%+.1f", (v - 50) / 10.0);
    case 0x001B:
    case 0x001C:
    case 0x004D:
        // Whole-number division keeps what lies above the low byte: 512 gives 2, and so does 600.
        return QString::asprintf("%i", v / 256);
    case 0x001E:
        // Stored in hundredths: 5000 gives "50.0".
        return QString::asprintf("%.1f", v / 100.0);
    case 0x0023:
    case 0x0024:
        return ValueNameText(kCities, v);
    case 0x0025:
    case 0x0026:
        return ValueNameText(NoYesNames, v);
    case 0x0027:
    case 0x0028: {
        // Checked up front because the lambda below dereferences its byte without a test.
        if (entry.count != 4 || !value.Has(4))
            return {};
        // Stored as the bitwise complement of each byte.
        auto part = [&](std::size_t n) { return int(std::uint8_t(~*value.Byte(n))); };
        // The complement is made as an int, so it has to be cut back to a byte: 0xFE gives 1. The
        // second and fourth numbers are padded with a blank to two places: the bytes 254, 254,
        // 255, 245 give "Ver1. 1, Rev0.10".
        return QString::asprintf("Ver%d.%2d, Rev%d.%2d", part(0), part(1), part(2), part(3));
    }
    case 0x002D:
        // Stored in units of 1/1024: 8192 gives "8.0".
        return QString::asprintf("%.1f", v / 1024.0);
    case 0x0032: {
        const auto word = value.U32(0);
        return word ? NameText(FindFieldValueName(kPentaxFields, tag, *word)) : QString();
    }
    case 0x0033: {
        const auto a = value.Byte(0), b = value.Byte(1), c = value.Byte(2);
        if (!a || !b || !c)
            return {};
        // Built from single bytes, so the key is the same in either byte order; this is the form
        // in which kPictureModes2 lists its numbers.
        return NameText(FindFieldValueName(kPentaxFields, tag, *a * 65536u + *b * 256u + *c));
    }
    case 0x0034:
        return DriveModeText(value);
    case 0x003E:
        return FourBytesText(value, "%x %x %x %x");
    case 0x003F: {
        const auto series = value.Byte(0), number = value.Byte(1);
        if (!series || !number)
            return {};
        // This must be exactly the form FindPentaxLens accepts: decimal, no leading zeros, one
        // blank. The bytes 4 and 252 give "4 252".
        const QString key = QString::asprintf("%u %u", unsigned(*series), unsigned(*number));
        const QString name = FindPentaxLens(key);
        // An unlisted pair still makes a row that shows its numbers, such as "Unknown:4 200", so
        // this tag stays empty only when a byte is missing.
        return name.isEmpty() ? QStringLiteral("Unknown:") + key : name;
    }
    case 0x0047:
        if (const auto b = value.Byte(0))
            return QString::asprintf("%u C", unsigned(*b));
        return {};
    case 0x0048:
    case 0x0049:
        return ValueNameText(OffOnNames, v);
    case 0x0050:
        // The number shown falls as the stored one rises: 48000 gives 53190 - 48000 = 5190. Zero
        // is treated apart, as it would otherwise show as 53190.
        return v == 0 ? QStringLiteral("未定义") : QString::asprintf("%i", 53190 - v);
    case 0x005D: {
        const auto word = value.U32(0);
        // A zero date or time word counts as not seen yet. If either tag is absent or comes later,
        // there is no text and the entry is left unclaimed.
        if (!word || sink.PentaxDateWord() == 0 || sink.PentaxTimeWord() == 0)
            return {};
        // XOR cancels itself, so combining the stored word with the date word and the complement
        // of the time word gives back the number that was mixed with them. All three words must
        // have been read in the same byte order.
        return QString::asprintf("%u", *word ^ sink.PentaxDateWord() ^ ~sink.PentaxTimeWord());
    }
    case 0x0200:
    case 0x0201: {
        const auto a = value.U16(0), b = value.U16(2), c = value.U16(4), d = value.U16(6);
        if (!a || !b || !c || !d)
            return {};
        return QString::asprintf("%x %x %x %x", unsigned(*a), unsigned(*b), unsigned(*c),
                                 unsigned(*d));
    }
    case 0x0209: {
        // Both tests are needed before the loop, which dereferences every byte: the count is what
        // the entry claims, Has is what the value really holds.
        if (entry.count < 16 || !value.Has(16))
            return {};
        QString text;
        // Eighths with an offset of 6: 48 gives 0.0 and 80 gives 4.0. Each number is followed by a
        // blank, the last one included.
        for (std::size_t n = 0; n < 16; ++n)
            text += QString::asprintf("%.1f ", *value.Byte(n) / 8.0 - 6);
        return text;
    }
    default:
        // Tags whose only treatment is a list end here. A tag without a list and a number without
        // a name both give the empty text.
        return NameText(FindFieldValueName(kPentaxFields, tag, std::uint32_t(v)));
    }
}

} // namespace

// Works in three stages: silent tags are claimed at once, record tags write their rows under
// composite keys, and the rest go through PentaxEntryText for a single row under the tag itself. A
// false result means that no row was recorded for the entry.
bool DecodePentaxMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const int v = sink.IntValue(entry);
    const PentaxValue value(entry, sink.ByteOrder());
    // Claimed before any decoding, so a case added further down for one of these tags would not be
    // reached.
    for (std::uint16_t silent : kPentaxSilentTags)
        if (entry.tag == silent)
            return true;

    // The record cases claim their entry even when the value was too short or too odd to give a
    // row; only the common path at the end can return false.
    switch (entry.tag) {
    case 0x005C:
        RecordNamedBytes(value, 0x5C, {0, 1}, sink);
        // Stored in sixtieths of a second: 30 gives "0.50 sec".
        if (const auto b = value.Byte(2))
            sink.Record(RecordKey(0x5C, 2), QString::asprintf("%.2f sec", *b / 60.0));
        // The lowest bit selects the scale: an even byte is halved, an odd one multiplied by 4, so
        // 100 gives "50 mm" and 101 gives "404 mm".
        if (const auto b = value.Byte(3))
            sink.Record(RecordKey(0x5C, 3),
                        QString::asprintf("%i mm", *b % 2 == 0 ? *b / 2 : *b * 4));
        return true;
    // Treated here and not in PentaxEntryText so that a value without a name is claimed silently;
    // on the common path it would return false.
    case 0x0069:
    case 0x0071:
        if (const QString text = entry.tag == 0x0069
                                     ? ValueNameText(OffOnNames, v)
                                     : NameText(FindFieldValueName(kPentaxFields, entry.tag, v));
            !text.isEmpty())
            sink.Record(entry.tag, text);
        return true;
    case 0x0205:
        DecodeCameraSettings(value, sink);
        return true;
    case 0x0206:
        DecodeExposureInfo(value, sink);
        return true;
    case 0x0208:
        DecodeFlashInfo(value, sink);
        return true;
    case 0x0209:
        // Fewer than 16 values are claimed without a row. A full set leaves the switch and is
        // formatted by PentaxEntryText.
        if (entry.count < 16)
            return true;
        break;
    case 0x0215:
        DecodeCameraInfo(value, sink);
        return true;
    case 0x0216:
        RecordNamedBytes(value, 0x216, {0, 1}, sink);
        return true;
    case 0x021F:
        RecordNamedBytes(value, 0x21F, {11}, sink);
        return true;
    case 0x0222:
        // Each of the two bytes gets its own row, under the keys 0x222016 and 0x222017.
        for (unsigned n : {16u, 17u})
            if (const auto b = value.Byte(n))
                sink.Record(RecordKey(0x222, n), QString::asprintf("%+i", int(*b)));
        return true;
    default:
        break;
    }
    const QString text = PentaxEntryText(entry, value, v, sink);
    // Also reached by known tags whose value is unlisted or too short, not only by tags without a
    // case.
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}

// Returns how many entries were passed on to DecodePentaxMakerNote, not how many rows came out.
// The sink has to know the block's byte order beforehand, since both the directory and the values
// are read with it.
unsigned DecodePentaxPrivateData(std::span<const std::byte> block, MakerNoteSink& sink)
{
    // The entry count stands at bytes 10-11 and the 12-byte entries from byte
    // 12 on; the block must hold all of them. A value that does not fit its
    // entry's field lies elsewhere in the block, at an offset counted from the
    // block's first byte; one that is not all inside the block is skipped.
    const ByteReader r(block, sink.ByteOrder());
    const auto ifd = Ifd::At(r, 10);
    // A missing, empty or cut-off directory gives 0 before any entry is decoded, so a damaged
    // block leaves no partial rows.
    if (!ifd || ifd->Count() == 0 || !ifd->Complete())
        return 0;
    unsigned handed = 0;
    // The entries are decoded in the order they are stored, so the date and time tags 0x0006 and
    // 0x0007 must stand before 0x005D for that one to get its text.
    for (const IfdEntry read : *ifd) {
        MakerNoteEntry entry;
        // The 0 is the base for value offsets, the block's first byte. An entry that cannot be
        // read is not counted, and the loop goes on with the next one.
        if (!ReadIfdEntry(r, read, 0, entry))
            continue;
        // The result is not used: an entry that gets no row here still counts as handed on.
        DecodePentaxMakerNote(entry, sink);
        ++handed;
    }
    return handed;
}
