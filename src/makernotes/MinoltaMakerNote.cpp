// The Minolta maker note, also the layout of the entries Sony notes share with
// it: single values by tag, and the camera-settings arrays of tags 1 and 3
// (32-bit fields) and of tag 0x114 (16-bit fields).

#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ExifInfo.h"
#include "metadata/ValueName.h"

#include <climits>
#include <cmath>

namespace {

// clang-format off
constexpr auto kColorModes = ValueNames({
    {0, "Natural color"},
    {1, "Black & White"},
    {2, "Vivid color"},
    {3, "Solarization"},
    {4, "Adobe RGB"},
    {5, "Sepia"},
    {9, "Natural"},
    {12, "Portrait"},
    {13, "Natural sRGB"},
    {14, "Natural+ sRGB"},
    {15, "Landscape"},
    {16, "Evening"},
    {17, "Night Scene"},
    {18, "Night Portrait"},
});

constexpr auto kTeleconverters = ValueNames({
    {0, "None"},
    {0x48, "Minolta AF 2x APO (D)"},
    {0x50, "Minolta AF 2x APO II"},
    {0x88, "Minolta AF 1.4x APO (D)"},
    {0x90, "Minolta AF 1.4x APO II"},
});

constexpr auto kZoneMatching = ValueNames({
    {0, "ISO Setting Used"},
    {1, "High Key"},
    {2, "Low Key"},
});

// Field 0 of the tag 0x114 array. Codes 0 to 3 carry the same names as in kExposureModes; the two
// large codes need the 16 bits such a field has.
constexpr auto kNewerExposureModes = ValueNames({
    {0, "程序"},
    {1, "光圈优先"},
    {2, "快门优先"},
    {3, "人工"},
    {4, "自动"},
    {0x1013, "人像"},
    {0x1053, "风景"},
});

constexpr auto kNewerWhiteBalances = ValueNames({
    {0, "自动"},
    {1, "日光"},
    {2, "多云"},
    {3, "阴影"},
    {4, "坞灯"},
    {5, "荧光灯"},
    {6, "闪光"},
    {0x100, "绝对温度Kelvin"},
    {0x200, "人工"},
});

constexpr auto kNewerStabilisation = ValueNames({
    {0, "IS Off"},
    {1, "IS On"},
});

// clang-format on

constexpr auto kRotations = ValueNames({
    {0, "0"},
    {1, "270"},
    {2, "90"},
});

// Codes 7 and 8 have rows that say "unknown", so they still show up among the picture's rows,
// while a code absent from the table, such as 10, gives no row.
constexpr auto kSubjectPrograms = ValueNames({
    {0, "标准"},
    {1, "人像"},
    {2, "文字"},
    {3, "夜景"},
    {4, "黄昏"},
    {5, "运动"},
    {6, "风景"},
    {7, "未知"},
    {8, "未知"},
    {9, "超微距"},
});

// Serves two places: tag 0x101 when the maker code is Sony, and field 22 of the tag 0x114 array. A
// new row with a code above 7 also needs the bound in DecodeNewerSettings raised.
constexpr auto kSonyColorModes = ValueNames({
    {0, "标准"},
    {1, "鲜艳"},
    {2, "人像"},
    {3, "风景"},
    {4, "日落"},
    {5, "夜景"},
    {6, "黑白"},
    {7, "Adobe RGB"},
});

constexpr auto kDriveModes = ValueNames({
    {0, "单幅"},
    {1, "连续"},
    {2, "自定时"},
    {3, "连续包围曝光"},
    {4, "单幅包围曝光"},
    {5, "白平衡包围曝光"},
});

constexpr auto kQualities = ValueNames({
    {0, "Raw"},
    {1, "Super Fine"},
    {2, "Fine"},
    {3, "Standard"},
    {4, "Economy"},
    {5, "Extra fine"},
});

constexpr auto kExposureModes = ValueNames({
    {0, "程序"},
    {1, "光圈优先"},
    {2, "快门优先"},
    {3, "人工"},
});

constexpr auto kFlashModes = ValueNames({
    {0, "闪光"},
    {1, "防红眼"},
    {2, "后帘同步"},
    {3, "无线引闪"},
});

constexpr auto kImageSizes = ValueNames({
    {0, "Full"},
    {1, "1600x1200"},
    {2, "1280x960"},
    {3, "640x480"},
    {6, "2080x1560"},
    {7, "2560x1920"},
    {8, "3264x2176"},
});

constexpr auto kDriveModes2 = ValueNames({
    {0, "Single"},
    {1, "Continuous"},
    {2, "Self-timer"},
    {3, "Bracketing"},
    {4, "Interval"},
    {5, "UHS continuous"},
    {6, "HS continuous"},
});

constexpr auto kMeteringModes = ValueNames({
    {0, "Multi-segment"},
    {1, "Center weighted"},
    {2, "Spot"},
});

constexpr auto kDigitalZooms = ValueNames({
    {0, "Off"},
    {1, "Electronic magnification"},
    {2, "2x"},
});

constexpr auto kBracketSteps = ValueNames({
    {0, "1/3 EV"},
    {1, "2/3 EV"},
    {2, "1 EV"},
});

constexpr auto kSharpness = ValueNames({
    {0, "Hard"},
    {1, "Normal"},
    {2, "Soft"},
});

constexpr auto kSceneModes = ValueNames({
    {0, "None"},
    {1, "Portrait"},
    {2, "Text"},
    {3, "Night portrait"},
    {4, "Sunset"},
    {5, "Sports action"},
});

// The codes do not follow the speeds: 5 is ISO 64, the slowest, and 4 is automatic.
constexpr auto kIsoSettings = ValueNames({
    {0, "100"},
    {1, "200"},
    {2, "400"},
    {3, "800"},
    {4, "Auto"},
    {5, "64"},
});

constexpr auto kColorModes2 = ValueNames({
    {0, "Natural color"},
    {1, "Black & White"},
    {2, "Vivid color"},
    {3, "Solarization"},
    {4, "Adobe RGB"},
});

constexpr auto kFocusZones = ValueNames({
    {0, "No zone"},
    {1, "Center zone (horizontal orientation)"},
    {2, "Center zone (vertical orientation)"},
    {3, "Left zone"},
    {4, "Right zone"},
});

constexpr auto kFocusModes = ValueNames({
    {0, "AF"},
    {1, "MF"},
});

constexpr auto kAfAreas = ValueNames({
    {0, "Wide Focus (normal)"},
    {1, "Spot Focus"},
});

constexpr auto kFlashMeterings = ValueNames({
    {0, "ADI (Advanced Distance Integration)"},
    {1, "Pre-flash TTL"},
    {2, "Manual flash control"},
});

constexpr auto kModels = ValueNames({
    {0, "DiMAGE 7, X1, X21 or X31"},
    {1, "DiMAGE 5"},
    {2, "DiMAGE S304"},
    {3, "DiMAGE S404"},
    {4, "DiMAGE 7i"},
    {5, "DiMAGE 7Hi"},
    {6, "DiMAGE A1"},
    {7, "DiMAGE A2 or S414"},
});

// The array fields' keys carry the field number's decimal digits as
// hexadecimal digits: field 21 of tags 1 and 3 is key 0x3021.
constexpr std::uint32_t DecimalDigitsAsHex(unsigned field)
{
    // Field 135 gives 1 * 0x100 + 3 * 0x10 + 5 = 0x135, so the key reads like the field number.
    // This holds up to 999; a fourth digit would put more than 9 into the hundreds place.
    return (field / 100) * 0x100 + (field / 10 % 10) * 0x10 + field % 10;
}

// The exposure time in seconds as the decoders show it: tenths from a quarter
// second up, else as a fraction 1/n.
QString MinoltaExposureTimeText(double seconds)
{
    // The limit lies just above 0.25 so that an exact quarter second takes the other branch and
    // reads "1/4", not a rounded tenth. Zero and negative values leave here too, before the
    // division below.
    if (seconds >= 0.25001 || seconds <= 0)
        return QString::asprintf("%.1f", seconds);
    // Adding 0.5 makes the later cut to int round to the nearest whole: 1/90.51 s gives 91.01 and
    // shows as "1/91". The test after it is written as a negation so that a NaN also fails it;
    // converting NaN or a number beyond INT_MAX to int would be undefined.
    const double denominator = 1 / seconds + 0.5;
    // Too short to be a shutter time: shown as the number it is.
    if (!(denominator < double(INT_MAX)))
        return QString::asprintf("%.1f", seconds);
    return QString::asprintf("1/%d", int(denominator));
}

// Tags 1 and 3 share this base, so a field has the same key whichever of the two arrays it came
// from.
constexpr std::uint32_t kSettingsKey = 0x3000;
// The tag number moved up by three hexadecimal digits, which leaves room for field numbers up to
// 999: field 135 gets key 0x114135.
constexpr std::uint32_t kNewerSettingsKey = 0x114000;

// The name of value as the key's row; no row when the table has none.
void RecordName(MakerNoteSink& sink, std::uint32_t key, std::span<const ValueName> table,
                std::int64_t value)
{
    // A null result means the code has no name. The text goes through fromUtf8 because several
    // tables hold Chinese names.
    if (const char* name = FindValueName(table, value))
        sink.Record(key, QString::fromUtf8(name));
}

// 2 raised to a signed difference of the stored value, over a divisor.
double PowerOfTwo(std::uint32_t v, std::int64_t offset, double divisor)
{
    // The value is widened to a signed 64-bit number before the subtraction. In 32-bit unsigned
    // arithmetic 40 - 48 would wrap to 4294967288 instead of giving -8.
    return std::pow(2.0, double(std::int64_t(v) - offset) / divisor);
}

QString ApertureText(std::uint32_t v)
{
    // The f-number doubles every 16 steps from 1.0 at 8: a stored 24 gives "2.0" and 40 gives
    // "4.0".
    return QString::asprintf("%.1f", PowerOfTwo(v, 8, 16));
}

// Fields 31 and 32 (saturation, contrast) store the normal setting as 5 on
// the A2 and as 3 on the other models: both sample cameras shot at the normal
// setting store exactly that.
QString AdjustmentText(std::uint32_t v, const MakerNoteSink& sink)
{
    // Zero gets the word; other values are shown as their distance from the normal setting, so a
    // stored 3 reads "0" on models other than the A2.
    if (v == 0)
        return QStringLiteral("normal");
    // The pointer is null when the picture has no model text, and the zero point is then 3. A
    // stored 4 reads "1" with that zero and "-1" on an A2.
    const QString* model = sink.Standard(0x110);
    const int zero = model && model->contains(QLatin1String("A2")) ? 5 : 3;
    // The stored bits are read as signed, then widened so that the subtraction cannot overflow
    // near the smallest 32-bit number.
    return QString::number(std::int64_t(std::int32_t(v)) - zero);
}

// One 32-bit field of the array of tags 1 and 3.
void DecodeSettingsField(unsigned field, std::uint32_t v, MakerNoteSink& sink)
{
    const std::uint32_t key = kSettingsKey + DecimalDigitsAsHex(field);
    switch (field) {
    case 1:
        return RecordName(sink, key, kExposureModes, v);
    case 2:
        return RecordName(sink, key, kFlashModes, v);
    case 4:
        return RecordName(sink, key, kImageSizes, v);
    case 5:
        return RecordName(sink, key, kQualities, v);
    case 6:
        return RecordName(sink, key, kDriveModes2, v);
    case 7:
        return RecordName(sink, key, kMeteringModes, v);
    case 8: {
        // ISO doubles every 8 steps from 100 at 48: a stored 56 gives 200, and 51 gives 129.68,
        // cut to 129. The limit below is 2 to the power 32, past which the conversion to a 32-bit
        // number would be undefined; an infinite result fails it as well.
        const double iso = std::floor(100 * PowerOfTwo(v, 48, 8));
        // A value no camera writes: no ISO at all rather than a wrapped one.
        if (iso < 4294967296.0)
            sink.Record(key, QString::number(std::uint32_t(iso)));
        return;
    }
    case 9: {
        // The exponent is turned round, so larger stored values mean shorter times: 48 is one
        // second ("1.0") and 104 is 2 to the power -7, shown as "1/128".
        const double seconds = std::pow(2.0, double(48 - std::int64_t(v)) / 8);
        return sink.Record(key, MinoltaExposureTimeText(seconds));
    }
    case 10:
    case 23:
        return sink.Record(key, ApertureText(v));
    case 11:
    case 26:
        return RecordName(sink, key, OffOnNames, v);
    case 12:
        return RecordName(sink, key, kDigitalZooms, v);
    case 13:
        // Whole-number division in thirds, moved down by 2: a stored 6, 7 or 8 gives 0, and 9
        // gives 1. Dividing first also keeps the largest 32-bit value within int.
        return sink.Record(key, QString::number(int(v / 3) - 2));
    case 14:
        return RecordName(sink, key, kBracketSteps, v);
    case 18:
        // The length is stored in 256ths of a millimetre: 1792 shows as "7.0 mm".
        return sink.Record(key, QString::asprintf("%.1f mm", v / 256.0));
    case 19:
        // Zero stands for infinity; other values are in thousandths of a metre, so 1500 shows as
        // "1.5 m".
        return sink.Record(key, v == 0 ? QStringLiteral("inf")
                                       : QString::asprintf("%.1f m", v / 1000.0));
    case 20:
        return RecordName(sink, key, NoYesNames, v);
    case 21:
        // The date is packed with the year in the upper 16 bits and a byte each for month and day:
        // 0x07D30A05 shows as "2003:10:05".
        return sink.Record(key,
                           QString::asprintf("%4u:%.2u:%.2u", v >> 16, (v >> 8) & 0xFF, v & 0xFF));
    case 22:
        // The time is packed like the date, with the hour in the upper 16 bits: 0x000E1E05 shows
        // as "14:30:05".
        return sink.Record(key,
                           QString::asprintf("%.2u:%.2u:%.2u", v >> 16, (v >> 8) & 0xFF, v & 0xFF));
    case 31:
    case 32:
        return sink.Record(key, AdjustmentText(v, sink));
    case 33:
        return RecordName(sink, key, kSharpness, v);
    case 34:
        return RecordName(sink, key, kSceneModes, v);
    case 35:
    case 44:
        return sink.Record(key, QString::number(std::int32_t(v)));
    case 36:
        return RecordName(sink, key, kIsoSettings, v);
    case 37: {
        // Unlike the other named fields, an unknown model still gets a row, with its code in
        // hexadecimal: 16 shows as 0x10.
        const char* model = FindValueName(kModels, v);
        return sink.Record(key, model ? QString::fromUtf8(model)
                                      : QString(u"未知(0x" + QString::number(v, 16) + u')'));
    }
    case 40:
        return RecordName(sink, key, kColorModes2, v);
    case 45:
    case 46:
        return sink.Record(key, QString::number(v));
    case 47:
        return RecordName(sink, key, kFocusZones, v);
    case 48:
        return RecordName(sink, key, kFocusModes, v);
    case 49:
        return RecordName(sink, key, kAfAreas, v);
    case 63:
        return RecordName(sink, key, kFlashMeterings, v);
    default:
        return;
    }
}

// The array of tags 1 and 3 ends where its bytes end: a field past them, in a
// cut note or an array found near the note's end, gives no row.
void DecodeSettings(const ByteReader& array, MakerNoteSink& sink)
{
    // The loop starts at 1, so the array's first four bytes are not decoded. Field 63 takes bytes
    // 252 to 255, and a new case above 63 needs this limit raised too.
    for (unsigned field = 1; field <= 63; ++field)
        if (const auto v = array.U32(4 * std::size_t(field)))
            DecodeSettingsField(field, *v, sink);
}

void DecodeNewerSettings(const ByteReader& array, MakerNoteSink& sink)
{
    // Fields here are two bytes wide, so field 90 lies at byte 180. An array too short for a field
    // gives an empty optional, and that field is passed over.
    auto field = [&array](unsigned i) { return array.U16(2 * std::size_t(i)); };
    auto key = [](unsigned i) { return kNewerSettingsKey + DecimalDigitsAsHex(i); };
    if (const auto v = field(0))
        RecordName(sink, key(0), kNewerExposureModes, *v);
    if (const auto v = field(11))
        RecordName(sink, key(11), kNewerWhiteBalances, *v);
    // The bound agrees with the last code of kSonyColorModes, so a row added to the table has no
    // effect here until the bound is raised as well.
    if (const auto v = field(22); v && *v < 8)
        RecordName(sink, key(22), kSonyColorModes, *v);
    if (const auto v = field(30))
        RecordName(sink, key(30), kDriveModes, *v);
    if (const auto v = field(63); v && *v <= 1)
        RecordName(sink, key(63), OffOnNames, *v);
    if (const auto v = field(90); v && *v < 3)
        RecordName(sink, key(90), kRotations, *v);
    // The one 32-bit read of this array: it starts at field 135, byte 270, and takes in the two
    // bytes of field 136.
    if (const auto v = array.U32(2 * 135))
        RecordName(sink, key(135), kNewerStabilisation, *v);
}

QString VersionText(const ByteReader& value)
{
    QString text;
    for (std::size_t i = 0; i < 4; ++i) {
        // The read is checked at each character, so a value shorter than four bytes gives a
        // shorter text, not a failure.
        const auto c = value.U8(i);
        if (!c || *c == 0)
            break;
        text += QChar(*c);
    }
    return text;
}

} // namespace

bool DecodeMinoltaMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const std::uint32_t tag = entry.tag;
    // Read before the switch for every tag, though the array and version tags do not use it. A
    // negative value becomes a large positive one: -1 turns into 4294967295, which has no row in
    // the tables used below.
    const std::uint32_t v = std::uint32_t(sink.IntValue(entry));
    switch (tag) {
    case 0:
        sink.Record(tag, VersionText(entry.value));
        return true;
    case 1:
    case 3:
        DecodeSettings(entry.value, sink);
        return true;
    // Dealt with but not shown: returning true without a row keeps these two tags from being
    // passed on as unhandled.
    case 0x88:
    case 0x89:
        return true;
    case 0x100:
        RecordName(sink, tag, kSubjectPrograms, v);
        return true;
    case 0x101:
        // The two makers use this tag with different codes: 1 is a vivid setting on a Sony and
        // black and white on a Minolta.
        if (sink.MakerCode() == MakerSony)
            RecordName(sink, tag, kSonyColorModes, v);
        else
            RecordName(sink, tag, kColorModes, v);
        return true;
    case 0x102:
        RecordName(sink, tag, kQualities, v);
        return true;
    case 0x105:
        RecordName(sink, tag, kTeleconverters, v);
        return true;
    case 0x10A:
        RecordName(sink, tag, kZoneMatching, v);
        return true;
    case 0x10C:
        // An id without a lens name records nothing, yet the entry still counts as dealt with.
        if (const std::optional<QString> lens = FindMinoltaLens(v))
            sink.Record(tag, *lens);
        return true;
    case 0x114:
        DecodeNewerSettings(entry.value, sink);
        return true;
    default:
        return false;
    }
}
