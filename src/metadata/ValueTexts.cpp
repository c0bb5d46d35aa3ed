/*
 * Turns metadata values into display text along two paths. Raw bytes enter through
 * FormatTiffValue, which sizes the type, checks the span and writes integers or unreduced
 * fractions such as "28/10", or hands ASCII values to DecodeCameraText. Texts enter through the
 * other formatters, which parse a fraction with ParseRationalText, or an integer, and write a
 * decimal, an exposure time or a name from a table. The fractions written by the first path are in
 * the form the second path reads. Nothing is kept between calls; the tables are constants.
 */
#include "metadata/ValueTexts.h"

#include "base/TextUtils.h"
#include "metadata/TiffEnumNames.h"
#include "platform/Gbk.h"

#include <iconv.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Reads 16- and 32-bit values of one entry, checking each read against the
// bytes the caller has.
class ValueReader
{
public:
    ValueReader(std::span<const std::byte> bytes, bool bigEndian)
        : m_bytes(bytes), m_bigEndian(bigEndian)
    {}

    // Must be asked before U8, U16 or U32, which do no checking of their own.
    bool Has(std::size_t offset, std::size_t n) const
    {
        // Written as a subtraction because offset + n could wrap around. The first test keeps the
        // subtraction from going below zero. With 8 bytes and n = 4, offsets 0 to 4 pass.
        return n <= m_bytes.size() && offset <= m_bytes.size() - n;
    }

    // Precondition: offset lies inside the span, since indexing a span past its end is undefined.
    // FormatTiffValue ensures this through Has and by limiting its loop to whole values.
    std::uint8_t U8(std::size_t offset) const
    {
        return std::to_integer<std::uint8_t>(m_bytes[offset]);
    }

    std::uint16_t U16(std::size_t offset) const
    {
        // Bytes 01 02 give 258 big-endian and 513 little-endian.
        const unsigned a = U8(offset), b = U8(offset + 1);
        return static_cast<std::uint16_t>(m_bigEndian ? (a << 8) | b : (b << 8) | a);
    }

    std::uint32_t U32(std::size_t offset) const
    {
        // Each half already has its two bytes in the right order, so only the halves remain to be
        // placed. Bytes 00 00 01 00 give 256 big-endian and 65536 little-endian.
        const std::uint32_t a = U16(offset), b = U16(offset + 2);
        return m_bigEndian ? (a << 16) | b : (b << 16) | a;
    }

private:
    // A view, not a copy: the caller's bytes must outlive the reader.
    std::span<const std::byte> m_bytes;
    bool m_bigEndian;
};

QString UnsignedText(std::uint32_t v)
{
    return QString::number(v);
}

QString SignedText(std::int64_t v)
{
    return QString::number(v);
}

// The absolute value as unsigned. Subtracting in unsigned arithmetic keeps the smallest int exact:
// -2147483648 gives 2147483648, which negation as an int could not represent.
std::uint32_t Magnitude(std::int32_t v)
{
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

QString RationalText(std::uint32_t n, std::uint32_t d)
{
    // Over 1, or over the bit pattern of -1, the numerator stands alone: 10/1 gives "10". Other
    // fractions are not reduced, so 28/10 stays "28/10" and a zero denominator is written out as
    // "/0".
    if (d == 1 || d == 0xFFFFFFFFu)
        return UnsignedText(n);
    return UnsignedText(n) + QLatin1Char('/') + UnsignedText(d);
}

// The position matters for a denominator of -1: 5/-1 is written "-5/1" as the first value of an
// entry and "-5" as a later one.
QString SignedRationalText(std::int32_t n, std::int32_t d, bool first)
{
    if (d == 1)
        return SignedText(n);
    // A further value over -1 is written as a whole number; 64 bits keep the
    // negation of the smallest numerator exact.
    if (!first && d == -1)
        return SignedText(-static_cast<std::int64_t>(n));
    // One sign goes in front of the whole fraction, whichever part carried it: 1/-3 gives "-1/3"
    // and -3/-2 gives "3/2". ParseRationalText reads a leading minus in the same way.
    const bool negative = (n < 0) != (d < 0);
    return (negative ? QStringLiteral("-") : QString()) + UnsignedText(Magnitude(n)) +
           QLatin1Char('/') + UnsignedText(Magnitude(d));
}

// The caller must have checked that a whole value of this type lies at offset. A rational takes
// eight bytes, the numerator first and the denominator four bytes later.
QString OneValue(const ValueReader& r, std::size_t offset, unsigned type, bool first)
{
    switch (type) {
    case kTiffByte:
        return SignedText(static_cast<std::int8_t>(r.U8(offset)));
    case kTiffShort:
        return UnsignedText(r.U16(offset));
    case kTiffLong:
        return UnsignedText(r.U32(offset));
    case kTiffRational:
        return RationalText(r.U32(offset), r.U32(offset + 4));
    case kTiffSShort:
        // The 16 bits are read unsigned and then reinterpreted, so 0xFFFF gives "-1".
        return SignedText(static_cast<std::int16_t>(r.U16(offset)));
    case kTiffSLong:
        return SignedText(static_cast<std::int32_t>(r.U32(offset)));
    case kTiffSRational:
        return SignedRationalText(static_cast<std::int32_t>(r.U32(offset)),
                                  static_cast<std::int32_t>(r.U32(offset + 4)), first);
    default:
        return {};
    }
}

// Big5 (code page 950), strictly: nothing when a byte sequence is invalid.
std::optional<QString> FromBig5(const QByteArray& bytes)
{
    // Naming the byte order keeps iconv from putting a byte order mark before the text. If the
    // converter is not available, the result is the same as for invalid bytes, and
    // DecodeCameraText goes on to GBK.
    iconv_t cd = iconv_open("UTF-16LE", "CP950");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Sized before the call so that the conversion needs no second round: 10 input bytes get a
    // buffer of 44.
    std::string result(static_cast<std::size_t>(bytes.size()) * 4 + 4, '\0');
    // The iconv interface takes a non-const pointer although it does not write to the input.
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* outPtr = result.data();
    std::size_t outLeft = result.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv reports -1 for an invalid or cut-off sequence. A positive result counts inexact
    // conversions and is accepted.
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // iconv lowers outLeft by the bytes it wrote, so the difference is the length in bytes, and
    // half of it the length in UTF-16 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(result.data()),
                              static_cast<qsizetype>((result.size() - outLeft) / 2));
}

// The C library's printf, not Qt's: a half rounds to even there (10/4 through
// "%1.f" gives "2"), as the value texts expect.
QString Formatted(const char* format, double v)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, v);
    if (n < 0)
        return QString();
    // snprintf returns the length the whole text needs, without its terminator, even when it had
    // to cut it. A result of 64 therefore already needs the larger buffer. An aperture text of
    // "1000" gets there, with about 150 digits.
    if (n < int(sizeof text))
        return QString::fromLatin1(text, n);
    std::string large(std::size_t(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, v);
    return QString::fromLatin1(large.data(), n);
}

// Bytes in one value of a type, or 0 for an unknown type. Callers must test for 0 before dividing
// by it.
std::uint32_t ValueSize(unsigned type)
{
    switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffSByte:
    case kTiffUndefined:
        return 1;
    case kTiffShort:
    case kTiffSShort:
        return 2;
    case kTiffLong:
    case kTiffSLong:
    case kTiffFloat:
        return 4;
    case kTiffRational:
    case kTiffSRational:
    case kTiffDouble:
        return 8;
    default:
        return 0;
    }
}

} // namespace

int TiffIntValue(const ByteReader& value, int type, std::uint16_t order)
{
    // The byte order is set on a copy, so the caller's reader keeps its own.
    ByteReader v = value;
    v.SetOrder(order);
    switch (type) {
    case kTiffByte:
        return v.U8(0).value_or(0);
    case kTiffShort:
        return v.U16(0).value_or(0);
    case kTiffSShort:
        return std::int16_t(v.U16(0).value_or(0));
    case kTiffLong:
    case kTiffSLong:
        // A LONG above the int range wraps to a negative number: 4294967295 gives -1.
        return int(v.U32(0).value_or(0));
    case kTiffRational: {
        // A value too short to hold its denominator reads as 0 here and so ends like a zero
        // denominator.
        const std::uint32_t denominator = v.U32(4).value_or(0);
        if (denominator == 0)
            return 0;
        return int(v.U32(0).value_or(0) / denominator);
    }
    case kTiffSRational: {
        const std::int32_t denominator = std::int32_t(v.U32(4).value_or(0));
        if (denominator == 0)
            return 0;
        // In 64 bits: the lowest numerator over -1 has no 32-bit quotient.
        const std::int64_t quotient =
            std::int64_t(std::int32_t(v.U32(0).value_or(0))) / denominator;
        // Only that one quotient, 2147483648, does not fit an int; the conversion wraps it to
        // -2147483648.
        return int(quotient);
    }
    default:
        return 0;
    }
}

std::uint32_t TiffCountFromLength(unsigned type, std::uint32_t byteLength)
{
    const std::uint32_t size = ValueSize(type);
    // A partial value at the end is not counted: 10 bytes hold two LONGs.
    return size == 0 ? 0 : byteLength / size;
}

QString& FormatTiffValue(QString& out, std::uint16_t byteOrder, std::span<const std::byte> value,
                         std::uint32_t /*tag*/, unsigned type, std::uint32_t count, bool fileOrder,
                         QChar separator)
{
    out.clear();
    // ASCII leaves before the size and byte-order steps; count goes along as the limit in bytes.
    if (type == kTiffAscii) {
        out = DecodeCameraText(value, count);
        return out;
    }
    const std::uint32_t size = ValueSize(type);
    // Stricter than ValueSize: SBYTE, UNDEFINED, FLOAT and DOUBLE have a size but get an empty
    // text here.
    if (size == 0 || type == kTiffSByte || type == kTiffUndefined || type > kTiffSRational)
        return out;
    const ValueReader reader(value, fileOrder && byteOrder != 0x4949);
    // The first value depends on the bytes alone, so it is written even when count is 0.
    if (!reader.Has(0, size))
        return out;
    out = OneValue(reader, 0, type, true);
    if (separator.isNull())
        return out;
    const std::uint64_t available = value.size() / size;
    // The smaller of the two counts keeps the unchecked reads in OneValue inside the span. A LONG
    // entry with count 5 but 10 bytes has two whole values, so the loop ends after offset 4.
    const std::uint64_t n = std::min<std::uint64_t>(count, available);
    for (std::uint64_t i = 1; i < n; ++i)
        out += separator + OneValue(reader, static_cast<std::size_t>(i * size), type, false);
    return out;
}

// The order of the attempts decides the result: bytes valid in both Big5 and GBK are read as Big5.
// The strict attempts must come before the lenient one, which returns a text even for invalid
// bytes.
QString DecodeCameraText(std::span<const std::byte> bytes, std::uint32_t count)
{
    std::size_t length = bytes.size();
    if (count != 0 && count < length)
        length = count;
    std::size_t end = 0;
    // Whatever follows the first zero byte is dropped, even within count: "AB", a zero byte and
    // "CD" give "AB".
    while (end < length && bytes[end] != std::byte{0})
        ++end;
    const QByteArray text(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(end));
    if (auto decoded = MultiByteToUnicode(kCodePageUtf8, text))
        return *decoded;
    if (auto decoded = FromBig5(text))
        return *decoded;
    if (auto decoded = MultiByteToUnicode(kCodePageGbk, text))
        return *decoded;
    return platform::FromGbkLenient(text);
}

bool ParseRationalText(const QString& text, int* numerator, int* denominator)
{
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // This filter runs before sscanf, which would accept more: it refuses spaces, a plus sign,
        // a decimal point and the x of a hexadecimal number. "1.5" and " 1/2" both fail here.
        if (!((u >= u'0' && u <= u'9') || u == u'-' || u == u'/'))
            return false;
        ascii.push_back(static_cast<char>(u));
    }
    // The four forms in the order the C runtime's scanner tries them.
    const char* s = ascii.c_str();
    int n = 0, d = 1;
    // The negation wraps as the C runtime's does; INT_MIN stays INT_MIN.
    auto negate = [](int v) { return int(0u - unsigned(v)); };
    // The minus is matched as a literal and put back by negate: "-7/2" reads 7 and 2, then gives
    // -7 and 2. The two-number form must come before the single one, which would accept "-7/2" and
    // lose the denominator. What follows a match is not examined, so "3/4/5" reads as 3/4 and "5/"
    // as 5 over 1.
    if (std::sscanf(s, "-%i/%i", &n, &d) == 2) {
        n = negate(n);
    } else if (d = 1; std::sscanf(s, "-%i", &n) == 1) {
        n = negate(n);
    } else if (std::sscanf(s, "%i/%i", &n, &d) == 2) {
        // n and d as read
    } else if (d = 1; std::sscanf(s, "%i", &n) != 1) {
        // Reached by an empty text, a lone "-" and a text such as "/5". The outputs have not been
        // written at this point.
        return false;
    }
    *numerator = n;
    *denominator = d;
    return true;
}

QString& FormatApexAperture(QString& out, const QString& text)
{
    int n = 0, d = 1;
    if (!ParseRationalText(text, &n, &d)) {
        out = text;
        return out;
    }
    // The F-number is the square root of 2, here 1.4142, raised to the APEX value: "4/1" gives
    // 3.9998 and so "4.0".
    out = Formatted("%.1f", std::pow(1.4142, static_cast<double>(n) / d));
    return out;
}

QString& FormatExposureTime(QString& out, const QString& text)
{
    int n = 0, d = 1;
    if (!ParseRationalText(text, &n, &d)) {
        out = text;
        return out;
    }
    // Below one second the inverse is rounded to a whole number: "%1.f" means width 1 and no
    // decimals, unlike "%.1f" in the other branch. 2/5 gives 2.5 and so "1/2", as the half goes to
    // the even number. Equal parts take the other branch and give "1.0".
    if (n < d)
        out = QStringLiteral("1/") + Formatted("%1.f", static_cast<double>(d) / n);
    else
        out = Formatted("%.1f", static_cast<double>(n) / d);
    return out;
}

QString& FormatApexShutter(QString& out, const QString& text)
{
    int n = 0, d = 1;
    if (!ParseRationalText(text, &n, &d)) {
        out = text;
        return out;
    }
    const float v = static_cast<float>(n) / static_cast<float>(d);
    // t is the inverse of the time in seconds. "13/2" gives 90.5 and so "1/91"; "-2" gives 0.25,
    // which the other branch inverts to "4.0".
    const float t = std::pow(2.0f, v);
    if (t > 1.0f)
        out = QStringLiteral("1/") + Formatted("%1.f", t);
    else
        out = Formatted("%.1f", 1.0f / t);
    return out;
}

QString& FormatRationalList(QString& out, const QString& text, int decimals)
{
    // Rounded to the nearest: 133/10 is 13 mm, not 14.
    const QByteArray format =
        decimals <= 0 ? QByteArray("%.0f") : QByteArray("%.") + QByteArray::number(decimals) + 'f';
    QStringList items;
    // Empty parts are skipped, so "1/2,,3/4" has two items and "," has none, which returns the
    // text itself below.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int n = 0, d = 1;
        // One item that fails discards those already formatted. A space after a comma is enough,
        // since ParseRationalText refuses it: "24/1, 105/1" comes back unchanged, while
        // "24/1,105/1" with no decimals gives "24,105".
        if (!ParseRationalText(item, &n, &d)) {
            out = text;
            return out;
        }
        items << Formatted(format.constData(), static_cast<double>(n) / d);
    }
    out = items.isEmpty() ? text : items.join(QLatin1Char(','));
    return out;
}

QString& FormatRatioText(QString& out, const QString& text)
{
    // The parse result must be tested before the zeros, because these starting values would
    // otherwise make an unreadable text look like a zero ratio. "20/10" gives "2.0".
    int n = 0, d = 1;
    if (!ParseRationalText(text, &n, &d))
        out = QStringLiteral("不可用");
    else if (n == 0 || d == 0)
        out = QStringLiteral("未使用");
    else
        out = Formatted("%.1f", static_cast<double>(n) / d);
    return out;
}

QString& FormatFlashText(QString& out, const QString& text)
{
    // Rows match the whole value, not its single bits, so each combination of flags needs its own
    // row.
    static constexpr auto kFlashNames = ValueNames({
        {0x01, "打开"},
        {0x05, "频闪光线未侦测到"},
        {0x07, "频闪光线已侦测倒"},
        {0x09, "打开(强制)"},
        {0x0D, "打开(强制/不探测返回光线)"},
        {0x0F, "打开(强制/探测返回光线)"},
        {0x10, "关闭(强制)"},
        {0x18, "关闭(自动)"},
        {0x19, "打开(自动)"},
        {0x1D, "打开(自动/不探测返回光线)"},
        {0x1F, "打开(自动/探测返回光线)"},
        {0x20, "无闪光功能"},
        {0x30, "关闭(无闪光功能)"},
        {0x41, "打开(防红眼)"},
        {0x45, "打开(防红眼/不探测返回光线)"},
        {0x47, "打开(防红眼/探测返回光线)"},
        {0x49, "打开(强制/防红眼)"},
        {0x4D, "打开(强制/防红眼/不探测返回光线)"},
        {0x4F, "打开(强制/防红眼/探测返回光线)"},
        {0x50, "关闭(防红眼)"},
        {0x58, "关闭(自动/防红眼)"},
        {0x59, "打开(自动/防红眼)"},
        {0x5D, "打开(自动/防红眼/不探测返回光线)"},
        {0x5F, "打开(自动/防红眼/探测返回光线)"},
    });
    // Values without a row share the fallback text, among them 0 and a text without leading
    // digits, which LeadingInt reads as 0. "25" is 0x19 and finds its row.
    const char* name = FindValueName(kFlashNames, LeadingInt(text));
    out = QString::fromUtf8(name ? name : "关闭");
    return out;
}

int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    // The space and the five characters from tab to carriage return, the white space of the C
    // locale.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    // Takes one sign at most: after "-+" no digit follows and the result is 0.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i++].unicode() - u'0');
        // Capping after each digit keeps the next multiplication by ten far inside 64 bits,
        // however long the text. The cap is one above INT_MAX so that "-2147483648" stays exact;
        // the final clamp brings a positive value down to 2147483647.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

namespace {

// clang-format off
constexpr auto kXmpColorSpace = ValueNames({{1, "sRGB"}, {2, "Adobe RGB"}, {65535, "Uncalibrated"}});
// Used by two kinds, 2 and 13, so a changed row changes the text of both.
constexpr auto kXmpNormalLowHigh = ValueNames({{0, "Normal"}, {1, "Low"}, {2, "High"}});
constexpr auto kXmpCustomRendered = ValueNames({{0, "Normal"}, {1, "Custom"}});
constexpr auto kXmpExposureMode = ValueNames({{0, "Auto"}, {1, "Manual"}, {2, "Auto bracket"}});
constexpr auto kXmpExposureProgram = ValueNames({
    {1, "Manual"},
    {2, "Program AE"},
    {3, "Aperture-priority AE"},
    {4, "Shutter speed priority AE"},
    {5, "Creative (Slow speed)"},
    {6, "Action (High speed)"},
    {7, "Portrait"},
    {8, "Landscape"},
});
constexpr auto kXmpFileSource = ValueNames({
    {1, "Film Scanner"},
    {2, "Reflection Print Scanner"},
    {3, "Digital Camera"},
});
constexpr auto kXmpFlashMode = ValueNames({{0, "Unknown"}, {1, "On"}, {2, "Off"}, {3, "Auto"}});
// There is no row for 1, so that value gives an empty text.
constexpr auto kXmpFlashReturn = ValueNames({
    {0, "No return detection"},
    {2, "Return not detected"},
    {3, "Return detected"},
});
constexpr auto kXmpFocalPlaneUnit = ValueNames({
    {1, "None"},
    {2, "inches"},
    {3, "cm"},
    {4, "mm"},
    {5, "um"},
});
constexpr auto kXmpGainControl = ValueNames({
    {0, "None"},
    {1, "Low gain up"},
    {2, "High gain up"},
    {3, "Low gain down"},
    {4, "High gain down"},
});
constexpr auto kXmpMeteringMode = ValueNames({
    {1, "Average"},
    {2, "Center-weighted average"},
    {3, "Spot"},
    {4, "Multi-spot"},
    {5, "Multi-segment"},
    {6, "Partial"},
    {255, "Other"},
});
constexpr auto kXmpSceneCaptureType = ValueNames({
    {0, "Standard"},
    {1, "Landscape"},
    {2, "Portrait"},
    {3, "Night"},
});
constexpr auto kXmpSceneType = ValueNames({{1, "Directly photographed"}});
// 6 has no row and gives an empty text.
constexpr auto kXmpSensingMethod = ValueNames({
    {1, "Not defined"},
    {2, "One-chip color area"},
    {3, "Two-chip color area"},
    {4, "Three-chip color area"},
    {5, "Color sequential area"},
    {7, "Trilinear"},
    {8, "Color sequential linear"},
});
constexpr auto kXmpSharpness = ValueNames({{0, "Normal"}, {1, "Soft"}, {2, "Hard"}});
constexpr auto kXmpSubjectDistanceRange = ValueNames({
    {0, "Unknown"},
    {1, "Macro"},
    {2, "Close"},
    {3, "Distant"},
});
constexpr auto kXmpWhiteBalance = ValueNames({{0, "Auto"}, {1, "Manual"}});
constexpr auto kXmpPlanar = ValueNames({{1, "Chunky"}, {2, "Planar"}});
constexpr auto kXmpResolutionUnit = ValueNames({{1, "None"}, {2, "inches"}, {3, "cm"}});
constexpr auto kXmpYCbCrPositioning = ValueNames({{1, "Centered"}, {2, "Co-sited"}});
// clang-format on

// The table of each kind, 1 to 25.
constexpr FieldValueNames kXmpKinds[] = {
    {1, kXmpColorSpace},
    {2, kXmpNormalLowHigh},
    {3, kXmpCustomRendered},
    {4, kXmpExposureMode},
    {5, kXmpExposureProgram},
    {6, kXmpFileSource},
    {7, kXmpFlashMode},
    {8, kXmpFlashReturn},
    {9, kXmpFocalPlaneUnit},
    {10, kXmpGainControl},
    {11, kLightSourceNames},
    {12, kXmpMeteringMode},
    {13, kXmpNormalLowHigh},
    {14, kXmpSceneCaptureType},
    {15, kXmpSceneType},
    {16, kXmpSensingMethod},
    {17, kXmpSharpness},
    {18, kXmpSubjectDistanceRange},
    {19, kXmpWhiteBalance},
    {20, kTiffCompressionNames},
    {21, kTiffOrientationNames},
    {22, kTiffPhotometricNames},
    {23, kXmpPlanar},
    {24, kXmpResolutionUnit},
    {25, kXmpYCbCrPositioning},
};

} // namespace

QString& FormatXmpEnumValue(QString& out, unsigned kind, const QString& value)
{
    // Clearing first makes every early return below an empty text. For that reason out and value
    // must not be the same object: the input would be gone before it is read.
    out.clear();
    if (kind == kXmpKindDecimal0 || kind == kXmpKindDecimal1) {
        const QString text = value.trimmed();
        // A blank value stays empty instead of being passed on. "28/10" gives "2.8" for
        // kXmpKindDecimal1 and "3" for kXmpKindDecimal0.
        if (!text.isEmpty())
            FormatRationalList(out, text, kind == kXmpKindDecimal1 ? 1 : 0);
        return out;
    }
    bool ok = false;
    // The whole trimmed text must be an integer, unlike with LeadingInt: " 2 " is accepted, "2/1"
    // and "2.0" are not.
    const int v = value.trimmed().toInt(&ok);
    if (!ok)
        return out;
    // The kind selects the table and v the row: kind 1 with "2" gives "Adobe RGB". A kind without
    // a table, such as 0 or 26, is searched as an empty one and also finds no name.
    if (const char* name = FindFieldValueName(kXmpKinds, kind, v))
        out = QString::fromUtf8(name);
    return out;
}
