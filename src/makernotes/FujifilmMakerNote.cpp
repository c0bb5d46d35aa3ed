// Fujifilm maker notes: one directory chain of plain tags, and a lens row made
// afterwards from the focal lengths and apertures the chain held.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <QString>

#include <cstdint>

namespace {

// Turns Fujifilm directory entries into display text and joins four of them into one lens row.
// DecodeFujiMakerNote has FujiEntryText make the text by tag (raw characters, a formatted rational
// list, or a name found through kFujiFields) and records it in the sink. RecordFujiLensText reads
// those rows back from the sink, so it must run after the directory chain has been walked.
constexpr auto kSharpness = ValueNames({
    {1, "Soft "},
    {2, "Soft 2"},
    {3, "Normal "},
    {4, "Hard"},
    {5, "Hard2"},
});

constexpr auto kWhiteBalances = ValueNames({
    {0, "Auto"},
    {0x100, "Daylight"},
    {0x200, "Cloudy"},
    {0x300, "Daylight Fluorescent"},
    {0x301, "Day White Fluorescent"},
    {0x302, "White Fluorescent"},
    {0x400, "Incandescent"},
    {0xF00, "Custom"},
});

constexpr auto kSaturations = ValueNames({
    {0, "Normal"},
    {0x100, "High"},
    {0x200, "Low"},
    {0x300, "None (B&W)"},
});

constexpr auto kContrasts = ValueNames({
    {0, "Normal"},
    {0x100, "High"},
    {0x200, "Low"},
});

constexpr auto kNoiseReductions = ValueNames({
    {0x40, "Low"},
    {0x80, "Normal"},
});

constexpr auto kFlashModes = ValueNames({
    {0, "Auto"},
    {1, "On"},
    {2, "Off"},
    {3, "Red-eye reduction"},
});

constexpr auto kOffOn = ValueNames({
    {0, "Off"},
    {1, "On"},
});

constexpr auto kFocusModes = ValueNames({
    {0, "Auto"},
    {1, "Manual"},
});

// Modes 3 and 9 have no name here. The names are not ASCII, so code that turns them into a QString
// must not take them for Latin-1.
constexpr auto kPictureModes = ValueNames({
    {0, "自动模式"}, {1, "肖像"},      {2, "风景"},     {4, "运动"},          {5, "夜景"},
    {6, "程序模式"}, {7, "自然光"},    {8, "防抖模式"}, {10, "日落"},         {11, "博物馆"},
    {12, "聚会"},    {13, "花卉特写"}, {14, "文本"},    {15, "自然光及闪光"}, {16, "海滩"},
    {17, "雪景"},    {18, "烟火"},     {19, "潜水"},    {0x100, "光圈优先"},  {0x200, "快门优先"},
    {0x300, "人工"},
});

constexpr auto kAutoBracketing = ValueNames({
    {0, "Off"},
    {1, "On"},
    {2, "No flash & flash"},
});

constexpr auto kColorModes = ValueNames({
    {0, "Standard"},
    {0x10, "Chrome"},
    {0x30, "B & W"},
});

constexpr auto kBlurWarnings = ValueNames({
    {0, "None"},
    {1, "Blur Warning"},
});

constexpr auto kFocusWarnings = ValueNames({
    {0, "Good"},
    {1, "Out of focus"},
});

constexpr auto kExposureWarnings = ValueNames({
    {0, "Good"},
    {1, "Bad exposure"},
});

constexpr auto kDynamicRanges = ValueNames({
    {1, "Standard"},
    {3, "Wide"},
});

constexpr auto kFilmModes = ValueNames({
    {0, "F0/Standard"},
    {0x100, "F1/Studio Portrait"},
    {0x200, "F2/Fujichrome"},
    {0x300, "F3/Studio Portrait Ex"},
    {0x400, "F4/Velvia"},
});

constexpr auto kDynamicRangeSettings = ValueNames({
    {0, "Auto (100-400%)"},
    {1, "RAW"},
    {0x100, "Standard (100%)"},
    {0x200, "Wide1 (230%)"},
    {0x201, "Wide2 (400%)"},
    {0x8000, "Film Simulation Mode"},
});

// Ties a tag to its table of names. Two tags may share one, as 0x1020 and 0x1030 share kOffOn, and
// the rows are not in tag order: 0x1030 stands before 0x1021.
constexpr FieldValueNames kFujiFields[] = {
    {0x1001, kSharpness},     {0x1002, kWhiteBalances},   {0x1003, kSaturations},
    {0x1004, kContrasts},     {0x100B, kNoiseReductions}, {0x1010, kFlashModes},
    {0x1020, kOffOn},         {0x1030, kOffOn},           {0x1021, kFocusModes},
    {0x1031, kPictureModes},  {0x1100, kAutoBracketing},  {0x1210, kColorModes},
    {0x1300, kBlurWarnings},  {0x1301, kFocusWarnings},   {0x1302, kExposureWarnings},
    {0x1400, kDynamicRanges}, {0x1401, kFilmModes},       {0x1402, kDynamicRangeSettings},
};

// The lens focal lengths (no decimals) and apertures (one decimal).
constexpr std::uint16_t kShortFocal = 0x1404;
constexpr std::uint16_t kLongFocal = 0x1405;
constexpr std::uint16_t kWideAperture = 0x1406;
constexpr std::uint16_t kTeleAperture = 0x1407;
// Wider than 16 bits, so this made-up row cannot collide with the key of a directory tag.
constexpr std::uint32_t kFujiLensKey = 0x1407001;

QString FujiEntryText(const MakerNoteEntry& entry, MakerNoteSink& sink)
{
    // The byte order is set on a copy, which leaves the entry's own reader as the walker made it.
    ByteReader value = entry.value;
    value.SetOrder(sink.ByteOrder());
    switch (entry.tag) {
    case 0: {
        // Four characters, ending early at a zero byte.
        const auto* p = reinterpret_cast<const char*>(value.Ptr(0, 4));
        if (!p)
            return {};
        return QString::fromLatin1(p, qstrnlen(p, 4));
    }
    case kShortFocal:
    case kLongFocal:
    case kWideAperture:
    case kTeleAperture: {
        QString text;
        // Relies on both aperture tags being higher than both focal-length tags: 0x1405 gets no
        // decimals, 0x1406 gets one.
        const int decimals = entry.tag >= kWideAperture ? 1 : 0;
        return FormatRationalList(
            text, sink.GenericText(entry.value.Bytes(), entry.tag, entry.type, entry.count),
            decimals);
    }
    default:
        break;
    }
    // Replaced below for two tags, in the sink's byte order: the little-endian bytes 00 01 give
    // 0x100, which 0x1031 names "光圈优先". Tag 0x1400 is read as signed, so 0xFFFF becomes -1. Where
    // the two bytes cannot be read, 0 stands in.
    int v = sink.IntValue(entry);
    // These two hold 16-bit values whatever their declared type.
    if (entry.tag == 0x1031)
        v = value.U16(0).value_or(0);
    else if (entry.tag == 0x1400)
        v = std::int16_t(value.U16(0).value_or(0));
    return ValueNameText(ValueNamesOf(kFujiFields, entry.tag), v);
}

} // namespace

bool DecodeFujiMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const QString text = FujiEntryText(entry, sink);
    // Empty text, as from a tag 0 value that starts with a zero byte, leaves the entry to the
    // walker's generic row.
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}

void RecordFujiLensText(MakerNoteSink& sink)
{
    // These are the texts FujiEntryText formatted, and all four are needed. They are compared as
    // text: 18, 55, 3.5 and 5.6 give "18-55mm F/3.5-5.6", while 35, 35, 2.8 and 2.8 give "35mm
    // F/2.8".
    const QString* f1 = sink.Row(kShortFocal);
    const QString* f2 = sink.Row(kLongFocal);
    const QString* a1 = sink.Row(kWideAperture);
    const QString* a2 = sink.Row(kTeleAperture);
    if (!f1 || !f2 || !a1 || !a2)
        return;
    // A constant-aperture zoom is named by its short focal length alone.
    if (*a1 == *a2 || *f1 == *f2)
        sink.Record(kFujiLensKey, *f1 + QStringLiteral("mm F/") + *a1);
    else
        sink.Record(kFujiLensKey, *f1 + u'-' + *f2 + QStringLiteral("mm F/") + *a1 + u'-' + *a2);
}
