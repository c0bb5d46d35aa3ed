/*
 * Feeds the raw bytes of single directory entries to FormatStandardTag and compares the resulting
 * texts. No picture is read: the byte helpers build a value, and Formatter hands it over with its
 * tag, type and count. The types are TIFF's: 1 byte, 2 ASCII, 3 short, 4 long, 5 rational, 7
 * undefined. The object keeps state between calls, because a GPS entry turns HasGps on and
 * ReadByteOrder sets the order for later file-order values.
 */
#include "metadata/ExifInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Value bytes written by hand, little-endian unless the test says otherwise.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// Writes numerator then denominator, each as four bytes with the lowest first: 5938 is 0x1732 and
// becomes 32 17 00 00.
QByteArray Rationals(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values)
{
    QByteArray b;
    for (const auto& [n, d] : values)
        for (std::uint32_t v : {n, d})
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

struct Formatter
{
    // The cast gives the null pointer a type and so selects the constructor that takes property
    // items.
    CExifInfo info{static_cast<const CPropertyItems*>(nullptr), nullptr};

    QString Text(unsigned tag, unsigned type, std::uint32_t count, const QByteArray& value,
                 bool fileOrder = false, bool gps = false)
    {
        // Cases that expect an empty text would fail if the call left its output alone, and the
        // others would fail if it appended.
        QString out = QStringLiteral("<stale>");
        info.FormatStandardTag(
            out, std::as_bytes(std::span(value.constData(), std::size_t(value.size()))), tag, type,
            count, fileOrder, gps);
        return out;
    }
    QString Gps(unsigned tag, unsigned type, std::uint32_t count, const QByteArray& value)
    {
        return Text(tag, type, count, value, false, true);
    }
};

TEST(StandardTagText, EntriesOfTheGpsDirectoryGetGpsTexts)
{
    Formatter f;
    // Outside the GPS directory these numbers are ordinary tags.
    EXPECT_EQ(f.Text(1, 2, 2, "N\0"), "N");
    EXPECT_FALSE(f.info.HasGps());
    // The directory itself says GPS, with or without its version entry.
    EXPECT_EQ(f.Gps(1, 2, 2, "N\0"), "北纬");
    EXPECT_TRUE(f.info.HasGps());
    EXPECT_EQ(f.Gps(0, 1, 3, Bytes({2, 2, 0})), "") << "a version of 3 bytes is no version";
    EXPECT_EQ(f.Gps(0, 1, 4, Bytes({2, 2, 0, 0})), "2200");

    // The fraction of a degree or minute moves down into the next unit. 5938/100 minutes is 59.38,
    // and 0.38 * 60 gives 22.80 seconds; 545/10 degrees gives 54° 30'. The texts state their
    // length so that QByteArray keeps the closing null, which it would otherwise take as the end.
    const struct
    {
        unsigned tag;
        unsigned type;
        std::uint32_t count;
        QByteArray value;
        const char* text;
    } rows[] = {
        {1, 2, 2, QByteArray("N\0", 2), "北纬"},
        {3, 2, 2, QByteArray("W\0", 2), "西经"},
        {3, 2, 2, QByteArray("X\0", 2), "X"}, // a letter outside the table: ordinary text
        {2, 5, 3, Rationals({{54, 1}, {5938, 100}, {0, 1}}), "54° 59' 22.80\""},
        {4, 5, 3, Rationals({{1, 1}, {54, 1}, {5130, 100}}), "1° 54' 51.30\""},
        {2, 5, 3, Rationals({{545, 10}, {0, 1}, {0, 1}}), "54° 30' 0.00\""},
        {4, 5, 3, Rationals({{1, 1}, {54, 1}, {5100, 100}}), "1° 54' 51.00\""},
        {2, 5, 3, Rationals({{10, 0}, {20, 1}, {5, 0}}), "0° 20' 0.00\""},
        {5, 1, 1, Bytes({0}), "海平面以上"},
        {5, 1, 1, Bytes({1}), "海平面以下"},
        {7, 5, 3, Rationals({{14, 1}, {58, 1}, {2400, 100}}), "14:58:24"},
        // A zero denominator reads 0 instead of dividing by zero.
        {7, 5, 3, Rationals({{14, 0}, {58, 1}, {24, 0}}), "0:58:0"},
        {9, 2, 2, QByteArray("A\0", 2), "步进式测量"},
        {10, 2, 2, QByteArray("3\0", 2), "3维测量"},
        {12, 2, 2, QByteArray("K\0", 2), "km/h"},
        {16, 2, 2, QByteArray("M\0", 2), "磁场北极"},
        {25, 2, 2, QByteArray("N\0", 2), "Nautical Miles"},
        {30, 3, 1, Bytes({1, 0}), "差异校正"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(f.Gps(row.tag, row.type, row.count, row.value), QString::fromUtf8(row.text))
            << row.tag << " " << row.value.toHex().constData();
}

TEST(StandardTagText, UndefinedValuesOfKnownTags)
{
    Formatter f;
    // For 37510 the first eight bytes name the character code and are not shown. After UNICODE the
    // rest is read as two-byte characters up to the null, so H 0 i 0 0 0 gives "Hi". "short" has
    // fewer than eight bytes and is shown whole. A tag without a rule here, such as 0x9999, gives
    // an empty text.
    const struct
    {
        unsigned tag;
        QByteArray value;
        const char* text;
    } rows[] = {
        {36864, "0221", "0221"},
        {40960, "0100", "V01.00"},
        {37121, Bytes({1, 2, 3, 0}), "1230"},
        {37510, "short", "short"},
        {37510, QByteArray("ASCII\0\0\0Hello", 13), "Hello"},
        {37510, QByteArray("UNICODE\0H\0i\0\0\0", 14), "Hi"},
        {41728, Bytes({3}), "DSC数码相机"},
        {41728, Bytes({9}), "其他"},
        {41729, Bytes({1}), "直接拍摄"},
        {41729, Bytes({0}), "未定义"},
        {0x9999, "abcd", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(f.Text(row.tag, 7, std::uint32_t(row.value.size()), row.value),
                  QString::fromUtf8(row.text))
            << row.tag;
}

TEST(StandardTagText, EnumerationsAndTheirFallbacks)
{
    Formatter f;
    // A value outside its table ends differently per tag: 11 for 259 gives the word for unknown,
    // and 99 for 50779 gives "Other". The bytes 1A 02 00 00 are 0x21A, hence "538".
    const struct
    {
        unsigned tag;
        unsigned type;
        QByteArray value;
        const char* text;
    } rows[] = {
        {254, 4, Bytes({2, 0, 0, 0}), "Single page of multi-page image"},
        {259, 3, Bytes({5, 0}), "LZW"},
        {259, 3, Bytes({0xFF, 0xFF}), "Pentax PEF Compressed"},
        {259, 3, Bytes({11, 0}), "未知"},
        {262, 3, Bytes({2, 0}), "RGB"},
        {284, 3, Bytes({2, 0}), "Planar"},
        {530, 3, Bytes({2, 0, 1, 0}), "YCbCr4:2:2 (2 1)"},
        {530, 3, Bytes({3, 0, 3, 0}), "3"}, // other pairs: the generic text
        {50711, 3, Bytes({1, 0}), "Rectangular"},
        {50778, 3, Bytes({21, 0}), "D65"},
        {50779, 3, Bytes({99, 0}), "Other"},
        {40091, 1, Bytes({'T', 0, 'i', 0}), "T"},
        {40092, 1, Bytes({7, 0}), ""},
        {34853, 4, Bytes({0x1A, 0x02, 0, 0}), "538"},
    };
    // The count is the number of values, not bytes: the four bytes of a 530 row are two shorts.
    for (const auto& row : rows)
        EXPECT_EQ(f.Text(row.tag, row.type,
                         std::uint32_t(row.value.size() / (row.type == 3   ? 2
                                                           : row.type == 4 ? 4
                                                                           : 1)),
                         row.value),
                  QString::fromUtf8(row.text))
            << row.tag;
}

TEST(StandardTagText, ListTagsUseTheirCountNotTheByteLength)
{
    Formatter f;
    // Two rationals are 16 bytes: read as a count of 16 they would run far past
    // the value.
    EXPECT_EQ(f.Text(318, 5, 2, Rationals({{313, 1000}, {329, 1000}})), "313/1000,329/1000");
    // The separator belongs to the tag: a comma here, an asterisk for 50719 and 50720, dots for
    // 50706.
    EXPECT_EQ(f.Text(37396, 3, 4, Bytes({1, 0, 2, 0, 3, 0, 4, 0})), "1,2,3,4");
    EXPECT_EQ(f.Text(50719, 4, 2, Bytes({8, 0, 0, 0, 9, 0, 0, 0})), "8*9");
    EXPECT_EQ(f.Text(50720, 5, 2, Rationals({{3000, 1}, {2000, 1}})), "3000*2000");
    EXPECT_EQ(f.Text(50706, 1, 4, Bytes({1, 2, 0, 0})), "1.2.0.0");
    // A count larger than the bytes hold stops at the last whole value.
    EXPECT_EQ(f.Text(318, 5, 16, Rationals({{313, 1000}, {329, 1000}})), "313/1000,329/1000");
    // Other tags show the first value only.
    EXPECT_EQ(f.Text(0x0102, 3, 3, Bytes({8, 0, 8, 0, 8, 0})), "8");
}

TEST(StandardTagText, FileOrderValuesFollowTheObjectsByteOrder)
{
    Formatter f;
    // "MM" is TIFF's mark for big-endian, so 0 7 reads as 7. The last check passes fileOrder false
    // and is still read little-endian, whatever the object's order.
    ASSERT_TRUE(f.info.ReadByteOrder(ByteReader("MM", 2), 0));
    EXPECT_EQ(f.Text(259, 3, 1, Bytes({0, 7}), true), "JPEG");
    EXPECT_EQ(f.Text(0x0112, 3, 1, Bytes({0, 6}), true), "6");
    EXPECT_EQ(f.Text(0x0112, 3, 1, Bytes({6, 0}), false), "6");
}

} // namespace
