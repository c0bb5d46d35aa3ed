/*
 * Builds Photoshop image resource blocks byte by byte and checks the texts that WalkImageResources
 * records from them. Resource wraps a payload made by the other helpers, a test joins several
 * blocks and walks them, then looks texts up by key in GROUP_PHOTOSHOP. A resource with one value
 * is keyed by its id; one with several fields by the id shifted left 12 bits plus the field's
 * place in 16-bit words, so the vertical resolution of 0x03ED, at word 4, is 0x3ED004. The objects
 * have no property items, which the walk does not need.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// GoogleTest finds this through the argument's type, so it stands in the global namespace beside
// QString and not in the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using testing_support::Bytes;

namespace {

// Highest byte first: 30 gives 00 00 00 1E. The sum starts with a QByteArray so that the chars are
// appended and not added up as numbers.
QByteArray Be32(std::uint32_t v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray Be16(std::uint16_t v)
{
    return QByteArray(1, char(v >> 8)) + char(v);
}

// One resource block: signature, id, padded Pascal name, size, data, pad.
QByteArray Resource(std::uint16_t id, const QByteArray& data, const QByteArray& name = {},
                    const char* signature = "8BIM")
{
    QByteArray block = QByteArray(signature, 4) + Be16(id);
    block.append(char(name.size())).append(name);
    // The length byte and the name together fill an even number of bytes: "odd" takes 1 + 3 and
    // needs no pad, "even" takes 1 + 4 and gets one, and so does an empty name with its lone
    // length byte.
    if (name.size() % 2 == 0)
        block.append('\0');
    // The stated size leaves out the pad: 21 bytes of data are stated as 21 and followed by one
    // more byte.
    block += Be32(std::uint32_t(data.size())) + data;
    if (data.size() & 1)
        block.append('\0');
    return block;
}

// Gives 16 bytes. h and v are 16.16 fixed point, so 72 << 16 means 72; the two constant fields are
// not looked up by the tests.
QByteArray Resolution(std::uint32_t h, std::uint16_t hUnit, std::uint32_t v, std::uint16_t vUnit)
{
    return Be32(h) + Be16(hUnit) + Be16(1) + Be32(v) + Be16(vUnit) + Be16(1);
}

QByteArray Quality(std::int16_t quality, std::uint16_t format, std::uint16_t scans)
{
    return Be16(std::uint16_t(quality)) + Be16(format) + Be16(scans);
}

class PhotoshopResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMetadataDictionaries(); }

    static QString Text(const CExifInfo& info, std::uint32_t key)
    {
        const QString* text = info.FindText(GROUP_PHOTOSHOP, key);
        return text ? *text : QStringLiteral("<none>");
    }
};

TEST_F(PhotoshopResourcesTest, KnownResourcesBecomeTexts)
{
    const QByteArray block =
        Resource(0x03ED, Resolution(72 << 16, 1, 200 << 16 | 0x8000, 2), "odd") +
        Resource(0x0406, Quality(8, 0x0101, 1), "even") + Resource(0x040A, QByteArray(1, '\1')) +
        Resource(0x040B, "https://example.com/p") + // odd size: a pad byte follows
        Resource(0x040D, Be32(30)) + Resource(0x0419, Be32(4294967295u)) +
        Resource(0x0425, QByteArray("\x0A\xFF", 2)) + Resource(0x0BB7, "Path 1") +
        Resource(0x2710, "passed over", {}, "PHUT");
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.WalkImageResources(Bytes(block)));
    // The stored quality 8 is expected as 12, which is the value plus 4. The resolution 200 << 16
    // | 0x8000 is 200.5 and shows as 200, without its fraction. The bytes 0A FF show as aff, with
    // no leading zero.
    const struct
    {
        std::uint32_t key;
        const char* text;
    } cases[] = {
        {0x3ED000, "72"},      {0x3ED002, "inches"},  {0x3ED004, "200"},
        {0x3ED006, "cm"},      {0x406000, "12"},      {0x406001, "Progressive"},
        {0x406002, "3 Scans"}, {0x40A, "True"},       {0x40B, "https://example.com/p"},
        {0x40D, "30"},         {0x419, "4294967295"}, {0x425, "aff"},
        {0xBB7, "Path 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(info, c.key), QString::fromUtf8(c.text)) << std::hex << c.key;
    // The equal count shows that nothing else was recorded, such as a text from the PHUT block.
    EXPECT_EQ(info.GroupMap(GROUP_PHOTOSHOP)->size(), std::size(cases));
}

TEST_F(PhotoshopResourcesTest, ValuesOutsideTheirListsAreLeftOut)
{
    const QByteArray block = Resource(0x0406, Quality(-4, 7, 9)) +
                             Resource(0x03ED, Resolution(1 << 16, 3, 1 << 16, 0)) +
                             Resource(0x040A, QByteArray(1, '\2'));
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.WalkImageResources(Bytes(block)));
    // -4 + 4 is 0, so this quality still has a text, while format 7, scans 9, the units 3 and 0
    // and the flag 2 give none. The walk returns true all the same.
    EXPECT_EQ(Text(info, 0x406000), u"0");
    for (std::uint32_t key : {0x406001u, 0x406002u, 0x3ED002u, 0x3ED006u, 0x40Au})
        EXPECT_FALSE(info.FindText(GROUP_PHOTOSHOP, key)) << std::hex << key;
}

TEST_F(PhotoshopResourcesTest, LeadingBytesAreSearchedForTheFirstBlock)
{
    const QByteArray block = QByteArray("Photoshop 3.0\0", 14) + Resource(0x040D, Be32(120));
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.WalkImageResources(Bytes(block)));
    EXPECT_EQ(Text(info, 0x40D), u"120");

    CExifInfo none(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // The bytes end one character short of a signature, so the search has to stop at the end
    // without a match.
    EXPECT_FALSE(none.WalkImageResources(Bytes("Photoshop 3.0 and nothing more 8BI")));
    EXPECT_TRUE(none.GroupMap(GROUP_PHOTOSHOP)->empty());
}

TEST_F(PhotoshopResourcesTest, ShortOrCutResourcesStopTheWalk)
{
    // A quality resource of 5 bytes stops the walk; the angle before it stays.
    const QByteArray shortQuality =
        Resource(0x040D, Be32(7)) + Resource(0x0406, "12345") + Resource(0x0419, Be32(9));
    CExifInfo a(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_FALSE(a.WalkImageResources(Bytes(shortQuality)));
    EXPECT_EQ(Text(a, 0x40D), u"7");
    EXPECT_FALSE(a.FindText(GROUP_PHOTOSHOP, 0x419));

    // A block whose stated size runs past the bytes is not read at all.
    QByteArray cut = Resource(0x040D, Be32(7)) + Resource(0x0419, Be32(9));
    // Cuts the last data byte: the second block still states 4 bytes but has 3.
    cut.chop(1);
    CExifInfo b(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_FALSE(b.WalkImageResources(Bytes(cut)));
    EXPECT_EQ(Text(b, 0x40D), u"7");
    EXPECT_FALSE(b.FindText(GROUP_PHOTOSHOP, 0x419));

    // A resolution of exactly 12 bytes has no vertical unit to read.
    CExifInfo c(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // left(12) keeps everything up to the vertical resolution at bytes 8 to 11. That is enough for
    // the walk to succeed; the unit would start at byte 12.
    EXPECT_TRUE(c.WalkImageResources(
        Bytes(Resource(0x03ED, Resolution(72 << 16, 1, 72 << 16, 1).left(12)))));
    EXPECT_EQ(Text(c, 0x3ED004), u"72");
    EXPECT_FALSE(c.FindText(GROUP_PHOTOSHOP, 0x3ED006));
}

} // namespace
