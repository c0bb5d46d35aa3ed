// Fujifilm maker notes: one directory chain of plain tags, and a lens row made
// afterwards from the focal lengths and apertures the chain held.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ValueTexts.h"

#include <QString>

#include <cstdint>

namespace {

struct FujiValueName
{
    std::uint16_t tag;
    int value;
    const char* text;
};

constexpr FujiValueName kFujiValueNames[] = {
    {0x1001, 1, "Soft "},
    {0x1001, 2, "Soft 2"},
    {0x1001, 3, "Normal "},
    {0x1001, 4, "Hard"},
    {0x1001, 5, "Hard2"},
    {0x1002, 0, "Auto"},
    {0x1002, 0x100, "Daylight"},
    {0x1002, 0x200, "Cloudy"},
    {0x1002, 0x300, "Daylight Fluorescent"},
    {0x1002, 0x301, "Day White Fluorescent"},
    {0x1002, 0x302, "White Fluorescent"},
    {0x1002, 0x400, "Incandescent"},
    {0x1002, 0xF00, "Custom"},
    {0x1003, 0, "Normal"},
    {0x1003, 0x100, "High"},
    {0x1003, 0x200, "Low"},
    {0x1003, 0x300, "None (B&W)"},
    {0x1004, 0, "Normal"},
    {0x1004, 0x100, "High"},
    {0x1004, 0x200, "Low"},
    {0x100B, 0x40, "Low"},
    {0x100B, 0x80, "Normal"},
    {0x1010, 0, "Auto"},
    {0x1010, 1, "On"},
    {0x1010, 2, "Off"},
    {0x1010, 3, "Red-eye reduction"},
    {0x1020, 0, "Off"},
    {0x1020, 1, "On"},
    {0x1030, 0, "Off"},
    {0x1030, 1, "On"},
    {0x1021, 0, "Auto"},
    {0x1021, 1, "Manual"},
    {0x1031, 0, "自动模式"},
    {0x1031, 1, "肖像"},
    {0x1031, 2, "风景"},
    {0x1031, 4, "运动"},
    {0x1031, 5, "夜景"},
    {0x1031, 6, "程序模式"},
    {0x1031, 7, "自然光"},
    {0x1031, 8, "防抖模式"},
    {0x1031, 10, "日落"},
    {0x1031, 11, "博物馆"},
    {0x1031, 12, "聚会"},
    {0x1031, 13, "花卉特写"},
    {0x1031, 14, "文本"},
    {0x1031, 15, "自然光及闪光"},
    {0x1031, 16, "海滩"},
    {0x1031, 17, "雪景"},
    {0x1031, 18, "烟火"},
    {0x1031, 19, "潜水"},
    {0x1031, 0x100, "光圈优先"},
    {0x1031, 0x200, "快门优先"},
    {0x1031, 0x300, "人工"},
    {0x1100, 0, "Off"},
    {0x1100, 1, "On"},
    {0x1100, 2, "No flash & flash"},
    {0x1210, 0, "Standard"},
    {0x1210, 0x10, "Chrome"},
    {0x1210, 0x30, "B & W"},
    {0x1300, 0, "None"},
    {0x1300, 1, "Blur Warning"},
    {0x1301, 0, "Good"},
    {0x1301, 1, "Out of focus"},
    {0x1302, 0, "Good"},
    {0x1302, 1, "Bad exposure"},
    {0x1400, 1, "Standard"},
    {0x1400, 3, "Wide"},
    {0x1401, 0, "F0/Standard"},
    {0x1401, 0x100, "F1/Studio Portrait"},
    {0x1401, 0x200, "F2/Fujichrome"},
    {0x1401, 0x300, "F3/Studio Portrait Ex"},
    {0x1401, 0x400, "F4/Velvia"},
    {0x1402, 0, "Auto (100-400%)"},
    {0x1402, 1, "RAW"},
    {0x1402, 0x100, "Standard (100%)"},
    {0x1402, 0x200, "Wide1 (230%)"},
    {0x1402, 0x201, "Wide2 (400%)"},
    {0x1402, 0x8000, "Film Simulation Mode"},
};

// The lens focal lengths (no decimals) and apertures (one decimal).
constexpr std::uint16_t kShortFocal = 0x1404;
constexpr std::uint16_t kLongFocal = 0x1405;
constexpr std::uint16_t kWideAperture = 0x1406;
constexpr std::uint16_t kTeleAperture = 0x1407;
constexpr std::uint32_t kFujiLensKey = 0x1407001;

QString FujiEntryText(const MakerNoteEntry& entry, MakerNoteSink& sink)
{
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
        const int decimals = entry.tag >= kWideAperture ? 1 : 0;
        return FormatRationalList(
            text, sink.GenericText(entry.value.Bytes(), entry.tag, entry.type, entry.count),
            decimals);
    }
    default:
        break;
    }
    int v = sink.IntValue(entry);
    // These two hold 16-bit values whatever their declared type.
    if (entry.tag == 0x1031)
        v = value.U16(0).value_or(0);
    else if (entry.tag == 0x1400)
        v = std::int16_t(value.U16(0).value_or(0));
    for (const FujiValueName& row : kFujiValueNames)
        if (row.tag == entry.tag && row.value == v)
            return QString::fromUtf8(row.text);
    return {};
}

} // namespace

bool DecodeFujiMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    const QString text = FujiEntryText(entry, sink);
    if (text.isEmpty())
        return false;
    sink.Record(entry.tag, text);
    return true;
}

void RecordFujiLensText(MakerNoteSink& sink)
{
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
