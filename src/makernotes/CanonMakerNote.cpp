/*
 * Turns the entries of a camera's maker note into readable rows, one entry per call.
 * DecodeCanonMakerNote chooses a decoder by tag; the decoders read 16-bit fields or fixed byte
 * offsets, translate codes through the value tables and record text in the sink under a tag or an
 * array key. A field that lies beyond the value comes back empty and leaves no row. The sink is
 * the shared state: it supplies the model and the standard rows, and it carries the lens type and
 * focal rows that ResolveCanonLens needs once the whole note is read. Standard rows must be there
 * first for the lens and model checks to use them.
 */
#include "makernotes/CanonMakerNote.h"

#include "makernotes/CanonLensTable.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Here 1 means on and 2 means off, so the usual off/on table with 0 and 1 cannot stand in for it.
constexpr auto kOnOffZh = ValueNames({
    {1, "打开"},
    {2, "关闭"},
});

// Shared by field 3 of the camera settings and field 6 of the file info; a change shows in both.
constexpr auto kQualities = ValueNames({
    {1, "Economy"},
    {2, "Normal"},
    {3, "Fine"},
    {4, "RAW"},
    {5, "Superfine"},
});

// Code 16, the external flash, is not listed here; the camera settings decoder handles it by
// itself.
constexpr auto kFlashModes = ValueNames({
    {0, "关闭"},
    {1, "自动"},
    {2, "打开"},
    {3, "防红眼"},
    {4, "慢同步"},
    {5, "自动防红眼"},
    {6, "防红眼打开"},
});

constexpr auto kDriveModes = ValueNames({
    {0, "单次"},
    {1, "连续"},
    {2, "电影模式"},
    {3, "速度优先连续"},
    {4, "慢连续"},
    {5, "快连续"},
});

// Codes 3 and 6 both read as manual focus. Code 16 is added by the decoder.
constexpr auto kFocusModes = ValueNames({
    {0, "One-shot AF"},
    {1, "AI Servo AF"},
    {2, "AI Focus AF"},
    {3, "Manual Focus"},
    {4, "Single"},
    {5, "Continuous"},
    {6, "Manual Focus"},
});

// Codes 3 and 4 have no name and so give no row.
constexpr auto kImageSizes = ValueNames({
    {0, "Large"},
    {1, "Medium"},
    {2, "Small"},
    {5, "Medium 1"},
    {6, "Medium 2"},
    {7, "Medium 3"},
});

constexpr auto kDigitalZooms = ValueNames({
    {0, "None"},
    {1, "x2"},
    {2, "x4"},
    {3, "Other"},
});

constexpr auto kMeteringModes = ValueNames({
    {0, "默认"},
    {1, "点测光"},
    {2, "平均测光"},
    {3, "评价测光"},
    {4, "局部测光"},
    {5, "中心重点平均测光"},
});

constexpr auto kFocusRanges = ValueNames({
    {0, "人工"},
    {1, "自动"},
    {2, "未知"},
    {3, "微距"},
    {4, "非常近距离"},
    {5, "近距离"},
    {6, "中等距离"},
    {7, "远距离"},
    {8, "扁平焦距"},
    {9, "超微距"},
    {10, "超焦距"},
});

// Names of the set bits 0 to 14 of the flash details, joined by the decoder.
constexpr auto kFlashDetailBits = ValueNames({
    {0, "Manual"},
    {1, "TTL"},
    {2, "A-TTL"},
    {3, "E-TTL"},
    {4, "FP sync enabled"},
    {7, "2nd-curtain sync used"},
    {11, "FP sync used"},
    {13, "Built-in"},
    {14, "External"},
});

// Code 13 has no name. It passes the "below 18" tests of the three decoders that use this table
// and then records nothing.
constexpr auto kWhiteBalances = ValueNames({
    {0, "Auto"},
    {1, "Daylight"},
    {2, "Cloudy"},
    {3, "Tungsten"},
    {4, "Fluorescent"},
    {5, "Flash"},
    {6, "Custom"},
    {7, "Black & White"},
    {8, "Shade"},
    {9, "Manual Temperature (Kelvin)"},
    {10, "PC Set1"},
    {11, "PC Set2"},
    {12, "PC Set3"},
    {14, "Daylight Fluorescent"},
    {15, "Custom 1"},
    {16, "Custom 2"},
    {17, "Underwater"},
});

constexpr auto kBracketModes = ValueNames({
    {0, "Off"},
    {1, "AEB"},
    {2, "FEB"},
    {3, "ISO"},
    {4, "WB"},
});

// Not interchangeable with kImageSizes: "Medium 1" is 3 here but 5 there.
constexpr auto kImageSizes2 = ValueNames({
    {0, "Large"},
    {1, "Medium"},
    {2, "Small"},
    {3, "Medium 1"},
    {4, "Medium 2"},
    {5, "Medium 3"},
    {6, "Postcard"},
    {7, "Widescreen"},
});

constexpr auto kStabilizers = ValueNames({
    {0, "Off"},
    {1, "On (mode 1)"},
    {2, "On (mode 2)"},
    {3, "On (mode 3)"},
    {4, "On (mode 4)"},
});

constexpr auto kWbBrackets = ValueNames({
    {0, "Off"},
    {1, "On (shift AB)"},
    {2, "On (shift GM)"},
});

constexpr auto kFilters = ValueNames({
    {0, "None"},
    {1, "Yellow"},
    {2, "Orange"},
    {3, "Red"},
    {4, "Green"},
});

constexpr auto kTonings = ValueNames({
    {0, "None"},
    {1, "Sepia"},
    {2, "Blue"},
    {3, "Purple"},
    {4, "Green"},
});

constexpr auto kRecordModes = ValueNames({
    {1, "JPEG"},
    {2, "CRW+THM"},
    {3, "AVI+THM"},
    {4, "TIF"},
    {5, "TIF+JPEG"},
    {6, "CR2"},
    {7, "CR2+JPEG"},
});

// AF points of the cameras with seven points (set bits 0 to 6, joined by ",").
constexpr auto kAfPointBits7 = ValueNames({
    {0, "右"},
    {1, "右中"},
    {2, "下"},
    {3, "中"},
    {4, "上"},
    {5, "左中"},
    {6, "左"},
});

// AF points of the cameras with nine points (set bits 0 to 8, joined by ",").
constexpr auto kAfPointBits9 = ValueNames({
    {0, "上"},
    {1, "左上"},
    {2, "右上"},
    {3, "左"},
    {4, "中"},
    {5, "右"},
    {6, "左下"},
    {7, "右下"},
    {8, "下"},
});

// Used for field 1 of both the processing info and the colour info.
constexpr auto kSettingKinds = ValueNames({
    {0, "Standard"},
    {1, "Manual"},
    {2, "Custom"},
});

// "Hight" is spelt as the cameras' software shows it.
constexpr auto kLevels = ValueNames({
    {0, "n/a"},
    {1, "Lowest"},
    {2, "Low"},
    {3, "Standard"},
    {4, "Hight"},
    {5, "Highest"},
});

// The numbers clash with those of kAfPointsInFocus: 0x3002 is the right point here and the centre
// there.
constexpr auto kAfPoints = ValueNames({
    {0x2005, "人工选择对焦点"},
    {0x3000, "人工"},
    {0x3001, "自动选择"},
    {0x3002, "右"},
    {0x3003, "中"},
    {0x3004, "左"},
    {0x4001, "自动选择对焦点"},
});

constexpr auto kExposureModes = ValueNames({
    {0, "Easy"},
    {1, "Program AE"},
    {2, "Shutter speed priority AE"},
    {3, "Aperture-priority AE"},
    {4, "Manual"},
    {5, "Depth-of-field AE"},
    {6, "M-Dep"},
    {7, "Bulb"},
});

// Code 29 is absent and 261 stands far from the rest, so the decoder relies on the lookup instead
// of a range test.
constexpr auto kEasyModes = ValueNames({
    {0, "Full auto"},     {1, "Manual"},          {2, "Landscape"},      {3, "Fast shutter"},
    {4, "Slow shutter"},  {5, "Night"},           {6, "Gray Scale"},     {7, "Sepia"},
    {8, "Portrait"},      {9, "Sports"},          {10, "Macro"},         {11, "Black & White"},
    {12, "Pan focus"},    {13, "Vivid"},          {14, "Neutral"},       {15, "Flash Off"},
    {16, "Long Shutter"}, {17, "Super Macro"},    {18, "Foliage"},       {19, "Indoor"},
    {20, "Fireworks"},    {21, "Beach"},          {22, "Underwater"},    {23, "Sno"},
    {24, "Kids & Pets"},  {25, "Night Snapshot"}, {26, "Digital Macro"}, {27, "My Colors"},
    {28, "Still Image"},  {30, "Color Accent"},   {31, "Color Swap"},    {32, "Aquarium"},
    {33, "ISO 3200"},     {261, "Sunset"},
});

constexpr auto kAeSettings = ValueNames({
    {0, "Normal AE"},
    {1, "Exposure Compensation"},
    {2, "AE Lock"},
    {3, "AE Lock + Exposure Comp."},
    {4, "No AE"},
});

constexpr auto kPhotoEffects = ValueNames({
    {0, "Off"},
    {1, "Vivid"},
    {2, "Neutral"},
    {3, "Smooth"},
    {4, "Sepia"},
    {5, "B&W"},
    {6, "Custom"},
    {100, "My Color Data"},
});

// Both 0 and 32767 mean that there is nothing to show. The rows are not in ascending order of
// their codes.
constexpr auto kManualFlashOutputs = ValueNames({
    {0, "n/a"},
    {32767, "n/a"},
    {0x500, "Full"},
    {0x502, "Medium"},
    {0x504, "Lo"},
});

// The low three bits act as flags: 1 right, 2 centre, 4 left. So 0x3005 is 4 + 1, left and right,
// and 0x3007 is all three.
constexpr auto kAfPointsInFocus = ValueNames({
    {0x3000, "None (MF)"},
    {0x3001, "Right"},
    {0x3002, "Center"},
    {0x3003, "Center+Right"},
    {0x3004, "Left"},
    {0x3005, "Left+Right"},
    {0x3006, "Left+Center"},
    {0x3007, "All"},
});

constexpr auto kCameraTypes = ValueNames({
    {248, "EOS High-end"},
    {250, "Compact"},
    {252, "EOS Mid-range"},
    {255, "DV Camera"},
});

// 0xFFFF is found only because the field is read unsigned; read as signed it would be -1 and match
// no row.
constexpr auto kAutoRotations = ValueNames({
    {0, "None"},
    {1, "Rotate 90 CW"},
    {2, "Rotate 180"},
    {3, "Rotate 270 CW"},
    {0xFFFF, "Rotated by Software"},
});

// Codes 10 and 11 have no name; for these the decoder of tag 0x1D records empty text.
constexpr auto kColorEffects = ValueNames({
    {0, "Off"},
    {1, "Positive Film"},
    {2, "Light Skin Tone"},
    {3, "Dark Skin Tone"},
    {4, "Vivid Blue"},
    {5, "Vivid Green"},
    {6, "Vivid Red"},
    {7, "Color Accent"},
    {8, "Color Swap"},
    {9, "Custom"},
    {12, "Vivid"},
    {13, "Neutral"},
    {14, "Sepia"},
    {15, "B&W"},
});

// Codes 1 and 0x81 both read as the standard style. Codes 2 to 4 are numbered sets here, while
// kPictureStylesB1 gives them other names, so the two tables must stay apart.
constexpr auto kPictureStylesA0 = ValueNames({
    {0, "None"},
    {1, "Standard"},
    {0x81, "Standard"},
    {2, "Set 1"},
    {3, "Set 2"},
    {4, "Set 3"},
    {0x21, "User Def. 1"},
    {0x22, "User Def. 2"},
    {0x23, "User Def. 3"},
    {0x41, "External 1"},
    {0x42, "External 2"},
    {0x43, "External 3"},
    {0x82, "Portrait"},
    {0x83, "Landscape"},
    {0x84, "Neutral"},
    {0x85, "Faithful"},
    {0x86, "Monochrome"},
});

// Goes with the colour info only: code 2 is "Portrait" here but "Set 1" in the processing info.
constexpr auto kPictureStylesB1 = ValueNames({
    {0, "None"},           {1, "Standard"},        {0x81, "Standard"},    {2, "Portrait"},
    {0x82, "Portrait"},    {3, "High Saturation"}, {4, "Adobe RGB"},      {5, "Low Saturation"},
    {6, "CM Set 1"},       {7, "CM Set 2"},        {0x21, "User Def. 1"}, {0x22, "User Def. 2"},
    {0x23, "User Def. 3"}, {0x41, "External 1"},   {0x42, "External 2"},  {0x43, "External 3"},
    {0x83, "Landscape"},   {0x84, "Neutral"},      {0x85, "Faithful"},    {0x86, "Monochrome"},
});

// Looked up with a 32-bit value, and it has a movie code that kQualities lacks.
constexpr auto kJpegQualities = ValueNames({
    {1, "Economy"},
    {2, "Normal"},
    {3, "Fine"},
    {4, "RAW"},
    {5, "Superfine"},
    {0x82, "Normal Movie"},
});

// The image categories of bits 0 to 6.
constexpr auto kCategoryBits = ValueNames({
    {0, "People,"},
    {1, "Scenery,"},
    {2, "Events,"},
    {3, "User1,"},
    {4, "User2,"},
    {5, "User3,"},
    {6, "To Do,"},
});

// Array keys: (tag << 12) + the field number with its decimal digits written
// as hexadecimal digits, so field 22 of tag 1 is 0x1022.
constexpr std::uint32_t ArrayKey(std::uint32_t tag, unsigned field)
{
    // The low twelve bits hold three decimal digits, so fields 0 to 999 of a tag get distinct
    // keys. Field 14 of tag 0x93 becomes 0x93000 + 0x10 + 4 = 0x93014.
    return (tag << 12) + ((field / 100 % 10) << 8) + ((field / 10 % 10) << 4) + field % 10;
}

// The 16-bit fields of an array the entry holds: field i at byte 2 i, and
// none beyond count or beyond the value's bytes.
ByteReader FieldsOf(const ByteReader& value, std::uint64_t count)
{
    // The count comes from the file and is doubled in 64 bits, so a large 32-bit count cannot wrap
    // to a small size. A count of 1 in a four-byte value leaves two bytes, and field 1 is then
    // absent.
    return value.Sub(0, std::size_t(std::min<std::uint64_t>(value.Size(), count * 2)));
}

// The index counts 16-bit words, not bytes. Callers must test the result, since short arrays are
// normal input.
std::optional<std::uint16_t> Field(const ByteReader& fields, unsigned i)
{
    return fields.U16(std::size_t(i) * 2);
}

// Reads the same two bytes as Field but as two's complement, so 0xFFFF becomes -1.
std::optional<std::int16_t> SignedField(const ByteReader& fields, unsigned i)
{
    if (const auto v = Field(fields, i))
        return std::int16_t(*v);
    return std::nullopt;
}

// The name of value as the key's row; no row when the table has none.
void RecordName(MakerNoteSink& sink, std::uint32_t key, std::span<const ValueName> table,
                std::int64_t value)
{
    // The tables hold UTF-8, partly Chinese, hence fromUtf8. An unlisted code leaves whatever row
    // the key already has.
    if (const char* name = FindValueName(table, value))
        sink.Record(key, QString::fromUtf8(name));
}

// Bits of a bit set named from a table of bit numbers, joined with ",".
QString JoinBitNames(std::uint32_t bits, unsigned bitCount, std::span<const ValueName> table)
{
    // Names come out in order of bit number. With the flash details, 0x2010 has bits 4 and 13 set
    // and gives "FP sync enabled,Built-in".
    QStringList names;
    // Bits from bitCount upwards are ignored. The count must not exceed 32, the width of the
    // shifted value.
    for (unsigned bit = 0; bit < bitCount; ++bit) {
        const char* name = FindValueName(table, bit);
        // A set bit without a name is dropped silently, so the text may show fewer items than
        // there are bits set.
        if ((bits >> bit & 1) && name)
            names << QString::fromUtf8(name);
    }
    // With no named bit set this is empty text, which the callers still record as a row.
    return names.join(u',');
}

// 2 raised to a power, kept finite for the formats that show it.
double Power2(double exponent)
{
    // Both limits lie within the range of a double: 2 to the 1000th does not overflow, and 2 to
    // the -1000th stays above zero.
    return std::pow(2.0, std::clamp(exponent, -1000.0, 1000.0));
}

// The numeric value of a stored rational text ("500/10", "50").
std::optional<double> RationalValue(const QString& text)
{
    int n = 0, d = 0;
    // A zero denominator is refused here, so callers never divide by it.
    if (!ParseRationalText(text, &n, &d) || d == 0)
        return std::nullopt;
    return double(n) / double(d);
}

// Records the lens rows in stages and stops at the first doubtful field, keeping the rows written
// so far. ResolveCanonLens depends on that: it needs 0x1023 and 0x1024, and it reads a missing
// 0x1026 as an unknown aperture. Moving a Record call across one of the checks therefore changes
// which shared ids can be named.
void DescribeLens(const ByteReader& fields, MakerNoteSink& sink)
{
    // Number of units per millimetre in which the two focal lengths are given; it divides them
    // below, so zero ends the work.
    const auto units = Field(fields, 25);
    const auto longFocal = Field(fields, 23);
    const auto shortFocal = Field(fields, 24);
    if (!units || *units == 0 || !longFocal || !shortFocal)
        return;
    const int u = *units, l = *longFocal, s = *shortFocal;
    // Written before any test of plausibility, so this row can exist without the short focal
    // length.
    sink.Recordf(0x1023, "%u", unsigned(l));
    // The long end may fall one unit below the short end, which allows for rounding. Zero and
    // 0xFFFF count as not set. The values are ints, so s - 1 does not wrap when s is 0.
    if (l < s - 1 || s == 0 || l == 0 || s == 0xFFFF || l == 0xFFFF)
        return;
    sink.Recordf(0x1024, "%u", unsigned(s));
    // Refuses a short end of clearly less than one millimetre: with 10 units per millimetre, 8
    // stops here and 9 passes.
    if (s < u - 1)
        return;
    sink.Recordf(0x1025, "%u", unsigned(u));

    // A focal length outside the lens's range means the fields describe
    // another lens than the one the picture was taken with.
    if (const QString* exifFocal = sink.Standard(0x920A)) {
        // Without a usable standard focal length the comparison is skipped and the fields are
        // believed.
        if (const auto f = RationalValue(*exifFocal)) {
            // Brings the standard value into the lens's units. One unit of slack is left at either
            // end: for a 24-70 lens with u = 1, a focal length of 71 passes and 100 stops.
            const double focal = *f * u;
            if (focal + 1.0 < s || l < focal - 1.0)
                return;
        }
    }
    // Whole units print without decimals, "24-70"; with u = 10 the fields 180 and 550 print as
    // "18.0-55.0". Equal ends give a single number.
    QString range;
    if (l == s)
        range = u == 1 ? QString::asprintf("%i", l) : QString::asprintf("%.1f", double(l) / u);
    else if (u == 1)
        range = QString::asprintf("%i-%i", s, l);
    else
        range = QString::asprintf("%.1f-%.1f", double(s) / u, double(l) / u);

    const auto largest = SignedField(fields, 26);
    if (!largest)
        return;
    // These two bit patterns, 0x8000 and 0xFFFF, are treated as no aperture. The description then
    // holds the focal range alone, and 0x1026 stays absent.
    if (*largest == -32768 || *largest == -1) {
        sink.Record(0x1022, range + QStringLiteral("mm"));
        return;
    }
    // The field is an aperture in stops, and the f-number is 2 to half of that: 128 is 4 stops and
    // gives f/4.0.
    const double f = Power2(ConvertCanonEv(*largest) / 2.0);
    if (f < 0 || f > 100)
        return;
    // A second test for fields of another lens: an f-number more than 1.2 below the standard
    // maximum aperture ends the work, for example 2.8 against 4.5. If that row does not convert to
    // a number, the test is skipped.
    if (const QString* maxAperture = sink.Standard(0x9205)) {
        QString fNumber;
        bool ok = false;
        const double exifF = FormatApexAperture(fNumber, *maxAperture).toDouble(&ok);
        if (ok && f < exifF - 1.2)
            return;
    }
    const QString fText = QString::asprintf("%.1f", f);
    // One decimal is part of the contract with ResolveCanonLens, whose rule for id 26 compares
    // this text with "2.8".
    sink.Record(0x1026, fText);

    const auto smallest = SignedField(fields, 27);
    if (!smallest)
        return;
    // Same conversion as for the largest aperture: 288 is 9 stops, which gives 22.6.
    const double g = Power2(ConvertCanonEv(*smallest) / 2.0);
    const QString gText = QString::asprintf("%.1f", g);
    // The two apertures must print alike or lie at least 1.0 apart in this order. Otherwise the
    // rows 0x1027 and 0x1022 are not written, though 0x1026 stays.
    if (g < 0 || g > 100 || !(fText == gText || f <= g - 1.0))
        return;
    sink.Record(0x1027, gText);
    // A 24-70 lens with fields 96 and 288 reads "24-70mm F/2.8-22.6". A lens of one focal length
    // shows the largest aperture only.
    QString description = range + QStringLiteral("mm F/") + fText;
    if (l != s && fText != gText)
        description += u'-' + gText;
    sink.Record(0x1022, description);
}

// Codes 16 to 20 stand for a doubling scale, and a flag bit marks a number stored directly.
QString IsoText(std::uint16_t v)
{
    // With bit 0x4000 set the low 14 bits are the ISO value itself: 0x4190 gives 0x190, which is
    // 400. This test must precede the switch, whose codes have the bit clear.
    if (v & 0x4000)
        return QString::number(v & 0x3FFF);
    switch (v) {
    case 0:
        return QStringLiteral("n/a");
    case 14:
        return QStringLiteral("Auto High");
    case 15:
        return QStringLiteral("Auto");
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        // 16 gives 50, 17 gives 100 and 20 gives 800.
        return QString::number(50 << (v - 16));
    default:
        return QStringLiteral("Unknown:%1").arg(v);
    }
}

// A shared id gives empty text, not "Unknown", because the table does list it. That leaves the row
// open for ResolveCanonLens to fill.
QString LensNameText(std::uint16_t id)
{
    if (const std::optional<QString> name = CanonLensName(id))
        return *name;
    return QStringLiteral("Unknown:%1").arg(id);
}

// 100 x 2 raised to a whole number of stops.
QString IsoFromStops(std::int16_t v)
{
    // The division is done in integers and drops part stops towards zero: 64 gives 400, 63 gives
    // 200 and -31 gives 100.
    return QString::asprintf("%.0f", 100.0 * Power2(double(v / 32)));
}

// Keys are 0xA0000 plus the field number in decimal digits, so field 10 is 0xA0010. Field numbers
// not read here leave no row.
void DecodeProcessingInfo(const ByteReader& fields, MakerNoteSink& sink)
{
    if (const auto v = Field(fields, 1); v && *v < 3)
        RecordName(sink, 0xA0001, kSettingKinds, *v);
    if (const auto v = Field(fields, 3); v && *v < 6)
        RecordName(sink, 0xA0003, kLevels, *v);
    if (const auto v = Field(fields, 8); v && *v < 18)
        RecordName(sink, 0xA0008, kWhiteBalances, *v);
    if (const auto v = Field(fields, 9))
        sink.Recordf(0xA0009, "%u", unsigned(*v));
    // Unlike the other coded fields here, an unlisted style still gets a row, with its code in
    // hexadecimal.
    if (const auto v = Field(fields, 10)) {
        if (const char* name = FindValueName(kPictureStylesA0, *v))
            sink.Record(0xA0010, QString::fromUtf8(name));
        else
            sink.Recordf(0xA0010, "Unkonow:0x%x", unsigned(*v));
    }
    if (const auto v = Field(fields, 11))
        sink.Recordf(0xA0011, "%u", unsigned(*v));
    // Read as signed, since negative values are possible: 0xFFFD shows as -3.
    if (const auto v = SignedField(fields, 12))
        sink.Recordf(0xA0012, "%i", int(*v));
    if (const auto v = SignedField(fields, 13))
        sink.Recordf(0xA0013, "%i", int(*v));
}

// Follows the layout of the processing info in part, but with its own level names and style codes,
// so the two decoders cannot share their tables throughout.
void DecodeColorInfo(const ByteReader& fields, MakerNoteSink& sink)
{
    // Differs from kLevels in the wording for 2 and 4, which is why it is kept separately.
    constexpr auto kColorLevels = ValueNames({
        {0, "n/a"},
        {1, "Lowest"},
        {2, "Lo"},
        {3, "Standard"},
        {4, "High"},
        {5, "Highest"},
    });
    if (const auto v = Field(fields, 1))
        RecordName(sink, 0xB1001, kSettingKinds, *v);
    if (const auto v = Field(fields, 2))
        sink.Recordf(0xB1002, "%u", unsigned(*v));
    if (const auto v = Field(fields, 3))
        RecordName(sink, 0xB1003, kColorLevels, *v);
    // These fields have no names, so their numbers are shown, under 0xB1004 to 0xB1007.
    for (unsigned i = 4; i <= 7; ++i)
        if (const auto v = Field(fields, i))
            sink.Recordf(ArrayKey(0xB1, i), "%u", unsigned(*v));
    if (const auto v = Field(fields, 8); v && *v < 18)
        RecordName(sink, 0xB1008, kWhiteBalances, *v);
    if (const auto v = Field(fields, 9))
        sink.Recordf(0xB1009, "%u", unsigned(*v));
    // An unlisted style leaves no row here, whereas the processing info shows its code.
    if (const auto v = Field(fields, 10))
        RecordName(sink, 0xB1010, kPictureStylesB1, *v);
    if (const auto v = Field(fields, 11))
        sink.Recordf(0xB1011, "%u", unsigned(*v));
}

// Works on byte offsets in the whole value, so it must be given the uncut bytes and not the field
// view.
void DecodeCameraInfo(const ByteReader& value, MakerNoteSink& sink)
{
    const QString& model = sink.Model();
    // The offsets below are applied only to models with one of these words. The search is
    // case-sensitive and the words are lower case, so sink.Model() has to be lower case as well.
    if (!model.contains(QLatin1String("1d")) && !model.contains(QLatin1String("5d")))
        return;
    // A zero byte records no lens; the camera settings' lens type stands.
    if (const auto lens = value.U8(13); lens && *lens != 0) {
        // Replaces a lens type set earlier, and the camera settings may replace it in turn: the
        // entry decoded last decides. Being one byte, it can hold ids up to 255 only.
        sink.SetCanonLensType(*lens);
        sink.Record(0x1021, LensNameText(*lens));
    }
    // Writes the same key as the file info decoder, which leaves these models out of its
    // half-swapping branch.
    if (model.contains(QLatin1String("mark iii")))
        if (const auto number = value.U32(0x176))
            sink.Recordf(0x93002, "%u", *number);
}

// The values are 32 bits wide at multiples of four bytes, so field numbers do not apply.
void DecodeImageQuality(const ByteReader& value, MakerNoteSink& sink)
{
    if (const auto quality = value.U32(4))
        RecordName(sink, 0xB6001, kJpegQualities, *quality);
    if (const auto v = value.U32(8))
        sink.Recordf(0xB6002, "%u", *v);
    // The size is shown only when both halves are present; a cut value gives no half-filled row.
    const auto width = value.U32(12), height = value.U32(16);
    if (width && height)
        sink.Recordf(0xB6003, "%u×%u", *width, *height);
}

void DecodeCategories(const ByteReader& value, MakerNoteSink& sink)
{
    // The category bits are the second 32-bit word of the value.
    const auto bits = value.U32(4);
    if (!bits)
        return;
    QString text;
    // kCategoryBits names each of the bits 0 to 6, so the lookup cannot return null. Raising the
    // limit needs a new row in the table for each added bit.
    for (unsigned bit = 0; bit < 7; ++bit)
        if (*bits >> bit & 1)
            text += QString::fromUtf8(FindValueName(kCategoryBits, bit));
    // Each name brings its own comma, so the last one is cut: bits 0 and 2 give "People,Events".
    if (text.endsWith(u','))
        text.chop(1);
    // With no category set, the row is still recorded, with empty text.
    sink.Record(0x23, text);
}

void DecodeAfMicroAdjust(const MakerNoteEntry& entry, MakerNoteSink& sink)
{
    // Shorter entries have no adjustment values behind the mode word, so nothing is shown for
    // them, the mode included.
    if (entry.count <= 3)
        return;
    if (const auto mode = entry.value.U32(4); mode && *mode < 2)
        RecordName(sink, 0x4013001, NoYesNames, *mode);
    // Whatever of the eight rationals the value holds; the generic text shows
    // the first.
    const ByteReader rest = entry.value.Sub(8);
    // Type 10 is TIFF's signed rational of two 32-bit numbers, so at least one complete pair of
    // eight bytes must be left.
    if (rest.Has(0, 8))
        sink.Record(0x4013002, sink.GenericText(rest.Bytes(), entry.tag, 10, 8));
}

} // namespace

// Converts a stored value in 1/32 stops to stops. The fraction codes 12 and 20 stand for a third
// and two thirds and are replaced by 10 and 21. So 44 is 32 + 12, becomes 42/32 and gives 1.3125.
float ConvertCanonEv(std::int16_t value)
{
    if (value == 0)
        return 0;
    // The sign is taken off first because masking a negative number gives another fraction: -12 &
    // 31 is 20, not 12.
    const int sign = value < 0 ? -1 : 1;
    // Computed as int, so that -32768 has a magnitude that fits.
    const int magnitude = value < 0 ? -int(value) : int(value);
    int fraction = magnitude & 31;
    const int base = magnitude - fraction;
    if (fraction == 12)
        fraction = 10;
    else if (fraction == 20)
        fraction = 21;
    return float((base + fraction) * sign) / 32.0f;
}

// Short times are shown as a fraction of one second, the others as a decimal number.
QString FormatExposureTime(float seconds)
{
    // The limit lies just above a quarter, so 0.25 still becomes "1/4" while 0.5 stays "0.5".
    // Zero, negative and non-finite input is caught here, ahead of the division.
    if (!std::isfinite(seconds) || seconds >= 0.25001f || seconds <= 0)
        return QString::asprintf("%.1f", double(seconds));
    // The added half makes the later truncation round to nearest: 0.008 gives 125.5 and then
    // "1/125".
    const double denominator = 1.0 / seconds + 0.5;
    // Converting a double beyond the range of int is undefined, so very short times are held at
    // INT_MAX.
    return QString::asprintf("1/%d", denominator >= INT_MAX ? INT_MAX : int(denominator));
}

// Formats a compensation with its sign, as a fraction where a small denominator fits: 0.5 gives
// "+1/2" and -1.5 gives "-3/2".
QString CanonEvText(float ev)
{
    // The slight enlargement keeps a value just under a whole number from being truncated to the
    // one below.
    const float r = ev * 1.00001f;
    // Zero must leave here, because the loop divides by the scaled value.
    if (r == 0)
        return QStringLiteral("0");
    // Whole steps, halves and thirds are shown as fractions; anything else as
    // a decimal.
    for (int parts = 1; parts <= 3; ++parts) {
        const float scaled = r * float(parts);
        // Written as a negated "less than" so that NaN stops the loop too, before the conversion
        // to int.
        if (!(std::fabs(scaled) < float(INT_MAX)))
            break;
        const int whole = int(scaled);
        // The truncated number must make up over 99.9 percent of the scaled one. Both have the
        // same sign, so the ratio works for negative values as well.
        if (float(whole) / scaled > 0.999f) {
            if (parts == 1)
                return QString::asprintf("%+d", whole);
            return QString::asprintf("%+d/%d", whole, parts);
        }
    }
    // 0.7 scales to 0.7, 1.4 and 2.1, none of them close to whole, and is shown as "+0.7".
    return QString::asprintf("%+.3g", double(r));
}

// Field n goes to the key 0x1000 plus its decimal digits, apart from the lens fields. It takes the
// raw value and cuts it by the count itself, unlike the decoders that are handed the field view.
void DecodeCanonCameraSettings(const ByteReader& value, std::uint32_t count, MakerNoteSink& sink)
{
    const ByteReader f = FieldsOf(value, count);
    if (const auto v = Field(f, 1); v && (*v == 1 || *v == 2))
        RecordName(sink, 0x1001, kOnOffZh, *v);
    if (const auto v = Field(f, 2))
        sink.Recordf(0x1002, "%u", unsigned(*v));
    if (const auto v = Field(f, 3); v && *v >= 1 && *v <= 5)
        RecordName(sink, 0x1003, kQualities, *v);
    // Codes 7 to 15 give no row; 16 lies outside the table and is named here.
    if (const auto v = Field(f, 4)) {
        if (*v <= 6)
            RecordName(sink, 0x1004, kFlashModes, *v);
        else if (*v == 16)
            sink.Record(0x1004, QStringLiteral("外部闪光灯"));
    }
    if (const auto v = Field(f, 5); v && *v <= 5)
        RecordName(sink, 0x1005, kDriveModes, *v);
    // Same scheme as the flash mode: the table covers 0 to 6, and 16 is added by hand.
    if (const auto v = Field(f, 7)) {
        if (*v <= 6)
            RecordName(sink, 0x1007, kFocusModes, *v);
        else if (*v == 16)
            sink.Record(0x1007, QStringLiteral("Pan Focus"));
    }
    if (const auto v = Field(f, 9); v && *v >= 1 && *v <= 7)
        RecordName(sink, 0x1009, kRecordModes, *v);
    if (const auto v = Field(f, 10); v && *v <= 7)
        RecordName(sink, 0x1010, kImageSizes, *v);
    // No range test here: the table has gaps and reaches 261, so the lookup alone decides.
    if (const auto v = Field(f, 11))
        RecordName(sink, 0x1011, kEasyModes, *v);
    if (const auto v = Field(f, 12); v && *v <= 3)
        RecordName(sink, 0x1012, kDigitalZooms, *v);
    // Signed, and shown as levels by the sink, under 0x1013 to 0x1015.
    for (unsigned i = 13; i <= 15; ++i)
        if (const auto v = SignedField(f, i))
            sink.RecordLevel(ArrayKey(1, i), *v);
    // 32767 means not set and must be filtered here: it has bit 0x4000, so IsoText would show it
    // as 16383.
    if (const auto v = Field(f, 16); v && *v != 32767)
        sink.Record(0x1016, IsoText(*v));
    if (const auto v = Field(f, 17); v && *v <= 5)
        RecordName(sink, 0x1017, kMeteringModes, *v);
    if (const auto v = Field(f, 18); v && *v <= 10)
        RecordName(sink, 0x1018, kFocusRanges, *v);
    if (const auto v = Field(f, 19))
        RecordName(sink, 0x1019, kAfPoints, *v);
    if (const auto v = Field(f, 20))
        RecordName(sink, 0x1020, kExposureModes, *v);
    if (const auto v = Field(f, 22)) {
        // Stored so that ResolveCanonLens can find the id later. The name goes to 0x1021, as
        // DescribeLens uses 0x1022 for its description.
        sink.SetCanonLensType(*v);
        // An id that several lenses share gets its name from the focal
        // lengths once the whole note is read.
        sink.Record(0x1021, LensNameText(*v));
    }
    // Runs even when the lens type field is absent, as the focal rows are worth showing by
    // themselves.
    DescribeLens(f, sink);
    if (const auto v = Field(f, 28))
        sink.Recordf(0x1028, "%u", unsigned(*v));
    if (const auto v = Field(f, 29))
        sink.Record(0x1029, JoinBitNames(*v, 14, kFlashDetailBits));
    if (const auto v = Field(f, 32); v && *v <= 1)
        sink.Record(0x1032, *v == 0 ? QStringLiteral("Single") : QStringLiteral("Continuous"));
    if (const auto v = Field(f, 33))
        RecordName(sink, 0x1033, kAeSettings, *v);
    // Anything other than 0 or 1 counts as stabilising for the shot only; there is no unknown
    // case.
    if (const auto v = Field(f, 34)) {
        sink.Record(0x1034, *v == 0   ? QStringLiteral("IS Off")
                            : *v == 1 ? QStringLiteral("IS On")
                                      : QStringLiteral("IS On,Shot Only"));
    }
    // Plain numbers under 0x1035 to 0x1037; field 38 is left out.
    for (unsigned i = 35; i <= 37; ++i)
        if (const auto v = Field(f, i))
            sink.Recordf(ArrayKey(1, i), "%u", unsigned(*v));
    if (const auto v = Field(f, 39); v && *v <= 1)
        sink.Record(0x1039, *v == 0 ? QStringLiteral("Center") : QStringLiteral("AF Point"));
    if (const auto v = Field(f, 40))
        RecordName(sink, 0x1040, kPhotoEffects, *v);
    if (const auto v = Field(f, 41))
        RecordName(sink, 0x1041, kManualFlashOutputs, *v);
    if (const auto v = Field(f, 42))
        sink.Recordf(0x1042, "%u", unsigned(*v));
}

// Expects the field view already cut to the entry's count. The keys start at 0x4001 and so
// coincide with real tags of that range, which DecodeCanonMakerNote keeps from recording rows.
void DecodeCanonShotInfo(const ByteReader& value, MakerNoteSink& sink)
{
    const ByteReader& f = value;
    if (const auto v = SignedField(f, 1))
        sink.Record(0x4001, IsoFromStops(*v));
    if (const auto v = SignedField(f, 2))
        sink.Record(0x4002, IsoFromStops(*v));
    // Plain 1/32 steps without the correction for thirds: 304 shows as "9.50".
    if (const auto v = SignedField(f, 3))
        sink.Recordf(0x4003, "%.2f", *v / 32.0);
    // Values below 1 count as not defined. Otherwise 160 is 5 stops, and 2 to the power 2.5 gives
    // "5.66".
    if (const auto v = SignedField(f, 4)) {
        if (*v < 1)
            sink.Record(0x4004, QStringLiteral("未定义"));
        else
            sink.Recordf(0x4004, "%.2f", Power2(ConvertCanonEv(*v) / 2.0));
    }
    // Time halves with each stop, hence the negated exponent: 224 is 7 stops and gives "1/128".
    if (const auto v = SignedField(f, 5)) {
        if (*v < 1)
            sink.Record(0x4005, QStringLiteral("未定义"));
        else
            sink.Record(0x4005, FormatExposureTime(float(Power2(-ConvertCanonEv(*v)))));
    }
    if (const auto v = SignedField(f, 6))
        sink.Record(0x4006, CanonEvText(ConvertCanonEv(*v)));
    if (const auto v = Field(f, 7); v && *v < 18)
        RecordName(sink, 0x4007, kWhiteBalances, *v);
    if (const auto v = Field(f, 8)) {
        constexpr auto kSlowShutter =
            ValueNames({{0, "Off"}, {1, "Night Scene"}, {2, "On"}, {3, "None"}});
        RecordName(sink, 0x4008, kSlowShutter, *v);
    }
    if (const auto v = SignedField(f, 9))
        sink.Recordf(0x4009, "%i", int(*v));
    if (const auto v = SignedField(f, 10))
        sink.Recordf(0x4010, "%i", int(*v));
    if (const auto v = Field(f, 14))
        RecordName(sink, 0x4014, kAfPointsInFocus, *v);
    // Code 2 and those above 3 have no text and leave no row.
    if (const auto v = Field(f, 18)) {
        if (*v == 0)
            sink.Record(0x4018, QStringLiteral("n/a"));
        else if (*v == 1)
            sink.Record(0x4018, QStringLiteral("相机本地控制"));
        else if (*v == 3)
            sink.Record(0x4018, QStringLiteral("计算机远程控制"));
    }
    if (const auto v = Field(f, 19))
        sink.Recordf(0x4019, "%.1f", double(*v));
    if (const auto v = Field(f, 20))
        sink.Recordf(0x4020, "%.1f", double(*v));
    // Zero means that no aperture was stored; without this test it would appear as f/1.0. Results
    // of 100 or more are dropped as well.
    if (const auto v = SignedField(f, 21)) {
        const double fNumber = Power2(ConvertCanonEv(*v) / 2.0);
        if (fNumber < 100 && *v != 0)
            sink.Recordf(0x4021, "%.1f", fNumber);
    }
    if (const auto v = Field(f, 26))
        RecordName(sink, 0x4026, kCameraTypes, *v);
    // Must be read unsigned, so that 0xFFFF finds its row.
    if (const auto v = Field(f, 27))
        RecordName(sink, 0x4027, kAutoRotations, *v);
    if (const auto v = Field(f, 28); v && *v <= 1)
        RecordName(sink, 0x4028, OffOnNames, *v);
    if (const auto v = SignedField(f, 33))
        sink.Recordf(0x4033, "%i", int(*v));
}

// The sizes can be read for any model, but the place and meaning of the focus point bits depend on
// the camera.
void DecodeCanonAfInfo(const ByteReader& value, MakerNoteSink& sink)
{
    const ByteReader& f = value;
    if (const auto v = Field(f, 1))
        sink.Recordf(0x12001, "%u", unsigned(*v));
    // The pair shares the key of its first field, and so does the next one.
    if (const auto w = Field(f, 2), h = Field(f, 3); w && h)
        sink.Recordf(0x12002, "%u×%u", unsigned(*w), unsigned(*h));
    if (const auto w = Field(f, 4), h = Field(f, 5); w && h)
        sink.Recordf(0x12004, "%u×%u", unsigned(*w), unsigned(*h));

    // 272 is the standard TIFF model tag. Its text is searched with capital letters, unlike
    // sink.Model(), so the two must not be swapped.
    const QString* model = sink.Standard(272);
    if (!model)
        return;
    const auto has = [model](const char* word) { return model->contains(QLatin1String(word)); };
    // Seven-point cameras keep their bits in field 22, nine-point ones in field 26, each with its
    // own table. Other models get no focus point row.
    if (has("10D") || has("300D") || has("350D")) {
        if (const auto bits = Field(f, 22))
            sink.Record(0x12006, JoinBitNames(*bits, 7, kAfPointBits7));
    } else if (has("20D") || has("30D") || has("400D")) {
        // Bits 3 and 4, the value 0x18, give "左,中".
        if (const auto bits = Field(f, 26))
            sink.Record(0x12006, JoinBitNames(*bits, 9, kAfPointBits9));
    }
}

// Reads the fields that mean the same on all models, and one 32-bit number whose packing depends
// on model and byte order.
void DecodeCanonFileInfo(const ByteReader& value, MakerNoteSink& sink)
{
    const ByteReader& f = value;
    const QString& model = sink.Model();
    const auto has = [&model](const char* word) { return model.contains(QLatin1String(word)); };
    // Byte 2 is where field 1 starts, so this number spans fields 1 and 2.
    if (const auto number = f.U32(2)) {
        const std::uint32_t v = *number;
        // This group has to be tested first: "rebel xti" contains "rebel xt", which belongs to the
        // next branch and its other packing.
        if (has("30d") || has("400d") || has("rebel xti") || has("kiss digital x") || has("k236")) {
            // Only part of the directory number is stored. 64 is added once and then again until
            // it reaches 100: 36 gives 100, and 0 gives 128.
            std::uint32_t d = (v >> 10) & 0x3FF;
            d += 64;
            while (d < 100)
                d += 64;
            // 625 times 16 is 10000, so the directory lands above the four file digits. With
            // directory 100, low bits 1 and top bits 5 this is 62501 * 16 + 5 = 1000021, shown as
            // "100-0021".
            const std::uint32_t n = ((v & 0x3FF) + 625 * d) * 16 + ((v >> 20) & 15);
            sink.Recordf(0x93001, "%u-%04u", n / 10000, n % 10000);
        } else if (has("20d") || has("350d") || has("rebel xt") || has("kiss digital n")) {
            // Directory in bits 6 to 15, file number split into the low six bits and bits 16 to
            // 23. Directory 100 with parts 1 and 2 gives 1000000 + 256 + 2, shown as "100-0258".
            const std::uint32_t n =
                ((v >> 6) & 0x3FF) * 10000 + ((v & 63) << 8) + ((v >> 16) & 0xFF);
            sink.Recordf(0x93001, "%u-%04u", n / 10000, n % 10000);
        } else if (!f.IsLittleEndian()) {
            // In big-endian notes the number can be used as it was read.
            sink.Recordf(0x93002, "%u", v);
        } else if (has("mark ii") && !has("mark iii")) {
            // In little-endian notes the two 16-bit halves stand in reverse order: 0x00010002
            // becomes 0x00020001. "mark iii" needs excluding because it contains "mark ii".
            sink.Recordf(0x93002, "%u", (v >> 16) | (v << 16));
        }
    }
    if (const auto v = Field(f, 3); v && *v < 5)
        RecordName(sink, 0x93003, kBracketModes, *v);
    if (const auto v = Field(f, 6); v && *v >= 1 && *v <= 5)
        RecordName(sink, 0x93006, kQualities, *v);
    // Codes 8 and 9 pass the test but have no name, so they leave no row.
    if (const auto v = Field(f, 7); v && *v < 10)
        RecordName(sink, 0x93007, kImageSizes2, *v);
    if (const auto v = Field(f, 8); v && *v < 5)
        RecordName(sink, 0x93008, kStabilizers, *v);
    if (const auto v = Field(f, 9); v && *v < 3)
        RecordName(sink, 0x93009, kWbBrackets, *v);
    // These have no value names; the numbers appear under 0x93004, 0x93005, 0x93012 and 0x93013.
    for (unsigned i : {4u, 5u, 12u, 13u})
        if (const auto v = Field(f, i))
            sink.Recordf(ArrayKey(0x93, i), "%u", unsigned(*v));
    if (const auto v = Field(f, 14); v && *v < 5)
        RecordName(sink, 0x93014, kFilters, *v);
    if (const auto v = Field(f, 15); v && *v <= 4)
        RecordName(sink, 0x93015, kTonings, *v);
}

void DecodeCanonSensorInfo(const ByteReader& value, MakerNoteSink& sink)
{
    const ByteReader& f = value;
    if (const auto w = Field(f, 1), h = Field(f, 2); w && h)
        sink.Recordf(0xE0001, "%u×%u", unsigned(*w), unsigned(*h));
    // The four numbers form one row, so a value that ends before the last of them gives none.
    const auto a = Field(f, 5), b = Field(f, 6), c = Field(f, 7), d = Field(f, 8);
    if (a && b && c && d)
        sink.Recordf(0xE0005, "%u, %u, %u, %u", unsigned(*a), unsigned(*b), unsigned(*c),
                     unsigned(*d));
}

// True means that the entry is dealt with, even if no row was recorded; false hands it back to the
// caller. Two views of the value are used: the whole bytes for fixed offsets and 32-bit numbers,
// and the cut field view for arrays.
bool DecodeCanonMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    // Types 3 and 8 are TIFF's unsigned and signed 16-bit integers, where the count is the number
    // of fields. For other types the count measures something else, so the value's size sets the
    // limit.
    const ByteReader& v = entry.value;
    // Arrays hold no more fields than the entry counts, even when the value
    // field of an entry in line has room for more.
    const ByteReader fields =
        entry.type == 3 || entry.type == 8 ? FieldsOf(v, entry.count) : FieldsOf(v, v.Size() / 2);
    switch (entry.tag) {
    // Gets the raw value with the count and does its own cutting, whatever the entry's type.
    case 1:
        DecodeCanonCameraSettings(v, entry.count, sink);
        return true;
    case 2:
        if (const auto kind = Field(fields, 0); kind && (*kind == 1 || *kind == 2))
            sink.Record(0x2000, *kind == 1 ? QStringLiteral("定焦") : QStringLiteral("变焦"));
        if (const auto focal = Field(fields, 1))
            sink.Recordf(0x2001, "%.0fmm", double(*focal));
        // Sizes are in thousandths of an inch: 907 gives 23.04 mm. Values up to 39 are less than
        // one millimetre and are ignored.
        for (unsigned i = 2; i <= 3; ++i)
            if (const auto size = Field(fields, i); size && *size > 39)
                sink.Recordf(ArrayKey(2, i), "%.2f mm", *size * 25.4 / 1000);
        return true;
    // These tags are accepted without a row. Falling through to the default branch would show the
    // lower ones as raw values.
    case 3:
    case 0x0F:
    case 0x90:
    case 0x91:
    case 0x92:
    case 0x97:
    case 0x99:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA9:
    case 0xB2:
    case 0xB3:
    case 0xD0:
    case 0x4001:
    case 0x4002:
    case 0x4003:
    case 0x4008:
        return true;
    case 4:
        DecodeCanonShotInfo(fields, sink);
        return true;
    case 8:
        // The number holds directory and file together: 1234567 gives "123-4567".
        if (const auto n = v.U32(0))
            sink.Recordf(8, "%u-%04u", *n / 10000, *n % 10000);
        return true;
    case 0x0D:
        DecodeCameraInfo(v, sink);
        return true;
    case 0x10:
        sink.Recordf(0x10, "0x%x", unsigned(sink.IntValue(v, entry.type)));
        return true;
    case 0x12:
        DecodeCanonAfInfo(fields, sink);
        return true;
    case 0x13: {
        const auto a = Field(fields, 0), b = Field(fields, 1), c = Field(fields, 2),
                   d = Field(fields, 3);
        if (a && b && c && d)
            sink.Recordf(0x13, "%u, %u, %u, %u", unsigned(*a), unsigned(*b), unsigned(*c),
                         unsigned(*d));
        return true;
    }
    case 0x15:
        if (const auto format = v.U32(0)) {
            if (*format == 0x90000000)
                sink.Record(0x15, QStringLiteral("Format 1"));
            else if (*format == 0xA0000000)
                sink.Record(0x15, QStringLiteral("Format 2"));
            else
                sink.Recordf(0x15, "Unknown Format 0x%x", *format);
        }
        return true;
    case 0x1A:
        if (const auto mode = v.U16(0)) {
            constexpr auto kNames = ValueNames({{0, "Off"}, {1, "On (1)"}, {2, "On (2)"}});
            RecordName(sink, 0x1A, kNames, *mode);
        }
        return true;
    case 0x1C:
        if (const auto mode = v.U16(0)) {
            constexpr auto kNames = ValueNames({{0, "Off"}, {1, "Date"}, {2, "Date & Time"}});
            RecordName(sink, 0x1C, kNames, *mode);
        }
        return true;
    case 0x1D:
        // An unlisted effect records empty text, where RecordName would have left no row.
        if (const auto effect = Field(fields, 2)) {
            const char* name = FindValueName(kColorEffects, *effect);
            sink.Record(0x1D, QString::fromUtf8(name ? name : ""));
        }
        return true;
    case 0x1E:
        sink.Recordf(0x1E, "%.8x", unsigned(sink.IntValue(v, entry.type)));
        return true;
    case 0x23:
        DecodeCategories(v, sink);
        return true;
    case 0x24:
        // A 16-bit number at byte 4, whereas tag 0x25 keeps its number in the single byte 2.
        if (const auto faces = v.U16(4))
            sink.Recordf(0x24, "%i", int(*faces));
        return true;
    case 0x25:
        if (const auto faces = v.U8(2))
            sink.Recordf(0x25, "%i", int(*faces));
        return true;
    case 0x26:
        // As with tag 0x1D, a mode without a name still gets a row, with empty text.
        if (const auto mode = Field(fields, 1)) {
            constexpr auto kAfAreaModes = ValueNames({
                {0, "Off (Manual Focus)"},
                {2, "Single-point AF"},
                {4, "Multi-point AF"},
                {5, "Face Detect AF"},
            });
            const char* name = FindValueName(kAfAreaModes, *mode);
            sink.Record(0x26, QString::fromUtf8(name ? name : ""));
        }
        return true;
    case 0x93:
        DecodeCanonFileInfo(fields, sink);
        return true;
    case 0x96:
        // The one case that returns false: for other models the layout of this tag is not known
        // here, and the caller keeps the entry.
        if (!sink.Model().contains(QLatin1String("eos 5d")))
            return false;
        // The serial text ends at its NUL or at the value's end.
        sink.Record(0x96, DecodeCameraText(v.Sub(9).Bytes()));
        return true;
    case 0xA0:
        DecodeProcessingInfo(fields, sink);
        return true;
    case 0xB0:
        if (const auto v1 = Field(fields, 1))
            sink.Recordf(0xB0, "%u", unsigned(*v1));
        return true;
    case 0xB1:
        DecodeColorInfo(fields, sink);
        return true;
    case 0xB4:
        if (const auto space = v.U16(0); space && (*space == 1 || *space == 2))
            sink.Record(0xB4, *space == 1 ? QStringLiteral("sRGB") : QStringLiteral("Adobe RGB"));
        return true;
    case 0xB6:
        DecodeImageQuality(v, sink);
        return true;
    case 0xE0:
        DecodeCanonSensorInfo(fields, sink);
        return true;
    case 0x4013:
        DecodeAfMicroAdjust(entry, sink);
        return true;
    default:
        // A tag that is also the key of an array field (0x4005, the target
        // exposure time of the shot info, is tag 0x4005 too) gets no row: it
        // would replace the field under the field's name.
        if (entry.tag >= 0x1000 && entry.tag < 0x5000)
            return true;
        // Other tags show their raw value; as the decoder's own row it may be
        // read by the summary (0x95, the lens model).
        sink.Record(entry.tag, sink.GenericText(v.Bytes(), entry.tag, entry.type, entry.count));
        return true;
    }
}
