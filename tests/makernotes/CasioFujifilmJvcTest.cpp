// The Casio, Fujifilm and JVC decoders on small notes built byte by byte, in
// both byte orders where the note has its own.

#include "NoteBuilder.h"

#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// A Casio note of one SHORT or LONG entry, with or without the "QVC" header.
QByteArray CasioNote(std::uint16_t order, bool qvc, std::uint16_t tag, std::uint16_t type,
                     std::uint32_t value)
{
    // The length is passed because the header holds NULs: made from the bare literal, the array
    // would end after "QVC" and the directory would start three bytes early.
    NoteBuilder note(order, qvc ? QByteArray("QVC\0\0\0", 6) : QByteArray());
    note.U16(1).U16(tag).U16(type).U32(1);
    // A SHORT occupies the first two bytes of the four-byte value field, with padding behind it.
    // Written as a 32-bit 3 in Motorola order the field would be 00 00 00 03, and a reader taking
    // the first two bytes would get 0.
    if (type == kTiffShort)
        note.U16(std::uint16_t(value)).U16(0);
    else
        note.U32(value);
    return note.U32(0).Bytes();
}

} // namespace

TEST(CasioMakerNote, ValuesOfBothLayouts)
{
    // The values sit at the edges of the conversions. 1500 thousandths give "1.5 m"; 0x1FFFFFFF is
    // 536870911 and still prints as a distance, while one more gives "inf". 0x19999 is 104857, and
    // 104857 / 65536 rounds to 1.6.
    const struct
    {
        bool qvc;
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t value;
        // The key is the tag itself in the first layout and the tag with 0x20000 set in the
        // second, so 0x3014 is looked up as 0x23014 and tag 6 or 8 of one layout can't be mistaken
        // for the other's.
        std::uint32_t key;
        std::optional<QString> text; // none: no row under the key
        bool generic;                // the walker's generic row
    } cases[] = {
        {false, 6, kTiffLong, 1500, 6, "1.5 m", false},
        {false, 6, kTiffLong, 0x1FFFFFFF, 6, "536870.9 m", false},
        {false, 6, kTiffLong, 0x20000000, 6, "inf", false},
        {false, 2, kTiffShort, 3, 2, "Fine", false},
        {false, 4, kTiffShort, 4, 4, "Off", false},
        {false, 10, kTiffLong, 0x19999, 10, "1.6x", false},
        {false, 1, kTiffShort, 99, 1, std::nullopt, false},
        {false, 20, kTiffShort, 80, 20, "80", false},
        {true, 0x3014, kTiffShort, 50, 0x23014, "50", false},
        {true, 8, kTiffShort, 3, 0x20008, "Fine", false},
        {true, 0x14, kTiffShort, 9, 0x20014, "200", false},
        {true, 0x14, kTiffShort, 5, 0x20014, "5", true},
        {true, 0x3001, kTiffShort, 1, 0x23001, "Off", false},
        {true, 0x3001, kTiffShort, 0, 0x23001, "0", true},
        {true, 0x3006, kTiffShort, 7, 0x23006, std::nullopt, false},
        {true, 0x2022, kTiffLong, 2500, 0x22022, "2.5 m", false},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << order << " key " << c.key);
            NoteObject object(c.qvc ? "casio computer co.,ltd" : "casio", {}, order);
            ParseNote(object.info, CasioNote(order, c.qvc, c.tag, c.type, c.value));
            // The second layout never writes under the plain tag, nor the first
            // under the marked one.
            EXPECT_FALSE(object.Row(c.qvc ? c.tag : c.tag | 0x20000));
            // These values must leave nothing behind, so even a generic row with the bare number
            // fails the case.
            if (!c.text) {
                EXPECT_FALSE(object.Row(c.key));
                continue;
            }
            // Row returns a pointer that is null without a row, so this has to stop the test
            // before the dereference below.
            ASSERT_TRUE(object.Row(c.key));
            EXPECT_EQ(*object.Row(c.key), *c.text);
            // The text can't tell the two kinds apart: 80 under tag 20 and 5 under 0x20014 both
            // appear as bare numbers, but just the second is expected to be unclaimed.
            EXPECT_EQ(object.info.IsUnclaimedMakerKey(c.key), c.generic ? 1u : 0u);
        }
    }
}

TEST(CasioMakerNote, SecondLayoutPairsAreReadInTheNotesOrder)
{
    for (const std::uint16_t order : {II, MM}) {
        SCOPED_TRACE(order);
        NoteBuilder note(order, QByteArray("QVC\0\0\0", 6));
        // Two SHORTs fill the four-byte value field exactly, so the pair is stored in the entry
        // and needs neither padding nor an offset.
        note.U16(2).U16(0x0002).U16(kTiffShort).U32(2).U16(640).U16(480);
        // 258 is 0x0102 and would come out as 513 with its bytes swapped, so a pair read in the
        // wrong order can't pass.
        note.U16(0x2011).U16(kTiffShort).U32(2).U16(3).U16(258).U32(0);
        NoteObject object("casio computer co.,ltd", {}, order);
        ParseNote(object.info, note.Bytes());
        ASSERT_TRUE(object.Row(0x20002));
        EXPECT_EQ(*object.Row(0x20002), "640x480");
        ASSERT_TRUE(object.Row(0x22011));
        EXPECT_EQ(*object.Row(0x22011), "3,258");
    }
}

namespace {

// A Fujifilm note (always little-endian) whose RATIONAL entries 0x1404 to
// 0x1407 hold the given focal lengths and apertures; a zero numerator leaves
// that entry out.
QByteArray FujiLensNote(std::uint32_t f1, std::uint32_t f2, std::uint32_t a1, std::uint32_t a2)
{
    const std::uint32_t values[] = {f1, f2, a1, a2};
    std::uint16_t n = 0;
    for (std::uint32_t v : values)
        n += v != 0;
    NoteBuilder note(II, QByteArray("FUJIFILM", 8));
    // The directory offset counts from the start of the note: 8 bytes of signature and 4 of this
    // field make 12.
    note.U32(12).U16(n);
    // The rationals follow the directory: 12 bytes before it, 2 for the count, 12 per entry and 4
    // for the closing zero. With four entries the first value is at 66 and the next at 74.
    const std::uint32_t data = 12 + 2 + 12 * n + 4;
    std::uint32_t at = data;
    for (int i = 0; i < 4; ++i) {
        if (values[i] == 0)
            continue;
        note.Entry(std::uint16_t(0x1404 + i), kTiffRational, 1, at);
        at += 8;
    }
    note.U32(0);
    // This loop must skip the same zeros and keep the same order as the one above, or the offsets
    // already written would point at the wrong values. Apertures get the denominator 10, so 28
    // becomes 2.8.
    for (int i = 0; i < 4; ++i)
        if (values[i] != 0)
            note.U32(values[i]).U32(i < 2 ? 1 : 10);
    return note.Bytes();
}

} // namespace

TEST(FujifilmMakerNote, LensRowFromFocalLengthsAndApertures)
{
    const struct
    {
        const char* what;
        std::uint32_t f1, f2, a1, a2; // focal lengths in mm, apertures in tenths
        const char* lens;             // null: no lens row
    } cases[] = {
        {"zoom", 18, 55, 28, 40, "18-55mm F/2.8-4.0"},
        {"constant-aperture zoom", 70, 200, 28, 28, "70mm F/2.8"},
        {"prime", 35, 35, 14, 20, "35mm F/1.4"},
        {"no long focal length", 18, 0, 28, 40, nullptr},
        {"no aperture at the long end", 18, 55, 28, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The object is set to Motorola order on purpose: the rows come out right only if the note
        // is read as little-endian regardless.
        NoteObject object("fujifilm", {}, MM);
        ParseNote(object.info, FujiLensNote(c.f1, c.f2, c.a1, c.a2));
        // The key is wider than a 16-bit tag, so no directory entry can have it as its own tag;
        // the row has to be put together from the four values.
        const QString* lens = object.Row(0x1407001);
        if (!c.lens) {
            EXPECT_FALSE(lens);
            continue;
        }
        ASSERT_TRUE(lens);
        EXPECT_EQ(*lens, QString::fromUtf8(c.lens));
    }
}

TEST(FujifilmMakerNote, ValuesByTag)
{
    const struct
    {
        std::uint16_t tag;
        std::uint16_t type;
        // Stored little-endian, 0x30333130 becomes the bytes 30 31 33 30, the text "0130". In
        // 0x00070300 the first two bytes are 00 03, so the value that counts is 0x0300 and the 7
        // is ignored.
        std::uint32_t field; // the 4-byte value field, little-endian
        const char* text;
        bool generic;
    } cases[] = {
        {0x0000, kTiffUndefined, 0x30333130, "0130", false},
        {0x1001, kTiffShort, 3, "Normal ", false},
        {0x1031, kTiffLong, 0x00070300, "人工", false}, // only the first 16 bits count
        {0x1400, kTiffShort, 3, "Wide", false},
        {0x1002, kTiffShort, 0x999, "2457", true},
        {0x1234, kTiffShort, 7, "7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        NoteBuilder note(II, QByteArray("FUJIFILM", 8));
        note.U32(12).U16(1).Entry(c.tag, c.type, c.type == kTiffUndefined ? 4 : 1, c.field);
        note.U32(0);
        NoteObject object("fujifilm", {}, MM);
        ParseNote(object.info, note.Bytes());
        ASSERT_TRUE(object.Row(c.tag));
        EXPECT_EQ(*object.Row(c.tag), QString::fromUtf8(c.text));
        EXPECT_EQ(object.info.IsUnclaimedMakerKey(c.tag), c.generic ? 1u : 0u);
    }
}

TEST(JvcMakerNote, TextNoteFields)
{
    // The version is up to four bytes after "VER:", and the quality follows "QTY:"; a NUL within
    // either becomes a space. In "VER:QTY:" the same four bytes serve as the version and still
    // mark an empty quality.
    const struct
    {
        QByteArray note;
        // Null and "" differ here: "VER:" alone must still give a version row, with empty text.
        const char* version; // null: no row
        const char* quality;
    } cases[] = {
        {"VER:0100QTY:FINE", "0100", "FINE"},
        {QByteArray("VER:0100QTY:FI", 14), "0100", "FI"},
        {QByteArray("VER:01\0\0QTY:ST\0D", 16), "01  ", "ST D"},
        {"VER:QTY:", "QTY:", ""},
        {"VER:", "", nullptr},
        {"VER", nullptr, nullptr}, // no "VER:": no text note
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        NoteObject object("jvc");
        ParseNote(object.info, c.note);
        for (const auto& [key, text] : {std::pair(65535u, c.version), std::pair(3u, c.quality)}) {
            if (!text) {
                EXPECT_FALSE(object.Row(key));
                continue;
            }
            ASSERT_TRUE(object.Row(key)) << key;
            EXPECT_EQ(*object.Row(key), QString::fromUtf8(text));
        }
    }
}

TEST(JvcMakerNote, DirectoryQualityAndFirmware)
{
    const struct
    {
        // A value without a name keeps its number in the text, and 65535 shows that it is taken as
        // unsigned, not as -1.
        std::uint16_t value;
        const char* quality;
    } cases[] = {{0, "Low"}, {2, "Fine"}, {7, "未知(7)"}, {65535, "未知(65535)"}};
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            NoteBuilder note(order, QByteArray("JVC ", 4));
            // The text goes in as raw bytes because it has no byte order; its NUL must come out as
            // a space, giving "V  1" with two spaces.
            note.U16(2).EntryBytes(0x0002, kTiffAscii, 4, QByteArray("V\0 1", 4));
            note.U16(0x0003).U16(kTiffShort).U32(1).U16(c.value).U16(0).U32(0);
            NoteObject object("jvc", {}, order);
            ParseNote(object.info, note.Bytes());
            ASSERT_TRUE(object.Row(3));
            EXPECT_EQ(*object.Row(3), QString::fromUtf8(c.quality));
            ASSERT_TRUE(object.Row(2));
            EXPECT_EQ(*object.Row(2), "V  1");
        }
    }
}
