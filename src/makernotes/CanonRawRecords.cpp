/*
 * Turns one CanonRaw record at a time into rows in a sink, choosing the decoding by the record's
 * tag. Records that hold the maker note's arrays go to the shared array decoders, and rows that
 * only these records give get keys from RawKey. The helpers test each optional read by itself, so
 * a truncated record still gives the rows for the fields it holds. No state is kept between calls.
 */
#include "makernotes/CanonMakerNote.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

// Keys of the rows only a CanonRaw record gives: 0x0F000000 | (tag << 8) | field.
constexpr std::uint32_t RawKey(unsigned tag, unsigned field = 0)
{
    // The field must stay below 0x100 when a tag is given, or it would run into the tag's bits:
    // RawKey(0x10B5, 1) is 0x0F10B501. With tag 0 the record's own tag goes in as the field, so
    // 0x0816 gives 0x0F000816.
    return 0x0F000000u | (tag << 8) | field;
}

// The 8-bit text of a record: up to its NUL or the record's end.
QString RecordText(const ByteReader& value)
{
    return DecodeCameraText(value.Bytes());
}

std::optional<float> FloatAt(const ByteReader& value, std::size_t offset)
{
    // The bits are reinterpreted, not converted: 0x40A00000 becomes 5.0. They may also form a NaN
    // or an infinity, so callers check for those.
    if (const auto bits = value.U32(offset))
        return std::bit_cast<float>(*bits);
    return std::nullopt;
}

// The record's time value as the camera's clock showed it.
QString DateText(std::uint32_t seconds)
{
    if (seconds == 0)
        return QStringLiteral("0000:00:00 00:00:00");
    // UTC keeps the text independent of the machine's time zone: 86400 gives 1970:01:02 00:00:00.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return time.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

void DecodeRawJpegInfo(const ByteReader& value, MakerNoteSink& sink)
{
    if (const auto quality = value.U16(2)) {
        constexpr auto kQualities =
            ValueNames({{1, "Economy"}, {2, "Normal"}, {3, "Fine"}, {5, "Superfine"}});
        if (const char* name = FindValueName(kQualities, *quality))
            sink.Record(RawKey(0x10B5, 1), QString::fromUtf8(name));
    }
    if (const auto size = value.U16(4)) {
        constexpr auto kSizes = ValueNames({{0, "Large"}, {1, "Medium"}, {2, "Small"}});
        if (const char* name = FindValueName(kSizes, *size))
            sink.Record(RawKey(0x10B5, 2), QString::fromUtf8(name));
    }
    if (const auto v = value.U16(6))
        sink.Recordf(RawKey(0x10B5, 3), "%u", unsigned(*v));
    if (const auto v = value.U16(8))
        sink.Recordf(RawKey(0x10B5, 4), "%u", unsigned(*v));
}

void DecodeTimeStamp(const ByteReader& value, MakerNoteSink& sink)
{
    if (const auto time = value.U32(0))
        sink.Record(RawKey(0x180E, 0), DateText(*time));
    if (const auto zone = value.U32(4))
        sink.Recordf(RawKey(0x180E, 1), "%u", *zone / 3600);
    if (const auto v = value.U32(8))
        sink.Recordf(RawKey(0x180E, 2), "%u", *v);
}

void DecodeExposureInfo(const ByteReader& value, MakerNoteSink& sink)
{
    // The value is a negated base-2 logarithm of the seconds: 7.0 gives 2^-7 s, shown as 1/128.
    if (const auto tv = FloatAt(value, 4); tv && std::isfinite(*tv))
        sink.Record(0x4005, FormatExposureTime(float(std::pow(2.0, -double(*tv)))));
    // The aperture is shown in whole stops of its halved value (Av 5.0 -> 4.00).
    if (const auto av = FloatAt(value, 8); av && std::isfinite(*av)) {
        // The clamp must come before the cast, since converting a float outside int's range is
        // undefined. It also keeps the exponent within 1000 either way, where the power is still
        // finite in a double.
        const int whole = int(std::clamp(*av, -2000.0f, 2000.0f));
        sink.Recordf(0x4004, "%.2f", std::pow(2.0, double(whole / 2)));
    }
}

} // namespace

// Returns true for every tag listed in the switch, even when the record is too short or its value
// has no name and no row results. Only the default case returns false, after recording a row of
// its own.
bool DecodeCanonRawTag(const ByteReader& value, unsigned tag, MakerNoteSink& sink)
{
    // These records are little-endian whatever the file's byte order.
    ByteReader little = value;
    little.SetOrder(kByteOrderIntel);
    switch (tag) {
    case 0x0001:
    case 0x0032:
    case 0x0805:
    case 0x080A:
    case 0x0810:
    case 0x1030:
    case 0x102C:
    case 0x10A9:
    case 0x1810:
    case 0x1835:
        // Without these cases the tags would get the default case's unknown-tag row.
        return true;
    case 0x0815:
        sink.Record(6, RecordText(value));
        return true;
    case 0x0816:
    case 0x0817:
        sink.Record(RawKey(0, tag), RecordText(value));
        return true;
    case 0x080B:
        sink.Record(7, RecordText(value));
        return true;
    case 0x102A:
        DecodeCanonShotInfo(value, sink);
        return true;
    case 0x102D:
        DecodeCanonCameraSettings(value, std::uint32_t(value.Size() / 2), sink);
        // An odd last byte is dropped from the count: 93 bytes give 46 fields.
        return true;
    case 0x1031:
        DecodeCanonSensorInfo(value, sink);
        return true;
    case 0x1038:
        DecodeCanonAfInfo(value, sink);
        return true;
    case 0x1093:
        DecodeCanonFileInfo(value, sink);
        return true;
    case 0x10AE:
        if (const auto v = little.U16(0))
            sink.Recordf(174, "%u", unsigned(*v));
        return true;
    case 0x10B4:
        if (const auto space = little.U16(0)) {
            if (*space == 1)
                sink.Record(180, QStringLiteral("sRGB"));
            else if (*space == 2)
                sink.Record(180, QStringLiteral("Adobe RGB"));
            else if (*space == 0xFFFF)
                sink.Record(180, QStringLiteral("Uncalibrated"));
        }
        return true;
    case 0x10B5:
        DecodeRawJpegInfo(little, sink);
        return true;
    case 0x180E:
        DecodeTimeStamp(little, sink);
        return true;
    case 0x1818:
        DecodeExposureInfo(value, sink);
        return true;
    case 0x183B:
        if (const auto format = little.U32(0)) {
            if (*format == 0x90000000)
                sink.Record(21, QStringLiteral("Format 1"));
            else if (*format == 0xA0000000)
                sink.Record(21, QStringLiteral("Format 2"));
        }
        return true;
    default:
        sink.Recordf(RawKey(0, tag), "Unknown tag of CanonRaw(0x%x)", tag);
        return false;
    }
}
