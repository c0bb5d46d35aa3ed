// The Nikon tag decoder: turns the entries of a Nikon maker note into rows.
// The enciphered blocks are in NikonLensData.cpp, the lens names in
// NikonLensTable.cpp.

#include "makernotes/NikonMakerNote.h"

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ExifInfo.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>

namespace {

// clang-format off
constexpr auto kCompressionNames = ValueNames({
    {1, "Uncompressed"}, {2, "CCITT 1D"}, {3, "T4/Group 3 Fax"}, {4, "T6/Group 4 Fax"},
    {5, "LZW"}, {6, "JPEG (old-style)"}, {7, "JPEG"}, {8, "Adobe Deflate"}, {9, "JBIG B&W"},
    {10, "JBIG Color"}, {32766, "Next"}, {32769, "Epson ERF Compressed"}, {32771, "CCIRLEW"},
    {32773, "PackBits"}, {32809, "Thunderscan"}, {32895, "IT8CTPAD"}, {32896, "IT8LW"},
    {32897, "IT8MP"}, {32898, "IT8BL"}, {32908, "PixarFilm"}, {32909, "PixarLog"},
    {32946, "Deflate"}, {32947, "DCS"}, {34661, "JBIG"}, {34676, "SGILog"}, {34677, "SGILog24"},
    {34712, "JPEG 2000"}, {34713, "Nikon NEF Compressed"}, {65000, "Kodak DCR Compressed"},
    {65535, "Pentax PEF Compressed"},
});
constexpr auto kResolutionUnitNames = ValueNames({{1, "None"}, {2, "inches"}, {3, "cm"}});
constexpr auto kYCbCrPositionNames = ValueNames({{1, "Centered"}, {2, "Co-sited"}});
constexpr auto kColorSpaceNames = ValueNames({{1, "sRGB"}, {2, "AdobeRGB"}});
constexpr auto kVrNames = ValueNames({{1, "VR On"}, {2, "VR Off"}});
// The codes have gaps, so a value of 2 or 4 finds no name; TagText then gives an empty text and
// the tag is reported as not decoded.
constexpr auto kDLightingNames = ValueNames({{0, "Off"}, {1, "Low"}, {3, "Normal"}, {5, "High"}});
constexpr auto kVignetteNames = ValueNames({{0, "Off"}, {1, "Lo"}, {3, "Normal"}, {5, "High"}});
constexpr auto kDateOrderNames = ValueNames({{0, "Y/M/D"}, {1, "M/D/Y"}, {2, "D/M/Y"}});
// The high byte gives the direction, 1 for Hi and 2 for Lo, and the low byte the step. Both 16-bit
// fields of tag 0x25 are looked up here.
constexpr auto kIsoExpansionNames = ValueNames({
    {0, "Off"}, {0x101, "Hi 0.3"}, {0x102, "Hi 0.5"}, {0x103, "Hi 0.7"}, {0x104, "Hi 1.0"},
    {0x105, "Hi 1.3"}, {0x106, "Hi 1.5"}, {0x107, "Hi 1.7"}, {0x108, "Hi 2.0"},
    {0x201, "Lo 0.3"}, {0x202, "Lo 0.5"}, {0x203, "Lo 0.7"}, {0x204, "Lo 1.0"},
});
// The Chinese names in these tables are UTF-8, which is why lookups turn them into text with
// QString::fromUtf8; reading them as Latin-1 would garble them.
constexpr auto kFlashNames = ValueNames({
    {0, "关闭"}, {1, "人工闪光"}, {7, "外部闪光"}, {8, "命令模式闪光"}, {9, "TTL模式闪光"},
});
constexpr auto kAfAreaModeNames = ValueNames({
    {0, "单个区域"}, {1, "动态区域"}, {2, "动态区域，跟踪目标"}, {3, "群组动态区域"},
    {4, "单个区域(宽)"}, {5, "动态区域(宽)"},
});
constexpr auto kAutoBracketReleaseNames = ValueNames({{0, "未知"}, {1, "自动释放"}, {2, "人工释放"}});
constexpr auto kPictureControlAdjustNames = ValueNames({
    {0, "Default Settings"}, {1, "Quick Adjust"}, {2, "Full Control"},
});
// The keys here and in the toning table are the raw bytes of the Picture Control record, with no
// 0x80 taken off as is done for its adjustment levels.
constexpr auto kFilterEffectNames = ValueNames({
    {0x80, "Off"}, {0x81, "Yellow"}, {0x82, "Orange"}, {0x83, "Red"}, {0x84, "Green"},
    {0xFF, "n/a"},
});
constexpr auto kToningEffectNames = ValueNames({
    {0x80, "B&W"}, {0x81, "Sepia"}, {0x82, "Cyanotype"}, {0x83, "Red"}, {0x84, "Yellow"},
    {0x85, "Green"}, {0x86, "Blue-green"}, {0x87, "Blue"}, {0x88, "Purple-blue"},
    {0x89, "Red-purple"}, {0xFF, "n/a"},
});
constexpr auto kRetouchNames = ValueNames({
    {0, "None"}, {3, "B & W"}, {4, "Sepia"}, {5, "Trim"}, {6, "Small Picture"},
    {7, "D-Lighting"}, {8, "Red Eye"}, {9, "Cyanotype"}, {10, "Sky Light"}, {11, "Warm Tone"},
    {12, "Color Custom"}, {13, "Image Overlay"},
});
// The key is the low half of a big-endian word, that is bytes 6 and 7 of the flash record: 5
// followed by 1 is 0x501.
constexpr auto kFlashUnitNames = ValueNames({
    {0x101, "SB-800 (or Metz 58 AF-1)"}, {0x103, "SB-800"}, {0x201, "SB-800"}, {0x204, "SB-600"},
    {0x205, "SB-600"}, {0x301, "SB-800 Remote Commander"}, {0x401, "SB-400"}, {0x402, "SB-400"},
    {0x404, "SB-400"}, {0x501, "SB-900"},
});
constexpr auto kFlashControlModeNames = ValueNames({
    {0, "Off"}, {1, "iTTL-BL"}, {2, "iTTL"}, {3, "Auto Aperture"}, {6, "Manual"},
    {7, "Repeating Flash"},
});
constexpr auto kMultiExposureNames = ValueNames({{0, "关闭"}, {1, "多重曝光"}, {2, "图像叠加"}});
constexpr auto kHighIsoNoiseNames = ValueNames({
    {0, "关闭"}, {1, "最小"}, {2, "弱"}, {3, "中"}, {4, "强"},
});
constexpr auto kAfArea2Names = ValueNames({
    {0, "Single Area"}, {4, "Dynamic Area"}, {7, "Dynamic Area (3D-tracking)"},
    {8, "Auto-area AF"},
});
// clang-format on

// The AF points of tag 0x88 (bits 0 to 10) and the shooting modes of tag
// 0x89 (bits 0 to 7); an empty name still takes its place in a joined text.
constexpr auto kAfPointNames = ValueNames({
    {0, "中"},
    {1, "上"},
    {2, "下"},
    {3, "左"},
    {4, "右"},
    {5, "左上"},
    {6, "右上"},
    {7, "左下"},
    {8, "右下"},
    {9, "远左"},
    {10, "远右"},
});
constexpr auto kShootingModeNames = ValueNames({
    {0, "连续"},
    {1, "延迟"},
    {2, "PC控制"},
    {3, ""},
    {4, "外部触发"},
    {5, "未使用LE-NR慢速"},
    {6, "白平衡触发"},
    {7, "IR控制"},
});

// The names of the set bits (a table of bit numbers, in bit order), each
// after the first behind "),".
QString JoinedBitNames(std::span<const ValueName> names, unsigned bits)
{
    // For the shooting modes, bits 0x03 give "连续),延迟". No set bit gives an empty text.
    QString text;
    bool first = true;
    for (const ValueName& bit : names) {
        // The table value is a shift count here, so it must stay below the width of an unsigned;
        // the two tables in use stop at 10 and 7.
        if (!(bits & (1u << bit.value)))
            continue;
        // A flag and not a test for empty text, because a name may itself be empty: bits 3 and 4
        // of the shooting modes give "),外部触发", where a test of the text would lose the separator.
        if (!first)
            text += QLatin1String("),");
        text += QString::fromUtf8(bit.name);
        first = false;
    }
    return text;
}

// Four bytes as characters (a version, say), ending early at a zero byte;
// nothing when the value is shorter.
std::optional<QString> FourChars(const ByteReader& v)
{
    const auto bytes = v.Span(0, 4);
    if (bytes.empty())
        return std::nullopt;
    QString text;
    for (std::byte b : bytes) {
        // A zero in the first place gives a text that is present but empty, which callers can tell
        // from the nullopt of a value that is too short.
        if (b == std::byte{0})
            break;
        // Each byte becomes the character with the same number, so bytes above 0x7F come out as
        // Latin-1.
        text += QChar(char16_t(std::uint8_t(b)));
    }
    return text;
}

// Three signed bytes a, b, c standing for a x (b / c); 0 when c is 0.
std::optional<float> SignedByteRatio(const ByteReader& v)
{
    const auto a = v.U8(0), b = v.U8(1), c = v.U8(2);
    if (!a || !b || !c)
        return std::nullopt;
    // Tested before the division, so that a zero divisor becomes a plain 0 and not an infinity or
    // NaN that would reach the formatted text.
    if (*c == 0)
        return 0.0f;
    // The bytes FC 01 06 are -4 x (1 / 6), about -0.667, which NikonEvText then shows as "-2/3".
    return float(std::int8_t(*a)) * (float(std::int8_t(*b)) / float(std::int8_t(*c)));
}

// A flash output byte: a compensation in sixths of a stop when `mask` of its
// bits is below 6 (then the row is a compensation and named so), else a power
// of two.
void RecordFlashOutput(MakerNoteSink& sink, std::uint32_t key, std::uint8_t raw, unsigned mask,
                       const char* compensationLabel)
{
    if ((raw & mask) < 6) {
        sink.Recordf(key, "%d", -int(std::int8_t(raw)) / 6);
        sink.Relabel(key, compensationLabel);
    } else {
        sink.Recordf(key, "%.0f", std::ldexp(1.0, raw / 6));
    }
}

// Records the table's name for a value. A value that could not be read and a code that is not
// listed both leave the row out, so callers can pass the result of a read straight in.
void RecordName(MakerNoteSink& sink, std::uint32_t key, std::span<const ValueName> table,
                std::optional<int> value)
{
    if (!value)
        return;
    if (const char* text = FindValueName(table, *value))
        sink.Record(key, QString::fromUtf8(text));
}

// Tag 0x11: the fixed fields of the preview directory the note embeds.
void DecodePreviewFields(const MakerNoteEntry& entry, MakerNoteSink& sink)
{
    // The count is in items while the offsets below are in bytes, so this is only a first filter;
    // each read still checks for itself that its bytes are there and leaves its row out if not.
    if (entry.count < 531)
        return;
    const ByteReader& v = entry.value;
    // The row keys of this tag are 0x11 followed by three digits of the TIFF tag the field stands
    // for: 0x11103 is Compression (0x103), 0x11128 is ResolutionUnit (0x128).
    RecordName(sink, 0x11103, kCompressionNames, v.U16(38));
    if (const auto x = v.U16(564))
        sink.Recordf(0x1111A, "%i", int(*x));
    if (const auto y = v.U16(566))
        sink.Recordf(0x1111B, "%i", int(*y));
    RecordName(sink, 0x11128, kResolutionUnitNames, v.U16(592));
    if (const auto length = v.U16(1028))
        sink.Recordf(0x11202, "%i", int(*length));
    RecordName(sink, 0x11213, kYCbCrPositionNames, v.U16(1062));
}

// Tag 0x23: the Picture Control record.
void DecodePictureControl(const ByteReader& v, MakerNoteSink& sink)
{
    // The two names end at their zero byte or at the value's end.
    if (v.Size() > 4)
        sink.Record(0x23004, DecodeCameraText(v.Bytes().subspan(4)));
    // The size test has to come before subspan, whose behaviour is undefined for an offset past
    // the end. Being strict, it also leaves out a name with no bytes at all.
    if (v.Size() > 24)
        sink.Record(0x23024, DecodeCameraText(v.Bytes().subspan(24)));
    RecordName(sink, 0x23048, kPictureControlAdjustNames, v.U8(48));
    // One adjustment byte and how to show it. The keys of this record spell the byte offset in
    // decimal digits, so offset 49 goes to 0x23049.
    struct Adjust
    {
        std::size_t at;
        std::uint32_t key;
        // Shown for the raw byte 0x80, which is level 0.
        const char* zeroText;
        // A printf format for the level, or empty for the signed default of NikonAdjustText. The
        // raw byte 0x83 is thus "3" for offset 50 but "+3" for the others.
        const char* format;
    };
    constexpr Adjust kAdjusts[] = {
        {49, 0x23049, "Normal", ""}, {50, 0x23050, "No Sharpening", "%d"},
        {51, 0x23051, "Normal", ""}, {52, 0x23052, "Normal", ""},
        {53, 0x23053, "Normal", ""}, {54, 0x23054, "None", ""},
    };
    for (const Adjust& a : kAdjusts)
        if (const auto raw = v.U8(a.at))
            sink.Record(a.key, NikonAdjustText(a.zeroText, a.format, *raw));
    RecordName(sink, 0x23055, kFilterEffectNames, v.U8(55));
    RecordName(sink, 0x23056, kToningEffectNames, v.U8(56));
    if (const auto saturation = v.U8(57)) {
        // 0xFF must be caught first, or it would be shown as level 127. Other bytes are centred on
        // 0x80, so 0x7E is -2.
        if (*saturation == 0xFF)
            sink.Record(0x23057, QStringLiteral("n/a"));
        else
            sink.Recordf(0x23057, "%d", int(*saturation) - 0x80);
    }
}

// Tag 0x24: time zone, daylight saving and date order.
void DecodeWorldTime(const ByteReader& v, MakerNoteSink& sink)
{
    if (const auto zone = v.U16(0)) {
        // The offset is signed minutes: 0xFED4 is -300 and gives "-05:00", and 330 gives "+05:30".
        const int minutes = std::int16_t(*zone);
        const int a = std::abs(minutes);
        // The sign is written apart from the digits, because an offset of -30 minutes has zero
        // hours and would otherwise lose its minus; it gives "-00:30".
        sink.Recordf(0x24000, "%s%.2d:%.2d", minutes < 0 ? "-" : "+", a / 60, a % 60);
    }
    RecordName(sink, 0x24002, NoYesNames, v.U8(2));
    RecordName(sink, 0x24003, kDateOrderNames, v.U8(3));
}

// Tag 0x88: AF area mode, the focus point and the points used.
void DecodeAfInfo(const ByteReader& v, MakerNoteSink& sink)
{
    RecordName(sink, 0x88001, kAfAreaModeNames, v.U8(0));
    // Byte 1 is a point number, while the mask below uses the same table for its bit numbers: 2
    // here and 0x0004 there both name "下".
    RecordName(sink, 0x88002, kAfPointNames, v.U8(1));
    // The mask is big-endian in little-endian notes too.
    if (const auto used = v.U16BE(2))
        sink.Record(0x88003, JoinedBitNames(kAfPointNames, *used));
}

// Tag 0xA8: the flash information record of versions 0100, 0102 and 0103.
void DecodeFlashInfo(const ByteReader& v, MakerNoteSink& sink)
{
    const auto versionText = FourChars(v);
    if (!versionText)
        return;
    // Recorded before the version is checked, so a record of another version still shows its
    // version row, and nothing else.
    sink.Record(0xA8000, *versionText);
    const int version = LeadingInt(*versionText);
    if (version != 100 && version != 102 && version != 103)
        return;

    // Read big-endian whatever the order of the note, so that the constants below show bytes 4 to
    // 7 as they lie in the record.
    if (const auto source = v.U32BE(4)) {
        switch (*source) {
        case 0x02300000:
        case 0x02320000:
        case 0x2E000000:
        case 0x36000000:
            sink.Record(0xA8004, QStringLiteral("Internal"));
            break;
        case 0:
        case 0x48000000:
        case 0x4E000000:
            sink.Record(0xA8004, QStringLiteral("(none)"));
            break;
        default:
            break;
        }
        // The low half names an external unit, 0x0501 being the SB-900. The words listed in the
        // switch all have a low half of zero, which the table does not hold, so at most one of the
        // two steps writes this row.
        RecordName(sink, 0xA8004, kFlashUnitNames, int(*source & 0xFFFF));
    }
    // The keys of this record are not byte offsets: byte 8 goes to 0xA8007, and byte 9 is split
    // over two rows.
    if (const auto b8 = v.U8(8))
        sink.Record(0xA8007, QString::fromLatin1(*b8 & 0x80 ? "On" : "Off"));
    if (const auto b9 = v.U8(9)) {
        sink.Record(0xA8008, QString::fromLatin1(*b9 & 0x80 ? "On" : "Off"));
        // The top bit was the flag of the row before, so it is masked off here: 0x81 gives "On"
        // and then "iTTL-BL".
        RecordName(sink, 0xA8009, kFlashControlModeNames, *b9 & 0x7F);
    }
    if (const auto b10 = v.U8(10))
        RecordFlashOutput(sink, 0xA8010, *b10, 0x7F, "闪光补偿");

    // Version 103 gets none of these three rows. In version 102 the fields sit one byte later than
    // in version 100, so the focal length is at byte 12 and not 11.
    if (version != 103) {
        const std::size_t d = version == 102 ? 1 : 0;
        if (const auto focal = v.U8(11 + d))
            sink.Recordf(0xA8011, "%d mm", int(*focal));
        if (const auto rate = v.U8(12 + d))
            sink.Recordf(0xA8012, "%d", int(*rate));
        if (const auto repeat = v.U8(13 + d))
            sink.Recordf(0xA8013, "%d", int(*repeat));
    }
    // The shift of the group fields is 0, 1 or 2 for versions 100, 102 and 103, which puts the
    // first mode at byte 15, 16 or 17. Version 100 is kept apart because 100 - 101 would wrap to a
    // huge offset.
    const std::size_t e = version == 100 ? 0 : std::size_t(version - 101);
    if (const auto a = v.U8(15 + e))
        RecordName(sink, 0xA8014, kFlashControlModeNames, *a & 0x0F);
    // One byte holds two modes, the low half for 0xA8015 and the high half for 0xA8016: 0x62 gives
    // "iTTL" and "Manual". Version 100 has no row for the high half.
    if (const auto b = v.U8(16 + e)) {
        RecordName(sink, 0xA8015, kFlashControlModeNames, *b & 0x0F);
        if (version != 100)
            RecordName(sink, 0xA8016, kFlashControlModeNames, *b >> 4);
    }
    if (const auto groupA = v.U8(17 + e))
        RecordFlashOutput(sink, 0xA8017, *groupA, 0x0F, "闪光A补偿");
    if (const auto groupB = v.U8(18 + e))
        RecordFlashOutput(sink, 0xA8018, *groupB, 0x0F, "闪光B补偿");
    if (version != 100)
        if (const auto groupC = v.U8(19 + e))
            RecordFlashOutput(sink, 0xA8019, *groupC, 0x0F, "闪光C补偿");
}

// Tag 0xB0: multiple exposure.
void DecodeMultiExposure(const ByteReader& v, MakerNoteSink& sink)
{
    if (const auto version = FourChars(v))
        sink.Record(0xB0001, *version);
    if (const auto mode = v.U32(4)) {
        // A mode that is not listed is shown with its number, where RecordName would leave the row
        // out.
        if (const char* name = FindValueName(kMultiExposureNames, *mode))
            sink.Record(0xB0002, QString::fromUtf8(name));
        else
            sink.Recordf(0xB0002, "未知:%u", *mode);
    }
    if (const auto shots = v.U32(8))
        sink.Recordf(0xB0003, "%u", *shots);
    if (const auto gain = v.U32(12))
        sink.Record(0xB0004, QString::fromUtf8(*gain != 0 ? "开启" : "关闭"));
}

// Tag 0xB7: AF information 2, with the 51 points of a five-row grid.
void DecodeAfInfo2(const ByteReader& v, MakerNoteSink& sink)
{
    RecordName(sink, 0xB7005, kAfArea2Names, v.U8(5));
    RecordName(sink, 0xB7006, OffOnNames, v.U8(6));
    // Each point's bit in the 56-bit mask of bytes 8 to 14: byte (code >> 4),
    // bit (code & 0x0F); rows A and E hold 9 points, B to D 11.
    struct Row
    {
        char letter;
        std::uint8_t codes[11];
        // How many codes are in use. Rows A and E leave the last two places at zero, and zero is
        // itself a valid code, that of point C6, so the loop has to stop at this count and cannot
        // look for an end mark.
        int points;
    };
    // The point number is the place in the row plus one. B1 has code 0x61, so its bit is bit 1 of
    // mask byte 6, which is byte 14 of the value. No code may have a high digit above 6, as the
    // mask is 7 bytes long.
    constexpr Row kRows[] = {
        {'A', {0x55, 0x50, 0x43, 0x14, 0x02, 0x07, 0x21, 0x26, 0x33}, 9},
        {'B', {0x61, 0x54, 0x47, 0x42, 0x13, 0x01, 0x06, 0x20, 0x25, 0x32, 0x37}, 11},
        {'C', {0x60, 0x53, 0x46, 0x41, 0x12, 0x00, 0x05, 0x17, 0x24, 0x31, 0x36}, 11},
        {'D', {0x62, 0x56, 0x51, 0x44, 0x15, 0x03, 0x10, 0x22, 0x27, 0x34, 0x40}, 11},
        {'E', {0x57, 0x52, 0x45, 0x16, 0x04, 0x11, 0x23, 0x30, 0x35}, 9},
    };
    // All seven bytes or none: a value that ends inside the mask gets no row of points.
    if (const auto mask = v.Span(8, 7); !mask.empty()) {
        QString points;
        for (const Row& row : kRows) {
            for (int n = 0; n < row.points; ++n) {
                // Our own table, the index checked against its size.
                // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
                const std::uint8_t code = row.codes[n];
                if (std::uint8_t(mask[code >> 4]) & (1u << (code & 0x0F)))
                    points += QString::asprintf("%c%i,", row.letter, n + 1);
            }
        }
        // Takes off the comma behind the last point, as in "C5,C6,". With no point set the text is
        // empty already and stays so, and the row is still recorded.
        points.chop(1);
        sink.Record(0xB7008, points);
    }
    if (const auto version = FourChars(v))
        sink.Record(0xB7000, *version);
}

// Tag 0xB8: file information.
void DecodeFileInfo(const ByteReader& v, MakerNoteSink& sink)
{
    if (const auto version = FourChars(v))
        sink.Record(0xB8000, *version);
    // The precision pads with zeros and does not cut: directory 5 becomes "005", and file 12
    // becomes "0012" below.
    if (const auto directory = v.U16(6))
        sink.Recordf(0xB8006, "%.3d", int(*directory));
    if (const auto file = v.U16(8))
        sink.Recordf(0xB8008, "%.4d", int(*file));
}

// Tag 0x84: focal range and apertures, "18-70mm F/3.5-4.5".
QString LensRangeText(const MakerNoteEntry& entry)
{
    // The value must be four unsigned rationals: two focal lengths, then two apertures. If the
    // count differs or one of them is unusable, the whole text is empty and no half range is
    // shown.
    if (entry.count != 4)
        return {};
    const ByteReader& v = entry.value;
    std::array<std::uint32_t, 4> n{}, d{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        const auto num = v.U32(8 * i), den = v.U32(8 * i + 4);
        // The zero test protects the integer divisions below, which would otherwise be undefined.
        if (!num || !den || *den == 0)
            return {};
        n.at(i) = *num;
        d.at(i) = *den;
    }
    // The formatted texts are compared, not the numbers, so a range whose ends look alike is
    // written once: 50 and 50 with 1.4 and 1.4 give "50mm F/1.4".
    auto pair = [](const QString& a, const QString& b) { return a == b ? a : a + u'-' + b; };
    // Integer division drops a fraction of a millimetre, so 185/10 is shown as 18.
    const QString focal =
        pair(QString::asprintf("%u", n[0] / d[0]), QString::asprintf("%u", n[1] / d[1]));
    const QString aperture = pair(QString::asprintf("%.1f", double(n[2]) / d[2]),
                                  QString::asprintf("%.1f", double(n[3]) / d[3]));
    return focal + QLatin1String("mm F/") + aperture;
}

// Tag 0x19: a signed rational as an exposure value.
QString BracketText(const ByteReader& v)
{
    const auto num = v.U32(0), den = v.U32(4);
    if (!num || !den)
        return {};
    // Widened to 64 bits before the absolute value is taken, since the lowest 32-bit number has no
    // positive counterpart in 32 bits.
    const std::int64_t n = std::int32_t(*num), d = std::int32_t(*den);
    if (d == 0)
        return NikonEvText(0.0f);
    const float value = float(std::llabs(n)) / float(std::llabs(d));
    // The result is negative when just one of the two parts is: -2/6 gives "-1/3" and -2/-6 gives
    // "+1/3". A zero numerator over a negative denominator gives -0, which NikonEvText shows as
    // "0".
    return NikonEvText((n < 0) != (d < 0) ? -value : value);
}

// Formats seven 16-bit numbers: an on flag, two sizes and a position. The values 1, 4000, 3000,
// 2000, 1500, 1000, 750 give "ON (4000x3000 cropped to 2000x1500 at pixel 1000,750)". A wrong
// count gives the text for unknown, but missing bytes give an empty one.
QString TimeLapseText(const MakerNoteEntry& entry)
{
    if (entry.count != 7)
        return QStringLiteral("未知");
    std::array<unsigned, 7> u{};
    for (std::size_t i = 0; i < u.size(); ++i) {
        const auto value = entry.value.U16(2 * i);
        if (!value)
            return {};
        u.at(i) = *value;
    }
    return QString::asprintf("%s (%ux%u cropped to %ux%u at pixel %u,%u)", u[0] ? "ON" : "OFF",
                             u[1], u[2], u[3], u[4], u[5], u[6]);
}

// Puts together the names of the retouch steps. The first step is named even when it is 0, so a
// list of zeros reads "None"; later zeros are skipped, so 5, 0, 0 reads "Trim". Codes that are not
// listed add nothing.
QString RetouchHistoryText(const MakerNoteEntry& entry)
{
    const auto first = entry.value.U16(0);
    if (!first)
        return {};
    QString text = NikonRetouchName(*first);
    for (std::uint32_t i = 1; i < entry.count; ++i) {
        const auto step = entry.value.U16(2 * std::size_t(i));
        // If the count promises more steps than there are bytes, the names found so far are kept.
        if (!step)
            break;
        if (*step != 0)
            text += NikonRetouchName(*step);
    }
    return text;
}

// Gets the number by way of text: the value is formatted as any TIFF value would be, in the note's
// byte order, and the resulting fraction is parsed back. A value of 610/100 gives "6.10 um"; one
// that does not parse as a fraction, or has a zero denominator, gives an empty text.
QString PixelSizeText(const MakerNoteEntry& entry, std::uint16_t order)
{
    QString raw;
    FormatTiffValue(raw, order, entry.value.Bytes(), entry.tag, entry.type, entry.count, true,
                    QChar());
    int numerator = 0, denominator = 0;
    if (!ParseRationalText(raw, &numerator, &denominator) || denominator == 0)
        return {};
    return QString::asprintf("%.2f um", double(numerator) / denominator);
}

// The one text of a tag that shows one row; empty when its value is not
// listed or its bytes are missing.
QString TagText(const MakerNoteEntry& entry, int value, MakerNoteSink& sink)
{
    const ByteReader& v = entry.value;
    // Gives an empty text both for a missing value and for a code that is not listed, which
    // DecodeNikonMakerNote takes as not decoded.
    auto named = [](std::span<const ValueName> table, std::optional<int> raw) {
        const char* text = raw ? FindValueName(table, *raw) : nullptr;
        return text ? QString::fromUtf8(text) : QString();
    };
    switch (entry.tag) {
    case 0x01:
        return FourChars(v).value_or(QString());
    case 0x02:
    case 0x13: {
        const auto first = v.U16(0), second = v.U16(2);
        if (!first || !second)
            return {};
        // Only the second number is shown, and "AUTO" needs both to be zero: 0, 0 gives "AUTO" and
        // 0, 400 gives "400".
        return *first == 0 && *second == 0 ? QStringLiteral("AUTO")
                                           : QString::asprintf("%u", unsigned(*second));
    }
    case 0x0D:
    case 0x12:
        if (const auto ratio = SignedByteRatio(v))
            return NikonEvText(*ratio);
        return {};
    // Read the same way as tags 0x0D and 0x12, but shown as a signed decimal and not as a
    // fraction: 3 x (1 / 2) is "+1.5" here and "+3/2" there.
    case 0x0E:
        if (const auto ratio = SignedByteRatio(v))
            return QString::asprintf("%+.1f", double(*ratio));
        return {};
    case 0x16: {
        const auto a = v.U16(0), b = v.U16(2), c = v.U16(4), d = v.U16(6);
        if (entry.count != 4 || !a || !b || !c || !d)
            return {};
        return QString::asprintf("%u %u %u %u", unsigned(*a), unsigned(*b), unsigned(*c),
                                 unsigned(*d));
    }
    case 0x18:
        if (const auto ratio = SignedByteRatio(v))
            return QString::asprintf("%.1f", double(*ratio));
        return {};
    case 0x19:
        return BracketText(v);
    case 0x1B:
        return TimeLapseText(entry);
    case 0x1E:
        return named(kColorSpaceNames, v.U16(0));
    case 0x20:
        return named(OffOnNames, value);
    case 0x22:
        return named(kDLightingNames, value);
    case 0x2A:
        return named(kVignetteNames, value);
    case 0x84:
        return LensRangeText(entry);
    case 0x87:
        return named(kFlashNames, value);
    case 0x89:
        // Masked to the eight bits the table names. With none of them set the text is empty, so
        // the tag counts as not decoded.
        return JoinedBitNames(kShootingModeNames, unsigned(value) & 0xFF);
    case 0x8A:
        return named(kAutoBracketReleaseNames, v.U16(0));
    case 0x8B: {
        const auto a = v.U8(0), b = v.U8(1), c = v.U8(2);
        if (!a || !b || !c)
            return {};
        // The bytes are taken as unsigned here, unlike in SignedByteRatio: 72, 1, 12 gives 72 x (1
        // / 12), shown as "6.00".
        const double f = *c == 0 ? 0.0 : *a * (double(*b) / *c);
        return QString::asprintf("%.2f", f);
    }
    case 0x99: {
        const auto x = v.U16(0), y = v.U16(2);
        if (!x || !y)
            return {};
        return QString::asprintf("%u,%u", unsigned(*x), unsigned(*y));
    }
    case 0x9A:
        return PixelSizeText(entry, sink.ByteOrder());
    case 0x9E:
        return RetouchHistoryText(entry);
    case 0xB1:
        return named(kHighIsoNoiseNames, v.U16(0));
    default:
        return {};
    }
}

} // namespace

// Shows an exposure value as a whole number, a half or a third where it is one to within about a
// thousandth, and otherwise as a decimal with three digits: 1.5 gives "+3/2" and 0.4 gives "+0.4".
QString NikonEvText(float v)
{
    // Moves the value slightly away from zero, because the int conversions below cut towards zero:
    // a 2/3 stored a little low would otherwise give 1 and not 2 when tripled.
    const float r = v * 1.00001f;
    if (r == 0.0f)
        return QStringLiteral("0");
    // Past the range of an int no fraction of thirds or halves is told apart.
    if (std::fabs(r) < 1e6f) {
        // Whole numbers are tried before halves and thirds, or 1 would come out as "+2/2".
        // Dividing the cut number by the uncut one gives a positive ratio for negative values too,
        // so one test serves both signs.
        const int a = int(r);
        if (float(a) / r > 0.999f)
            return QString::asprintf("%+d", a);
        const int b = int(2 * r);
        if (float(b) / (2 * r) > 0.999f)
            return QString::asprintf("%+d/2", b);
        const int c = int(3 * r);
        if (float(c) / (3 * r) > 0.999f)
            return QString::asprintf("%+d/3", c);
    }
    return QString::asprintf("%+.3g", double(r));
}

// Turns a Picture Control byte into text. Levels are centred on 0x80, so 0x82 is +2 and 0x7E is
// -2, and three raw bytes have texts of their own. They are sorted out first, as 0x00 and 0xFF
// would otherwise read as -128 and 127.
QString NikonAdjustText(const char* zeroText, const char* format, std::uint8_t raw)
{
    switch (raw) {
    case 0x80:
        return QString::fromUtf8(zeroText);
    case 0xFF:
        return QStringLiteral("n/a");
    case 0x00:
        return QStringLiteral("Auto");
    default:
        break;
    }
    const int level = int(raw) - 0x80;
    // The format is only known at run time, so nothing checks it against its argument: it must
    // take exactly one int. A null or empty one selects the signed default.
    if (format && *format)
        return QString::asprintf(format, level);
    return QString::asprintf("%+i", level);
}

// Returns an empty text for a code that is not listed, so that RetouchHistoryText can append the
// result without a test.
QString NikonRetouchName(int v)
{
    const char* text = FindValueName(kRetouchNames, v);
    return text ? QString::fromUtf8(text) : QString();
}

// Decodes one entry. Tags that make several rows have their own function, and the rest go through
// TagText. True means the entry is dealt with, even if no row came of it; false means it is not,
// as for a tag unknown here or a code without a name.
bool DecodeNikonMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const ByteReader& v = entry.value;
    switch (entry.tag) {
    // These tags count as dealt with but get no row from this decoder.
    case 0x0C:
    case 0x97:
    case 0xE0E:
    case 0xE10:
        return true;
    case 0x11:
        DecodePreviewFields(entry, sink);
        return true;
    case 0x1F:
        if (const auto version = FourChars(v))
            sink.Record(0x1F000, *version);
        RecordName(sink, 0x1F004, kVrNames, v.U8(4));
        return true;
    case 0x23:
        DecodePictureControl(v, sink);
        return true;
    case 0x24:
        DecodeWorldTime(v, sink);
        return true;
    case 0x25:
        RecordName(sink, 0x25004, kIsoExpansionNames, v.U16(4));
        RecordName(sink, 0x25010, kIsoExpansionNames, v.U16(10));
        return true;
    case 0x83: {
        const auto type = v.U8(0);
        if (!type)
            return false;
        // The raw type byte is also handed to the sink, apart from the text made of its flags
        // below.
        sink.SetNikonLensType(*type);
        // The text starts with a space, so it is not empty even when no flag is set, and a row is
        // always recorded. Type 0x0E has the flags 8, 2 and 4 and gives " VR DG".
        QString text = QStringLiteral(" ");
        if (*type & 0x01)
            text += QLatin1String("MF");
        if (*type & 0x08)
            text += QLatin1String("VR ");
        if (*type & 0x02)
            text += u'D';
        if (*type & 0x04)
            text += u'G';
        sink.Record(0x83, text);
        return true;
    }
    case 0x88:
        DecodeAfInfo(v, sink);
        return true;
    case 0x91:
    case 0x98: {
        // A block too short for its version is shown as it is.
        if (!v.Has(0, 4))
            return false;
        if (entry.tag == 0x91)
            DecodeNikonShotInfo(v, entry.mayDefer, sink);
        else
            DecodeNikonLensData(v, entry.mayDefer, sink);
        // The decoder above has run in either case, so a false here does not mean that no rows
        // were written.
        return entry.mayDefer;
    }
    case 0xA8:
        DecodeFlashInfo(v, sink);
        return true;
    case 0xB0:
        DecodeMultiExposure(v, sink);
        return true;
    case 0xB7:
        DecodeAfInfo2(v, sink);
        return true;
    case 0xB8:
        DecodeFileInfo(v, sink);
        return true;
    default:
        break;
    }
    // The row key is the bare tag here, while the tags with several rows append three more digits
    // to theirs. An empty text is never recorded; it is reported as false instead.
    const QString text = TagText(entry, sink.IntValue(entry), sink);
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}
