// The Panasonic and Leica decoder and the Sigma decoder, through the maker-note
// entry on notes built byte by byte in both byte orders.

#include "NoteBuilder.h"

#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

namespace {

// Wraps one value at a time into a note with a single directory entry, decodes it and checks the
// row, or the absence of a row, that comes out. Short, Long and Rational lay numbers out in the
// chosen byte order, NoteOf puts a maker's header and a directory around them, and ParseNote fills
// the NoteObject whose rows are then read. The same order has to go into the value, the note and
// the object, or numbers come out byte-swapped. Each note gets a fresh object, so an earlier note
// can't supply the row being checked.
constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// One entry whose value is `value` (in line, or placed after the directory).
struct Value
{
    std::uint16_t tag;
    std::uint16_t type;
    // Counts elements of `type`, not bytes: an 8-byte RATIONAL has count 1, a pair of BYTEs count
    // 2. NoteOf writes it as given and doesn't compare it with the size of `bytes`.
    std::uint32_t count;
    QByteArray bytes; // already in the note's byte order
};

QByteArray NoteOf(std::uint16_t order, const QByteArray& header, const Value& v)
{
    NoteBuilder note(order, header);
    note.U16(1);
    // Up to four bytes go into the entry's own value field, left-aligned and padded with zeros, so
    // a SHORT occupies the first two bytes in either order. A longer value leaves only its offset
    // there.
    if (v.bytes.size() <= 4) {
        note.EntryBytes(v.tag, v.type, v.count, v.bytes).U32(0);
    } else {
        // Offsets count from the note's first byte.
        const std::uint32_t at = std::uint32_t(note.Size() + 12 + 4);
        // With the 12-byte Panasonic header the count ends at 14, the entry at 26 and the zero
        // link at 30, so the value starts at 30.
        note.Entry(v.tag, v.type, v.count, at).U32(0).Raw(v.bytes);
    }
    return note.Bytes();
}

QByteArray Short(std::uint16_t v, std::uint16_t order)
{
    return NoteBuilder(order).U16(v).Bytes();
}

QByteArray Long(std::uint32_t v, std::uint16_t order)
{
    return NoteBuilder(order).U32(v).Bytes();
}

QByteArray Rational(std::uint32_t n, std::uint32_t d, std::uint16_t order)
{
    return NoteBuilder(order).U32(n).U32(d).Bytes();
}

// The explicit length keeps the trailing NULs; without them the header would be shorter and the
// directory would start too early.
const QByteArray kPanasonicHeader("Panasonic\0\0\0", 12);
const QByteArray kLeicaHeader("LEICA\0\0\0", 8);

} // namespace

TEST(PanasonicMakerNote, TagsAndValues)
{
    const struct
    {
        const char* name;
        std::uint16_t tag;
        std::uint16_t type;
        // Power-on time is in hundredths of a second, so 12399 gives 123 with the rest dropped. A
        // colour temperature is stored with 32768 added: 38268 gives 5500, and 32768 alone names
        // nothing. The Leica lens number lies above two low bits: 0x7C and 0x7F both shift down to
        // 31, while 2 << 2 gives 2, which has no name.
        std::uint32_t value;
        const char* text; // null: no row at all
    } rows[] = {
        {"quality", 0x01, kTiffShort, 7, "Raw"},
        {"quality not in the list", 0x01, kTiffShort, 4, nullptr},
        {"white balance", 0x03, kTiffShort, 11, "Manual"},
        {"shooting mode", 0x1F, kTiffShort, 4, "Sport"},
        {"scene mode", 0x8001, kTiffShort, 4, "Sports"},
        {"power-on time", 0x29, kTiffLong, 12399, "123 sec"},
        {"contrast", 0x2C, kTiffShort, 288, "High"},
        {"serial number", 0x303, kTiffLong, 42, "0000042"},
        {"colour temperature", 0x304, kTiffShort, 32768 + 5500, "5500 Kelvin"},
        {"white balance of the list", 0x304, kTiffShort, 11, "Shado"},
        {"white balance not named", 0x304, kTiffShort, 12, nullptr},
        {"white balance at the base", 0x304, kTiffShort, 32768, nullptr},
        {"Leica lens", 0x310, kTiffLong, 0x7C, "Noctilux-M 50mm f/1"},
        {"Leica lens, low bits ignored", 0x310, kTiffLong, 0x7F, "Noctilux-M 50mm f/1"},
        {"Leica lens not in the list", 0x310, kTiffLong, 2 << 2, nullptr},
        {"AF mode, one value", 0x0F, kTiffShort, 16, "Normal"},
        {"AF mode, one other value", 0x0F, kTiffShort, 17, nullptr},
        {"tag outside the table: generic row", 0x25, kTiffShort, 9, "9"},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const QByteArray& header : {kPanasonicHeader, kLeicaHeader}) {
            for (const auto& row : rows) {
                SCOPED_TRACE(row.name);
                // The width follows the type: a SHORT written as four bytes would land in the last
                // two bytes of a Motorola field, where its reader doesn't look.
                const QByteArray value = row.type == kTiffShort
                                             ? Short(std::uint16_t(row.value), order)
                                             : Long(row.value, order);
                NoteObject object("panasonic", {}, order);
                EXPECT_TRUE(
                    ParseNote(object.info, NoteOf(order, header, {row.tag, row.type, 1, value})));
                if (row.text) {
                    ASSERT_TRUE(object.Row(row.tag));
                    EXPECT_EQ(*object.Row(row.tag), QString::fromUtf8(row.text));
                } else {
                    // Counts the whole group, so a listed tag with an unnamed value may not fall
                    // back to a generic row either.
                    EXPECT_EQ(object.Rows(), 0u);
                }
            }
        }
    }
}

// The AF mode's pair of bytes is one big-endian number whatever the note's
// order; a count of neither 1 nor 2 names nothing.
TEST(PanasonicMakerNote, AfModeOfTwoBytes)
{
    // Bytes 10 00 must give 0x1000 in both orders. Read as an Intel SHORT they would give 16,
    // which as a single value means "Normal".
    for (const std::uint16_t order : {II, MM}) {
        NoteObject object("panasonic", {}, order);
        ParseNote(object.info,
                  NoteOf(order, kPanasonicHeader, {0x0F, kTiffByte, 2, QByteArray("\x10\x00", 2)}));
        ASSERT_TRUE(object.Row(0x0F));
        EXPECT_EQ(*object.Row(0x0F), "1-area");

        NoteObject three("panasonic", {}, order);
        ParseNote(three.info, NoteOf(order, kPanasonicHeader,
                                     {0x0F, kTiffByte, 3, QByteArray("\x10\x00\x00", 3)}));
        EXPECT_EQ(three.Rows(), 0u);
    }
}

TEST(PanasonicMakerNote, LightValuesShowTheWholeQuotient)
{
    // The fraction is cut off before formatting, not rounded: 29/4 is 7.25 and shows "7.00".
    for (const std::uint16_t order : {II, MM}) {
        NoteObject object("leica", {}, order);
        ParseNote(object.info,
                  NoteOf(order, kLeicaHeader, {0x312, kTiffRational, 1, Rational(29, 4, order)}));
        ASSERT_TRUE(object.Row(0x312));
        EXPECT_EQ(*object.Row(0x312), "7.00");

        // Here 56/10 is 5.6 and becomes "5.0", which rounding would have turned into 6.
        NoteObject fnumber("leica", {}, order);
        ParseNote(fnumber.info,
                  NoteOf(order, kLeicaHeader, {0x313, kTiffRational, 1, Rational(56, 10, order)}));
        ASSERT_TRUE(fnumber.Row(0x313));
        EXPECT_EQ(*fnumber.Row(0x313), "5.0");
    }
}

TEST(SigmaMakerNote, ThumbnailSizeInEitherOrder)
{
    for (const std::uint16_t order : {II, MM}) {
        // Two SHORTs fill the four-byte field exactly, so the size stays in line, width first in
        // both orders.
        const QByteArray size = NoteBuilder(order).U16(640).U16(480).Bytes();
        NoteObject object("sigma", {}, order);
        ParseNote(object.info,
                  NoteOf(order, QByteArray("SIGMA\0\0\0\0\0", 10), {0x1C, kTiffShort, 2, size}));
        ASSERT_TRUE(object.Row(0x1C));
        EXPECT_EQ(*object.Row(0x1C), QStringLiteral("640×480"));
    }
}

TEST(SigmaMakerNote, ExposureTimeFromItsText)
{
    // The leading number of the text is divided by 100000: "12345" gives 0.12345. A leading space
    // is skipped, reading stops at the first other character, and a text without a number gives
    // zero.
    const struct
    {
        QByteArray text;
        const char* shown;
    } rows[] = {
        {QByteArray("12345\0\0\0", 8), "0.123450"},
        {QByteArray(" 2500x\0\0", 8), "0.025000"},
        {QByteArray("abc\0\0\0\0\0", 8), "0.000000"},
        {QByteArray("", 0).leftJustified(8, '\0'), "0.000000"},
        // No NUL before the value's end: the number ends with the value.
        {QByteArray("10000000", 8), "100.000000"},
    };
    // Each text has eight bytes and so lies at offset 28, at the very end of the note. ParseNote's
    // exact-size buffer lets a sanitizer catch a reader that runs on past the last digit looking
    // for a NUL.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        NoteObject object("sigma");
        ParseNote(object.info,
                  NoteOf(II, QByteArray("SIGMA\0\0\0\0\0", 10),
                         {0x33, kTiffAscii, std::uint32_t(row.text.size()), row.text}));
        ASSERT_TRUE(object.Row(0x33));
        EXPECT_EQ(*object.Row(0x33), QString::fromLatin1(row.shown));
    }
}

TEST(SigmaMakerNote, OtherTagsGetTheirGenericRow)
{
    NoteObject object("sigma");
    ParseNote(object.info,
              NoteOf(II, QByteArray("SIGMA\0\0\0\0\0", 10), {0x1D, kTiffShort, 1, Short(7, II)}));
    ASSERT_TRUE(object.Row(0x1D));
    EXPECT_EQ(*object.Row(0x1D), "7");
}
