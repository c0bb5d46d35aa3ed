/*
 * Feeds ICC profiles to DecodeIccProfile and compares the texts it leaves under GROUP_ICC keys.
 * Most profiles come from ProfileBuilder, which starts with a filled header that a test may alter,
 * collects tags, and lays out the table and data when Build is called; one comes from a data file.
 * The fixture loads the metadata dictionaries before each test. Besides the normal texts, the
 * tests cover unlisted values, a rejected header, and profiles cut short or carrying false counts
 * and offsets.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Has to stay in the global namespace beside QString, where GoogleTest finds it by
// argument-dependent lookup; failure messages then show the text itself.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using testing_support::Bytes;

namespace {

// ICC numbers are stored high byte first. This overwrites bytes that must already exist and does
// not grow the array.
void PutU32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

void PutU16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

// A profile: the 128-byte header, a tag table and the tags' data after it.
class ProfileBuilder
{
public:
    ProfileBuilder() : m_header(128, '\0')
    {
        m_header.replace(4, 4, "lcms");
        // The major version has its own byte, while minor and patch share the next as two
        // half-bytes: 2 and 0x10 read as 2.1.0.
        m_header[8] = 2;
        m_header[9] = 0x10;
        m_header.replace(12, 4, "mntr");
        m_header.replace(16, 4, "RGB ");
        m_header.replace(20, 4, "XYZ ");
        // Year, month, day, hour, minute and second take two bytes each, filling offsets 24 to 35.
        const std::uint16_t date[] = {2009, 3, 1, 12, 30, 5};
        for (int i = 0; i < 6; ++i)
            PutU16(m_header, 24 + 2 * i, date[i]);
        m_header.replace(36, 4, "acsp");
        m_header.replace(40, 4, "APPL");
        m_header.replace(48, 4, "none");
        m_header.replace(52, 4, QByteArray("ab\0\0", 4));
        m_header.replace(80, 4, "ov  ");
    }
    QByteArray& Header() { return m_header; }
    // The signature pointer is kept, not its characters, so it must outlive the builder, as a
    // string literal does. It must also be exactly four characters long, because Build replaces
    // four table bytes with the whole string and another length would shift the entries behind it.
    void AddTag(const char* signature, const QByteArray& data)
    {
        m_tags.push_back({signature, data});
    }

    // By default the table states the true number of tags. Another statedCount changes only that
    // number; the table keeps its true size, which lets a test promise entries that do not exist.
    QByteArray Build(std::uint32_t statedCount = 0xFFFFFFFF) const
    {
        QByteArray table(4 + 12 * m_tags.size(), '\0');
        PutU32(table, 0, statedCount == 0xFFFFFFFF ? std::uint32_t(m_tags.size()) : statedCount);
        QByteArray data;
        // Tag offsets count from the start of the profile, and the data begins right behind the
        // table: with two tags at 128 + 4 + 24 = 156. Tags follow one another without padding, so
        // a 23-byte first tag puts the second at 179.
        std::uint32_t offset = std::uint32_t(128 + table.size());
        for (std::size_t i = 0; i < m_tags.size(); ++i) {
            table.replace(4 + 12 * qsizetype(i), 4, m_tags[i].first);
            PutU32(table, 8 + 12 * qsizetype(i), offset + std::uint32_t(data.size()));
            PutU32(table, 12 + 12 * qsizetype(i), std::uint32_t(m_tags[i].second.size()));
            data += m_tags[i].second;
        }
        QByteArray profile = m_header + table + data;
        // The size field at offset 0 can be filled in only once the parts are joined.
        PutU32(profile, 0, std::uint32_t(profile.size()));
        return profile;
    }

private:
    QByteArray m_header;
    std::vector<std::pair<const char*, QByteArray>> m_tags;
};

QByteArray TextDescription(const QByteArray& text)
{
    // Four bytes of type and four reserved bytes come before a four-byte count. Its upper half is
    // written as zero, so the text may have at most 65535 bytes; the count covers the text alone,
    // not the zeros behind it.
    QByteArray tag = QByteArray("desc\0\0\0\0", 8);
    const qsizetype count = text.size();
    tag.append('\0').append('\0').append(char(count >> 8)).append(char(count));
    return tag + text + QByteArray(40, '\0');
}

QByteArray Sig(const char* technology)
{
    return QByteArray("sig \0\0\0\0", 8) + QByteArray(technology, 4);
}

class IccProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMetadataDictionaries(); }

    static QString Text(const CExifInfo& info, std::uint32_t key)
    {
        const QString* text = info.FindText(GROUP_ICC, key);
        return text ? *text : QStringLiteral("<none>");
    }
};

TEST_F(IccProfileTest, HeaderFieldsBecomeTexts)
{
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.DecodeIccProfile(Bytes(ProfileBuilder().Build())));
    // Read the digits of a key as decimal to find its field: up to 0x024 they equal the header
    // offset, from 0x040 on they are four higher. So 0x024 is the date at 24, 0x044 the "APPL" at
    // 40 and 0x084 the "ov  " at 80.
    const struct
    {
        std::uint32_t key;
        const char* text;
    } cases[] = {
        {0x004, "lcms"},
        {0x008, "2.1.0"},
        {0x012, "Display Device Profile"},
        {0x016, "RGB "},
        {0x020, "XYZ "},
        {0x024, "2009-3-1 12:30:5"},
        {0x040, "acsp"},
        {0x044, "Apple Computer Inc."},
        {0x048, "非嵌入, 独立"},
        {0x052, "none"},
        {0x056, "ab"}, // ends at its first zero byte
        {0x064, "Reflective, Glossy, Positive, Color"},
        {0x068, "Perceptual"},
        {0x084, "ov  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(info, c.key), QString::fromUtf8(c.text)) << c.key;
}

TEST_F(IccProfileTest, FlagsAttributesAndUnlistedValues)
{
    ProfileBuilder builder;
    builder.Header()[47] = 3; // embedded, not independent
    // Sets the lowest four bits of the attributes, so each of the four words changes from its
    // zero-bit form to the other.
    builder.Header()[63] = 15;
    builder.Header()[67] = 9; // no such rendering intent
    builder.Header().replace(12, 4, "xxxx");
    builder.Header().replace(40, 4, "ZZZZ");
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.DecodeIccProfile(Bytes(builder.Build())));
    EXPECT_EQ(Text(info, 0x048), u"嵌入, 非独立");
    EXPECT_EQ(Text(info, 0x064), u"Transparency, Matte, Negative, B&W");
    // Header codes missing from the tables leave no entry at all, unlike an unlisted technology
    // signature, which is shown as it stands.
    EXPECT_FALSE(info.FindText(GROUP_ICC, 0x068));
    EXPECT_FALSE(info.FindText(GROUP_ICC, 0x012));
    EXPECT_FALSE(info.FindText(GROUP_ICC, 0x044));
}

TEST_F(IccProfileTest, TextTagsByType)
{
    ProfileBuilder builder;
    builder.AddTag("desc", TextDescription("sRGB IEC61966-2.1 ab")); // 20 characters
    // The text stops at its first zero byte, so "junk" must not show up in the result.
    builder.AddTag("cprt", QByteArray("text\0\0\0\0Copyright Nobody\0junk", 29));
    builder.AddTag("tech", Sig("dcam"));
    builder.AddTag("dmnd", Sig("abcd")); // a signature the table does not list
    builder.AddTag("wtpt", QByteArray("text\0\0\0\0not shown", 17)); // not a shown tag
    builder.AddTag("vued", QByteArray("XYZ \0\0\0\0", 8));           // not a shown type
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.DecodeIccProfile(Bytes(builder.Build())));
    EXPECT_EQ(Text(info, 0x101), u"sRGB IEC61966-2.1 ab");
    EXPECT_EQ(Text(info, 0x100), u"Copyright Nobody");
    EXPECT_EQ(Text(info, 0x105), u"Digital Camera");
    EXPECT_EQ(Text(info, 0x103), u"abcd");
    EXPECT_FALSE(info.FindText(GROUP_ICC, 0x104));
}

TEST_F(IccProfileTest, CameraMakersProfile)
{
    const QByteArray profile =
        testing_support::ReadFile(testing_support::DataPath("ICC_Profile.icc"));
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.DecodeIccProfile(Bytes(profile)));
    EXPECT_EQ(Text(info, 0x004), u"NKON");
    EXPECT_EQ(Text(info, 0x008), u"2.2.0");
    // Month and day carry no leading zeros.
    EXPECT_EQ(Text(info, 0x024), u"1999-12-7 18:59:22");
    EXPECT_EQ(Text(info, 0x101), u"Nikon Adobe RGB 4.0.0.3000");
    EXPECT_EQ(Text(info, 0x100), u"Nikon Inc. & Nikon Corporation 2001");
}

TEST_F(IccProfileTest, UnprintableCmmTypeRejectsTheProfile)
{
    ProfileBuilder builder;
    // The rejection must come before anything is stored: the valid "desc" tag added next may not
    // leave a text behind either.
    builder.Header().replace(4, 4, QByteArray(4, '\0'));
    builder.AddTag("desc", TextDescription("any"));
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_FALSE(info.DecodeIccProfile(Bytes(builder.Build())));
    EXPECT_TRUE(info.GroupMap(GROUP_ICC)->empty());
}

TEST_F(IccProfileTest, ReadsStayInsideTheProfile)
{
    ProfileBuilder builder;
    builder.AddTag("cprt", QByteArray("text\0\0\0\0ends at the end", 23));
    builder.AddTag("desc", TextDescription("never read"));
    // The "cprt" data fills offsets 156 to 178 and "desc" starts at 179.
    const QByteArray whole = builder.Build(1000000); // a count far beyond the table

    // The tag whose data ends at the last byte is read; a profile one byte
    // shorter cuts it off, and it is skipped.
    const qsizetype cprtEnd = 128 + 4 + 24 + 23;
    CExifInfo exact(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // The size field still states the full length, so the limit has to come from the bytes passed
    // in.
    ASSERT_TRUE(exact.DecodeIccProfile(Bytes(whole.left(cprtEnd))));
    EXPECT_EQ(Text(exact, 0x100), u"ends at the end");
    EXPECT_FALSE(exact.FindText(GROUP_ICC, 0x101));
    CExifInfo cut(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(cut.DecodeIccProfile(Bytes(whole.left(cprtEnd - 1))));
    EXPECT_FALSE(cut.FindText(GROUP_ICC, 0x100));

    // A header cut short keeps the fields that lie inside it.
    CExifInfo header(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // 46 bytes hold the platform at 40 to 43 but only half of the flags at 44 to 47, and a half
    // field gives no text.
    ASSERT_TRUE(header.DecodeIccProfile(Bytes(whole.left(46))));
    EXPECT_EQ(Text(header, 0x044), u"Apple Computer Inc.");
    EXPECT_FALSE(header.FindText(GROUP_ICC, 0x048));
    EXPECT_FALSE(header.FindText(GROUP_ICC, 0x084));

    // A tag whose offset points past the profile.
    QByteArray wild = whole;
    // Overwrites the offset of the first entry, at 136. Added to the length 23 in 32 bits it would
    // wrap to 7 and seem to lie inside the profile. The next entry must still be read.
    PutU32(wild, 128 + 4 + 4, 0xFFFFFFF0);
    CExifInfo far(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(far.DecodeIccProfile(Bytes(wild)));
    EXPECT_FALSE(far.FindText(GROUP_ICC, 0x100));
    EXPECT_EQ(Text(far, 0x101), u"never read");

    // Seven bytes end inside the CMM type at 4 to 7, without which the profile is rejected.
    CExifInfo tiny(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_FALSE(tiny.DecodeIccProfile(Bytes(whole.left(7))));
}

} // namespace
