// Olympus maker notes (also Epson's, and the Sony and Minolta notes of the
// same layout): the top-level tags, the five sub-directories (equipment,
// camera settings, raw development, image processing, focus), the lens name
// from the equipment directory, and the two ways a note is placed when no
// probe of its offsets hit: the entry reader for notes whose sub-directories
// are entries of type 13, and the locator that reads the start of the file.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/OlympusLensTable.h"
#include "makernotes/ValueNames.h"
#include "metadata/ValueTexts.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace {

constexpr std::uint32_t kEquipment = 0x2010;
constexpr std::uint32_t kCameraSettings = 0x2020;
constexpr std::uint32_t kRawDevelopment = 0x2030;
constexpr std::uint32_t kImageProcessing = 0x2040;
constexpr std::uint32_t kFocusInfo = 0x2050;
constexpr std::uint32_t kLensKey = 0x2010201;
constexpr std::uint32_t kExtenderKey = 0x2010301;
// A sub-directory entry whose type has no size is a sub-directory itself.
constexpr std::uint16_t kTiffIfd = 13;
// The locator reads this much of the start of the picture file.
constexpr std::size_t kLocatorWindow = 65536;
// How far past its stored offset the camera text may stand in the file.
constexpr unsigned kLocatorMaxShift = 48;

struct OlympusValueName
{
    std::uint32_t key; // top-level tag, or Sub(sub-directory, tag)
    int value;
    const char* text;
};

// The row key of a sub-directory entry, as the summary fields read them
// (0x2010201 the lens, 0x2020509 the scene mode).
constexpr std::uint32_t Sub(std::uint32_t subTag, std::uint32_t tag)
{
    return (subTag << 12) | tag;
}

constexpr OlympusValueName kOlympusValueNames[] = {
    {0x0202, 0, "Off"},
    {0x0202, 1, "On"},
    {0x0202, 2, "Super Macro"},
    {0x0302, 0, "Off"},
    {0x0302, 1, "On"},
    {0x0302, 2, "On(预设)"},
    {0x1005, 0, "无"},
    {0x1005, 1, "内部"},
    {0x1005, 4, "外部"},
    {0x1005, 5, "内部+ 外部"},
    {0x100A, 0, "正常"},
    {0x100A, 1, "微距"},
    {0x100B, 0, "自动"},
    {0x100B, 1, "人工"},
    {0x100F, 0, "Normal"},
    {0x100F, 1, "Hard"},
    {0x100F, 2, "Soft"},
    {0x1029, 0, "High"},
    {0x1029, 1, "Normal"},
    {0x1029, 2, "Low"},
    {0x1039, 0, "交替"},
    {0x1039, 1, "递增"},
    {Sub(kEquipment, 0x1000), 0, "None"},
    {Sub(kEquipment, 0x1000), 2, "Simple E-System"},
    {Sub(kEquipment, 0x1000), 3, "E-System"},
    {Sub(kEquipment, 0x1001), 0, "None"},
    {Sub(kEquipment, 0x1001), 1, "FL-20"},
    {Sub(kEquipment, 0x1001), 2, "FL-50"},
    {Sub(kEquipment, 0x1001), 3, "RF-11"},
    {Sub(kEquipment, 0x1001), 4, "TF-22"},
    {Sub(kEquipment, 0x1001), 5, "FL-36"},
    {Sub(kCameraSettings, 0x0200), 1, "Manual"},
    {Sub(kCameraSettings, 0x0200), 2, "Program"},
    {Sub(kCameraSettings, 0x0200), 3, "Aperture-priority AE"},
    {Sub(kCameraSettings, 0x0200), 4, "Shutter speed priority AE"},
    {Sub(kCameraSettings, 0x0200), 5, "Program-shift"},
    {Sub(kCameraSettings, 0x0202), 2, "Center Weighted"},
    {Sub(kCameraSettings, 0x0202), 3, "Spot"},
    {Sub(kCameraSettings, 0x0202), 5, "ESP"},
    {Sub(kCameraSettings, 0x0202), 261, "Pattern+AF"},
    {Sub(kCameraSettings, 0x0202), 515, "Spot+Highlight control"},
    {Sub(kCameraSettings, 0x0202), 1027, "Spot+Shadow control"},
    {Sub(kCameraSettings, 0x0301), 0, "Single AF"},
    {Sub(kCameraSettings, 0x0301), 1, "Sequential shooting AF"},
    {Sub(kCameraSettings, 0x0301), 2, "Continuous AF"},
    {Sub(kCameraSettings, 0x0301), 3, "Multi AF"},
    {Sub(kCameraSettings, 0x0301), 10, "MF"},
    {Sub(kCameraSettings, 0x0500), 0, "Auto"},
    {Sub(kCameraSettings, 0x0500), 16, "7500K (Fine Weather with Shade)"},
    {Sub(kCameraSettings, 0x0500), 17, "6000K (Cloudy)"},
    {Sub(kCameraSettings, 0x0500), 18, "5300K (Fine Weather)"},
    {Sub(kCameraSettings, 0x0500), 20, "3000K (Tungsten light)"},
    {Sub(kCameraSettings, 0x0500), 21, "3600K (Tungsten light-like)"},
    {Sub(kCameraSettings, 0x0500), 33, "6600K (Daylight fluorescent)"},
    {Sub(kCameraSettings, 0x0500), 34, "4500K (Neutral white fluorescent)"},
    {Sub(kCameraSettings, 0x0500), 35, "4000K (Cool white fluorescent)"},
    {Sub(kCameraSettings, 0x0500), 48, "3600K (Tungsten light-like)"},
    {Sub(kCameraSettings, 0x0500), 256, "Custom WB 1"},
    {Sub(kCameraSettings, 0x0500), 257, "Custom WB 2"},
    {Sub(kCameraSettings, 0x0500), 258, "Custom WB 3"},
    {Sub(kCameraSettings, 0x0500), 259, "Custom WB 4"},
    {Sub(kCameraSettings, 0x0500), 512, "Custom WB 5400K"},
    {Sub(kCameraSettings, 0x0500), 513, "Custom WB 2900K"},
    {Sub(kCameraSettings, 0x0500), 514, "Custom WB 8000K"},
    {Sub(kCameraSettings, 0x0504), 0, "Off"},
    {Sub(kCameraSettings, 0x0504), 1, "CM1 (Red Enhance)"},
    {Sub(kCameraSettings, 0x0504), 2, "CM2 (Green Enhance)"},
    {Sub(kCameraSettings, 0x0504), 3, "CM3 (Blue Enhance)"},
    {Sub(kCameraSettings, 0x0504), 4, "CM4 (Skin Tones)"},
    {Sub(kCameraSettings, 0x0507), 0, "sRGB"},
    {Sub(kCameraSettings, 0x0507), 1, "Adobe RGB"},
    {Sub(kCameraSettings, 0x0507), 2, "Pro Photo RGB"},
    {Sub(kCameraSettings, 0x0509), 0, "Standard"},
    {Sub(kCameraSettings, 0x0509), 6, "Auto"},
    {Sub(kCameraSettings, 0x0509), 7, "Sport"},
    {Sub(kCameraSettings, 0x0509), 8, "Portrait"},
    {Sub(kCameraSettings, 0x0509), 9, "Landscape+Portrait"},
    {Sub(kCameraSettings, 0x0509), 16, "Landscape+Portrait"},
    {Sub(kCameraSettings, 0x0509), 10, "Landscape"},
    {Sub(kCameraSettings, 0x0509), 11, "Night scene"},
    {Sub(kCameraSettings, 0x0509), 13, "Panorama"},
    {Sub(kCameraSettings, 0x0509), 17, "Night+Portrait"},
    {Sub(kCameraSettings, 0x0509), 19, "Fireworks"},
    {Sub(kCameraSettings, 0x0509), 20, "Sunset"},
    {Sub(kCameraSettings, 0x0509), 22, "Macro"},
    {Sub(kCameraSettings, 0x0509), 25, "Documents"},
    {Sub(kCameraSettings, 0x0509), 26, "Museum"},
    {Sub(kCameraSettings, 0x0509), 28, "Beach&Snow"},
    {Sub(kCameraSettings, 0x0509), 30, "Candle"},
    {Sub(kCameraSettings, 0x0509), 35, "Underwater Wide1"},
    {Sub(kCameraSettings, 0x0509), 36, "Underwater Macro"},
    {Sub(kCameraSettings, 0x0509), 39, "High Key"},
    {Sub(kCameraSettings, 0x0509), 40, "Digital Image Stabilization"},
    {Sub(kCameraSettings, 0x0509), 44, "Underwater Wide2"},
    {Sub(kCameraSettings, 0x0509), 45, "Low Key"},
    {Sub(kCameraSettings, 0x0509), 46, "Children"},
    {Sub(kCameraSettings, 0x0509), 48, "Nature Macro"},
    {Sub(kCameraSettings, 0x050A), 0, "Off"},
    {Sub(kCameraSettings, 0x050A), 1, "Noise Reduction"},
    {Sub(kCameraSettings, 0x050A), 2, "Noise Filter"},
    {Sub(kCameraSettings, 0x050A), 3, "Noise Reduction + Noise Filter"},
    {Sub(kCameraSettings, 0x050A), 4, "Noise Filter (ISO Boost)"},
    {Sub(kCameraSettings, 0x050A), 5, "Noise Reduction + Noise Filter (ISO Boost)"},
    {Sub(kCameraSettings, 0x0520), 1, "Vivid"},
    {Sub(kCameraSettings, 0x0520), 2, "Natural"},
    {Sub(kCameraSettings, 0x0520), 3, "Muted"},
    {Sub(kCameraSettings, 0x0520), 256, "Monotone"},
    {Sub(kCameraSettings, 0x0520), 512, "Sepia"},
    {Sub(kCameraSettings, 0x0525), 0, "n/a"},
    {Sub(kCameraSettings, 0x0525), 1, "Neutral"},
    {Sub(kCameraSettings, 0x0525), 2, "Yellow"},
    {Sub(kCameraSettings, 0x0525), 3, "Orange"},
    {Sub(kCameraSettings, 0x0525), 4, "Red"},
    {Sub(kCameraSettings, 0x0525), 5, "Green"},
    {Sub(kCameraSettings, 0x0526), 0, "n/a"},
    {Sub(kCameraSettings, 0x0526), 1, "Neutral"},
    {Sub(kCameraSettings, 0x0526), 2, "Sepia"},
    {Sub(kCameraSettings, 0x0526), 3, "Blue"},
    {Sub(kCameraSettings, 0x0526), 4, "Purple"},
    {Sub(kCameraSettings, 0x0526), 5, "Green"},
    {Sub(kCameraSettings, 0x0603), 1, "SQ"},
    {Sub(kCameraSettings, 0x0603), 2, "HQ"},
    {Sub(kCameraSettings, 0x0603), 3, "SHQ"},
    {Sub(kCameraSettings, 0x0603), 4, "RAW"},
    {Sub(kRawDevelopment, 0x0101), 1, "Color Temperature"},
    {Sub(kRawDevelopment, 0x0101), 2, "Gray Point"},
    {Sub(kRawDevelopment, 0x0109), 0, "sRGB"},
    {Sub(kRawDevelopment, 0x0109), 1, "Adobe RGB"},
    {Sub(kRawDevelopment, 0x0109), 2, "Pro Photo RGB"},
    {Sub(kRawDevelopment, 0x010B), 0, "High Speed"},
    {Sub(kRawDevelopment, 0x010B), 1, "High Function"},
    {Sub(kRawDevelopment, 0x010C), 1, "Vivid"},
    {Sub(kRawDevelopment, 0x010C), 2, "Natural"},
    {Sub(kRawDevelopment, 0x010C), 3, "Muted"},
    {Sub(kRawDevelopment, 0x010C), 256, "Monotone"},
    {Sub(kRawDevelopment, 0x010C), 512, "Sepia"},
    {Sub(kRawDevelopment, 0x0110), 1, "Neutral"},
    {Sub(kRawDevelopment, 0x0110), 2, "Yello"},
    {Sub(kRawDevelopment, 0x0110), 3, "Orange"},
    {Sub(kRawDevelopment, 0x0110), 4, "Red"},
    {Sub(kRawDevelopment, 0x0110), 5, "Green"},
    {Sub(kRawDevelopment, 0x0111), 1, "Neutral"},
    {Sub(kRawDevelopment, 0x0111), 2, "Sepia"},
    {Sub(kRawDevelopment, 0x0111), 3, "Blue"},
    {Sub(kRawDevelopment, 0x0111), 4, "Purple"},
    {Sub(kRawDevelopment, 0x0111), 5, "Green"},
    {Sub(kFocusInfo, 0x1204), 0, "反射或关闭"},
    {Sub(kFocusInfo, 0x1204), 1, "直接"},
};

// White balance (tag 0x1015) by b + 16 a - 34 of its two values (a, b).
constexpr const char* kOlympusWhiteBalanceNames[] = {
    "3000 Kelvin", "3700 Kelvin", "4000 Kelvin", "4500 Kelvin", "5500 Kelvin",
    "6500 Kelvin", "7500 Kelvin", nullptr,       nullptr,       nullptr,
    nullptr,       nullptr,       nullptr,       nullptr,       "One-touch",
};

// The AF point of the E-3 focus directory: position (low five bits), target.
constexpr const char* kOlympusAfPositionNames[] = {
    "(none)",
    "Top-left (horizontal)",
    "Top-center (horizontal)",
    "Top-right (horizontal)",
    "Left (horizontal)",
    "Mid-left (horizontal)",
    "Center (horizontal)",
    "Mid-right (horizontal)",
    "Right (horizontal)",
    "Bottom-left (horizontal)",
    "Bottom-center (horizontal)",
    "Bottom-right (horizontal)",
    "Top-left (vertical)",
    "Top-center (vertical)",
    "Top-right (vertical)",
    "Left (vertical)",
    "Mid-left (vertical)",
    "Center (vertical)",
    "Mid-right (vertical)",
    "Right (vertical)",
    "Bottom-left (vertical)",
    "Bottom-center (vertical)",
    "Bottom-right (vertical)",
};
constexpr OlympusValueName kOlympusAfTargetNames[] = {
    {0, 0, "Single Target"},
    {0, 64, "All Target"},
    {0, 128, "Dynamic Single Target"},
};
// The AF point of other models.
constexpr OlympusValueName kOlympusAfPointNames[] = {
    {0, 0, "左"}, {0, 1, "中"}, {0, 2, "右"}, {0, 3, "中"}, {0, 255, "未知"},
};

// Camera-settings tags whose 0 and 1 read as No/Yes and as Off/On.
constexpr std::uint16_t kCameraSettingsNoYes[] = {0x0100, 0x0303};
constexpr std::uint16_t kCameraSettingsOffOn[] = {0x0201, 0x0300, 0x0302, 0x050B, 0x050C, 0x0902};
// Camera-settings tags of three signed values shown as a range.
constexpr std::uint16_t kCameraSettingsRanges[] = {0x0505, 0x0506, 0x0521, 0x0523, 0x0524};
// Equipment tags that hold text.
constexpr std::uint16_t kEquipmentTexts[] = {0x0100, 0x0101, 0x0102, 0x0202,
                                             0x0302, 0x0303, 0x1003};

template <std::size_t N>
const char* FindName(const OlympusValueName (&table)[N], std::uint32_t key, int value)
{
    for (const OlympusValueName& row : table)
        if (row.key == key && row.value == value)
            return row.text;
    return nullptr;
}

template <std::size_t N> bool Contains(const std::uint16_t (&tags)[N], std::uint32_t tag)
{
    for (std::uint16_t t : tags)
        if (t == tag)
            return true;
    return false;
}

QString Name(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Where the out-of-line values of a sub-directory lie: byte (offset -
// correction) of origin, counted modulo 2^32 as the note's own offsets are.
// Without such a place (absent) those values are left out.
struct OlympusValueData
{
    ByteReader origin;
    std::uint32_t correction = 0;
    bool present = false;

    // The size bytes of a value stored at offset, or nothing when they are not
    // all inside origin.
    std::optional<ByteReader> Place(std::uint32_t offset, std::uint64_t size) const
    {
        const std::uint32_t at = offset - correction;
        if (!present || !origin.Has(at, size))
            return std::nullopt;
        return origin.Sub(at, std::size_t(size));
    }
};

// One entry of a sub-directory as its sub-decoder sees it.
struct OlympusSubEntry
{
    std::uint32_t tag = 0;
    std::uint32_t count = 0;
    std::uint16_t type = 0;
    ByteReader value;
};

// The lens and extender ids and focal lengths met in one equipment walk.
struct OlympusLensState
{
    std::uint8_t lens[6] = {};
    bool lensSeen = false;
    std::uint8_t extender[6] = {};
    bool extenderSeen = false;
    unsigned minFocal = 0;
    unsigned maxFocal = 0;
};

// One Olympus walk: the picture's sink and the lens state of the equipment
// walk under way.
struct OlympusNoteSink
{
    MakerNoteSink& out;
    OlympusLensState lens;

    std::uint16_t Order() const { return out.ByteOrder(); }
    const QString& Model() const { return out.Model(); }
    int IntValue(const ByteReader& value, int type) const { return out.IntValue(value, type); }
    QString GenericText(const ByteReader& value, unsigned type, std::uint32_t count) const
    {
        return out.GenericText(value.Bytes(), 0, type, count);
    }
    void Record(std::uint32_t key, const QString& text) { out.Record(key, text); }
};

ByteReader Ordered(const ByteReader& value, std::uint16_t order)
{
    ByteReader ordered = value;
    ordered.SetOrder(order);
    return ordered;
}

// "%i (min %i, max %i)" of three signed 16-bit values; empty for other counts.
QString RangeText(const OlympusSubEntry& entry, std::uint16_t order)
{
    const ByteReader value = Ordered(entry.value, order);
    const auto a = value.U16(0), b = value.U16(2), c = value.U16(4);
    if (entry.count != 3 || !a || !b || !c)
        return {};
    return QString::asprintf("%i (min %i, max %i)", int(std::int16_t(*a)), int(std::int16_t(*b)),
                             int(std::int16_t(*c)));
}

QString VersionText(const OlympusSubEntry& entry)
{
    const std::uint8_t* p = entry.value.Ptr(0, 4);
    if (entry.count != 4 || !p)
        return {};
    // Four characters, ending early at a zero byte ("010" and a zero).
    return QString::fromLatin1(reinterpret_cast<const char*>(p),
                               qstrnlen(reinterpret_cast<const char*>(p), 4));
}

QString OffOn(int v)
{
    // Our own table, the index checked against its size.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return v == 0 || v == 1 ? OffOnNames[v].toString() : QString();
}

QString NoYes(int v)
{
    // Our own table, the index checked against its size.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return v == 0 || v == 1 ? NoYesNames[v].toString() : QString();
}

// The six id bytes of a lens or an extender, when the value has them.
bool KeepId(const OlympusSubEntry& entry, std::uint8_t (&id)[6], bool& seen)
{
    const std::span<const std::byte> bytes = entry.value.Span(0, 6);
    if (bytes.empty())
        return false;
    std::ranges::transform(bytes, std::begin(id), [](std::byte b) { return std::uint8_t(b); });
    seen = true;
    return true;
}

// The sub-decoders: the text of one entry, empty for no row (a sub-directory
// entry that is declined gets no generic row either).
QString EquipmentText(const OlympusSubEntry& entry, int v, OlympusNoteSink& sink)
{
    const std::uint32_t tag = entry.tag;
    if (Contains(kEquipmentTexts, tag))
        return sink.GenericText(entry.value, kTiffAscii, entry.count);
    switch (tag) {
    case 0x0104:
    case 0x0204:
        return QString::asprintf("%x.%03x", unsigned(v / 4096), unsigned(v % 4096));
    case 0x0201:
        KeepId(entry, sink.lens.lens, sink.lens.lensSeen);
        return {};
    case 0x0301:
        KeepId(entry, sink.lens.extender, sink.lens.extenderSeen);
        return {};
    case 0x0205:
    case 0x0206:
    case 0x020A:
        // An APEX aperture value in 256ths: the f-number is 2 to half of it.
        return QString::asprintf("F/%.1f", std::pow(2.0, v / 512.0));
    case 0x0207:
        sink.lens.minFocal = unsigned(v);
        return QString::asprintf("%u mm", unsigned(v));
    case 0x0208:
        sink.lens.maxFocal = unsigned(v);
        return QString::asprintf("%u mm", unsigned(v));
    case 0x020B:
        return QString::asprintf("0x%x", unsigned(v));
    case 0x0304:
    case 0x1002:
        return QString::asprintf("%x", unsigned(v));
    default:
        return Name(FindName(kOlympusValueNames, Sub(kEquipment, tag), v));
    }
}

QString CameraSettingsText(const OlympusSubEntry& entry, int v, OlympusNoteSink& sink)
{
    const std::uint32_t tag = entry.tag;
    if (Contains(kCameraSettingsNoYes, tag))
        return NoYes(v);
    if (Contains(kCameraSettingsOffOn, tag))
        return OffOn(v);
    if (Contains(kCameraSettingsRanges, tag))
        return RangeText(entry, sink.Order());
    switch (tag) {
    case 0x0102:
        return QString::asprintf("0x%x", unsigned(v));
    case 0x0400:
        return {};
    case 0x0501:
    case 0x0502:
        return QString::asprintf("%u", unsigned(v));
    case 0x0503: {
        if (sink.Model() != QLatin1String("e-1"))
            return RangeText(entry, sink.Order());
        const ByteReader value = Ordered(entry.value, sink.Order());
        const auto a = value.U16(0), b = value.U16(2), c = value.U16(4);
        if (entry.count != 3 || !a || !b || !c)
            return {};
        const int first = std::int16_t(*a), second = std::int16_t(*b), third = std::int16_t(*c);
        return QString::asprintf("CS%u (min CS0, max CS%u)", unsigned(first - second),
                                 unsigned(third - second));
    }
    case 0x0527: {
        const auto first = Ordered(entry.value, sink.Order()).U16(0);
        if (entry.count != 3 || !first)
            return {};
        return *first == 0   ? QStringLiteral("标准")
               : *first == 1 ? QStringLiteral("高")
                             : QString();
    }
    default:
        return Name(FindName(kOlympusValueNames, Sub(kCameraSettings, tag), v));
    }
}

QString RawDevelopmentText(const OlympusSubEntry& entry, int v)
{
    if (entry.tag == 0x0119)
        return OffOn(v);
    return Name(FindName(kOlympusValueNames, Sub(kRawDevelopment, entry.tag), v));
}

QString FocusDistanceText(const OlympusSubEntry& entry, OlympusNoteSink& sink)
{
    int numerator = 0, denominator = 0;
    if (!ParseRationalText(sink.GenericText(entry.value, entry.type, entry.count), &numerator,
                           &denominator))
        return {};
    // Unknown is stored as the largest unsigned numerator.
    const auto raw = Ordered(entry.value, sink.Order()).U32(0);
    const bool wide = entry.type == kTiffRational || entry.type == kTiffSRational ||
                      entry.type == kTiffLong || entry.type == kTiffSLong;
    const std::int32_t n = wide && raw ? std::int32_t(*raw) : numerator;
    if (std::uint32_t(n) == 0xFFFFFFFF)
        return QStringLiteral("未知");
    return QString::asprintf("%.2f m", n / 1000.0);
}

QString AfPointText(int v, const QString& model)
{
    if (!model.contains(QLatin1String("e-3")))
        return Name(FindName(kOlympusAfPointNames, 0, v));
    const unsigned position = unsigned(v) & 31;
    const char* where =
        // Our own table, the index checked against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        position < std::size(kOlympusAfPositionNames) ? kOlympusAfPositionNames[position] : "";
    const char* target = FindName(kOlympusAfTargetNames, 0, int(unsigned(v) & 0xFFE0));
    return QString::fromUtf8(where) + u' ' + Name(target);
}

QString FocusText(const OlympusSubEntry& entry, int v, OlympusNoteSink& sink)
{
    switch (entry.tag) {
    case 0x0300:
    case 0x0301:
    case 0x1500:
        return QString::asprintf("%u", unsigned(v));
    case 0x0305:
        return FocusDistanceText(entry, sink);
    case 0x0308:
        return AfPointText(v, sink.Model());
    case 0x1208:
        return OffOn(v);
    case 0x1600:
        return v == 0 ? QStringLiteral("IS OFF") : QStringLiteral("IS ON");
    default:
        return Name(FindName(kOlympusValueNames, Sub(kFocusInfo, entry.tag), v));
    }
}

void DecodeSubEntry(std::uint32_t subTag, const OlympusSubEntry& entry, OlympusNoteSink& sink)
{
    const std::uint32_t key = Sub(subTag, entry.tag);
    if (entry.tag == 0) {
        if (const QString text = VersionText(entry); !text.isEmpty())
            sink.Record(key, text);
        return;
    }
    const int v = sink.IntValue(entry.value, entry.type);
    QString text;
    switch (subTag) {
    case kEquipment:
        text = EquipmentText(entry, v, sink);
        break;
    case kCameraSettings:
        text = CameraSettingsText(entry, v, sink);
        break;
    case kRawDevelopment:
        text = RawDevelopmentText(entry, v);
        break;
    case kFocusInfo:
        text = FocusText(entry, v, sink);
        break;
    default: // image processing: only its version
        break;
    }
    if (!text.isEmpty())
        sink.Record(key, text);
}

bool IsSubDirectory(std::uint32_t tag)
{
    return tag == kEquipment || tag == kCameraSettings || tag == kRawDevelopment ||
           tag == kImageProcessing || tag == kFocusInfo;
}

// Walks one sub-directory (its entry count first). Values in line are read
// from the entry itself; the others from where data places them, and left
// out when data has no place for them or they do not lie whole inside it.
bool WalkSubDirectory(const ByteReader& directory, std::uint32_t subTag,
                      const OlympusValueData& data, OlympusNoteSink& sink)
{
    const ByteReader dir = Ordered(directory, sink.Order());
    const auto count = dir.U16(0);
    if (!count || !IsSubDirectory(subTag) || !dir.Has(2, 12 * std::uint64_t(*count)))
        return false;
    for (unsigned i = 0; i < *count; ++i) {
        const std::size_t at = 2 + 12 * std::size_t(i);
        OlympusSubEntry entry;
        entry.tag = *dir.U16(at);
        entry.type = *dir.U16(at + 2);
        entry.count = *dir.U32(at + 4);
        // A type without a size (a nested directory among them) is read as
        // its 4-byte field, which is all the entry itself holds.
        const std::uint64_t size = std::uint64_t(TiffTypeSize(entry.type)) * entry.count;
        if (size <= 4) {
            entry.value = dir.Sub(at + 8, 4);
        } else {
            const auto placed = data.Place(*dir.U32(at + 8), size);
            if (!placed)
                continue;
            entry.value = *placed;
        }
        DecodeSubEntry(subTag, entry, sink);
    }
    return true;
}

const char* MakerPrefix(std::uint8_t maker)
{
    switch (maker) {
    case 0:
        return "Olympus ";
    case 1:
        return "Sigma ";
    case 2:
    case 3:
        return "Leica ";
    default:
        return "";
    }
}

bool RecordLensText(const std::uint8_t (&id)[6], bool isLens, OlympusNoteSink& sink)
{
    const QString prefix = QString::fromLatin1(MakerPrefix(id[0]));
    const QString name = FindOlympusLens(isLens, id[0], id[2], id[3]);
    if (!name.isEmpty()) {
        const QString suffix = id[3] == 1 ? QStringLiteral(" (pre-release)") : QString();
        if (isLens)
            sink.Record(kLensKey, QStringLiteral("Lens:") + prefix + name + suffix);
        else
            sink.Record(kExtenderKey, prefix + name + suffix);
        return true;
    }
    if (!isLens)
        return false;
    if (sink.lens.minFocal != 0 && sink.lens.maxFocal != 0)
        sink.Record(kLensKey, QString::asprintf("Lens:%s%u-%u mm", qUtf8Printable(prefix),
                                                sink.lens.minFocal, sink.lens.maxFocal));
    else
        sink.Record(kLensKey, QStringLiteral("Lens:") + prefix + QStringLiteral("Unknown Lens"));
    return false;
}

// One top-level entry: value holds the entry's bytes, data tells where the
// out-of-line values of its sub-directories lie.
struct OlympusEntry
{
    std::uint32_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    ByteReader value;
};

QString QualityText(int v, const QString& model)
{
    // The SX models number their qualities from 0.
    if (model.startsWith(QLatin1String("sx")) && !model.contains(QLatin1String("sx151"))) {
        constexpr OlympusValueName kSx[] = {
            {0, 0, "SQ:Low"}, {0, 1, "HQ:Normal"}, {0, 2, "SHQ:Fine"}, {0, 6, "RAW"}};
        return Name(FindName(kSx, 0, v));
    }
    constexpr OlympusValueName kOthers[] = {
        {0, 1, "SQ:Low"},      {0, 2, "HQ:Normal"},  {0, 3, "SHQ:Fine"},      {0, 4, "RAW"},
        {0, 5, "Medium-Fine"}, {0, 6, "Small-Fine"}, {0, 33, "Uncompressed"},
    };
    return Name(FindName(kOthers, 0, v));
}

QString WhiteBalanceText(const OlympusEntry& entry, std::uint16_t order)
{
    const ByteReader value = Ordered(entry.value, order);
    const auto a = value.U16(0), b = value.U16(2);
    if (entry.count != 2 || !a || !b)
        return QStringLiteral("Auto");
    const std::uint32_t index = std::uint32_t(*b) + std::uint32_t(*a) * 16 - 34;
    // Our own table, the index checked against its size.
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-constant-array-index)
    const char* name =
        index < std::size(kOlympusWhiteBalanceNames) ? kOlympusWhiteBalanceNames[index] : nullptr;
    // NOLINTEND(cppcoreguidelines-pro-bounds-constant-array-index)
    if (name)
        return QString::fromLatin1(name);
    return QStringLiteral("Auto");
}

void DecodeSpecialMode(const OlympusEntry& entry, int v, OlympusNoteSink& sink)
{
    constexpr const char* kModes[] = {"普通", "快速", "图像拼接"};
    constexpr const char* kDirections[] = {nullptr, "左－右", "右－左", "下－上", "上－下"};
    if (v >= 0 && v < 3)
        // Our own table, the index checked against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        sink.Record(0x200001, QString::fromUtf8(kModes[v]));
    if (const auto sequence = entry.value.U8(1))
        sink.Record(0x200002, QString::asprintf("%u", unsigned(*sequence)));
    if (const auto direction = entry.value.U8(2); direction && *direction >= 1 && *direction <= 4)
        // Our own table, the index checked against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        sink.Record(0x200003, QString::fromUtf8(kDirections[*direction]));
}

// A top-level text; `handled` false declines the entry (generic row).
QString TopLevelText(const OlympusEntry& entry, int v, OlympusNoteSink& sink, bool& handled)
{
    switch (entry.tag) {
    case 0x0201:
        return QualityText(v, sink.Model());
    case 0x0202:
    case 0x0302:
    case 0x100F:
    case 0x1029:
        return Name(FindName(kOlympusValueNames, entry.tag, v));
    case 0x0203:
    case 0x103A:
        handled = true;
        return OffOn(v);
    case 0x0204:
    case 0x0205: {
        QString text;
        FormatRationalList(text, sink.GenericText(entry.value, entry.type, entry.count), 1);
        return entry.tag == 0x0205 ? text + QStringLiteral(" mm") : text;
    }
    case 0x0206: {
        const ByteReader value = Ordered(entry.value, sink.Order());
        QString text;
        for (std::uint32_t i = 0; i < entry.count; ++i) {
            const auto s = value.U16(2 * std::size_t(i));
            if (!s)
                break;
            text += QString::asprintf("%i ", int(std::int16_t(*s)));
        }
        return text;
    }
    case 0x0209:
        return sink.GenericText(entry.value, kTiffAscii, entry.count);
    case 0x1004:
        handled = true;
        // Our own table, the index checked against its size.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
        return v == 2 || v == 3 ? OffOnNames[v - 2].toString() : QString();
    case 0x1005:
    case 0x100A:
    case 0x100B:
    case 0x1039:
        handled = true;
        return Name(FindName(kOlympusValueNames, entry.tag, v));
    case 0x1015:
        return WhiteBalanceText(entry, sink.Order());
    case 0x1026:
        handled = true;
        return NoYes(v);
    default:
        return {};
    }
}

bool DecodeOlympusEntry(const OlympusEntry& entry, const OlympusValueData& data,
                        OlympusNoteSink& sink)
{
    const int v = sink.IntValue(entry.value, entry.type);
    if (entry.tag == 0x0200) {
        DecodeSpecialMode(entry, v, sink);
        return true;
    }
    if (IsSubDirectory(entry.tag)) {
        if (entry.tag == kEquipment)
            sink.lens = OlympusLensState();
        WalkSubDirectory(entry.value, entry.tag, data, sink);
        if (entry.tag == kEquipment) {
            const OlympusLensState seen = sink.lens;
            if (seen.lensSeen)
                RecordLensText(seen.lens, true, sink);
            if (seen.extenderSeen)
                RecordLensText(seen.extender, false, sink);
        }
        return true;
    }
    // Tags whose unlisted values give no row set handled themselves.
    bool handled = false;
    const QString text = TopLevelText(entry, v, sink, handled);
    if (!text.isEmpty()) {
        sink.Record(entry.tag, text);
        return true;
    }
    return handled;
}

OlympusEntry FromWalker(const MakerNoteEntry& entry)
{
    return {entry.tag, entry.type, entry.count, entry.value};
}

} // namespace

bool DecodeOlympusMakerNote(MakerNoteEntry& entry, MakerNoteSink& out)
{
    OlympusNoteSink sink{out, {}};
    // The sub-directories' values count from where the note's own do.
    const OlympusValueData data{entry.directory, entry.correction, !entry.directory.Empty()};
    return DecodeOlympusEntry(FromWalker(entry), data, sink);
}

namespace {

// The first entry of the directory that holds the entry at `at`: the note's
// directories begin right after one of the Olympus-layout headers (none, 8 or
// 12 bytes), with their entry count.
std::optional<std::size_t> OlympusDirectoryStart(const ByteReader& dir, unsigned entryCount,
                                                 std::size_t at)
{
    for (const std::size_t countAt : {std::size_t(0), std::size_t(8), std::size_t(12)}) {
        const std::size_t first = countAt + 2;
        if (at >= first && (at - first) % 12 == 0 && (at - first) / 12 < entryCount &&
            dir.U16(countAt) == entryCount)
            return first;
    }
    return std::nullopt;
}

} // namespace

bool ReadOlympusIfdEntries(MakerNoteSink& out, const ByteReader& base, unsigned entryCount,
                           std::size_t position, std::uint32_t correction)
{
    ByteReader dir = base;
    dir.SetOrder(out.ByteOrder());
    OlympusNoteSink sink{out, {}};
    entryCount &= 0xFFFF;
    // The probe that hands the directory over stops at its first entry of a
    // type without a size; the entries before that one are read here too, and
    // none after the directory's last.
    if (const auto first = OlympusDirectoryStart(dir, entryCount, position))
        position = *first;
    // Offsets inside the sub-directories count from where the note's own do.
    const OlympusValueData data{dir, correction, true};
    for (unsigned i = 0; i < entryCount; ++i) {
        if (!dir.Has(position, 12))
            return false;
        const std::size_t at = position;
        MakerNoteEntry read;
        OlympusEntry entry;
        if (ReadIfdEntry(dir, position, correction, read)) {
            entry = FromWalker(read);
        } else {
            const auto tag = dir.U16(at);
            const auto type = dir.U16(at + 2);
            const auto count = dir.U32(at + 4);
            const auto stored = dir.U32(at + 8);
            // A valid type whose value lies outside the note ends the walk.
            if (TiffTypeSize(*type) != 0)
                return false;
            // A sub-directory: its entries run from its offset to the note's end.
            const std::uint32_t offset = *stored - correction;
            if (*type != kTiffIfd || *count != 1 || offset >= dir.Size())
                continue;
            entry = {*tag, *type, std::uint32_t(dir.Size() - offset), dir.Sub(offset)};
        }
        if (!DecodeOlympusEntry(entry, data, sink))
            sink.out.RecordGeneric(entry.tag, entry.value, entry.type, entry.count);
    }
    return true;
}

bool LocateOlympusMakerNoteIfd(MakerNoteSink& out, unsigned entryCount, const ByteReader& base,
                               std::size_t& position, std::string_view cameraText)
{
    if (out.Path().isEmpty() || cameraText.empty())
        return false;
    QFile file;
    if (!platform::OpenFile(file, out.Path(), QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(qint64(kLocatorWindow));
    file.close();
    const ByteReader buffer(start.constData(), std::size_t(start.size()), out.ByteOrder());

    ByteReader dir = base;
    dir.SetOrder(out.ByteOrder());
    entryCount &= 0xFFFF;
    const std::size_t first = position;
    std::optional<std::uint32_t> cameraOffset;
    for (unsigned i = 0; i < entryCount && !cameraOffset; ++i, position += 12) {
        const auto tag = dir.U16(position);
        const auto type = dir.U16(position + 2);
        const auto stored = dir.U32(position + 8);
        if (!tag || !type || !stored || TiffTypeSize(*type) == 0)
            return false;
        if (*tag == 0x0209)
            cameraOffset = *stored;
    }
    if (!cameraOffset)
        return false;

    // The camera text stands at its stored offset plus how far the EXIF block
    // lies into the file.
    std::optional<std::uint32_t> shift;
    for (std::uint32_t s = 0; s <= kLocatorMaxShift && !shift; ++s)
        if (buffer.Matches(std::uint64_t(*cameraOffset) + s, cameraText.data(), cameraText.size()))
            shift = s;
    if (!shift) {
        if (!out.IsRaw())
            return false;
        shift = 0;
    }

    OlympusNoteSink sink{out, {}};
    const OlympusValueData data{buffer, std::uint32_t(0) - *shift, true};
    position = first;
    for (unsigned i = 0; i < entryCount; ++i, position += 12) {
        const auto tag = dir.U16(position);
        const auto type = dir.U16(position + 2);
        const auto count = dir.U32(position + 4);
        const auto stored = dir.U32(position + 8);
        if (!tag || !type || !count || !stored || TiffTypeSize(*type) == 0)
            continue;
        const std::uint64_t size = std::uint64_t(TiffTypeSize(*type)) * *count;
        OlympusEntry entry{*tag, *type, *count, {}};
        if (size <= 4) {
            entry.value = dir.Sub(position + 8, 4);
            if (!DecodeOlympusEntry(entry, OlympusValueData(), sink))
                sink.out.RecordGeneric(entry.tag, entry.value, entry.type, entry.count);
            continue;
        }
        // Only bytes that were read from the file: a value that runs past them
        // is left out.
        const auto placed = data.Place(*stored, size);
        if (!placed)
            continue;
        entry.value = *placed;
        if (!DecodeOlympusEntry(entry, data, sink))
            sink.out.RecordGeneric(entry.tag, entry.value, entry.type, entry.count);
    }
    return true;
}
