// The Pentax decoder and its lens table on notes built byte by byte, through
// the maker-note walker and through the private data of a Pentax DNG, in both
// byte orders.

#include "NoteBuilder.h"

#include "makernotes/LensTables.h"
#include "makernotes/PentaxLensTable.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how Pentax values become texts, by two routes that end in the same group of rows.
// PentaxNote builds an "AOC" note of in-line entries, which ParseNote decodes into a PentaxObject;
// DngPrivateData builds a block with out-of-line records, which goes to ReadDngPrivateData on a
// bare CExifInfo. Most values stand alone, but the shutter count depends on the date and time
// entries of the same note. Lens names need the lens table filled before a note is decoded or a
// key is looked up.
constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

struct PentaxValue
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    // If this is empty, PentaxNote takes `value` instead. At most four bytes fit; EntryBytes cuts
    // off the rest.
    QByteArray bytes;    // the value field's bytes as they stand, for BYTE and UNDEFINED
    std::uint32_t value; // else a SHORT or LONG written in the note's order
};

// An "AOC" note of in-line entries.
QByteArray PentaxNote(std::uint16_t order, const std::vector<PentaxValue>& entries)
{
    // The note names its own byte order after "AOC", so this mark has to agree with the order its
    // entries are written in.
    NoteBuilder note(order, order == II ? QByteArray("AOC\0II", 6) : QByteArray("AOC\0MM", 6));
    note.U16(std::uint16_t(entries.size()));
    // Bytes are copied unswapped. A single SHORT is followed by two zero bytes so that it stands
    // first in the field in both orders. Anything else is written as one 32-bit number, so the
    // SHORT pair 0x40000 lies as 0, 4 in an Intel note and as 4, 0 in a Motorola one.
    for (const PentaxValue& e : entries) {
        if (!e.bytes.isEmpty())
            note.EntryBytes(e.tag, e.type, e.count, e.bytes);
        else if (e.type == kTiffShort && e.count == 1)
            note.U16(e.tag).U16(e.type).U32(e.count).U16(std::uint16_t(e.value)).U16(0);
        else
            note.Entry(e.tag, e.type, e.count, e.value);
    }
    return note.U32(0).Bytes();
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v);
    return b;
}

// The base class loads the common dictionaries and sets maker and order; the Pentax lens table is
// filled separately, and lens texts depend on it.
struct PentaxObject : NoteObject
{
    explicit PentaxObject(std::uint16_t order) : NoteObject("pentax corporation", {}, order)
    {
        InitPentaxLensTable();
    }
};

} // namespace

TEST(PentaxMakerNote, TextsByTag)
{
    const struct
    {
        PentaxValue entry;
        // Usually the tag itself. For a record split into several rows it is the tag shifted left
        // by 12 bits plus the field's number: byte 3 of tag 0x5C has the key 0x5C003.
        std::uint32_t key;
        // Tag 0x16 counts tenths from 50, so 47 gives -0.3. Tag 0x27 stores inverted bytes: FE F5
        // FF FD become 1, 10, 0 and 2. In tag 0x5C the last byte is halved when even (36 gives 18
        // mm) and multiplied by 4 when odd (35 gives 140 mm), and the third is in sixtieths of a
        // second (30 gives 0.50). In tag 0x34 the unnamed first byte 5 leaves an empty part, hence
        // the leading comma.
        const char* text;
        // True where the row holds just the plain number. Tag 0x5D is such a case here because its
        // note has no date and time to decipher it with.
        bool generic;
    } cases[] = {
        {{0x003F, kTiffByte, 2, Bytes({4, 229}), 0},
         0x3F,
         "smc PENTAX-DA 18-55mm F3.5-5.6 AL II",
         false},
        {{0x003F, kTiffByte, 2, Bytes({9, 9}), 0}, 0x3F, "Unknown:9 9", false},
        {{0x003F, kTiffByte, 2, Bytes({0, 0}), 0}, 0x3F, "M-42 or No Lens", false},
        {{0x003F, kTiffByte, 2, Bytes({3, 0}), 0}, 0x3F, "Sigma", false},
        {{0x0016, kTiffShort, 1, {}, 47}, 0x16, "-0.3", false},
        {{0x0016, kTiffShort, 1, {}, 50}, 0x16, "+0.0", false},
        {{0x0034, kTiffUndefined, 4, Bytes({5, 0, 0, 1}), 0},
         0x34,
         ", No Timer, Shutter Button, Multiple Exposure",
         false},
        {{0x0034, kTiffUndefined, 4, Bytes({1, 2, 1, 0}), 0},
         0x34,
         "Continuous, Self-timer (2 sec), Remote Control (3 sec delay), Single Exposure",
         false},
        {{0x0009, kTiffShort, 2, {}, 0x40000}, 0x09, "1600x1200", false},
        {{0x0009, kTiffShort, 1, {}, 27}, 0x09, "3648x2736", false},
        {{0x0027, kTiffUndefined, 4, Bytes({0xFE, 0xF5, 0xFF, 0xFD}), 0},
         0x27,
         "Ver1.10, Rev0. 2",
         false},
        {{0x005C, kTiffUndefined, 4, Bytes({1, 1, 30, 35}), 0}, 0x5C003, "140 mm", false},
        {{0x005C, kTiffUndefined, 4, Bytes({1, 1, 30, 36}), 0}, 0x5C003, "18 mm", false},
        {{0x005C, kTiffUndefined, 4, Bytes({1, 1, 30, 36}), 0}, 0x5C002, "0.50 sec", false},
        {{0x005D, kTiffLong, 1, {}, 0x12345678}, 0x5D, "305419896", true},
        {{0x0008, kTiffShort, 1, {}, 9}, 0x08, "9", true},
        {{0x0050, kTiffShort, 1, {}, 0}, 0x50, "未定义", false},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << order << " key " << c.key);
            PentaxObject object(order);
            ParseNote(object.info, PentaxNote(order, {c.entry}));
            ASSERT_TRUE(object.Row(c.key));
            EXPECT_EQ(*object.Row(c.key), QString::fromUtf8(c.text));
            EXPECT_EQ(object.info.IsUnclaimedMakerKey(c.key), c.generic ? 1u : 0u);
        }
    }
}

TEST(PentaxMakerNote, LensKeysCarryNoLeadingZeros)
{
    // No object is built in this test, so the table has to be filled here. Lookup compares the key
    // as text: "4 07" isn't taken for "4 7", so callers must write both numbers in plain decimal.
    InitPentaxLensTable();
    EXPECT_EQ(FindPentaxLens("4 229"), "smc PENTAX-DA 18-55mm F3.5-5.6 AL II");
    EXPECT_EQ(FindPentaxLens("8 255"), "Sigma 70-200mm F2.8 EX DG Macro HSM II");
    EXPECT_TRUE(FindPentaxLens("4 07").isEmpty());
    EXPECT_TRUE(FindPentaxLens("04 7").isEmpty());
}

// The shutter count is stored enciphered with the date and time words.
TEST(PentaxMakerNote, ShutterCountNeedsDateAndTime)
{
    for (const std::uint16_t order : {II, MM}) {
        SCOPED_TRACE(order);
        PentaxObject object(order);
        // Date and time stand before the count, so both are known by the time the count is
        // reached. The year is the byte pair 7, 215, that is 7 * 256 + 215 = 2007, in either
        // order.
        ParseNote(object.info,
                  PentaxNote(order, {
                                        {0x0006, kTiffUndefined, 4, Bytes({7, 215, 12, 31}), 0},
                                        {0x0007, kTiffUndefined, 3, Bytes({10, 20, 30}), 0},
                                        {0x005D, kTiffLong, 1, {}, 0x12345678},
                                    }));
        ASSERT_TRUE(object.Row(0x06));
        EXPECT_EQ(*object.Row(0x06), "2007:12:31");
        ASSERT_TRUE(object.Row(0x07));
        EXPECT_EQ(*object.Row(0x07), "10:20:30");
        const std::uint8_t date[4] = {7, 215, 12, 31};
        // The time entry has only three bytes; the fourth byte of its word is zero.
        const std::uint8_t time[4] = {10, 20, 30, 0};
        // Both words are read in the note's order, so the same bytes give different results. In
        // Motorola order 0x12345678 ^ 0x07D70C1F ^ 0xF5EBE1FF is 0xE008BB98.
        const std::uint32_t expected =
            0x12345678u ^ ReadULongOrdered(date, order) ^ ~ReadULongOrdered(time, order);
        ASSERT_TRUE(object.Row(0x5D));
        EXPECT_EQ(*object.Row(0x5D), QString::number(expected));
    }
}

namespace {

// The private data of a Pentax DNG: "PENTAX \0", the byte order, the entry
// count and the entries, whose out-of-line values are counted from the
// block's first byte. The camera-information record (0x215, 20 bytes) and the
// flash record (0x208, 27 bytes) end at the block's last byte; the camera
// settings (0x205) claim one byte more than the block holds.
QByteArray DngPrivateData(std::uint16_t order)
{
    NoteBuilder block(order, QByteArray("PENTAX \0", 8));
    block.Raw(order == II ? "II" : "MM").U16(3);
    // The values start at byte 48: 8 bytes of header, 2 of order mark, 2 of count and three
    // 12-byte entries, with no link after them.
    const std::uint32_t data = 12 + 3 * 12;
    // The block is 48 + 20 + 27 = 95 bytes long. This record starts at 69 and would end at 96, one
    // byte too far.
    block.Entry(0x0205, kTiffUndefined, 27, data + 20 + 27 - 26);
    block.Entry(0x0208, kTiffUndefined, 27, data + 20);
    block.Entry(0x0215, kTiffUndefined, 20, data);
    // The year is the byte pair 08 03, or 2051, followed by month and day. Padding to byte 64 puts
    // the last word at offset 16 of the record, its fifth 32-bit field, which is read back under
    // 0x215004.
    block.U32(0x11223344).Raw(Bytes({0x08, 0x03, 1, 2})).PadTo(data + 16).U32(0xAABBCCDD);
    QByteArray flash(27, '\0');
    flash[0] = char(13);
    // Byte 26 is the last of the record and of the block, so taking one byte off the block makes
    // the flash record incomplete.
    flash[26] = char(48);
    return block.Raw(flash).Bytes();
}

} // namespace

TEST(PentaxMakerNote, DngPrivateDataValuesAreReadInsideTheBlockOnly)
{
    for (const std::uint16_t order : {II, MM}) {
        // Trimming one byte leaves 94: the flash record, ending at 95, no longer fits and is
        // dropped whole, while the camera information, ending at 68, is still read.
        for (const int trim : {0, 1}) {
            SCOPED_TRACE(testing::Message() << order << " trim " << trim);
            InitMetadataDictionaries();
            // The cast picks the constructor that takes property items. Without a NoteObject, the
            // dictionaries and the byte order have to be set by hand before the block is read.
            CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
            MakerNoteSink(info).SetByteOrder(order);
            const QByteArray block = DngPrivateData(order).chopped(trim);
            const unsigned handed = info.ReadDngPrivateData(
                std::as_bytes(std::span(block.constData(), std::size_t(block.size()))));
            // The result counts the records that fit: two in the full block, one in the trimmed
            // one. The camera settings are left out of both.
            EXPECT_EQ(handed, trim == 0 ? 2u : 1u);
            const auto row = [&](std::uint32_t key) { return info.FindText(GROUP_MAKERNOTE, key); };
            ASSERT_TRUE(row(0x215000));
            EXPECT_EQ(*row(0x215000), "0x11223344");
            ASSERT_TRUE(row(0x215001));
            EXPECT_EQ(*row(0x215001), "Unknown"); // the year 2051
            ASSERT_TRUE(row(0x215004));
            EXPECT_EQ(*row(0x215004), "0xaabbccdd");
            EXPECT_FALSE(row(0x205000));
            EXPECT_EQ(row(0x208026) != nullptr, trim == 0);
            if (trim == 0) {
                EXPECT_EQ(*row(0x208026), "Bounce");
                EXPECT_EQ(*row(0x208000), "Internal, Fired");
            }
        }
    }
}
