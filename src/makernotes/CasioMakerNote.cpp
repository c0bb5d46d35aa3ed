// Casio maker notes: the first layout (plain tags 1 to 25) and the second
// layout of notes with the "QVC" header, whose keys the walker has already
// combined with 0x20000.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"

#include <QString>

#include <cstdint>

namespace {

struct CasioValueName
{
    std::uint32_t key;
    int value;
    const char* text;
};

constexpr CasioValueName kCasioValueNames[] = {
    {1, 1, "Single Shutter"},
    {1, 2, "Panorama"},
    {1, 7, "Panorama"},
    {1, 3, "Night Scene"},
    {1, 10, "Night Scene"},
    {1, 4, "Portrait"},
    {1, 15, "Portrait"},
    {1, 5, "Landscape"},
    {1, 16, "Landscape"},
    {2, 1, "Economy"},
    {2, 2, "Normal"},
    {2, 3, "Fine"},
    {3, 2, "Macro"},
    {3, 3, "Auto"},
    {3, 4, "Manual"},
    {3, 5, "Infinity"},
    {3, 7, "Spot AF"},
    {4, 1, "Auto"},
    {4, 2, "On"},
    {4, 3, "Off"},
    {4, 4, "Off"},
    {4, 5, "Red-eye Reduction"},
    {5, 11, "Weak"},
    {5, 12, "Low"},
    {5, 13, "Normal"},
    {5, 14, "High"},
    {5, 15, "Strong"},
    {7, 1, "Auto"},
    {7, 2, "Tungsten"},
    {7, 3, "Daylight"},
    {7, 4, "Fluorescent"},
    {7, 5, "Shade"},
    {7, 129, "Manual"},
    {10, 0x10000, "Off"},
    {10, 0x10001, "2x"},
    {10, 0x19999, "1.6x"},
    {10, 0x20000, "2x"},
    {10, 0x33333, "3.2x"},
    {10, 0x40000, "4x"},
    {11, 0, "Normal"},
    {11, 16, "Normal"},
    {11, 1, "Soft"},
    {11, 2, "Hard"},
    {11, 17, "+1"},
    {11, 18, "-1"},
    {12, 0, "Normal"},
    {12, 16, "Normal"},
    {12, 1, "Low"},
    {12, 2, "High"},
    {12, 17, "+1"},
    {12, 18, "-1"},
    {13, 0, "Normal"},
    {13, 16, "Normal"},
    {13, 1, "Low"},
    {13, 2, "High"},
    {13, 17, "+1"},
    {13, 18, "-1"},
    {22, 1, "Off"},
    {22, 2, "Red"},
    {22, 3, "Green"},
    {22, 4, "Blue"},
    {22, 5, "Flesh Tones"},
    {23, 1, "Off"},
    {23, 2, "Black & White"},
    {23, 3, "Sepia"},
    {23, 4, "Red"},
    {23, 5, "Green"},
    {23, 6, "Blue"},
    {23, 7, "Yellow"},
    {23, 8, "Pink"},
    {23, 9, "Purple"},
    {24, 1, "Center"},
    {24, 2, "Upper Left"},
    {24, 3, "Upper Right"},
    {24, 4, "Near Left/Right of Center"},
    {24, 5, "Far Left/Right of Center"},
    {24, 6, "Far Left/Right of Center/Bottom"},
    {24, 7, "Top Near-Left"},
    {24, 8, "Near Upper/Left"},
    {24, 9, "Top Near-Right"},
    {24, 10, "Top Left"},
    {24, 11, "Top Center"},
    {24, 12, "Top Right"},
    {24, 13, "Center Left"},
    {24, 14, "Center Right"},
    {24, 15, "Bottom Left"},
    {24, 16, "Bottom Center"},
    {24, 17, "Bottom Right"},
    {25, 1, "Normal"},
    {25, 2, "Weak"},
    {25, 3, "Strong"},
    {0x20008, 1, "Economy"},
    {0x20008, 2, "Normal"},
    {0x20008, 3, "Fine"},
    {0x23002, 1, "Economy"},
    {0x23002, 2, "Normal"},
    {0x23002, 3, "Fine"},
    {0x20009, 0, "640x480"},
    {0x20009, 4, "1600x1200"},
    {0x20009, 5, "2048x1536"},
    {0x20009, 20, "2288x1712"},
    {0x20009, 21, "2592x1944"},
    {0x20009, 22, "2304x1728"},
    {0x20009, 36, "3008x2008"},
    {0x2000D, 0, "Normal"},
    {0x2000D, 1, "Macro"},
    {0x20014, 3, "50"},
    {0x20014, 4, "64"},
    {0x20014, 6, "100"},
    {0x20014, 9, "200"},
    {0x20019, 0, "Auto"},
    {0x20019, 1, "Daylight"},
    {0x20019, 2, "Shade"},
    {0x20019, 3, "Tungsten"},
    {0x20019, 4, "Fluorescent"},
    {0x20019, 5, "Manual"},
    {0x2001F, 0, "Low"},
    {0x2001F, 1, "Normal"},
    {0x2001F, 2, "High"},
    {0x20020, 0, "Low"},
    {0x20020, 1, "Normal"},
    {0x20020, 2, "High"},
    {0x20021, 0, "Low"},
    {0x20021, 1, "Normal"},
    {0x20021, 2, "High"},
    {0x22012, 0, "Manual"},
    {0x22012, 1, "Daylight"},
    {0x22012, 3, "Shade"},
    {0x22012, 4, "Flash?"},
    {0x22012, 6, "Fluorescent"},
    {0x22012, 10, "Tungsten"},
    {0x22012, 12, "Flash"},
    {0x23000, 2, "Program AE"},
    {0x23000, 3, "Shutter Priority"},
    {0x23000, 4, "Aperture Priority"},
    {0x23000, 5, "Manual"},
    {0x23000, 6, "Best Shot"},
    {0x23001, 1, "Off"},
    {0x23003, 0, "Manual?"},
    {0x23003, 1, "Fixation?"},
    {0x23003, 2, "Macro"},
    {0x23003, 3, "Single-Area Auto Focus"},
    {0x23003, 6, "Multi-Area Auto Focus"},
    {0x23008, 1, "On"},
    {0x23008, 2, "Off"},
    {0x23015, 0, "Off"},
    {0x23016, 0, "Off"},
    {0x23017, 0, "Off"},
    {0x23020, 0, "IS Off"},
    {0x23020, 1, "IS On"},
    {0x23020, 2, "Best Shot"},
};

// Keys whose unlisted values give the generic row rather than no row.
constexpr std::uint32_t kCasioDeclinedKeys[] = {0x20014, 0x23001};

// The names of key 0x23007 (the Best Shot mode's setting).
constexpr const char* kCasioBestShotNames[] = {"Off", "On"};

bool IsListedKey(std::uint32_t key)
{
    for (const CasioValueName& row : kCasioValueNames)
        if (row.key == key)
            return true;
    return false;
}

const char* FindValueName(std::uint32_t key, int value)
{
    for (const CasioValueName& row : kCasioValueNames)
        if (row.key == key && row.value == value)
            return row.text;
    return nullptr;
}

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
    ByteReader value = entry.value;
    value.SetOrder(order);
    const auto a = value.U16(0);
    const auto b = value.U16(2);
    if (!a || !b)
        return false;
    first = *a;
    second = *b;
    return true;
}

} // namespace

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
        return true;
    case 0x23007:
        if (v == 0 || v == 1)
            // Our own table, the index checked against its size.
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
            sink.Record(key, QString::fromLatin1(kCasioBestShotNames[v]));
        return true;
    default:
        break;
    }
    if (!IsListedKey(key))
        return false;
    if (const char* name = FindValueName(key, v)) {
        sink.Record(key, QString::fromUtf8(name));
        return true;
    }
    for (std::uint32_t declined : kCasioDeclinedKeys)
        if (declined == key)
            return false;
    return true;
}
