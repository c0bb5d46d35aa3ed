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
#include "metadata/IfdWalk.h"
#include "metadata/ValueName.h"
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

// The row key of a sub-directory entry, as the summary fields read them
// (0x2010201 the lens, 0x2020509 the scene mode).
constexpr std::uint32_t Sub(std::uint32_t subTag, std::uint32_t tag)
{
    return (subTag << 12) | tag;
}

constexpr auto kMacroModes = ValueNames({
    {0, "Off"},
    {1, "On"},
    {2, "Super Macro"},
});

constexpr auto kDigitalZooms = ValueNames({
    {0, "Off"},
    {1, "On"},
    {2, "On(预设)"},
});

constexpr auto kFlashDevices = ValueNames({
    {0, "无"},
    {1, "内部"},
    {4, "外部"},
    {5, "内部+ 外部"},
});

constexpr auto kMacroFocus = ValueNames({
    {0, "正常"},
    {1, "微距"},
});

constexpr auto kFocusModes = ValueNames({
    {0, "自动"},
    {1, "人工"},
});

constexpr auto kSharpness = ValueNames({
    {0, "Normal"},
    {1, "Hard"},
    {2, "Soft"},
});

constexpr auto kContrasts = ValueNames({
    {0, "High"},
    {1, "Normal"},
    {2, "Low"},
});

constexpr auto kCcdScanModes = ValueNames({
    {0, "交替"},
    {1, "递增"},
});

constexpr auto kFlashTypes = ValueNames({
    {0, "None"},
    {2, "Simple E-System"},
    {3, "E-System"},
});

constexpr auto kFlashModels = ValueNames({
    {0, "None"},
    {1, "FL-20"},
    {2, "FL-50"},
    {3, "RF-11"},
    {4, "TF-22"},
    {5, "FL-36"},
});

constexpr auto kExposureModes = ValueNames({
    {1, "Manual"},
    {2, "Program"},
    {3, "Aperture-priority AE"},
    {4, "Shutter speed priority AE"},
    {5, "Program-shift"},
});

constexpr auto kMeteringModes = ValueNames({
    {2, "Center Weighted"},
    {3, "Spot"},
    {5, "ESP"},
    {261, "Pattern+AF"},
    {515, "Spot+Highlight control"},
    {1027, "Spot+Shadow control"},
});

constexpr auto kFocusModes2 = ValueNames({
    {0, "Single AF"},
    {1, "Sequential shooting AF"},
    {2, "Continuous AF"},
    {3, "Multi AF"},
    {10, "MF"},
});

constexpr auto kWhiteBalances = ValueNames({
    {0, "Auto"},
    {16, "7500K (Fine Weather with Shade)"},
    {17, "6000K (Cloudy)"},
    {18, "5300K (Fine Weather)"},
    {20, "3000K (Tungsten light)"},
    {21, "3600K (Tungsten light-like)"},
    {33, "6600K (Daylight fluorescent)"},
    {34, "4500K (Neutral white fluorescent)"},
    {35, "4000K (Cool white fluorescent)"},
    {48, "3600K (Tungsten light-like)"},
    {256, "Custom WB 1"},
    {257, "Custom WB 2"},
    {258, "Custom WB 3"},
    {259, "Custom WB 4"},
    {512, "Custom WB 5400K"},
    {513, "Custom WB 2900K"},
    {514, "Custom WB 8000K"},
});

constexpr auto kModifiedSaturations = ValueNames({
    {0, "Off"},
    {1, "CM1 (Red Enhance)"},
    {2, "CM2 (Green Enhance)"},
    {3, "CM3 (Blue Enhance)"},
    {4, "CM4 (Skin Tones)"},
});

constexpr auto kColorSpaces = ValueNames({
    {0, "sRGB"},
    {1, "Adobe RGB"},
    {2, "Pro Photo RGB"},
});

constexpr auto kSceneModes = ValueNames({
    {0, "Standard"},
    {6, "Auto"},
    {7, "Sport"},
    {8, "Portrait"},
    {9, "Landscape+Portrait"},
    {16, "Landscape+Portrait"},
    {10, "Landscape"},
    {11, "Night scene"},
    {13, "Panorama"},
    {17, "Night+Portrait"},
    {19, "Fireworks"},
    {20, "Sunset"},
    {22, "Macro"},
    {25, "Documents"},
    {26, "Museum"},
    {28, "Beach&Snow"},
    {30, "Candle"},
    {35, "Underwater Wide1"},
    {36, "Underwater Macro"},
    {39, "High Key"},
    {40, "Digital Image Stabilization"},
    {44, "Underwater Wide2"},
    {45, "Low Key"},
    {46, "Children"},
    {48, "Nature Macro"},
});

constexpr auto kNoiseReductions = ValueNames({
    {0, "Off"},
    {1, "Noise Reduction"},
    {2, "Noise Filter"},
    {3, "Noise Reduction + Noise Filter"},
    {4, "Noise Filter (ISO Boost)"},
    {5, "Noise Reduction + Noise Filter (ISO Boost)"},
});

constexpr auto kPictureModes = ValueNames({
    {1, "Vivid"},
    {2, "Natural"},
    {3, "Muted"},
    {256, "Monotone"},
    {512, "Sepia"},
});

constexpr auto kMonochromeFilters = ValueNames({
    {0, "n/a"},
    {1, "Neutral"},
    {2, "Yellow"},
    {3, "Orange"},
    {4, "Red"},
    {5, "Green"},
});

constexpr auto kMonochromeTones = ValueNames({
    {0, "n/a"},
    {1, "Neutral"},
    {2, "Sepia"},
    {3, "Blue"},
    {4, "Purple"},
    {5, "Green"},
});

constexpr auto kImageQualities = ValueNames({
    {1, "SQ"},
    {2, "HQ"},
    {3, "SHQ"},
    {4, "RAW"},
});

constexpr auto kRawWhiteBalanceValues = ValueNames({
    {1, "Color Temperature"},
    {2, "Gray Point"},
});

constexpr auto kRawEngines = ValueNames({
    {0, "High Speed"},
    {1, "High Function"},
});

constexpr auto kRawMonochromeFilters = ValueNames({
    {1, "Neutral"},
    {2, "Yello"},
    {3, "Orange"},
    {4, "Red"},
    {5, "Green"},
});

constexpr auto kRawMonochromeTones = ValueNames({
    {1, "Neutral"},
    {2, "Sepia"},
    {3, "Blue"},
    {4, "Purple"},
    {5, "Green"},
});

constexpr auto kExternalFlashBounces = ValueNames({
    {0, "反射或关闭"},
    {1, "直接"},
});

constexpr FieldValueNames kOlympusFields[] = {
    {0x0202, kMacroModes},
    {0x0302, kDigitalZooms},
    {0x1005, kFlashDevices},
    {0x100A, kMacroFocus},
    {0x100B, kFocusModes},
    {0x100F, kSharpness},
    {0x1029, kContrasts},
    {0x1039, kCcdScanModes},
    {Sub(kEquipment, 0x1000), kFlashTypes},
    {Sub(kEquipment, 0x1001), kFlashModels},
    {Sub(kCameraSettings, 0x0200), kExposureModes},
    {Sub(kCameraSettings, 0x0202), kMeteringModes},
    {Sub(kCameraSettings, 0x0301), kFocusModes2},
    {Sub(kCameraSettings, 0x0500), kWhiteBalances},
    {Sub(kCameraSettings, 0x0504), kModifiedSaturations},
    {Sub(kCameraSettings, 0x0507), kColorSpaces},
    {Sub(kCameraSettings, 0x0509), kSceneModes},
    {Sub(kCameraSettings, 0x050A), kNoiseReductions},
    {Sub(kCameraSettings, 0x0520), kPictureModes},
    {Sub(kCameraSettings, 0x0525), kMonochromeFilters},
    {Sub(kCameraSettings, 0x0526), kMonochromeTones},
    {Sub(kCameraSettings, 0x0603), kImageQualities},
    {Sub(kRawDevelopment, 0x0101), kRawWhiteBalanceValues},
    {Sub(kRawDevelopment, 0x0109), kColorSpaces},
    {Sub(kRawDevelopment, 0x010B), kRawEngines},
    {Sub(kRawDevelopment, 0x010C), kPictureModes},
    {Sub(kRawDevelopment, 0x0110), kRawMonochromeFilters},
    {Sub(kRawDevelopment, 0x0111), kRawMonochromeTones},
    {Sub(kFocusInfo, 0x1204), kExternalFlashBounces},
};

// White balance (tag 0x1015) by b + 16 a - 34 of its two values (a, b).
constexpr auto kWhiteBalanceIndexes = ValueNames({
    {0, "3000 Kelvin"},
    {1, "3700 Kelvin"},
    {2, "4000 Kelvin"},
    {3, "4500 Kelvin"},
    {4, "5500 Kelvin"},
    {5, "6500 Kelvin"},
    {6, "7500 Kelvin"},
    {14, "One-touch"},
});

// The AF point of the E-3 focus directory: position (low five bits), target.
constexpr auto kAfPositions = ValueNames({
    {0, "(none)"},
    {1, "Top-left (horizontal)"},
    {2, "Top-center (horizontal)"},
    {3, "Top-right (horizontal)"},
    {4, "Left (horizontal)"},
    {5, "Mid-left (horizontal)"},
    {6, "Center (horizontal)"},
    {7, "Mid-right (horizontal)"},
    {8, "Right (horizontal)"},
    {9, "Bottom-left (horizontal)"},
    {10, "Bottom-center (horizontal)"},
    {11, "Bottom-right (horizontal)"},
    {12, "Top-left (vertical)"},
    {13, "Top-center (vertical)"},
    {14, "Top-right (vertical)"},
    {15, "Left (vertical)"},
    {16, "Mid-left (vertical)"},
    {17, "Center (vertical)"},
    {18, "Mid-right (vertical)"},
    {19, "Right (vertical)"},
    {20, "Bottom-left (vertical)"},
    {21, "Bottom-center (vertical)"},
    {22, "Bottom-right (vertical)"},
});
constexpr auto kAfTargets = ValueNames({
    {0, "Single Target"},
    {64, "All Target"},
    {128, "Dynamic Single Target"},
});
// The AF point of other models.
constexpr auto kAfPoints = ValueNames({{0, "左"}, {1, "中"}, {2, "右"}, {3, "中"}, {255, "未知"}});

// Camera-settings tags whose 0 and 1 read as No/Yes and as Off/On.
constexpr std::uint16_t kCameraSettingsNoYes[] = {0x0100, 0x0303};
constexpr std::uint16_t kCameraSettingsOffOn[] = {0x0201, 0x0300, 0x0302, 0x050B, 0x050C, 0x0902};
// Camera-settings tags of three signed values shown as a range.
constexpr std::uint16_t kCameraSettingsRanges[] = {0x0505, 0x0506, 0x0521, 0x0523, 0x0524};
// Equipment tags that hold text.
constexpr std::uint16_t kEquipmentTexts[] = {0x0100, 0x0101, 0x0102, 0x0202,
                                             0x0302, 0x0303, 0x1003};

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
QString RangeText(const MakerNoteEntry& entry, std::uint16_t order)
{
    const ByteReader value = Ordered(entry.value, order);
    const auto a = value.U16(0), b = value.U16(2), c = value.U16(4);
    if (entry.count != 3 || !a || !b || !c)
        return {};
    return QString::asprintf("%i (min %i, max %i)", int(std::int16_t(*a)), int(std::int16_t(*b)),
                             int(std::int16_t(*c)));
}

QString VersionText(const MakerNoteEntry& entry)
{
    const std::uint8_t* p = entry.value.Ptr(0, 4);
    if (entry.count != 4 || !p)
        return {};
    // Four characters, ending early at a zero byte ("010" and a zero).
    return QString::fromLatin1(reinterpret_cast<const char*>(p),
                               qstrnlen(reinterpret_cast<const char*>(p), 4));
}

// The six id bytes of a lens or an extender, when the value has them.
bool KeepId(const MakerNoteEntry& entry, std::uint8_t (&id)[6], bool& seen)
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
QString EquipmentText(const MakerNoteEntry& entry, int v, OlympusNoteSink& sink)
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
        return Name(FindFieldValueName(kOlympusFields, Sub(kEquipment, tag), v));
    }
}

QString CameraSettingsText(const MakerNoteEntry& entry, int v, OlympusNoteSink& sink)
{
    const std::uint32_t tag = entry.tag;
    if (Contains(kCameraSettingsNoYes, tag))
        return ValueNameText(NoYesNames, v);
    if (Contains(kCameraSettingsOffOn, tag))
        return ValueNameText(OffOnNames, v);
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
        return Name(FindFieldValueName(kOlympusFields, Sub(kCameraSettings, tag), v));
    }
}

QString RawDevelopmentText(const MakerNoteEntry& entry, int v)
{
    if (entry.tag == 0x0119)
        return ValueNameText(OffOnNames, v);
    return Name(FindFieldValueName(kOlympusFields, Sub(kRawDevelopment, entry.tag), v));
}

QString FocusDistanceText(const MakerNoteEntry& entry, OlympusNoteSink& sink)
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
        return Name(FindValueName(kAfPoints, v));
    const char* target = FindValueName(kAfTargets, int(unsigned(v) & 0xFFE0));
    return Name(FindValueName(kAfPositions, unsigned(v) & 31)) + u' ' + Name(target);
}

QString FocusText(const MakerNoteEntry& entry, int v, OlympusNoteSink& sink)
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
        return ValueNameText(OffOnNames, v);
    case 0x1600:
        return v == 0 ? QStringLiteral("IS OFF") : QStringLiteral("IS ON");
    default:
        return Name(FindFieldValueName(kOlympusFields, Sub(kFocusInfo, entry.tag), v));
    }
}

void DecodeSubEntry(std::uint32_t subTag, const MakerNoteEntry& entry, OlympusNoteSink& sink)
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
    const auto ifd = Ifd::At(dir, 0);
    if (!ifd || !IsSubDirectory(subTag) || !ifd->Complete())
        return false;
    for (const IfdEntry read : *ifd) {
        MakerNoteEntry entry(read);
        // A type without a size (a nested directory among them) is read as
        // its 4-byte field, which is all the entry itself holds.
        if (read.InLine()) {
            entry.value = read.Field(dir);
        } else {
            const auto placed = data.Place(read.field, read.Size());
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

QString QualityText(int v, const QString& model)
{
    // The SX models number their qualities from 0.
    if (model.startsWith(QLatin1String("sx")) && !model.contains(QLatin1String("sx151"))) {
        constexpr auto kSx =
            ValueNames({{0, "SQ:Low"}, {1, "HQ:Normal"}, {2, "SHQ:Fine"}, {6, "RAW"}});
        return Name(FindValueName(kSx, v));
    }
    constexpr auto kOthers = ValueNames({
        {1, "SQ:Low"},
        {2, "HQ:Normal"},
        {3, "SHQ:Fine"},
        {4, "RAW"},
        {5, "Medium-Fine"},
        {6, "Small-Fine"},
        {33, "Uncompressed"},
    });
    return Name(FindValueName(kOthers, v));
}

QString WhiteBalanceText(const MakerNoteEntry& entry, std::uint16_t order)
{
    const ByteReader value = Ordered(entry.value, order);
    const auto a = value.U16(0), b = value.U16(2);
    if (entry.count != 2 || !a || !b)
        return QStringLiteral("Auto");
    const std::uint32_t index = std::uint32_t(*b) + std::uint32_t(*a) * 16 - 34;
    if (const char* name = FindValueName(kWhiteBalanceIndexes, index))
        return QString::fromLatin1(name);
    return QStringLiteral("Auto");
}

void DecodeSpecialMode(const MakerNoteEntry& entry, int v, OlympusNoteSink& sink)
{
    constexpr auto kModes = ValueNames({{0, "普通"}, {1, "快速"}, {2, "图像拼接"}});
    constexpr auto kDirections =
        ValueNames({{1, "左－右"}, {2, "右－左"}, {3, "下－上"}, {4, "上－下"}});
    if (const char* mode = FindValueName(kModes, v))
        sink.Record(0x200001, QString::fromUtf8(mode));
    if (const auto sequence = entry.value.U8(1))
        sink.Record(0x200002, QString::asprintf("%u", unsigned(*sequence)));
    if (const auto direction = entry.value.U8(2))
        if (const char* name = FindValueName(kDirections, *direction))
            sink.Record(0x200003, QString::fromUtf8(name));
}

// A top-level text; `handled` false declines the entry (generic row).
QString TopLevelText(const MakerNoteEntry& entry, int v, OlympusNoteSink& sink, bool& handled)
{
    switch (entry.tag) {
    case 0x0201:
        return QualityText(v, sink.Model());
    case 0x0202:
    case 0x0302:
    case 0x100F:
    case 0x1029:
        return Name(FindFieldValueName(kOlympusFields, entry.tag, v));
    case 0x0203:
    case 0x103A:
        handled = true;
        return ValueNameText(OffOnNames, v);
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
        return ValueNameText(OffOnNames, std::int64_t(v) - 2);
    case 0x1005:
    case 0x100A:
    case 0x100B:
    case 0x1039:
        handled = true;
        return Name(FindFieldValueName(kOlympusFields, entry.tag, v));
    case 0x1015:
        return WhiteBalanceText(entry, sink.Order());
    case 0x1026:
        handled = true;
        return ValueNameText(NoYesNames, v);
    default:
        return {};
    }
}

bool DecodeOlympusEntry(const MakerNoteEntry& entry, const OlympusValueData& data,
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

} // namespace

bool DecodeOlympusMakerNote(MakerNoteEntry& entry, MakerNoteSink& out)
{
    OlympusNoteSink sink{out, {}};
    // The sub-directories' values count from where the note's own do.
    const OlympusValueData data{entry.directory, entry.correction, !entry.directory.Empty()};
    return DecodeOlympusEntry(entry, data, sink);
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
    const Ifd ifd(dir, position, entryCount);
    for (unsigned i = 0; i < ifd.Count(); ++i) {
        if (i >= ifd.Readable())
            return false;
        const IfdEntry raw = ifd.Entry(i);
        MakerNoteEntry entry;
        if (!ReadIfdEntry(dir, raw, correction, entry)) {
            // A valid type whose value lies outside the note ends the walk.
            if (TiffTypeSize(raw.type) != 0)
                return false;
            // A sub-directory: its entries run from its offset to the note's end.
            const std::uint32_t offset = raw.field - correction;
            if (raw.type != kTiffIfd || raw.count != 1 || offset >= dir.Size())
                continue;
            entry = MakerNoteEntry(raw);
            entry.count = std::uint32_t(dir.Size() - offset);
            entry.value = dir.Sub(offset);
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
    const std::size_t first = position;
    const Ifd ifd(dir, first, entryCount);
    entryCount = ifd.Count();
    std::optional<std::uint32_t> cameraOffset;
    for (unsigned i = 0; i < entryCount && !cameraOffset; ++i, position += 12) {
        const IfdEntry entry = ifd.Entry(i);
        if (i >= ifd.Readable() || TiffTypeSize(entry.type) == 0)
            return false;
        if (entry.tag == 0x0209)
            cameraOffset = entry.field;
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
    position = std::size_t(ifd.End());
    for (const IfdEntry read : ifd) {
        if (TiffTypeSize(read.type) == 0)
            continue;
        MakerNoteEntry entry(read);
        if (read.InLine()) {
            entry.value = read.Field(dir);
            if (!DecodeOlympusEntry(entry, OlympusValueData(), sink))
                sink.out.RecordGeneric(entry.tag, entry.value, entry.type, entry.count);
            continue;
        }
        // Only bytes that were read from the file: a value that runs past them
        // is left out.
        const auto placed = data.Place(read.field, read.Size());
        if (!placed)
            continue;
        entry.value = *placed;
        if (!DecodeOlympusEntry(entry, data, sink))
            sink.out.RecordGeneric(entry.tag, entry.value, entry.type, entry.count);
    }
    return true;
}
