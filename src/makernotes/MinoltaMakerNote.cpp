// The Minolta maker note, also the layout of the entries Sony notes share with
// it: single values by tag, and the camera-settings arrays of tags 1 and 3
// (32-bit fields) and of tag 0x114 (16-bit fields).

#include "makernotes/LensMaps.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/ValueNames.h"
#include "metadata/ExifInfo.h"

#include <climits>
#include <cmath>

namespace {

struct ValueText
{
    std::uint32_t value;
    QStringView text;
};

template <std::size_t N> QStringView TextOf(const ValueText (&table)[N], std::uint32_t value)
{
    for (const ValueText& row : table)
        if (row.value == value)
            return row.text;
    return {};
}

// clang-format off
constexpr ValueText kColorModes[] = {
    {0, u"Natural color"},
    {1, u"Black & White"},
    {2, u"Vivid color"},
    {3, u"Solarization"},
    {4, u"Adobe RGB"},
    {5, u"Sepia"},
    {9, u"Natural"},
    {12, u"Portrait"},
    {13, u"Natural sRGB"},
    {14, u"Natural+ sRGB"},
    {15, u"Landscape"},
    {16, u"Evening"},
    {17, u"Night Scene"},
    {18, u"Night Portrait"},
};
constexpr ValueText kTeleconverters[] = {
    {0, u"None"},
    {0x48, u"Minolta AF 2x APO (D)"},
    {0x50, u"Minolta AF 2x APO II"},
    {0x88, u"Minolta AF 1.4x APO (D)"},
    {0x90, u"Minolta AF 1.4x APO II"},
};
constexpr ValueText kZoneMatching[] = {
    {0, u"ISO Setting Used"},
    {1, u"High Key"},
    {2, u"Low Key"},
};
constexpr ValueText kNewerExposureModes[] = {
    {0, u"程序"},
    {1, u"光圈优先"},
    {2, u"快门优先"},
    {3, u"人工"},
    {4, u"自动"},
    {0x1013, u"人像"},
    {0x1053, u"风景"},
};
constexpr ValueText kNewerWhiteBalances[] = {
    {0, u"自动"},
    {1, u"日光"},
    {2, u"多云"},
    {3, u"阴影"},
    {4, u"坞灯"},
    {5, u"荧光灯"},
    {6, u"闪光"},
    {0x100, u"绝对温度Kelvin"},
    {0x200, u"人工"},
};
constexpr ValueText kNewerStabilisation[] = {
    {0, u"IS Off"},
    {1, u"IS On"},
};
// clang-format on

// The array fields' keys carry the field number's decimal digits as
// hexadecimal digits: field 21 of tags 1 and 3 is key 0x3021.
constexpr std::uint32_t DecimalDigitsAsHex(unsigned field)
{
    return (field / 100) * 0x100 + (field / 10 % 10) * 0x10 + field % 10;
}

// The exposure time in seconds as the decoders show it: tenths from a quarter
// second up, else as a fraction 1/n.
QString MinoltaExposureTimeText(double seconds)
{
    if (seconds >= 0.25001 || seconds <= 0)
        return QString::asprintf("%.1f", seconds);
    const double denominator = 1 / seconds + 0.5;
    // Too short to be a shutter time: shown as the number it is.
    if (!(denominator < double(INT_MAX)))
        return QString::asprintf("%.1f", seconds);
    return QString::asprintf("1/%d", int(denominator));
}

constexpr std::uint32_t kSettingsKey = 0x3000;
constexpr std::uint32_t kNewerSettingsKey = 0x114000;

void RecordName(MakerNoteSink& sink, std::uint32_t key, QStringView name)
{
    if (!name.isEmpty())
        sink.Record(key, name.toString());
}

// 2 raised to a signed difference of the stored value, over a divisor.
double PowerOfTwo(std::uint32_t v, std::int64_t offset, double divisor)
{
    return std::pow(2.0, double(std::int64_t(v) - offset) / divisor);
}

QString ApertureText(std::uint32_t v)
{
    return QString::asprintf("%.1f", PowerOfTwo(v, 8, 16));
}

// Fields 31 and 32 (saturation, contrast) store the normal setting as 5 on
// the A2 and as 3 on the other models: both sample cameras shot at the normal
// setting store exactly that.
QString AdjustmentText(std::uint32_t v, const MakerNoteSink& sink)
{
    if (v == 0)
        return QStringLiteral("normal");
    const QString* model = sink.Standard(0x110);
    const int zero = model && model->contains(QLatin1String("A2")) ? 5 : 3;
    return QString::number(std::int64_t(std::int32_t(v)) - zero);
}

// One 32-bit field of the array of tags 1 and 3.
void DecodeSettingsField(unsigned field, std::uint32_t v, MakerNoteSink& sink)
{
    const std::uint32_t key = kSettingsKey + DecimalDigitsAsHex(field);
    switch (field) {
    case 1:
        return RecordName(sink, key,
                          v < 4 ? ValueName(MinoltaExposureModeNames, v) : QStringView());
    case 2:
        return RecordName(sink, key, v < 4 ? ValueName(MinoltaFlashModeNames, v) : QStringView());
    case 4:
        return RecordName(sink, key, v < 9 ? ValueName(MinoltaImageSizeNames, v) : QStringView());
    case 5:
        return RecordName(sink, key, v < 6 ? ValueName(MinoltaQualityNames, v) : QStringView());
    case 6:
        return RecordName(sink, key, ValueName(MinoltaDriveModeNames2, v));
    case 7:
        return RecordName(sink, key,
                          v < 3 ? ValueName(MinoltaMeteringModeNames, v) : QStringView());
    case 8: {
        const double iso = std::floor(100 * PowerOfTwo(v, 48, 8));
        // A value no camera writes: no ISO at all rather than a wrapped one.
        if (iso < 4294967296.0)
            sink.Record(key, QString::number(std::uint32_t(iso)));
        return;
    }
    case 9: {
        const double seconds = std::pow(2.0, double(48 - std::int64_t(v)) / 8);
        return sink.Record(key, MinoltaExposureTimeText(seconds));
    }
    case 10:
    case 23:
        return sink.Record(key, ApertureText(v));
    case 11:
    case 26:
        return RecordName(sink, key, ValueName(OffOnNames, v));
    case 12:
        return RecordName(sink, key, ValueName(MinoltaDigitalZoomNames, v));
    case 13:
        return sink.Record(key, QString::number(int(v / 3) - 2));
    case 14:
        return RecordName(sink, key, ValueName(MinoltaBracketStepNames, v));
    case 18:
        return sink.Record(key, QString::asprintf("%.1f mm", v / 256.0));
    case 19:
        return sink.Record(key, v == 0 ? QStringLiteral("inf")
                                       : QString::asprintf("%.1f m", v / 1000.0));
    case 20:
        return RecordName(sink, key, ValueName(NoYesNames, v));
    case 21:
        return sink.Record(key,
                           QString::asprintf("%4u:%.2u:%.2u", v >> 16, (v >> 8) & 0xFF, v & 0xFF));
    case 22:
        return sink.Record(key,
                           QString::asprintf("%.2u:%.2u:%.2u", v >> 16, (v >> 8) & 0xFF, v & 0xFF));
    case 31:
    case 32:
        return sink.Record(key, AdjustmentText(v, sink));
    case 33:
        return RecordName(sink, key, ValueName(MinoltaSharpnessNames, v));
    case 34:
        return RecordName(sink, key, ValueName(MinoltaSceneModeNames, v));
    case 35:
    case 44:
        return sink.Record(key, QString::number(std::int32_t(v)));
    case 36:
        return RecordName(sink, key, ValueName(MinoltaIsoNames, v));
    case 37: {
        const QStringView model = ValueName(MinoltaModelNames, v);
        return sink.Record(key, model.isEmpty()
                                    ? QString(u"未知(0x" + QString::number(v, 16) + u')')
                                    : model.toString());
    }
    case 40:
        return RecordName(sink, key, ValueName(MinoltaColorModeNames2, v));
    case 45:
    case 46:
        return sink.Record(key, QString::number(v));
    case 47:
        return RecordName(sink, key, ValueName(MinoltaFocusZoneNames, v));
    case 48:
        return RecordName(sink, key, ValueName(MinoltaFocusModeNames, v));
    case 49:
        return RecordName(sink, key, ValueName(MinoltaAfAreaNames, v));
    case 63:
        return RecordName(sink, key, ValueName(MinoltaFlashMeteringNames, v));
    default:
        return;
    }
}

// The array of tags 1 and 3 ends where its bytes end: a field past them, in a
// cut note or an array found near the note's end, gives no row.
void DecodeSettings(const ByteReader& array, MakerNoteSink& sink)
{
    for (unsigned field = 1; field <= 63; ++field)
        if (const auto v = array.U32(4 * std::size_t(field)))
            DecodeSettingsField(field, *v, sink);
}

void DecodeNewerSettings(const ByteReader& array, MakerNoteSink& sink)
{
    auto field = [&array](unsigned i) { return array.U16(2 * std::size_t(i)); };
    auto key = [](unsigned i) { return kNewerSettingsKey + DecimalDigitsAsHex(i); };
    if (const auto v = field(0))
        RecordName(sink, key(0), TextOf(kNewerExposureModes, *v));
    if (const auto v = field(11))
        RecordName(sink, key(11), TextOf(kNewerWhiteBalances, *v));
    if (const auto v = field(22); v && *v < 8)
        RecordName(sink, key(22), ValueName(MinoltaColorModeNames, *v));
    if (const auto v = field(30))
        RecordName(sink, key(30), ValueName(MinoltaDriveModeNames, *v));
    if (const auto v = field(63); v && *v <= 1)
        RecordName(sink, key(63), ValueName(OffOnNames, *v));
    if (const auto v = field(90); v && *v < 3)
        RecordName(sink, key(90), ValueName(MinoltaRotationNames, *v));
    if (const auto v = array.U32(2 * 135))
        RecordName(sink, key(135), TextOf(kNewerStabilisation, *v));
}

QString VersionText(const ByteReader& value)
{
    QString text;
    for (std::size_t i = 0; i < 4; ++i) {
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
    const std::uint32_t v = std::uint32_t(sink.IntValue(entry));
    switch (tag) {
    case 0:
        sink.Record(tag, VersionText(entry.value));
        return true;
    case 1:
    case 3:
        DecodeSettings(entry.value, sink);
        return true;
    case 0x88:
    case 0x89:
        return true;
    case 0x100:
        RecordName(sink, tag, v < 10 ? ValueName(MinoltaSubjectProgramNames, v) : QStringView());
        return true;
    case 0x101:
        if (sink.MakerCode() == MakerSony)
            RecordName(sink, tag, v < 8 ? ValueName(MinoltaColorModeNames, v) : QStringView());
        else
            RecordName(sink, tag, TextOf(kColorModes, v));
        return true;
    case 0x102:
        RecordName(sink, tag, v < 6 ? ValueName(MinoltaQualityNames, v) : QStringView());
        return true;
    case 0x105:
        RecordName(sink, tag, TextOf(kTeleconverters, v));
        return true;
    case 0x10A:
        RecordName(sink, tag, TextOf(kZoneMatching, v));
        return true;
    case 0x10C:
        if (const auto lens = MinoltaLensNames.find(v); lens != MinoltaLensNames.end())
            sink.Record(tag, lens->second);
        return true;
    case 0x114:
        DecodeNewerSettings(entry.value, sink);
        return true;
    default:
        return false;
    }
}
