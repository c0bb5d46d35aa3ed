/*
 * Checks the functions that turn raw bytes and number texts into the texts shown to a user.
 * FormatTiffValue writes numbers and fractions such as "300/100" from bytes, and DecodeCameraText
 * finds the encoding of a camera's text. The other functions start from text: ParseRationalText
 * splits a fraction, and the formatters turn such texts into exposure times, apertures, flash
 * words or decimals. The formatters fill an output argument and also return it, so the tests begin
 * with old text in it where that matters.
 */
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <initializer_list>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Takes ints because std::byte has no implicit conversion from numbers or characters. This lets a
// list mix 0xFF and 'E' without casts; only the low 8 bits of each value are kept.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> out;
    for (int v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

// The defaults describe the plainest call: no separator, numbers in the machine's own order, and
// the Intel order mark 0x4949. The value starts at offset 0 of the bytes.
QString Tiff(const std::vector<std::byte>& bytes, unsigned type, std::uint32_t count,
             QChar separator = QChar(), bool fileOrder = false, std::uint16_t order = 0x4949)
{
    // Starts with old text, so that types without a text must clear the output and not just leave
    // it alone.
    QString out = QStringLiteral("stale");
    return FormatTiffValue(out, order, bytes, 0, type, count, fileOrder, separator);
}

// One call of FormatTiffValue and the text it should give; the name appears in a failure message.
struct TiffCase
{
    const char* name;
    std::vector<std::byte> bytes;
    unsigned type;
    std::uint32_t count;
    // Without a separator only the first value is written: the shorts 1 and 2 with a count of 2
    // give "1".
    QChar separator;
    // Says whether the order below is used at all. The bytes 1, 2 give 258 with the flag and order
    // 0x4D4D, but 513 without it, read in the order of a little-endian machine.
    bool fileOrder;
    std::uint16_t order;
    QString expected;
};

TEST(FormatTiffValue, TextByType)
{
    const QChar comma(u',');
    // A denominator of 1 is dropped, so 72/1 becomes "72", but 300/100 is not reduced. A minus
    // sign moves to the numerator: 3 over -2 gives "-3/2", and two minus signs cancel. The
    // smallest 32-bit numerator over -1 gives 2147483648, which no signed 32-bit number can hold,
    // so the sign has to be changed in a wider type. Type 1 is read as signed: 0xC8 is 200 and
    // comes out as 200 - 256 = -56. Types 6, 7 and 99 give an empty text.
    const std::vector<TiffCase> cases = {
        {"two rationals", Bytes({72, 0, 0, 0, 1, 0, 0, 0, 0x2C, 1, 0, 0, 100, 0, 0, 0}), 5, 2,
         comma, false, 0x4949, QStringLiteral("72,300/100")},
        {"rational over 0xFFFFFFFF", Bytes({7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 5, 1, QChar(),
         false, 0x4949, QStringLiteral("7")},
        {"negative numerator", Bytes({0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}), 10, 1, QChar(), false,
         0x4949, QStringLiteral("-3/2")},
        {"negative denominator", Bytes({3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}), 10, 1, QChar(), false,
         0x4949, QStringLiteral("-3/2")},
        {"both negative", Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}), 10, 1, QChar(),
         false, 0x4949, QStringLiteral("3/2")},
        {"whole srational", Bytes({5, 0, 0, 0, 1, 0, 0, 0}), 10, 1, QChar(), false, 0x4949,
         QStringLiteral("5")},
        {"further srational over -1",
         Bytes({1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 10, 2, comma, false,
         0x4949, QStringLiteral("1,-5")},
        {"smallest numerator over -1",
         Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}), 10, 2, comma,
         false, 0x4949, QStringLiteral("1,2147483648")},
        {"short 0xFFFF in memory order", Bytes({0xFF, 0xFF}), 3, 1, QChar(), false, 0x4D4D,
         QStringLiteral("65535")},
        {"short 0xFFFF in file order", Bytes({0xFF, 0xFF}), 3, 1, QChar(), true, 0x4D4D,
         QStringLiteral("65535")},
        {"short big-endian", Bytes({1, 2}), 3, 1, QChar(), true, 0x4D4D, QStringLiteral("258")},
        {"short ignores order without the flag", Bytes({1, 2}), 3, 1, QChar(), false, 0x4D4D,
         QStringLiteral("513")},
        {"signed byte", Bytes({0xC8}), 1, 1, QChar(), false, 0x4949, QStringLiteral("-56")},
        {"bytes joined", Bytes({1, 0xFF, 3}), 1, 3, QChar(u'.'), false, 0x4949,
         QStringLiteral("1.-1.3")},
        {"first value only", Bytes({1, 0, 2, 0}), 3, 2, QChar(), false, 0x4949,
         QStringLiteral("1")},
        {"sshort", Bytes({0xFE, 0xFF}), 8, 1, QChar(), false, 0x4949, QStringLiteral("-2")},
        {"slong big-endian", Bytes({0xFF, 0xFF, 0xFF, 0xFE}), 9, 1, QChar(), true, 0x4D4D,
         QStringLiteral("-2")},
        {"long", Bytes({0, 0, 0, 0x80}), 4, 1, QChar(), false, 0x4949,
         QStringLiteral("2147483648")},
        {"ascii stops at zero", Bytes({'E', 'O', 'S', 0, 'x'}), 2, 5, comma, false, 0x4949,
         QStringLiteral("EOS")},
        {"undefined", Bytes({1, 2, 3, 4}), 7, 4, comma, false, 0x4949, QString()},
        {"sbyte", Bytes({1}), 6, 1, comma, false, 0x4949, QString()},
        {"unknown type", Bytes({1, 2, 3, 4}), 99, 1, comma, false, 0x4949, QString()},
    };
    for (const TiffCase& c : cases)
        EXPECT_EQ(Tiff(c.bytes, c.type, c.count, c.separator, c.fileOrder, c.order), c.expected)
            << c.name;
}

// A property item hands on its byte length where a count belongs: the values
// stop at the bytes there are, and the last byte is read but never one more.
TEST(FormatTiffValue, CountBeyondTheBytesStopsAtTheLastWholeValue)
{
    // Four bytes hold two shorts, although the count says four, so the text ends after the second.
    const auto two = Bytes({1, 0, 2, 0});
    EXPECT_EQ(Tiff(two, 3, 4, QChar(u',')), QStringLiteral("1,2"));
    // The fifth byte is half a short and is left out, even though the count of 3 asks for it.
    const auto twoAndAHalf = Bytes({1, 0, 2, 0, 3});
    EXPECT_EQ(Tiff(twoAndAHalf, 3, 3, QChar(u',')), QStringLiteral("1,2"));
    // Here the count is the byte length, 16. A rational takes 8 bytes, so two are written.
    const auto rationals = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    EXPECT_EQ(Tiff(rationals, 5, 16, QChar(u'*')), QStringLiteral("1/2*3/4"));
    // Two bytes are too few for one 4-byte number, which gives an empty text and not a partial
    // value.
    EXPECT_EQ(Tiff(Bytes({1, 2}), 4, 1), QString());
    EXPECT_EQ(Tiff({}, 1, 1), QString());
    EXPECT_EQ(Tiff(Bytes({'a', 'b'}), 2, 100), QStringLiteral("ab"));
}

TEST(FormatTiffValue, CountFromByteLength)
{
    // The byte length is divided by the size of the type and rounded down: 16 / 8 = 2 rationals,
    // and 5 / 2 = 2 shorts with one byte left over. An unknown type has no size and gives 0.
    EXPECT_EQ(TiffCountFromLength(5, 16), 2u);
    EXPECT_EQ(TiffCountFromLength(3, 5), 2u);
    EXPECT_EQ(TiffCountFromLength(2, 7), 7u);
    EXPECT_EQ(TiffCountFromLength(99, 8), 0u);
}

// The order of the attempts matters, since the same bytes can be valid in more than one encoding.
// The first encoding that accepts the whole text decides.
TEST(DecodeCameraText, TriesUtf8ThenBig5ThenGbk)
{
    EXPECT_EQ(DecodeCameraText(Bytes({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87})),
              QStringLiteral("中文"));
    // "中文" in Big5.
    EXPECT_EQ(DecodeCameraText(Bytes({0xA4, 0xA4, 0xA4, 0xE5})), QStringLiteral("中文"));
    // 0x81 never leads a Big5 character: "丂A" in GBK.
    EXPECT_EQ(DecodeCameraText(Bytes({0x81, 0x40, 'A'})), QStringLiteral("丂A"));
    // Valid nowhere: decoded as GBK with the bad byte replaced.
    EXPECT_EQ(DecodeCameraText(Bytes({0xFF, 'A'})), QStringLiteral("\uFFFDA"));
}

TEST(DecodeCameraText, CountAndTerminator)
{
    const auto bytes = Bytes({'N', 'i', 'k', 'o', 'n', 0, 'X'});
    // A count of 0 means the whole text up to the zero byte.
    EXPECT_EQ(DecodeCameraText(bytes, 0), QStringLiteral("Nikon"));
    EXPECT_EQ(DecodeCameraText(bytes, 3), QStringLiteral("Nik"));
    // The count reaches past the zero byte at index 5, yet the text still ends there and the X is
    // left out.
    EXPECT_EQ(DecodeCameraText(bytes, 7), QStringLiteral("Nikon"));
    // Without a zero byte the text ends with the bytes given.
    EXPECT_EQ(DecodeCameraText(Bytes({'a', 'b', 'c'}), 0), QStringLiteral("abc"));
}

// A whole number gets the denominator 1, and a fraction is neither reduced nor given another sign:
// "3/-2" stays 3 and -2. A leading zero means octal, so "010" is 8. A leading space, a decimal
// point or a missing numerator makes the parse fail.
TEST(ParseRationalText, Forms)
{
    struct Case
    {
        const char* text;
        bool ok;
        int n;
        int d;
    };
    const Case cases[] = {
        {"1/3", true, 1, 3}, {"-7", true, -7, 1},   {"-7/2", true, -7, 2}, {"28/10", true, 28, 10},
        {"010", true, 8, 1}, {"3/-2", true, 3, -2}, {"1.5", false, 0, 0},  {"", false, 0, 0},
        {" 1", false, 0, 0}, {"-", false, 0, 0},    {"/3", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Neither 99 is an expected result, so a success that did not set both numbers would show.
        int n = 99, d = 99;
        const bool ok = ParseRationalText(QString::fromLatin1(c.text), &n, &d);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The numbers are compared only after a success; the test promises nothing about them when
        // the parse fails.
        if (c.ok) {
            EXPECT_EQ(n, c.n) << c.text;
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
}

TEST(NumberFormatters, Table)
{
    using Formatter = QString& (*)(QString&, const QString&);
    // The formatters share one signature, so a table can hold them as plain function pointers.
    struct Case
    {
        const char* name;
        Formatter f;
        const char* in;
        QString expected;
    };
    // The shutter value is a power of two: 8 gives 1/2^8 = 1/256, and -1 gives 2^1 = 2.0. The
    // aperture is 2^(value/2), so 5 gives 2^2.5 = 5.66, shown as 5.7. An exposure of 3/10 becomes
    // 1 over 10/3, rounded to 1/3. These three hand back a text they cannot parse unchanged. The
    // ratio formatter answers with a word instead: one for a zero on either side, another for a
    // text that is no fraction. The flash number may follow a space and a plus sign.
    const Case cases[] = {
        {"exposure", FormatExposureTime, "1/250", QStringLiteral("1/250")},
        {"exposure", FormatExposureTime, "3/10", QStringLiteral("1/3")},
        // 10/4 is 2.5, which the C library's "%1.f" rounds to even.
        {"exposure", FormatExposureTime, "4/10", QStringLiteral("1/2")},
        {"exposure", FormatExposureTime, "10/1", QStringLiteral("10.0")},
        {"exposure", FormatExposureTime, "1/60", QStringLiteral("1/60")},
        {"exposure", FormatExposureTime, "2/1", QStringLiteral("2.0")},
        {"exposure", FormatExposureTime, "abc", QStringLiteral("abc")},
        {"shutter", FormatApexShutter, "8", QStringLiteral("1/256")},
        {"shutter", FormatApexShutter, "0", QStringLiteral("1.0")},
        {"shutter", FormatApexShutter, "-1", QStringLiteral("2.0")},
        {"shutter", FormatApexShutter, "x", QStringLiteral("x")},
        {"aperture", FormatApexAperture, "4", QStringLiteral("4.0")},
        {"aperture", FormatApexAperture, "5", QStringLiteral("5.7")},
        {"aperture", FormatApexAperture, "f4", QStringLiteral("f4")},
        {"ratio", FormatRatioText, "3/2", QStringLiteral("1.5")},
        {"ratio", FormatRatioText, "0/1", QStringLiteral("未使用")},
        {"ratio", FormatRatioText, "1/0", QStringLiteral("未使用")},
        {"ratio", FormatRatioText, "1.5", QStringLiteral("不可用")},
        {"flash", FormatFlashText, "16", QStringLiteral("关闭(强制)")},
        {"flash", FormatFlashText, "0", QStringLiteral("关闭")},
        {"flash", FormatFlashText, " +25", QStringLiteral("打开(自动)")},
        {"flash", FormatFlashText, "95", QStringLiteral("打开(自动/防红眼/探测返回光线)")},
        {"flash", FormatFlashText, "2", QStringLiteral("关闭")},
    };
    for (const Case& c : cases) {
        QString out = QStringLiteral("stale");
        EXPECT_EQ(c.f(out, QString::fromLatin1(c.in)), c.expected) << c.name << " " << c.in;
        // The returned reference and the output argument have to agree, as callers may use either.
        EXPECT_EQ(out, c.expected);
    }
}

// One item that cannot be parsed makes the whole input come back unchanged: "10/1,x" is not
// shortened to "10". A comma at the end is dropped, so "1/3," with two decimals gives "0.33".
TEST(FormatRationalList, DecimalsAndFallbacks)
{
    struct Case
    {
        const char* in;
        // The number of digits after the point; with 0 the point goes too, so 202/100 gives "2".
        int decimals;
        const char* expected;
    };
    // Values are rounded to the nearest, never up: 13.3 mm is 13mm.
    const Case cases[] = {
        {"28/10", 1, "2.8"}, {"50/1,70/1", 0, "50,70"}, {"abc", 1, "abc"}, {"1/3", 1, "0.3"},
        {"-1/3", 1, "-0.3"}, {"202/100", 0, "2"},       {"2", 0, "2"},     {"10/1,x", 0, "10/1,x"},
        {",,", 0, ",,"},     {"1/3,", 2, "0.33"},       {"72/1", 0, "72"}, {"133/10", 0, "13"},
        {"82/10", 0, "8"},   {"64/100", 1, "0.6"},      {"2/3", 1, "0.7"}, {"137/10", 0, "14"},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(FormatRationalList(out, QString::fromLatin1(c.in), c.decimals),
                  QString::fromLatin1(c.expected))
            << c.in << " " << c.decimals;
    }
}

// Skips leading spaces and stops at the first character that is not a digit. A text without a
// number gives 0, so the result cannot tell "abc" from "0".
TEST(LeadingInt, ReadsLikeAtoi)
{
    EXPECT_EQ(LeadingInt(QStringLiteral("  42abc")), 42);
    EXPECT_EQ(LeadingInt(QStringLiteral("-7")), -7);
    EXPECT_EQ(LeadingInt(QStringLiteral("abc")), 0);
    // The value is far above 2147483647 and is held at the limit. The C function leaves such an
    // overflow undefined, so calling it directly would not promise this.
    EXPECT_EQ(LeadingInt(QStringLiteral("99999999999")), INT_MAX);
    EXPECT_EQ(LeadingInt(QStringLiteral("-99999999999")), INT_MIN);
}

} // namespace
