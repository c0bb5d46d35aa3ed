// Pentax maker notes (also the copy a Pentax or Samsung DNG keeps in its
// private data): one text per tag, and several rows under composite keys for
// the tags that hold records of bytes.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/PentaxLensTable.h"
#include "makernotes/ValueNames.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

struct PentaxValueName
{
    std::uint32_t key; // the tag, or the composite key of one byte of a record
    std::uint32_t value;
    const char* text;
};

// Texts of single values (count 1), and of the record bytes under their
// composite keys.
constexpr PentaxValueName kPentaxValueNames[] = {
    {0x0001, 0, "自动"},
    {0x0001, 1, "夜景"},
    {0x0001, 2, "人工"},
    {0x0008, 0, "Good"},
    {0x0008, 1, "Better"},
    {0x0008, 2, "Best"},
    {0x0008, 3, "TIFF"},
    {0x0008, 4, "RAW"},
    {0x0008, 5, "Premium"},
    {0x0009, 0, "640x480"},
    {0x0009, 1, "Full"},
    {0x0009, 2, "1024x768"},
    {0x0009, 3, "1280x960"},
    {0x0009, 4, "1600x1200"},
    {0x0009, 5, "2048x1536"},
    {0x0009, 8, "2560x1920 or 2304x1728"},
    {0x0009, 9, "3072x2304"},
    {0x0009, 10, "3264x2448"},
    {0x0009, 19, "320x240"},
    {0x0009, 20, "2288x1712"},
    {0x0009, 21, "2592x1944"},
    {0x0009, 22, "2304x1728 or 2592x1944"},
    {0x0009, 23, "3056x2296"},
    {0x0009, 25, "2816x2212 or 2816x2112"},
    {0x0009, 27, "3648x2736"},
    {0x000B, 0, "Program"},
    {0x000B, 2, "Program AE"},
    {0x000B, 3, "Manual"},
    {0x000B, 5, "Portrait"},
    {0x000B, 6, "Landscape"},
    {0x000B, 8, "Sport"},
    {0x000B, 9, "Night Scene"},
    {0x000B, 11, "Soft"},
    {0x000B, 12, "Surf & Sno"},
    {0x000B, 13, "Sunset or Candlelight"},
    {0x000B, 14, "Autumn"},
    {0x000B, 15, "Macro"},
    {0x000B, 17, "Firework"},
    {0x000B, 18, "Text"},
    {0x000B, 19, "Panorama"},
    {0x000B, 30, "Self Portrait"},
    {0x000B, 31, "Illustration"},
    {0x000B, 33, "Digital Filter"},
    {0x000B, 37, "Museum"},
    {0x000B, 38, "Food"},
    {0x000B, 40, "Green Mode"},
    {0x000B, 49, "Light Pet"},
    {0x000B, 50, "Dark Pet"},
    {0x000B, 51, "Medium Pet"},
    {0x000B, 53, "Underwater"},
    {0x000B, 54, "Candlelight"},
    {0x000B, 55, "Natural Skin Tone"},
    {0x000B, 56, "Synchro Sound Record"},
    {0x000B, 58, "Frame Composite"},
    {0x000C, 0, "Auto, Did not fire"},
    {0x000C, 1, "Off"},
    {0x000C, 3, "Auto, Did not fire, Red-eye reduction"},
    {0x000C, 256, "Auto, Fired"},
    {0x000C, 258, "On"},
    {0x000C, 259, "Auto, Fired, Red-eye reduction"},
    {0x000C, 260, "On, Red-eye reduction"},
    {0x000C, 261, "On, Wireless"},
    {0x000C, 264, "On, Soft"},
    {0x000C, 265, "On, Slow-sync"},
    {0x000C, 266, "On, Slow-sync, Red-eye reduction"},
    {0x000C, 267, "On, Trailing-curtain Sync"},
    {0x000D, 0, "Normal"},
    {0x000D, 1, "Macro"},
    {0x000D, 2, "Infinity"},
    {0x000D, 3, "Manual"},
    {0x000D, 4, "Super Macro"},
    {0x000D, 5, "Pan Focu"},
    {0x000D, 16, "AF-S"},
    {0x000D, 17, "AF-C"},
    {0x000D, 18, "AF-A"},
    {0x000E, 1, "Upper-left"},
    {0x000E, 2, "Top"},
    {0x000E, 3, "Upper-right"},
    {0x000E, 4, "Left"},
    {0x000E, 5, "Mid-left"},
    {0x000E, 6, "Center"},
    {0x000E, 7, "Mid-right"},
    {0x000E, 8, "Right"},
    {0x000E, 9, "Lower-left"},
    {0x000E, 10, "Bottom"},
    {0x000E, 11, "Lower-right"},
    {0x000E, 65534, "Fixed Center"},
    {0x000E, 65535, "Auto"},
    {0x000F, 0, "Fixed Center or Multiple"},
    {0x000F, 1, "Top-left"},
    {0x000F, 2, "Top-center"},
    {0x000F, 3, "Top-right"},
    {0x000F, 4, "Left"},
    {0x000F, 5, "Center"},
    {0x000F, 6, "Right"},
    {0x000F, 7, "Bottom-left"},
    {0x000F, 8, "Bottom-center"},
    {0x000F, 9, "Bottom-right"},
    {0x000F, 65535, "None"},
    {0x0017, 0, "Multi Segment"},
    {0x0017, 1, "Center Weighted"},
    {0x0017, 2, "Spot"},
    {0x0019, 0, "Auto"},
    {0x0019, 1, "Daylight"},
    {0x0019, 2, "Shade"},
    {0x0019, 3, "Fluorescent"},
    {0x0019, 4, "Tungsten"},
    {0x0019, 5, "Manual"},
    {0x0019, 6, "DaylightFluorescent"},
    {0x0019, 7, "DaywhiteFluorescent"},
    {0x0019, 8, "WhiteFluorescent"},
    {0x0019, 9, "Flash"},
    {0x0019, 10, "Cloudy"},
    {0x0019, 65534, "Unknown"},
    {0x0019, 65535, "User Selected"},
    {0x001A, 1, "Auto (Daylight)"},
    {0x001A, 2, "Auto (Shade)"},
    {0x001A, 3, "Auto (Flash)"},
    {0x001A, 4, "Auto (Tungsten)"},
    {0x001A, 7, "Auto (DaywhiteFluorescent)"},
    {0x001A, 8, "Auto (WhiteFluorescent)"},
    {0x001A, 10, "Auto (Cloudy)"},
    {0x001A, 65534, "Preset (Fireworks?)"},
    {0x001A, 65535, "User-Selected"},
    {0x001F, 0, "低"},
    {0x001F, 1, "普通"},
    {0x001F, 2, "高"},
    {0x001F, 3, "中等偏低"},
    {0x001F, 4, "中等高"},
    {0x001F, 5, "非常低"},
    {0x001F, 6, "非常高"},
    {0x0020, 0, "低"},
    {0x0020, 1, "普通"},
    {0x0020, 2, "高"},
    {0x0020, 3, "中等偏低"},
    {0x0020, 4, "中等高"},
    {0x0020, 5, "非常低"},
    {0x0020, 6, "非常高"},
    {0x0021, 0, "低"},
    {0x0021, 1, "普通"},
    {0x0021, 2, "高"},
    {0x0021, 3, "中等偏低"},
    {0x0021, 4, "中等高"},
    {0x0021, 5, "非常低"},
    {0x0021, 6, "非常高"},
    {0x0022, 0, "Hometown"},
    {0x0022, 1, "Destination"},
    {0x0032, 0, "Unprocessed"},
    {0x0032, 4, "Digital Filter"},
    {0x0032, 0x2000000, "Cropped"},
    {0x0032, 0x4000000, "Color Filter"},
    {0x0032, 0x10000000, "Frame Synthesis?"},
    {0x0033, 0, "Program"},
    {0x0033, 1, "Program"},
    {0x0033, 1024, "Standard"},
    {0x0033, 1280, "Portrait"},
    {0x0033, 1536, "Landscape"},
    {0x0033, 1792, "Macro"},
    {0x0033, 2048, "Sport"},
    {0x0033, 2304, "Night Scene Portrait"},
    {0x0033, 2560, "No Flash"},
    {0x0033, 2816, "Night Scene"},
    {0x0033, 3072, "Surf & Sno"},
    {0x0033, 3328, "Text"},
    {0x0033, 3584, "Sunset"},
    {0x0033, 3840, "Kid"},
    {0x0033, 4096, "Pet"},
    {0x0033, 4352, "Candlelight"},
    {0x0033, 4608, "Museum"},
    {0x0033, 0x10400, "Auto PICT (Standard)"},
    {0x0033, 0x10500, "Auto PICT (Portrait)"},
    {0x0033, 0x10600, "Auto PICT (Landscape)"},
    {0x0033, 0x10700, "Auto PICT (Macro)"},
    {0x0033, 0x10800, "Auto PICT (Sport)"},
    {0x0033, 0x20000, "Program AE"},
    {0x0033, 0x20001, "Program AE"},
    {0x0033, 0x20101, "Hi-speed Program"},
    {0x0033, 0x20201, "DOF Program"},
    {0x0033, 0x20301, "MTF Program"},
    {0x0033, 0x30000, "Green Mode"},
    {0x0033, 0x30001, "Green Mode"},
    {0x0033, 0x40000, "Shutter Speed Priority"},
    {0x0033, 0x40001, "Shutter Speed Priority"},
    {0x0033, 0x50000, "Aperture Priority"},
    {0x0033, 0x50001, "Aperture Priority"},
    {0x0033, 0x60001, "Program Tv Shift"},
    {0x0033, 0x70001, "Program Av Shift"},
    {0x0033, 0x80000, "Manual"},
    {0x0033, 0x80001, "Manual"},
    {0x0033, 0x90000, "Bulb"},
    {0x0033, 0x90001, "Bulb"},
    {0x0033, 0xA0001, "Aperture Priority (Off-Auto-Aperture)"},
    {0x0033, 0xB0001, "Manual (Off-Auto-Aperture)"},
    {0x0033, 0xC0001, "Bulb (Off-Auto-Aperture)"},
    {0x0033, 0xD0000, "Shutter & Aperture Priority AE"},
    {0x0033, 0xD0001, "Shutter & Aperture Priority AE (1)"},
    {0x0033, 0xF0000, "Sensitivity Priority AE"},
    {0x0033, 0xF0001, "Sensitivity Priority AE (1)"},
    {0x0033, 0x100000, "Flash X-Sync Speed AE"},
    {0x0033, 0x100001, "Flash X-Sync Speed AE (1)"},
    {0x0037, 0, "sRGB"},
    {0x0037, 1, "Adobe RGB"},
    {0x004F, 0, "Natural"},
    {0x004F, 1, "Bright"},
    {0x004F, 2, "Portrait"},
    {0x004F, 3, "Landscape"},
    {0x004F, 4, "Vibrant"},
    {0x004F, 5, "Monochrome"},
    {0x0071, 0, "Off"},
    {0x0071, 1, "Weakest"},
    {0x0071, 2, "Weak"},
    {0x0071, 3, "Strong"},
    {0x5C000, 0, "Not stabilized"},
    {0x5C000, 1, "Stabilized"},
    {0x5C000, 32, "Not ready"},
    {0x5C001, 0, "ShakeReduction Off"},
    {0x5C001, 1, "ShakeReduction On"},
    {0x205000, 0, "Scene Mode"},
    {0x205000, 1, "Auto PICT"},
    {0x205000, 2, "Program AE"},
    {0x205000, 3, "Green Mode"},
    {0x205000, 4, "Shutter Speed Priority"},
    {0x205000, 5, "Aperture Priority"},
    {0x205000, 6, "Program Tv Shift"},
    {0x205000, 7, "Program Av Shift"},
    {0x205000, 8, "Manual"},
    {0x205000, 9, "Bulb"},
    {0x205000, 10, "Aperture Priority, Off-Auto-Aperture"},
    {0x205000, 11, "Manual, Off-Auto-Aperture"},
    {0x205000, 12, "Bulb, Off-Auto-Aperture"},
    {0x205000, 13, "Shutter & Aperture Priority AE"},
    {0x205000, 15, "Sensitivity Priority AE"},
    {0x205000, 16, "Flash X-Sync Speed AE"},
    {0x205002, 0, "Normal"},
    {0x205002, 1, "Red-eye reduction"},
    {0x205002, 2, "Auto"},
    {0x205002, 3, "Auto, Red-eye reduction"},
    {0x205002, 5, "Wireless (Master)"},
    {0x205002, 6, "Wireless (Control)"},
    {0x205002, 8, "Slow-sync"},
    {0x205002, 9, "Slow-sync, Red-eye reduction"},
    {0x205002, 10, "Trailing-curtain Sync"},
    {0x205008, 3, "0.3"},
    {0x205008, 4, "0.5"},
    {0x205008, 5, "0.7"},
    {0x205008, 8, "1.0"},
    {0x205008, 11, "1.3"},
    {0x205008, 12, "1.5"},
    {0x205008, 13, "1.7"},
    {0x205008, 16, "2.0"},
    {0x205009, 0, "n/a"},
    {0x205009, 3, "1 of 3"},
    {0x205009, 5, "1 of 5"},
    {0x205009, 19, "2 of 3"},
    {0x205009, 21, "2 of 5"},
    {0x205009, 35, "3 of 3"},
    {0x205009, 37, "3 of 5"},
    {0x205009, 53, "4 of 5"},
    {0x205009, 69, "5 of 5"},
    {0x205013, 1, "JPEG (Best)"},
    {0x205013, 4, "RAW (PEF, Best)"},
    {0x205013, 5, "RAW+JPEG (PEF, Best)"},
    {0x205013, 8, "RAW (DNG, Best)"},
    {0x205013, 9, "RAW+JPEG (DNG, Best)"},
    {0x205013, 33, "JPEG (Better)"},
    {0x205013, 36, "RAW (PEF, Better)"},
    {0x205013, 37, "RAW+JPEG (PEF, Better)"},
    {0x205013, 40, "RAW (DNG, Better)"},
    {0x205013, 41, "RAW+JPEG (DNG, Better)"},
    {0x205013, 65, "JPEG (Good)"},
    {0x205013, 68, "RAW (PEF, Good)"},
    {0x205013, 69, "RAW+JPEG (PEF, Good)"},
    {0x205013, 72, "RAW (DNG, Good)"},
    {0x205013, 73, "RAW+JPEG (DNG, Good)"},
    {0x205014, 0, "10 MP"},
    {0x205014, 1, "6 MP"},
    {0x205014, 2, "2 MP"},
    {0x206006, 0, "Manual/Program AE"},
    {0x206006, 1, "Aperture Priority/Bulb"},
    {0x206006, 2, "Shutter Speed Priority"},
    {0x206006, 3, "Program"},
    {0x206006, 35, "Standard"},
    {0x206006, 43, "Portrait"},
    {0x206006, 51, "Landscape"},
    {0x206006, 59, "Macro"},
    {0x206006, 67, "Sport"},
    {0x206006, 75, "Night Scene Portrait"},
    {0x206006, 83, "No Flash"},
    {0x206006, 91, "Night Scene"},
    {0x206006, 99, "Surf & Sno"},
    {0x206006, 107, "Text"},
    {0x206006, 115, "Sunset"},
    {0x206006, 123, "Kid"},
    {0x206006, 131, "Pet"},
    {0x206006, 139, "Candlelight"},
    {0x206006, 147, "Museum"},
    {0x208000, 0, "Off"},
    {0x208000, 2, "External, Did not fire"},
    {0x208000, 6, "External, Fired"},
    {0x208000, 9, "Internal, Did not fire"},
    {0x208000, 13, "Internal, Fired"},
    {0x208001, 134, "On, Wireless (Control)"},
    {0x208001, 149, "On, Wireless (Master)"},
    {0x208001, 192, "On"},
    {0x208001, 193, "On, Red-eye reduction"},
    {0x208001, 194, "On, Auto"},
    {0x208001, 195, "On, Auto, Red-eye reduction"},
    {0x208001, 200, "On, Slow-sync"},
    {0x208001, 201, "On, Slow-sync, Red-eye reduction"},
    {0x208001, 202, "On, Trailing-curtain Sync"},
    {0x208001, 240, "Off, Normal"},
    {0x208001, 241, "Off, Red-eye reduction"},
    {0x208001, 242, "Off, Auto"},
    {0x208001, 243, "Off, Auto, Red-eye reduction"},
    {0x208001, 244, "Off, (Unknown 0xf4)"},
    {0x208001, 245, "Off, Wireless (Master)"},
    {0x208001, 246, "Off, Wireless (Control)"},
    {0x208001, 248, "Off, Slow-sync"},
    {0x208001, 249, "Off, Slow-sync, Red-eye reduction"},
    {0x208001, 250, "Off, Trailing-curtain Sync"},
    {0x208002, 63, "Off"},
    {0x208002, 64, "On, Auto"},
    {0x208002, 191, "On, Flash Problem"},
    {0x208002, 192, "On, Manual"},
    {0x208002, 196, "On, P-TTL Auto"},
    {0x208002, 197, "On, Contrast-control Sync"},
    {0x208002, 198, "On, High-speed Sync"},
    {0x208002, 204, "On, Wirele"},
    {0x208002, 205, "On, Wireless, High-speed Sync"},
    {0x208025, 0, "n/a"},
    {0x208025, 144, "n/a (Manual Mode)"},
    {0x208025, 164, "-3.0"},
    {0x208025, 167, "-2.5"},
    {0x208025, 168, "-2.0"},
    {0x208025, 171, "-1.5"},
    {0x208025, 172, "-1.0"},
    {0x208025, 175, "-0.5"},
    {0x208025, 176, "0.0"},
    {0x208025, 179, "0.5"},
    {0x208025, 180, "1.0"},
    {0x208026, 0, "n/a"},
    {0x208026, 16, "Direct"},
    {0x208026, 48, "Bounce"},
    {0x216000, 2, "Body Battery"},
    {0x216000, 3, "Grip Battery"},
    {0x216000, 4, "External Power Supply"},
    {0x216001, 1, "Battery Empty or Missing"},
    {0x216001, 2, "Battery Almost Empty"},
    {0x216001, 3, "Battery Running Lo"},
    {0x216001, 4, "Battery Full"},
    {0x21F011, 0, "None"},
    {0x21F011, 1, "Lower-left, Bottom"},
    {0x21F011, 2, "Bottom"},
    {0x21F011, 3, "Lower-right, Bottom"},
    {0x21F011, 4, "Mid-left, Center"},
    {0x21F011, 5, "Center (horizontal)"},
    {0x21F011, 6, "Mid-right, Center"},
    {0x21F011, 7, "Upper-left, Top"},
    {0x21F011, 8, "Top"},
    {0x21F011, 9, "Upper-right, Top"},
    {0x21F011, 10, "Right"},
    {0x21F011, 11, "Lower-left, Mid-left"},
    {0x21F011, 12, "Upper-left, Mid-left"},
    {0x21F011, 13, "Bottom, Center"},
    {0x21F011, 14, "Top, Center"},
    {0x21F011, 15, "Lower-right, Mid-right"},
    {0x21F011, 16, "Upper-right, Mid-right"},
    {0x21F011, 17, "Left"},
    {0x21F011, 18, "Mid-left"},
    {0x21F011, 19, "Center (vertical)"},
    {0x21F011, 20, "Mid-right"},
};

// Texts of the tags whose value of count 2 is one 32-bit word.
constexpr PentaxValueName kPentaxWordNames[] = {
    {0x0009, 0, "2304x1728"},
    {0x0009, 0x40000, "1600x1200"},
    {0x0009, 0x50000, "2048x1536"},
    {0x0009, 0x80000, "2560x1920"},
    {0x0009, 0x200002, "960x640"},
    {0x0009, 0x210002, "1152x768"},
    {0x0009, 0x220002, "1536x1024"},
    {0x0009, 0x230001, "2400x1600"},
    {0x0009, 0x240000, "3008x2008 or 3040x2024"},
    {0x0009, 0x250000, "3008x2000"},
    {0x000B, 0, "Auto"},
    {0x000B, 2, "Program AE"},
    {0x000B, 0x50002, "Portrait"},
    {0x000B, 0x60002, "Landscape"},
    {0x000B, 0x90001, "Night Scene"},
    {0x000B, 0xD0001, "Candlelight"},
    {0x000B, 0xF0001, "Macro"},
    {0x000B, 0xFF0000, "Digital Filter?"},
    {0x001F, 0, "低"},
    {0x001F, 0x10000, "普通"},
    {0x001F, 0x20000, "高"},
    {0x0020, 0, "低"},
    {0x0020, 0x10000, "普通"},
    {0x0020, 0x20000, "高"},
    {0x0021, 0, "低"},
    {0x0021, 0x10000, "普通"},
    {0x0021, 0x20000, "高"},
};

// The sensitivity of the camera-settings record (bytes 6 and 20).
constexpr PentaxValueName kPentaxSensitivityNames[] = {
    {0, 32, "100"},  {0, 35, "125"},  {0, 36, "140"}, {0, 37, "160"},  {0, 40, "200"},
    {0, 43, "250"},  {0, 44, "280"},  {0, 45, "320"}, {0, 48, "400"},  {0, 51, "500"},
    {0, 52, "560"},  {0, 53, "640"},  {0, 56, "800"}, {0, 59, "1000"}, {0, 60, "1100"},
    {0, 61, "1250"}, {0, 64, "1600"},
};

// Home and destination cities, by number.
constexpr const char* kPentaxCityNames[] = {
    "Pago Pago",      "Honolulu",     "Anchorage",   "Vancouver",  "San Fransisco", "Los Angele",
    "Calgary",        "Denver",       "Mexico City", "Chicago",    "Miami",         "Toronto",
    "New York",       "Santiago",     "Caracu",      "Halifax",    "Buenos Aire",   "Sao Paulo",
    "Rio de Janeiro", "Madrid",       "London",      "Pari",       "Milan",         "Rome",
    "Berlin",         "Johannesburg", "Istanbul",    "Cairo",      "Jerusalem",     "Mosco",
    "Jeddah",         "Tehran",       "Dubai",       "Karachi",    "Kabul",         "Male",
    "Delhi",          "Colombo",      "Kathmandu",   "Dacca",      "Yangon",        "Bangkok",
    "Kuala Lumpur",   "Vientiane",    "Singapore",   "Phnom Penh", "Ho Chi Minh",   "Jakarta",
    "Hong Kong",      "Perth",        "Beijing",     "Shanghai",   "Manila",        "Taipei",
    "Seoul",          "Adelaide",     "Tokyo",       "Guam",       "Sydney",        "Noumea",
    "Wellington",     "Auckland",     "Lima",        "Dakar",      "Algier",        "Helsinki",
    "Athen",          "Nairobi",      "Amsterdam",   "Stockholm",  "Lisbon",
};

// The four parts of the drive mode, one per byte.
constexpr const char* kPentaxDriveNames[4][3] = {
    {"Single-frame", "Continuous", nullptr},
    {"No Timer", "Self-timer (12 sec)", "Self-timer (2 sec)"},
    {"Shutter Button", "Remote Control (3 sec delay)", "Remote Control"},
    {"Single Exposure", "Multiple Exposure", nullptr},
};

// Tags that are read but shown without a row.
constexpr std::uint16_t kPentaxSilentTags[] = {
    0x0012, 0x0013, 0x0014, 0x0202, 0x0203, 0x020A, 0x020B, 0x020D, 0x020E,
    0x020F, 0x0210, 0x0211, 0x0212, 0x0213, 0x0214, 0x03FE, 0x03FF, 0x0402,
};

template <std::size_t N>
const char* FindName(const PentaxValueName (&table)[N], std::uint32_t key, std::uint32_t value)
{
    for (const PentaxValueName& row : table)
        if (row.key == key && row.value == value)
            return row.text;
    return nullptr;
}

QString NameText(const char* name)
{
    return name ? QString::fromUtf8(name) : QString();
}

// The key of byte n of a record tag: n written in decimal and read as
// hexadecimal (byte 13 of tag 0x205 -> 0x205013).
constexpr std::uint32_t RecordKey(std::uint32_t tag, unsigned byte)
{
    return (tag << 12) + (byte / 10) * 16 + byte % 10;
}

// The value's bytes, read only where the value has them.
class PentaxValue
{
public:
    PentaxValue(const MakerNoteEntry& entry, std::uint16_t order) : m_value(entry.value)
    {
        m_value.SetOrder(order);
    }
    std::optional<std::uint8_t> Byte(std::size_t n) const { return m_value.U8(n); }
    std::optional<std::uint16_t> U16(std::size_t n) const { return m_value.U16(n); }
    std::optional<std::uint32_t> U32(std::size_t n) const { return m_value.U32(n); }
    bool Has(std::size_t n) const { return m_value.Has(0, n); }

private:
    ByteReader m_value;
};

// Rows of a record tag: each byte that the value holds and the table names.
void RecordNamedBytes(const PentaxValue& value, std::uint32_t tag,
                      std::initializer_list<unsigned> bytes, MakerNoteSink& sink)
{
    for (unsigned n : bytes) {
        const auto b = value.Byte(n);
        if (!b)
            continue;
        if (const char* name = FindName(kPentaxValueNames, RecordKey(tag, n), *b))
            sink.Record(RecordKey(tag, n), QString::fromUtf8(name));
    }
}

void RecordByteText(const PentaxValue& value, std::uint32_t tag, unsigned n, const char* format,
                    MakerNoteSink& sink)
{
    if (const auto b = value.Byte(n))
        sink.Record(RecordKey(tag, n), QString::asprintf(format, unsigned(*b)));
}

void DecodeCameraSettings(const PentaxValue& value, MakerNoteSink& sink)
{
    RecordNamedBytes(value, 0x205, {0, 8, 9, 13, 14}, sink);
    if (const auto b = value.Byte(2))
        if (const char* name = FindName(kPentaxValueNames, RecordKey(0x205, 2), *b >> 4))
            sink.Record(RecordKey(0x205, 2), QString::fromUtf8(name));
    for (unsigned n : {6u, 20u})
        if (const auto b = value.Byte(n))
            if (const char* name = FindName(kPentaxSensitivityNames, 0, *b))
                sink.Record(RecordKey(0x205, n), QString::fromUtf8(name));
}

void DecodeExposureInfo(const PentaxValue& value, MakerNoteSink& sink)
{
    if (const auto b = value.Byte(0))
        sink.Record(RecordKey(0x206, 0),
                    QString::asprintf("%.1f", 24 * std::pow(2.0, (32 - int(*b)) / 8.0)));
    if (const auto b = value.Byte(1))
        sink.Record(RecordKey(0x206, 1),
                    QString::asprintf("%.1f", std::pow(2.0, (int(*b) - 4) / 16.0) / 16));
    if (const auto b = value.Byte(2)) {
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
        const unsigned n = *b & 31;
        const unsigned guide = n == 0 ? 0 : unsigned(std::pow(2.0, n / 16 + 4));
        sink.Record(RecordKey(0x208, 24), QString::asprintf("%u", guide));
    }
}

void DecodeCameraInfo(const PentaxValue& value, MakerNoteSink& sink)
{
    if (const auto word = value.U32(0))
        sink.Record(RecordKey(0x215, 0), QString::asprintf("0x%x", *word));
    const auto y0 = value.Byte(4), y1 = value.Byte(5), month = value.Byte(6), day = value.Byte(7);
    if (y0 && y1 && month && day) {
        const int year = *y0 * 256 + *y1;
        if (*day > 31 || *month > 12 || year < 1980 || year > 2050)
            sink.Record(RecordKey(0x215, 1), QStringLiteral("Unknown"));
        else
            sink.Record(RecordKey(0x215, 1),
                        QString::asprintf("%04d:%02d:%02d", year, int(*month), int(*day)));
    }
    if (const auto word = value.U32(16))
        sink.Record(RecordKey(0x215, 4), QString::asprintf("0x%x", *word));
}

QString DriveModeText(const PentaxValue& value)
{
    QString text;
    for (unsigned part = 0; part < 4; ++part) {
        const auto b = value.Byte(part);
        // Our own table, the index checked against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        const char* name = b && *b < 3 ? kPentaxDriveNames[part][*b] : nullptr;
        if (part == 0)
            text = NameText(name);
        else if (name)
            text += QStringLiteral(", ") + QString::fromUtf8(name);
    }
    return text;
}

QString OffOnText(int v)
{
    // Our own table, the index checked against its size.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return v == 0 || v == 1 ? OffOnNames[v].toString() : QString();
}

QString NoYesText(int v)
{
    // Our own table, the index checked against its size.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return v == 0 || v == 1 ? NoYesNames[v].toString() : QString();
}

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
    const std::uint32_t tag = entry.tag;
    switch (tag) {
    case 0x0000:
        return FourBytesText(value, "%x.%x.%x.%x");
    case 0x0002: {
        const auto w = value.U16(0), h = value.U16(2);
        if (!w || !h)
            return {};
        return QString::asprintf("%i×%i", int(*w), int(*h));
    }
    case 0x0005:
        return QString::asprintf("0x%x", unsigned(v));
    case 0x0006: {
        const auto word = value.U32(0);
        if (!word)
            return {};
        sink.SetPentaxDateWord(*word);
        return QString::asprintf("%04d:%02d:%02d", *value.Byte(0) * 256 + *value.Byte(1),
                                 int(*value.Byte(2)), int(*value.Byte(3)));
    }
    case 0x0007: {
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
        if (entry.count == 1)
            return NameText(FindName(kPentaxValueNames, tag, std::uint32_t(v)));
        if (entry.count == 2) {
            const auto word = value.U32(0);
            return word ? NameText(FindName(kPentaxWordNames, tag, *word)) : QString();
        }
        return {};
    case 0x0016:
    case 0x0040:
        return QString::asprintf("%+.1f", (v - 50) / 10.0);
    case 0x001B:
    case 0x001C:
    case 0x004D:
        return QString::asprintf("%i", v / 256);
    case 0x001E:
        return QString::asprintf("%.1f", v / 100.0);
    case 0x0023:
    case 0x0024:
        return v >= 0 && v < int(std::size(kPentaxCityNames))
                   // Our own table, the index checked against its size.
                   // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
                   ? QString::fromLatin1(kPentaxCityNames[v])
                   : QString();
    case 0x0025:
    case 0x0026:
        return NoYesText(v);
    case 0x0027:
    case 0x0028: {
        if (entry.count != 4 || !value.Has(4))
            return {};
        // Stored as the bitwise complement of each byte.
        auto part = [&](std::size_t n) { return int(std::uint8_t(~*value.Byte(n))); };
        return QString::asprintf("Ver%d.%2d, Rev%d.%2d", part(0), part(1), part(2), part(3));
    }
    case 0x002D:
        return QString::asprintf("%.1f", v / 1024.0);
    case 0x0032: {
        const auto word = value.U32(0);
        return word ? NameText(FindName(kPentaxValueNames, tag, *word)) : QString();
    }
    case 0x0033: {
        const auto a = value.Byte(0), b = value.Byte(1), c = value.Byte(2);
        if (!a || !b || !c)
            return {};
        return NameText(FindName(kPentaxValueNames, tag, *a * 65536u + *b * 256u + *c));
    }
    case 0x0034:
        return DriveModeText(value);
    case 0x003E:
        return FourBytesText(value, "%x %x %x %x");
    case 0x003F: {
        const auto series = value.Byte(0), number = value.Byte(1);
        if (!series || !number)
            return {};
        const QString key = QString::asprintf("%u %u", unsigned(*series), unsigned(*number));
        const QString name = FindPentaxLens(key);
        return name.isEmpty() ? QStringLiteral("Unknown:") + key : name;
    }
    case 0x0047:
        if (const auto b = value.Byte(0))
            return QString::asprintf("%u C", unsigned(*b));
        return {};
    case 0x0048:
    case 0x0049:
        return OffOnText(v);
    case 0x0050:
        return v == 0 ? QStringLiteral("未定义") : QString::asprintf("%i", 53190 - v);
    case 0x005D: {
        const auto word = value.U32(0);
        if (!word || sink.PentaxDateWord() == 0 || sink.PentaxTimeWord() == 0)
            return {};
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
        if (entry.count < 16 || !value.Has(16))
            return {};
        QString text;
        for (std::size_t n = 0; n < 16; ++n)
            text += QString::asprintf("%.1f ", *value.Byte(n) / 8.0 - 6);
        return text;
    }
    default:
        return NameText(FindName(kPentaxValueNames, tag, std::uint32_t(v)));
    }
}

} // namespace

bool DecodePentaxMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const int v = sink.IntValue(entry);
    const PentaxValue value(entry, sink.ByteOrder());
    for (std::uint16_t silent : kPentaxSilentTags)
        if (entry.tag == silent)
            return true;

    switch (entry.tag) {
    case 0x005C:
        RecordNamedBytes(value, 0x5C, {0, 1}, sink);
        if (const auto b = value.Byte(2))
            sink.Record(RecordKey(0x5C, 2), QString::asprintf("%.2f sec", *b / 60.0));
        if (const auto b = value.Byte(3))
            sink.Record(RecordKey(0x5C, 3),
                        QString::asprintf("%i mm", *b % 2 == 0 ? *b / 2 : *b * 4));
        return true;
    case 0x0069:
    case 0x0071:
        if (const QString text = entry.tag == 0x0069
                                     ? OffOnText(v)
                                     : NameText(FindName(kPentaxValueNames, entry.tag, v));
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
        for (unsigned n : {16u, 17u})
            if (const auto b = value.Byte(n))
                sink.Record(RecordKey(0x222, n), QString::asprintf("%+i", int(*b)));
        return true;
    default:
        break;
    }
    const QString text = PentaxEntryText(entry, value, v, sink);
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}

unsigned DecodePentaxPrivateData(std::span<const std::byte> block, MakerNoteSink& sink)
{
    // The entry count stands at bytes 10-11 and the 12-byte entries from byte
    // 12 on; the block must hold all of them. A value that does not fit its
    // entry's field lies elsewhere in the block, at an offset counted from the
    // block's first byte; one that is not all inside the block is skipped.
    const ByteReader r(block, sink.ByteOrder());
    const auto n = r.U16(10);
    if (!n || *n == 0 || !r.Has(12, 12 * std::uint64_t(*n)))
        return 0;
    unsigned handed = 0;
    std::size_t position = 12;
    for (unsigned i = 0; i < *n; ++i) {
        MakerNoteEntry entry;
        if (!ReadIfdEntry(r, position, 0, entry))
            continue;
        DecodePentaxMakerNote(entry, sink);
        ++handed;
    }
    return handed;
}
