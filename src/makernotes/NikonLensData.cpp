// The two enciphered blocks of a Nikon note, lens data (tag 0x98) and shot
// information (tag 0x91), and the deciphering of the published Nikon scheme.
// A block is deciphered in a copy of its own: the note's bytes go back into
// the file unchanged when the picture is saved.

#include "makernotes/NikonMakerNote.h"

#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ValueName.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace {

// The substitution tables of the scheme: the first indexed by the low byte of
// the serial number, the second by the XOR of the shutter count's four bytes.
// clang-format off
constexpr std::uint8_t kSerialKeys[256] = {
    0xC1, 0xBF, 0x6D, 0x0D, 0x59, 0xC5, 0x13, 0x9D, 0x83, 0x61, 0x6B, 0x4F, 0xC7, 0x7F, 0x3D, 0x3D,
    0x53, 0x59, 0xE3, 0xC7, 0xE9, 0x2F, 0x95, 0xA7, 0x95, 0x1F, 0xDF, 0x7F, 0x2B, 0x29, 0xC7, 0x0D,
    0xDF, 0x07, 0xEF, 0x71, 0x89, 0x3D, 0x13, 0x3D, 0x3B, 0x13, 0xFB, 0x0D, 0x89, 0xC1, 0x65, 0x1F,
    0xB3, 0x0D, 0x6B, 0x29, 0xE3, 0xFB, 0xEF, 0xA3, 0x6B, 0x47, 0x7F, 0x95, 0x35, 0xA7, 0x47, 0x4F,
    0xC7, 0xF1, 0x59, 0x95, 0x35, 0x11, 0x29, 0x61, 0xF1, 0x3D, 0xB3, 0x2B, 0x0D, 0x43, 0x89, 0xC1,
    0x9D, 0x9D, 0x89, 0x65, 0xF1, 0xE9, 0xDF, 0xBF, 0x3D, 0x7F, 0x53, 0x97, 0xE5, 0xE9, 0x95, 0x17,
    0x1D, 0x3D, 0x8B, 0xFB, 0xC7, 0xE3, 0x67, 0xA7, 0x07, 0xF1, 0x71, 0xA7, 0x53, 0xB5, 0x29, 0x89,
    0xE5, 0x2B, 0xA7, 0x17, 0x29, 0xE9, 0x4F, 0xC5, 0x65, 0x6D, 0x6B, 0xEF, 0x0D, 0x89, 0x49, 0x2F,
    0xB3, 0x43, 0x53, 0x65, 0x1D, 0x49, 0xA3, 0x13, 0x89, 0x59, 0xEF, 0x6B, 0xEF, 0x65, 0x1D, 0x0B,
    0x59, 0x13, 0xE3, 0x4F, 0x9D, 0xB3, 0x29, 0x43, 0x2B, 0x07, 0x1D, 0x95, 0x59, 0x59, 0x47, 0xFB,
    0xE5, 0xE9, 0x61, 0x47, 0x2F, 0x35, 0x7F, 0x17, 0x7F, 0xEF, 0x7F, 0x95, 0x95, 0x71, 0xD3, 0xA3,
    0x0B, 0x71, 0xA3, 0xAD, 0x0B, 0x3B, 0xB5, 0xFB, 0xA3, 0xBF, 0x4F, 0x83, 0x1D, 0xAD, 0xE9, 0x2F,
    0x71, 0x65, 0xA3, 0xE5, 0x07, 0x35, 0x3D, 0x0D, 0xB5, 0xE9, 0xE5, 0x47, 0x3B, 0x9D, 0xEF, 0x35,
    0xA3, 0xBF, 0xB3, 0xDF, 0x53, 0xD3, 0x97, 0x53, 0x49, 0x71, 0x07, 0x35, 0x61, 0x71, 0x2F, 0x43,
    0x2F, 0x11, 0xDF, 0x17, 0x97, 0xFB, 0x95, 0x3B, 0x7F, 0x6B, 0xD3, 0x25, 0xBF, 0xAD, 0xC7, 0xC5,
    0xC5, 0xB5, 0x8B, 0xEF, 0x2F, 0xD3, 0x07, 0x6B, 0x25, 0x49, 0x95, 0x25, 0x49, 0x6D, 0x71, 0xC7,
};
constexpr std::uint8_t kShutterKeys[256] = {
    0xA7, 0xBC, 0xC9, 0xAD, 0x91, 0xDF, 0x85, 0xE5, 0xD4, 0x78, 0xD5, 0x17, 0x46, 0x7C, 0x29, 0x4C,
    0x4D, 0x03, 0xE9, 0x25, 0x68, 0x11, 0x86, 0xB3, 0xBD, 0xF7, 0x6F, 0x61, 0x22, 0xA2, 0x26, 0x34,
    0x2A, 0xBE, 0x1E, 0x46, 0x14, 0x68, 0x9D, 0x44, 0x18, 0xC2, 0x40, 0xF4, 0x7E, 0x5F, 0x1B, 0xAD,
    0x0B, 0x94, 0xB6, 0x67, 0xB4, 0x0B, 0xE1, 0xEA, 0x95, 0x9C, 0x66, 0xDC, 0xE7, 0x5D, 0x6C, 0x05,
    0xDA, 0xD5, 0xDF, 0x7A, 0xEF, 0xF6, 0xDB, 0x1F, 0x82, 0x4C, 0xC0, 0x68, 0x47, 0xA1, 0xBD, 0xEE,
    0x39, 0x50, 0x56, 0x4A, 0xDD, 0xDF, 0xA5, 0xF8, 0xC6, 0xDA, 0xCA, 0x90, 0xCA, 0x01, 0x42, 0x9D,
    0x8B, 0x0C, 0x73, 0x43, 0x75, 0x05, 0x94, 0xDE, 0x24, 0xB3, 0x80, 0x34, 0xE5, 0x2C, 0xDC, 0x9B,
    0x3F, 0xCA, 0x33, 0x45, 0xD0, 0xDB, 0x5F, 0xF5, 0x52, 0xC3, 0x21, 0xDA, 0xE2, 0x22, 0x72, 0x6B,
    0x3E, 0xD0, 0x5B, 0xA8, 0x87, 0x8C, 0x06, 0x5D, 0x0F, 0xDD, 0x09, 0x19, 0x93, 0xD0, 0xB9, 0xFC,
    0x8B, 0x0F, 0x84, 0x60, 0x33, 0x1C, 0x9B, 0x45, 0xF1, 0xF0, 0xA3, 0x94, 0x3A, 0x12, 0x77, 0x33,
    0x4D, 0x44, 0x78, 0x28, 0x3C, 0x9E, 0xFD, 0x65, 0x57, 0x16, 0x94, 0x6B, 0xFB, 0x59, 0xD0, 0xC8,
    0x22, 0x36, 0xDB, 0xD2, 0x63, 0x98, 0x43, 0xA1, 0x04, 0x87, 0x86, 0xF7, 0xA6, 0x26, 0xBB, 0xD6,
    0x59, 0x4D, 0xBF, 0x6A, 0x2E, 0xAA, 0x2B, 0xEF, 0xE6, 0x78, 0xB6, 0x4E, 0xE0, 0x2F, 0xDC, 0x7C,
    0xBE, 0x57, 0x19, 0x32, 0x7E, 0x2A, 0xD0, 0xB8, 0xBA, 0x29, 0x00, 0x3C, 0x52, 0x7D, 0xA8, 0x49,
    0x3B, 0x2D, 0xEB, 0x25, 0x49, 0xFA, 0xA3, 0xAA, 0x39, 0xA7, 0xC5, 0xA7, 0x50, 0x11, 0x36, 0xFB,
    0xC6, 0x67, 0x4A, 0xF5, 0xA5, 0x12, 0x65, 0x7E, 0xB0, 0xDF, 0xAF, 0x4E, 0xB3, 0x61, 0x7F, 0x2F,
};
// clang-format on

// One field of the shot information: the byte at `at` masked, named by its
// table under `key`.
struct ShotField
{
    // Counted from the start of the whole block, including the four version bytes, and applied to
    // the deciphered copy.
    std::uint16_t at;
    // Several fields can share one byte, each with its own mask. The masked bits are not shifted
    // down, so the table must list codes as they stand in the byte.
    std::uint8_t mask;
    // The same setting keeps its key across layouts, although its offset, mask and names may
    // differ.
    std::uint32_t key;
    // A view, not a copy: the table behind it must have static storage, as the constants below do.
    std::span<const ValueName> names;
};

// clang-format off
constexpr auto kVrModes = ValueNames({{0, "Off"}, {1, "On (normal)"}, {2, "On (active)"}});
constexpr auto kVrModes0205 = ValueNames({{0, "n/a"}, {12, "Off"}, {15, "On"}});

constexpr auto kRotation0208 = ValueNames({
    {0, "Horizontal"}, {1, "Rotated 270 CW"}, {2, "Rotated 90 CW"}, {3, "Rotated 180"}});
// Both bits of mask 0x18 must agree to give a name; with one of them set, the field has no row.
constexpr auto kVr0208 = ValueNames({{0x00, "Off"}, {0x18, "On"}});
constexpr auto kImageSize0208 = ValueNames({
    {0x00, "Large (10.0 M)"}, {0x10, "Medium (5.6 M)"}, {0x20, "Small (2.5 M)"}});
constexpr auto kQuality0208 = ValueNames({
    {0, "NEF (RAW)"}, {1, "JPEG Fine"}, {2, "JPEG Normal"}, {3, "JPEG Basic"},
    {4, "NEF (RAW) + JPEG Fine"}, {5, "NEF (RAW) + JPEG Normal"}, {6, "NEF (RAW) + JPEG Basic"}});
constexpr auto kOff0x10On = ValueNames({{0, "Off"}, {0x10, "On"}});
constexpr auto kOff0x20On = ValueNames({{0, "Off"}, {0x20, "On"}});
constexpr auto kOff0x40On = ValueNames({{0, "Off"}, {0x40, "On"}});
constexpr auto kOff0x80On = ValueNames({{0, "Off"}, {0x80, "On"}});
constexpr auto kOff2On = ValueNames({{0, "Off"}, {2, "On"}});
constexpr auto kOff8On = ValueNames({{0, "Off"}, {8, "On"}});
constexpr auto kAutoIsoMax0208 = ValueNames({{0x00, "200"}, {0x10, "400"}, {0x20, "800"}, {0x30, "1600"}});
constexpr auto kAutoIsoMinSpeed0208 = ValueNames({
    {0, "1/125 s"}, {1, "1/100 s"}, {2, "1/80 s"}, {3, "1/60 s"}, {4, "1/40 s"}, {5, "1/30 s"},
    {6, "1/15 s"}, {7, "1/8 s"}, {8, "1/4 s"}, {9, "1/2 s"}, {10, "1 s"}});
constexpr auto kMonitorOff0208 = ValueNames({
    {0x00, "5 s"}, {0x20, "10 s"}, {0x40, "20 s"}, {0x60, "1 min"}, {0x80, "5 min"},
    {0xA0, "10 min"}});
constexpr auto kMeterOff0208 = ValueNames({
    {0x00, "4 s"}, {0x04, "6 s"}, {0x08, "8 s"}, {0x0C, "16 s"}, {0x10, "30 s"}, {0x14, "30 min"}});
constexpr auto kSelfTimer = ValueNames({{0, "2 s"}, {1, "5 s"}, {2, "10 s"}, {3, "20 s"}});
// The codes are even because bit 0 of this byte is outside mask 0x1E and belongs to the row with
// mask 0x01.
constexpr auto kAeLock0208 = ValueNames({
    {0, "AE/AF Lock"}, {2, "AE Lock Only"}, {4, "AF Lock Only"}, {6, "AE Lock Hold"},
    {8, "AF-ON"}, {10, "FV Lock"}, {12, "Focus Area Selection"}, {14, "AE-L/AF-L/AF Area"},
    {16, "AE-L/AF Area"}, {18, "AF-L/AF Area"}, {20, "AF-ON/AF Area"}});
constexpr auto kCenterWeighted0208 = ValueNames({{0x0, "6 mm"}, {0x4, "8 mm"}, {0x8, "10 mm"}});
constexpr auto kBattery0208 = ValueNames({
    {0, "LR6 (AA Alkaline)"}, {1, "HR6 (AA Ni-MH)"}, {2, "FR6 (AA Lithium)"},
    {3, "ZR6 (AA Ni-Mg)"}});
// Also used by the 0210 layout, where the same two bits lie in byte 813. A change to the names
// shows in both.
constexpr auto kFlashMode0208 = ValueNames({
    {0x00, "TTL"}, {0x40, "Manual"}, {0x80, "Repeating Flash"}, {0xC0, "Commander Mode"}});
constexpr auto kAfZone0208 = ValueNames({{0, "Normal Zone"}, {0x80, "Wide Zone"}});
constexpr auto kAfArea0208 = ValueNames({
    {0x00, "Single Area"}, {0x40, "Dynamic Area"}, {0x80, "Auto-area AF"}});

// Version 0208. One byte can feed several rows: at 749 the value 0x5A splits into 0x40 ("On"),
// 0x10 ("400") and 0x0A ("1 s"). Byte 590 also holds the flash bits, which DecodeShotInfo0208
// reads separately because they may be set together.
constexpr ShotField kShot0208[] = {
    {590, 0x07, 0x91003, kRotation0208},
    {590, 0x18, 0x91001, kVr0208},
    {708, 0xF0, 0x91006, kImageSize0208},
    {708, 0x0F, 0x91007, kQuality0208},
    {748, 0x10, 0x91004, kOff0x10On},
    {749, 0x40, 0x91200, kOff0x40On},
    {749, 0x30, 0x91201, kAutoIsoMax0208},
    {749, 0x0F, 0x91202, kAutoIsoMinSpeed0208},
    {751, 0xE0, 0x91300, kMonitorOff0208},
    {751, 0x1C, 0x91301, kMeterOff0208},
    {751, 0x03, 0x91302, kSelfTimer},
    {752, 0x1E, 0x91400, kAeLock0208},
    {752, 0x01, 0x91401, OffOnNames},
    {754, 0x0C, 0x91500, kCenterWeighted0208},
    {754, 0x20, 0x91402, kOff0x20On},
    {754, 0x03, 0x91005, kBattery0208},
    {755, 0x02, 0x91102, kOff2On},
    {756, 0xC0, 0x91101, kFlashMode0208},
    {763, 0x80, 0x91504, kAfZone0208},
    {764, 0xC0, 0x91501, kAfArea0208},
};

// Code 0x00 is not listed, so a byte with both bits of mask 0x30 clear gives no row for this
// setting.
constexpr auto kAutoIsoMax0209 = ValueNames({{0x10, "400"}, {0x20, "800"}, {0x30, "1600"}});
constexpr auto kAutoIsoMinSpeed0209 = ValueNames({
    {0, "1/125 s"}, {1, "1/60 s"}, {2, "1/30 s"}, {3, "1/15 s"}, {4, "1/8 s"}, {5, "1/4 s"},
    {6, "1/2 s"}, {7, "1 s"}});
constexpr auto kMonitorOff0209 = ValueNames({
    {0x00, "4 s"}, {0x20, "8 s"}, {0x40, "20 s"}, {0x60, "1 min"}, {0x80, "10 min"}});
constexpr auto kMeterOff0209 = ValueNames({
    {0x00, "4 s"}, {0x04, "8 s"}, {0x08, "20 s"}, {0x0C, "1 min"}, {0x10, "30 min"}});
constexpr auto kAeLock0209 = ValueNames({
    {0, "AE/AF Lock"}, {2, "AE Lock Only"}, {4, "AF Lock Only"}, {6, "AE Lock Hold"},
    {8, "AF-ON"}});
constexpr auto kFlashMode0209 = ValueNames({{0, "TTL"}, {0x10, "Manual"}});
constexpr auto kFocusMode0209 = ValueNames({
    {0x00, "Manual"}, {0x40, "AF-S"}, {0x80, "AF-C"}, {0xC0, "AF-A"}});
constexpr auto kAfArea0209 = ValueNames({
    {0x00, "Single Area"}, {0x10, "Dynamic Area"}, {0x20, "Closest Subject"}});

// Version 0209, with its own offsets and mostly its own names. At byte 732 the value 0x2D splits
// into 0x20 ("8 s"), 0x0C ("1 min") and 0x01 ("5 s").
constexpr ShotField kShot0209[] = {
    {586, 0x08, 0x91001, kOff8On},
    {729, 0x10, 0x91004, kOff0x10On},
    {730, 0x80, 0x91200, kOff0x80On},
    {730, 0x30, 0x91201, kAutoIsoMax0209},
    {730, 0x07, 0x91202, kAutoIsoMinSpeed0209},
    {732, 0xE0, 0x91300, kMonitorOff0209},
    {732, 0x1C, 0x91301, kMeterOff0209},
    {732, 0x03, 0x91302, kSelfTimer},
    {733, 0x0E, 0x91400, kAeLock0209},
    {733, 0x01, 0x91401, OffOnNames},
    {737, 0x10, 0x91101, kFlashMode0209},
    {739, 0xC0, 0x91505, kFocusMode0209},
    {740, 0x30, 0x91501, kAfArea0209},
};

constexpr auto kAfPoints0210 = ValueNames({{0, "51 Points"}, {0x10, "11 Points"}});
constexpr auto kDynamicAfArea0210 = ValueNames({
    {0x0, "9 Points"}, {0x4, "21 Points"}, {0x8, "51 Points"}, {0xC, "51 Points (3D-tracking)"}});
constexpr auto kFocusTracking0210 = ValueNames({{0, "Long"}, {1, "Normal"}, {2, "Short"}, {3, "Off"}});
constexpr auto kAfActivation0210 = ValueNames({{0, "Shutter/AF-On"}, {0x80, "AF-On Only"}});
constexpr auto kAeLock0210 = ValueNames({
    {0x00, "AF-On"}, {0x10, "AE/AF Lock"}, {0x20, "AE Lock Only"},
    {0x30, "AE Lock (reset on release)"}, {0x40, "AE Lock (hold)"}, {0x50, "AF Lock Only"},
    {0x60, "Same as FUNC Button"}});
constexpr auto kCenterWeighted0210 = ValueNames({
    {0x00, "6 mm"}, {0x20, "8 mm"}, {0x40, "10 mm"}, {0x60, "13 mm"}, {0x80, "Average"}});
constexpr auto kMultiSelectorShooting0210 = ValueNames({
    {0x00, "Select Center Focus Point"}, {0x40, "Highlight Active Focus Point"},
    {0x80, "Not Used"}});
constexpr auto kMultiSelectorPlayback0210 = ValueNames({
    {0x00, "Thumbnail On/Off"}, {0x10, "View Histograms"}, {0x20, "Zoom On/Off"},
    {0x30, "Choose Folder"}});
constexpr auto kMultiSelector0210 = ValueNames({{1, "Reset Meter-off Delay"}, {0, "Do Nothing"}});
constexpr auto kBattery0210 = ValueNames({
    {0, "LR6 (AA alkaline)"}, {1, "HR6 (AA Ni-MH)"}, {2, "FR6 (AA lithium)"},
    {3, "ZR6 (AA Ni-Mn)"}});
constexpr auto kMonitorOff0210 = ValueNames({
    {0, "10 s"}, {1, "20 s"}, {2, "1 min"}, {3, "5 min"}, {4, "10 min"}});
constexpr auto kSelfTimer0210 = ValueNames({{0x00, "2 s"}, {0x08, "5 s"}, {0x10, "10 s"}, {0x18, "20 s"}});
// The mask for this table is 0xF0, so codes from 0x90 up can occur in a file; they have no name
// and give no row.
constexpr auto kFlashSync0210 = ValueNames({
    {0x00, "1/320 s (auto FP)"}, {0x10, "1/250 s (auto FP)"}, {0x20, "1/250 s"},
    {0x30, "1/200 s"}, {0x40, "1/160 s"}, {0x50, "1/125 s"}, {0x60, "1/100 s"},
    {0x70, "1/80 s"}, {0x80, "1/60 s"}});
constexpr auto kMeterOff0210 = ValueNames({
    {0, "4 s"}, {1, "6 s"}, {2, "8 s"}, {3, "16 s"}, {4, "30 s"}, {5, "1 min"}, {6, "5 min"},
    {7, "10 min"}, {8, "30 min"}, {9, "No Limit"}});

// Version 0210. At byte 808 the value 0x0A splits into 0x02, monitor off after "1 min", and 0x08,
// self-timer "5 s". Codes must fit inside their mask: one with a bit outside it could never match.
constexpr ShotField kShot0210[] = {
    {791, 0x10, 0x91502, kAfPoints0210},
    {791, 0x0C, 0x91503, kDynamicAfArea0210},
    {791, 0x03, 0x91506, kFocusTracking0210},
    {792, 0x80, 0x91507, kAfActivation0210},
    {792, 0x01, 0x91508, OffOnNames},
    {793, 0x70, 0x91400, kAeLock0210},
    {797, 0xE0, 0x91500, kCenterWeighted0210},
    {799, 0xC0, 0x91403, kMultiSelectorShooting0210},
    {799, 0x30, 0x91404, kMultiSelectorPlayback0210},
    {799, 0x01, 0x91405, kMultiSelector0210},
    {800, 0x40, 0x91402, kOff0x40On},
    {802, 0x03, 0x91005, kBattery0210},
    {807, 0x02, 0x91401, kOff2On},
    {808, 0x07, 0x91300, kMonitorOff0210},
    {808, 0x18, 0x91302, kSelfTimer0210},
    {810, 0xF0, 0x91104, kFlashSync0210},
    {811, 0x01, 0x91102, OffOnNames},
    {812, 0x0F, 0x91301, kMeterOff0210},
    {813, 0xC0, 0x91101, kFlashMode0208},
};
// clang-format on

// Lens-data layouts by version: where the seven lens bytes begin and whether
// the block is enciphered.
struct LensDataLayout
{
    // Four characters in the order IsVersion compares first; it also tries them reversed.
    std::string_view version;
    // Counted from the start of the block, version bytes included. The value 11 has a second use:
    // DecodeNikonLensData takes it as the sign that bytes 19 and 20 hold two more fields.
    std::size_t offset;
    // True sends the block through Deciphered and puts its decoding off to the second pass.
    bool enciphered;
};
// No row's version is the reverse of another's, so a block matches one row at most and the order
// of rows does not matter. A new version must keep this so.
constexpr LensDataLayout kLensDataLayouts[] = {
    {"0100", 6, false}, {"0101", 11, false}, {"0102", 11, true}, {"0201", 11, true},
    {"0202", 11, true}, {"0203", 11, true},  {"0204", 12, true},
};

// The block's first four bytes as characters (the caller has checked that
// they are there), ending early at a zero byte.
QString VersionText(const ByteReader& block)
{
    QString text;
    // Span is asked for four bytes without a test here, so a shorter block must not reach this
    // function.
    for (std::byte b : block.Span(0, 4)) {
        if (b == std::byte{0})
            break;
        // Going through an unsigned byte keeps values from 0x80 up as the characters 0x80 to 0xFF;
        // a signed char would turn them into unrelated ones.
        text += QChar(char16_t(std::uint8_t(b)));
    }
    return text;
}

// A version matches as the four characters read either way round.
bool IsVersion(const QString& text, std::string_view version)
{
    // The reversal works on a copy, so the caller's text keeps the order in which it is shown. A
    // block that reads "4020" thus matches version "0204".
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    const QLatin1String v(version.data(), qsizetype(version.size()));
    return text == v || reversed == v;
}

// The block deciphered from byte 4 on, in a copy the reader then covers.
ByteReader Deciphered(const ByteReader& block, std::vector<std::uint8_t>& copy,
                      const MakerNoteSink& sink)
{
    const auto bytes = std::span(block.Data(), block.Size());
    // The returned reader points into this vector, which the caller owns. It must outlive the
    // reader and must not be resized while the reader is in use.
    copy.assign(bytes.begin(), bytes.end());
    // The version in bytes 0 to 3 is plain text and stays as it is. Of the serial number only the
    // low byte counts: 1000 is 0x3E8 and gives key 0xE8. Both numbers must already be in the sink,
    // or the result is noise. A block of exactly four bytes gives length 0 and stays unchanged.
    NikonDecrypt(copy, std::uint8_t(sink.NikonSerial() & 0xFF), sink.NikonShutterCount(), 4,
                 copy.size() - 4);
    // The copy keeps the byte order of the original block, which the 32-bit reads in
    // DecodeNikonShotInfo depend on.
    return ByteReader(copy.data(), copy.size(), block.Order());
}

void RecordFields(const ByteReader& b, std::span<const ShotField> fields, MakerNoteSink& sink)
{
    for (const ShotField& field : fields) {
        // A field past the end of the block is passed over, and the loop goes on because the rows
        // need not be sorted by offset.
        const auto byte = b.U8(field.at);
        if (!byte)
            continue;
        // A code without a name gives no row, so an unexpected setting is left out rather than
        // shown as a number.
        if (const char* text = FindValueName(field.names, *byte & field.mask))
            sink.Record(field.key, QString::fromUtf8(text));
    }
}

// Manual flash output of the 0208 and 0209 layouts: 2 to the power -n.
void RecordFlashPower(const ByteReader& b, std::size_t at, MakerNoteSink& sink)
{
    // Only the low three bits count: 0 gives "1.0", 1 gives "0.5" and 3 gives 0.125, shown as
    // "0.1". From 5 up, one decimal leaves "0.0". The row does not depend on the flash mode held
    // in the upper bits of the same byte.
    if (const auto byte = b.U8(at))
        sink.Recordf(0x91103, "%0.1f", std::ldexp(1.0, -(*byte & 0x07)));
}

void DecodeShotInfo0208(const ByteReader& b, MakerNoteSink& sink)
{
    RecordFields(b, kShot0208, sink);
    // The same byte has already given rotation and vibration reduction through the table: 0x59
    // means "Rotated 270 CW" (0x01), "On" (0x18) and a fired internal flash (0x40).
    if (const auto flash = b.U8(590)) {
        // Bit 0x40 is the built-in flash; 0x20 is taken as an external one.
        QString fired;
        // The two bits are tested one after the other, not as alternatives, since both may be set.
        // The space at the end of each word parts them and stays in the recorded text.
        if (*flash & 0x40)
            fired += QLatin1String("Internal ");
        if (*flash & 0x20)
            fired += QLatin1String("External ");
        // Recorded even when neither bit is set; the text is then empty.
        sink.Record(0x91100, fired);
    }
    RecordFlashPower(b, 756, sink);
}

} // namespace

// Deciphers length bytes in place by XOR with a running key stream. XOR undoes itself, so a second
// call with the same arguments restores the bytes. The stream depends on the position counted from
// start, so a part of a block cannot be deciphered alone: start must be where the enciphered bytes
// begin.
void NikonDecrypt(std::span<std::uint8_t> buffer, std::uint8_t serialKey,
                  std::uint32_t shutterCount, std::size_t start, std::size_t length)
{
    // The second test subtracts instead of adding start and length, because their sum could wrap
    // round and pass. The first test must come before it, so that the subtraction cannot wrap
    // either. A range that does not fit leaves the whole buffer untouched.
    if (start > buffer.size() || length > buffer.size() - start)
        return;
    // Our own tables of 256 keys, indexed by a byte.
    const std::uint8_t shutterKey = std::uint8_t(shutterCount ^ (shutterCount >> 8) ^
                                                 (shutterCount >> 16) ^ (shutterCount >> 24));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    const std::uint8_t k1 = kSerialKeys[serialKey];
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    const std::uint8_t k2 = kShutterKeys[shutterKey];
    // The key arithmetic is modulo 256; each cast back to a byte drops the carry on purpose.
    std::uint8_t acc = k2;
    std::uint8_t step = std::uint8_t(k1 * 0x60);
    for (std::uint8_t& byte : buffer.subspan(start, length)) {
        // The order matters: acc takes the present step before the step grows by k1. With k1 = 1
        // and k2 = 0, step starts at 0x60 and the stream runs 0x60, 0xC1, 0x23. Swapping the two
        // lines would change it from the first byte on.
        acc = std::uint8_t(acc + step);
        step = std::uint8_t(step + k1);
        byte ^= acc;
    }
}

// Works in up to two passes. The first records the version and, for a plain block, the lens as
// well. For an enciphered block it clears firstPass and returns; a second call with the flag still
// false then does the deciphering, once serial number and shutter count are in the sink. The value
// must hold at least the four version bytes.
void DecodeNikonLensData(const ByteReader& value, bool& firstPass, MakerNoteSink& sink)
{
    const QString version = VersionText(value);
    if (firstPass)
        sink.Record(0x98001, version);
    const auto layout =
        std::find_if(std::begin(kLensDataLayouts), std::end(kLensDataLayouts),
                     [&version](const LensDataLayout& l) { return IsVersion(version, l.version); });
    // An unknown version ends here on either pass. Its row has the same key as the plain version
    // row recorded just before, and firstPass stays as it was.
    if (layout == std::end(kLensDataLayouts)) {
        sink.Record(0x98001, QLatin1String("Unknown:") + version);
        return;
    }
    // An enciphered block waits for its key: its bytes mean nothing before.
    if (layout->enciphered && firstPass) {
        // The cleared flag tells the caller that this block still has to be decoded; in the other
        // cases it is left alone.
        firstPass = false;
        return;
    }
    // Declared outside the conditional so that it lives as long as block and lensBytes, which read
    // from it. A plain block is read where it is and leaves the vector empty.
    std::vector<std::uint8_t> copy;
    const ByteReader block = layout->enciphered ? Deciphered(value, copy, sink) : value;
    // Seven bytes from the layout's offset: 11 to 17 in most versions, 12 to 18 in 0204. If they
    // are not there, the block gives no lens row at all.
    const ByteReader lensBytes = block.Sub(layout->offset, 7);
    if (lensBytes.Empty())
        return;
    // The optional is dereferenced without a test, which is allowed only for indexes 0 to 6 of a
    // reader that holds the seven bytes.
    const auto lens = [&lensBytes](std::size_t i) { return unsigned(*lensBytes.U8(i)); };
    // The look-up key is text: eight two-digit upper-case hexadecimal numbers parted by single
    // spaces. The first seven are the lens bytes and the eighth is the lens type from elsewhere in
    // the note, or FF when there was none. A type of 6 makes the key end in "06".
    const QString key =
        QString::asprintf("%02X %02X %02X %02X %02X %02X %02X %02X", lens(0), lens(1), lens(2),
                          lens(3), lens(4), lens(5), lens(6), sink.NikonLensType().value_or(0xFF));
    const std::optional<QString> name = FindNikonLens(key);
    // The extra rows are recorded just for a lens that was recognised.
    if (name) {
        sink.Recordf(0x98017, "%u", lens(6));
        // Bytes 19 and 20 are counted from the start of the block, not from the lens bytes, and
        // each is tested because a block may end right after byte 17. Layouts 0100 and 0204 skip
        // them.
        if (layout->offset == 11) {
            if (const auto position = block.U8(19))
                sink.Recordf(0x98008, "%u", unsigned(*position));
            if (const auto distance = block.U8(20))
                sink.Recordf(0x98009, "%u", unsigned(*distance));
        }
    }
    // An unrecognised lens still gets its row, with the eight numbers of the key, which are what a
    // new table row would need.
    sink.Record(0x98, name ? *name : QLatin1String("Unknown:") + key);
}

// Uses the same two passes as DecodeNikonLensData: the version row first, then a return with
// firstPass cleared, then deciphering. A version is decoded only with a block size its layout
// expects; otherwise the version row is the sole result.
void DecodeNikonShotInfo(const ByteReader& value, bool& firstPass, MakerNoteSink& sink)
{
    const QString version = VersionText(value);
    if (firstPass)
        sink.Record(0x91000, version);
    // The size is tested first because a zero byte can cut the version text short. Only versions
    // with "2" as second character go on. They are not matched in reverse here, so a block reading
    // "4020" stops at this line with firstPass unchanged.
    if (version.size() < 2 || version[1] != u'2')
        return;
    if (firstPass) {
        firstPass = false;
        return;
    }
    std::vector<std::uint8_t> copy;
    const ByteReader b = Deciphered(value, copy, sink);
    // The size tells whether the fixed offsets below can lie inside the block, and for 0210 it is
    // part of the match itself.
    const std::size_t count = b.Size();
    if (version == QLatin1String("0204") && count >= 111) {
        if (const auto vr = b.U8(102))
            if (const char* text = FindValueName(kVrModes, *vr))
                sink.Record(0x91001, QString::fromUtf8(text));
        // Four bytes from offset 106, in the block's byte order; they end at 109, inside the 111
        // bytes asked for.
        if (const auto shutter = b.U32(106))
            sink.Recordf(0x91002, "%i", int(*shutter));
    } else if (version == QLatin1String("0207") && count >= 118) {
        // This layout gives vibration reduction alone, from byte 117, the last of the 118 bytes
        // required.
        if (const auto vr = b.U8(117))
            if (const char* text = FindValueName(kVrModes, *vr))
                sink.Record(0x91001, QString::fromUtf8(text));
    } else if (version == QLatin1String("0205") && count >= 431) {
        // Has its own name table: here 12 is off and 15 is on, where the 0204 and 0207 layouts use
        // 0 to 2.
        if (const auto vr = b.U8(430))
            if (const char* text = FindValueName(kVrModes0205, *vr))
                sink.Record(0x91001, QString::fromUtf8(text));
        const auto high = b.U32(343), low = b.U32(347);
        if (high && low)
            sink.Recordf(0x91002, "%u%u", *high, *low);
    } else if (version == QLatin1String("0208") && count >= 764) {
        DecodeShotInfo0208(b, sink);
    } else if (version == QLatin1String("0209") && count >= 740) {
        RecordFields(b, kShot0209, sink);
        RecordFlashPower(b, 737, sink);
    } else if (version == QLatin1String("0210") && count == 5291) {
        // Key 0x91400 also serves the 0208 and 0209 layouts with their own button names; for this
        // layout the row gets a label that names the MB-D10 button.
        sink.Relabel(0x91400, "MB-D10自动曝光按钮");
        RecordFields(b, kShot0210, sink);
    }
}
