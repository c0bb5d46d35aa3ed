// Casio maker notes: the first layout (plain tags 1 to 25) and the second
// layout of notes with the "QVC" header, whose keys the walker has already
// combined with 0x20000.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ValueName.h"

#include <QString>

#include <cstdint>

namespace {

// Several values share a name, so the text can't be turned back into the stored value: 2 and 7
// both give "Panorama".
constexpr auto kRecordingModes = ValueNames({
    {1, "Single Shutter"},
    {2, "Panorama"},
    {7, "Panorama"},
    {3, "Night Scene"},
    {10, "Night Scene"},
    {4, "Portrait"},
    {15, "Portrait"},
    {5, "Landscape"},
    {16, "Landscape"},
});

constexpr auto kQualities = ValueNames({
    {1, "Economy"},
    {2, "Normal"},
    {3, "Fine"},
});

constexpr auto kFocusModes = ValueNames({
    {2, "Macro"},
    {3, "Auto"},
    {4, "Manual"},
    {5, "Infinity"},
    {7, "Spot AF"},
});

constexpr auto kFlashModes = ValueNames({
    {1, "Auto"},
    {2, "On"},
    {3, "Off"},
    {4, "Off"},
    {5, "Red-eye Reduction"},
});

constexpr auto kFlashIntensities = ValueNames({
    {11, "Weak"},
    {12, "Low"},
    {13, "Normal"},
    {14, "High"},
    {15, "Strong"},
});

constexpr auto kWhiteBalances = ValueNames({
    {1, "Auto"},
    {2, "Tungsten"},
    {3, "Daylight"},
    {4, "Fluorescent"},
    {5, "Shade"},
    {129, "Manual"},
});

// The factor is mostly the value divided by 65536: 0x19999 gives about 1.6 and 0x33333 about 3.2.
// 0x10001 doesn't follow this, so the names are listed rather than computed.
constexpr auto kDigitalZooms = ValueNames({
    {0x10000, "Off"},
    {0x10001, "2x"},
    {0x19999, "1.6x"},
    {0x20000, "2x"},
    {0x33333, "3.2x"},
    {0x40000, "4x"},
});

// Two numberings share this table, 0 to 2 and 16 to 18, and both start with "Normal".
constexpr auto kSharpness = ValueNames({
    {0, "Normal"},
    {16, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
    {17, "+1"},
    {18, "-1"},
});

constexpr auto kLowHighLevels = ValueNames({
    {0, "Normal"},
    {16, "Normal"},
    {1, "Low"},
    {2, "High"},
    {17, "+1"},
    {18, "-1"},
});

constexpr auto kEnhancements = ValueNames({
    {1, "Off"},
    {2, "Red"},
    {3, "Green"},
    {4, "Blue"},
    {5, "Flesh Tones"},
});

constexpr auto kColorFilters = ValueNames({
    {1, "Off"},
    {2, "Black & White"},
    {3, "Sepia"},
    {4, "Red"},
    {5, "Green"},
    {6, "Blue"},
    {7, "Yellow"},
    {8, "Pink"},
    {9, "Purple"},
});

constexpr auto kAfPoints = ValueNames({
    {1, "Center"},
    {2, "Upper Left"},
    {3, "Upper Right"},
    {4, "Near Left/Right of Center"},
    {5, "Far Left/Right of Center"},
    {6, "Far Left/Right of Center/Bottom"},
    {7, "Top Near-Left"},
    {8, "Near Upper/Left"},
    {9, "Top Near-Right"},
    {10, "Top Left"},
    {11, "Top Center"},
    {12, "Top Right"},
    {13, "Center Left"},
    {14, "Center Right"},
    {15, "Bottom Left"},
    {16, "Bottom Center"},
    {17, "Bottom Right"},
});

constexpr auto kFlashIntensities2 = ValueNames({
    {1, "Normal"},
    {2, "Weak"},
    {3, "Strong"},
});

constexpr auto kImageSizes = ValueNames({
    {0, "640x480"},
    {4, "1600x1200"},
    {5, "2048x1536"},
    {20, "2288x1712"},
    {21, "2592x1944"},
    {22, "2304x1728"},
    {36, "3008x2008"},
});

constexpr auto kFocusModes2 = ValueNames({
    {0, "Normal"},
    {1, "Macro"},
});

// The stored values are codes, not speeds: 6 means "100". An unlisted code such as 5 gets the
// generic row, because key 0x20014 is in kCasioDeclinedKeys.
constexpr auto kIsoSpeeds = ValueNames({
    {3, "50"},
    {4, "64"},
    {6, "100"},
    {9, "200"},
});

constexpr auto kWhiteBalances2 = ValueNames({
    {0, "Auto"},
    {1, "Daylight"},
    {2, "Shade"},
    {3, "Tungsten"},
    {4, "Fluorescent"},
    {5, "Manual"},
});

// Here 0 is "Low" and 1 is "Normal", while kLowHighLevels has 0 as "Normal" and 1 as "Low", so the
// two tables can't stand in for each other.
constexpr auto kLevels = ValueNames({
    {0, "Low"},
    {1, "Normal"},
    {2, "High"},
});

// The numbering differs from kWhiteBalances2: 0 is "Manual" here and "Auto" there.
constexpr auto kWhiteBalances3 = ValueNames({
    {0, "Manual"},
    {1, "Daylight"},
    {3, "Shade"},
    {4, "Flash?"},
    {6, "Fluorescent"},
    {10, "Tungsten"},
    {12, "Flash"},
});

constexpr auto kRecordingModes2 = ValueNames({
    {2, "Program AE"},
    {3, "Shutter Priority"},
    {4, "Aperture Priority"},
    {5, "Manual"},
    {6, "Best Shot"},
});

constexpr auto kReleaseModes = ValueNames({
    {1, "Off"},
});

constexpr auto kFocusModes3 = ValueNames({
    {0, "Manual?"},
    {1, "Fixation?"},
    {2, "Macro"},
    {3, "Single-Area Auto Focus"},
    {6, "Multi-Area Auto Focus"},
});

constexpr auto kAutoIso = ValueNames({
    {1, "On"},
    {2, "Off"},
});

// Any value but 0 gives no row for the keys that use this table, since they are not in
// kCasioDeclinedKeys.
constexpr auto kOff = ValueNames({
    {0, "Off"},
});

constexpr auto kStabilisation = ValueNames({
    {0, "IS Off"},
    {1, "IS On"},
    {2, "Best Shot"},
});

// Ties a key to its names for the table lookup at the end of DecodeCasioMakerNote. Keys handled in
// that function's switch never get that far, so an entry for one of them here would have no
// effect. Keys with the same meaning of values share a table, as 12 and 13 do.
constexpr FieldValueNames kCasioFields[] = {
    {1, kRecordingModes},
    {2, kQualities},
    {3, kFocusModes},
    {4, kFlashModes},
    {5, kFlashIntensities},
    {7, kWhiteBalances},
    {10, kDigitalZooms},
    {11, kSharpness},
    {12, kLowHighLevels},
    {13, kLowHighLevels},
    {22, kEnhancements},
    {23, kColorFilters},
    {24, kAfPoints},
    {25, kFlashIntensities2},
    {0x20008, kQualities},
    {0x23002, kQualities},
    {0x20009, kImageSizes},
    {0x2000D, kFocusModes2},
    {0x20014, kIsoSpeeds},
    {0x20019, kWhiteBalances2},
    {0x2001F, kLevels},
    {0x20020, kLevels},
    {0x20021, kLevels},
    {0x22012, kWhiteBalances3},
    {0x23000, kRecordingModes2},
    {0x23001, kReleaseModes},
    {0x23003, kFocusModes3},
    {0x23008, kAutoIso},
    {0x23015, kOff},
    {0x23016, kOff},
    {0x23017, kOff},
    {0x23020, kStabilisation},
};

// Keys whose unlisted values give the generic row rather than no row.
constexpr std::uint32_t kCasioDeclinedKeys[] = {0x20014, 0x23001};

// The names of key 0x23007 (the Best Shot mode's setting).
constexpr auto kBestShotSettings = ValueNames({{0, "Off"}, {1, "On"}});

// The unsigned comparison also sends negative values to "inf", because they convert to 0x80000000
// or more. Below the limit, 1500 gives "1.5 m" and 0 gives "0.0 m".
QString DistanceText(int value)
{
    // Millimetres; from 0x20000000 on the camera means infinity.
    if (std::uint32_t(value) >= 0x20000000)
        return QStringLiteral("inf");
    return QString::asprintf("%.1f m", value / 1000.0);
}

// Two 16-bit values of the entry in the note's byte order, or none when the
// value holds fewer.
bool TwoShorts(const MakerNoteEntry& entry, std::uint16_t order, int& first, int& second)
{
    // The order is set on a copy, which leaves the entry's own reader as it was.
    ByteReader value = entry.value;
    value.SetOrder(order);
    const auto a = value.U16(0);
    const auto b = value.U16(2);
    if (!a || !b)
        return false;
    // The outputs are written only once both reads have succeeded, and each lies between 0 and
    // 65535.
    first = *a;
    second = *b;
    return true;
}

} // namespace

// Returns true when the key is settled, which may mean that no row is wanted, and false to leave
// the entry to the generic row. Keys that need their own formatting are handled in the switch; the
// others are looked up in kCasioFields.
bool DecodeCasioMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const int v = sink.IntValue(entry);
    const std::uint32_t key = entry.key;
    switch (key) {
    case 6:
    case 0x22022:
        sink.Record(key, DistanceText(v));
        return true;
    case 0x20002:
    case 0x22011: {
        int first = 0, second = 0;
        if (!TwoShorts(entry, sink.ByteOrder(), first, second))
            return false;
        // The same pair reads as "640x480" for 0x20002 and as "640,480" for 0x22011.
        const char* format = key == 0x20002 ? "%ix%i" : "%i,%i";
        sink.Record(key, QString::asprintf(format, first, second));
        return true;
    }
    case 0x14:
    case 0x23014:
        // The ISO speed itself in both layouts; the summary reads it here.
        sink.Record(key, QString::number(unsigned(v)));
        return true;
    case 0x23006:
        // Returning true without recording keeps this key out of the rows altogether; false would
        // give it the generic row.
        return true;
    case 0x23007:
        // A value other than 0 or 1 gives no row, as the key counts as settled either way.
        if (const char* name = FindValueName(kBestShotSettings, v))
            sink.Record(key, QString::fromUtf8(name));
        return true;
    default:
        break;
    }
    const std::span<const ValueName> names = ValueNamesOf(kCasioFields, key);
    // An empty span means the key has no entry in kCasioFields, which is a different case from a
    // known key whose value has no name.
    if (names.empty())
        return false;
    if (const char* name = FindValueName(names, v)) {
        sink.Record(key, QString::fromUtf8(name));
        return true;
    }
    // Reached only for a known key with an unlisted value. Key 0x20014 with value 5 returns false
    // and gets the generic row, while key 2 with value 9 falls through to true and gets none.
    for (std::uint32_t declined : kCasioDeclinedKeys)
        if (declined == key)
            return false;
    return true;
}
