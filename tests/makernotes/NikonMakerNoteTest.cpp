// The Nikon tag decoder over small notes of the "Nikon" form built byte by
// byte: the value texts, the records read at fixed offsets (each up to the
// value's exact end), and what one picture leaves for the next.

#include "NoteBuilder.h"

#include "makernotes/MetadataDictionaries.h"
#include "makernotes/NikonMakerNote.h"
#include "metadata/TagDictionaries.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both spellings are needed because NikonNote compares its order with II to pick the header, and
// takes anything else as big-endian.
constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// The count is stated apart from the value and is written to the entry as given, so the two must
// be kept in step by hand: two shorts need count 2 and four bytes.
struct NikonTag
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    QByteArray value; // in the note's byte order; longer than 4 bytes goes after the directory
};

// A note that begins "Nikon" with its own TIFF header and one directory.
QByteArray NikonNote(std::uint16_t order, const std::vector<NikonTag>& tags)
{
    // The length 10 is passed because the literal holds zero bytes; without it the prefix would
    // end after "Nikon".
    NoteBuilder note(order, QByteArray("Nikon\0\2\x10\0\0", 10));
    // The U32 is the directory's offset: 4 bytes of byte order mark and 4 of this offset put it at
    // 8.
    note.Raw(order == II ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)).U32(8);
    // Offsets count from the TIFF header at byte 10.
    std::uint32_t data = 8 + 2 + 12 * std::uint32_t(tags.size()) + 4;
    // Long values gather here while the directory is written, since they may follow it only once
    // all entries and the closing zero are out.
    QByteArray tail;
    note.U16(std::uint16_t(tags.size()));
    for (const NikonTag& t : tags) {
        // A value of up to 4 bytes sits in the entry itself, as TIFF requires; a longer one is
        // replaced there by its offset.
        if (t.value.size() <= 4) {
            note.EntryBytes(t.tag, t.type, t.count, t.value);
        } else {
            // With one tag the first long value lies at 8 + 2 + 12 + 4 = 26 from the TIFF header,
            // which is byte 36 of the note. The tail's size so far moves later values on, so the
            // offset must be taken before the value is appended.
            note.Entry(t.tag, t.type, t.count, data + std::uint32_t(tail.size()));
            tail += t.value;
        }
    }
    note.U32(0).Raw(tail);
    return note.Bytes();
}

// Taking int lets a list mix characters with values such as 0xD4 without a narrowing error in the
// braces; the cast keeps the low 8 bits.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out += char(b);
    return out;
}

// The order given here must match the one given to NikonNote, which copies values as they are and
// swaps nothing.
QByteArray U16s(std::uint16_t order, std::initializer_list<std::uint16_t> values)
{
    NoteBuilder b(order);
    for (std::uint16_t v : values)
        b.U16(v);
    return b.Bytes();
}

// The count follows the value's size, so cutting the value also shortens what the entry declares.
// The tests of truncated records depend on this.
NikonTag Undefined(std::uint16_t tag, const QByteArray& value)
{
    return {tag, kTiffUndefined, std::uint32_t(value.size()), value};
}

// The object is given big-endian order even when the note is little-endian, so the II cases below
// also check that values are read in the order of the note's own header.
struct NikonObject : NoteObject
{
    explicit NikonObject(const char* model = "nikon d300")
        : NoteObject("nikon corporation", QString::fromLatin1(model), MM)
    {}
    // A missing row reads as "(none)", which keeps it apart from a row whose text is empty, as for
    // an AF point mask of 0.
    QString Text(std::uint32_t key) const
    {
        const QString* row = Row(key);
        return row ? *row : QStringLiteral("(none)");
    }
    // True for a key that no decoded row has claimed: expected after a value that can't be
    // decoded, and false once a row was made from it.
    bool Generic(std::uint32_t key) const { return info.IsUnclaimedMakerKey(key); }
    // The name the dump gives a row of this object.
    QString Label(std::uint32_t key) const
    {
        // The picture's own label must be asked first, as it overrides the shared name for the
        // same key.
        if (const QString* own = info.MakerNoteLabel(MakerNikon | key))
            return *own;
        return MakerNoteName(MakerNikon | key).value_or(QString());
    }
};

class NikonMakerNote : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the first test of the suite. Names looked up through
    // MakerNoteName need the dictionaries filled by then.
    static void SetUpTestSuite() { InitMetadataDictionaries(); }
};

} // namespace

// A fraction needs a close match: -1/3 becomes "-1/3", while -0.33 is off by about 0.003 and stays
// a decimal. Zero has no sign, whole numbers have no denominator, and 2.0e9 tests a value whose
// double no longer fits a 32-bit int.
TEST_F(NikonMakerNote, EvTextsAreThirdsHalvesOrDecimals)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},       {0.5f, "+1/2"},  {-2.0f / 3, "-2/3"},
        {1.0f, "+1"},      {0.3f, "+0.3"},  {-1.0f / 3, "-1/3"},
        {-0.33f, "-0.33"}, {-1.5f, "-3/2"}, {2.0e9f, "+2e+09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NikonEvText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// 0x80 is the zero point, so 0x82 gives 130 - 128 = +2 and 0x7E gives -2. 0x00 and 0xFF have texts
// of their own instead of -128 and +127. An empty format gives a signed number, "%d" an
// unsigned-looking "3".
TEST_F(NikonMakerNote, AdjustTextsCountFromTheMiddleByte)
{
    const struct
    {
        const char* zero;
        const char* format;
        std::uint8_t raw;
        const char* text;
    } cases[] = {
        {"Normal", "", 0xFF, "n/a"},  {"Normal", "", 0x80, "Normal"},
        {"Normal", "", 0x00, "Auto"}, {"Normal", "", 0x82, "+2"},
        {"Normal", "", 0x7E, "-2"},   {"No Sharpening", "%d", 0x83, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NikonAdjustText(c.zero, c.format, c.raw), QString::fromLatin1(c.text)) << c.raw;
}

// One entry per case, in either byte order, and the row it gives.
TEST_F(NikonMakerNote, TagRows)
{
    // The points' mask is big-endian in notes of either order.
    const auto afPoints = [](std::uint16_t mask) {
        // Byte 0 is the area mode, byte 1 the AF point, and the mask starts at byte 2. Bits count
        // from the lowest: 0x0003 sets points 0 and 1, 0x0100 sets point 8.
        NoteBuilder b(MM);
        b.Byte(1).Byte(0).U16(mask);
        return Undefined(0x88, b.Bytes());
    };
    // Three-byte values are a signed first byte times the second over the third: -6 * 1 / 6 =
    // -1.0, 1 * 2 / 3 = +2/3, 40 * 1 / 12 = 3.33. Time zones are signed minutes: D4 FE in
    // little-endian is 0xFED4 = -300, or -05:00, and 02 0D in big-endian is 525, or +08:45. The
    // pixel size is 3484 / 1000, shown as 3.48.
    const struct
    {
        const char* name;
        std::uint16_t order;
        NikonTag tag;
        // A plain tag is its own key. A field of a record has the tag shifted up by three hex
        // digits plus a field number, so 0x24002 is field 002 of tag 0x24.
        std::uint32_t key;
        // Flag and list texts are joined in order: 0x19 sets bits 0, 3 and 4, and the retouch
        // values 3 and 5 run together without a separator while the zeros add nothing.
        const char* text;
    } cases[] = {
        {"ISO auto", II, {0x02, kTiffShort, 2, U16s(II, {0, 0})}, 0x02, "AUTO"},
        {"ISO 200", MM, {0x02, kTiffShort, 2, U16s(MM, {0, 200})}, 0x02, "200"},
        {"exposure difference", II, Undefined(0x0E, Bytes({-6 & 0xFF, 1, 6})), 0x0E, "-1.0"},
        {"flash compensation", II, Undefined(0x12, Bytes({1, 2, 3})), 0x12, "+2/3"},
        {"time zone west", II, Undefined(0x24, Bytes({0xD4, 0xFE, 1, 2})), 0x24000, "-05:00"},
        {"time zone east", MM, Undefined(0x24, Bytes({0x02, 0x0D, 1, 2})), 0x24000, "+08:45"},
        {"daylight saving", II, Undefined(0x24, Bytes({0, 0, 1, 2})), 0x24002, "Yes"},
        {"date order", II, Undefined(0x24, Bytes({0, 0, 1, 2})), 0x24003, "D/M/Y"},
        {"ISO expansion", MM,
         Undefined(0x25, Bytes({0, 0, 0, 0, 0x01, 0x01, 0, 0, 0, 0, 0x02, 0x04})), 0x25004,
         "Hi 0.3"},
        {"ISO expansion 2", MM,
         Undefined(0x25, Bytes({0, 0, 0, 0, 0x01, 0x01, 0, 0, 0, 0, 0x02, 0x04})), 0x25010,
         "Lo 1.0"},
        {"lens type VR D G", II, {0x83, kTiffByte, 1, Bytes({0x0E})}, 0x83, " VR DG"},
        {"lens type MF", II, {0x83, kTiffByte, 1, Bytes({0x01})}, 0x83, " MF"},
        {"AF points 0 and 1", II, afPoints(0x0003), 0x88003, "中),上"},
        {"AF points 0 and 1 of a big-endian note", MM, afPoints(0x0003), 0x88003, "中),上"},
        {"AF point 8", II, afPoints(0x0100), 0x88003, "右下"},
        {"AF points none", MM, afPoints(0), 0x88003, ""},
        {"AF point", II, afPoints(0), 0x88002, "中"},
        {"AF area mode", II, afPoints(0), 0x88001, "动态区域"},
        {"shooting mode bits 0, 3 and 4",
         II,
         {0x89, kTiffShort, 1, U16s(II, {0x19})},
         0x89,
         "连续),),外部触发"},
        {"lens aperture", II, Undefined(0x8B, Bytes({40, 1, 12})), 0x8B, "3.33"},
        {"retouch history", II, {0x9E, kTiffShort, 4, U16s(II, {3, 5, 0, 0})}, 0x9E, "B & WTrim"},
        {"pixel size",
         II,
         {0x9A, kTiffRational, 2, QByteArray::fromHex("9c0d0000e80300009c0d0000e8030000")},
         0x9A,
         "3.48 um"},
        {"file number", MM, Undefined(0xB8, Bytes({'0', '1', '0', '0', 0, 0, 0, 102, 0x00, 0x2A})),
         0xB8008, "0042"},
        {"folder number", MM,
         Undefined(0xB8, Bytes({'0', '1', '0', '0', 0, 0, 0, 102, 0x00, 0x2A})), 0xB8006, "102"},
        {"multiple exposure mode", II,
         Undefined(0xB0, Bytes({'0', '1', '0', '0', 7, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0})), 0xB0002,
         "未知:7"},
        {"high-speed crop of another count",
         II,
         {0x1B, kTiffShort, 2, U16s(II, {1, 2})},
         0x1B,
         "未知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps a row left by an earlier case from satisfying this
        // one.
        NikonObject object;
        ASSERT_TRUE(ParseNote(object.info, NikonNote(c.order, {c.tag})));
        EXPECT_EQ(object.Text(c.key), QString::fromUtf8(c.text));
        // A decoded key must also be claimed, or it would still count as an unknown tag.
        EXPECT_FALSE(object.Generic(c.key));
    }
}

TEST_F(NikonMakerNote, LensRangeShowsEachPairOnceWhenEqual)
{
    // Eight words make four rationals: shortest and longest focal length, then the aperture at
    // each. 180/10, 700/10, 35/10, 45/10 gives 18-70mm F/3.5-4.5. The words are little-endian, so
    // the result belongs in II notes.
    const auto range = [](std::initializer_list<std::uint32_t> words) {
        NoteBuilder b(II);
        for (std::uint32_t w : words)
            b.U32(w);
        return NikonTag{0x84, kTiffRational, 4, b.Bytes()};
    };
    NikonObject zoom, prime, broken;
    ParseNote(zoom.info, NikonNote(II, {range({180, 10, 700, 10, 35, 10, 45, 10})}));
    ParseNote(prime.info, NikonNote(II, {range({50, 1, 50, 1, 18, 10, 18, 10})}));
    ParseNote(broken.info, NikonNote(II, {range({50, 1, 50, 0, 18, 10, 18, 10})}));
    EXPECT_EQ(zoom.Text(0x84), "18-70mm F/3.5-4.5");
    EXPECT_EQ(prime.Text(0x84), "50mm F/1.8");
    // A zero denominator leaves the raw value.
    EXPECT_TRUE(broken.Generic(0x84));
}

// The 0x11 entry is a long of value 8 here, its two shorts forming one little-endian word, not the
// undefined record that the next test reads under the same tag.
TEST_F(NikonMakerNote, EntriesWithoutRows)
{
    NikonObject object;
    ParseNote(object.info, NikonNote(II, {{0x0C, kTiffRational, 4, QByteArray(32, 1)},
                                          {0x11, kTiffLong, 1, U16s(II, {8, 0})},
                                          {0x97, kTiffUndefined, 8, QByteArray(8, 2)}}));
    EXPECT_EQ(object.Rows(), 0u);
}

// The fixed fields of a record read only where its value reaches: the last
// byte of a field reads, a value one byte shorter gives no row for it.
TEST_F(NikonMakerNote, FixedOffsetsEndAtTheValuesEnd)
{
    // 1064 bytes is the exact length at which the u16 at 1062 is complete; at 1063 its low byte is
    // still there but must not be read alone.
    const auto preview = [](int size) {
        QByteArray v(1064, 0);
        v[1062] = 2; // little-endian u16 at 1062
        // This is the compression, where 7 reads as JPEG. It lies well inside the 530-byte case
        // too, yet gives no row there, so the record has a minimum length besides the check on
        // each field.
        v[38] = 7;
        return Undefined(0x11, v.left(size));
    };
    // The file number is bytes 8 and 9, 0x2A 0x00, which is 42 and shown as "0042". Cut to 9
    // bytes, the remaining 0x2A must not pass for the number.
    const auto fileInfo = [](int size) {
        return Undefined(0xB8, Bytes({'0', '1', '0', '0', 0, 0, 0, 102, 0x2A, 0}).left(size));
    };
    // The point mask fills bytes 8 to 14. Cutting to 14 bytes drops a zero byte, so the missing
    // row comes from the length and not from a changed mask, while the area mode before it still
    // reads.
    const auto afInfo2 = [](int size) {
        QByteArray v = Bytes({'0', '1', '0', '0', 0, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        v[8] = 1; // point code 0x00: C6
        return Undefined(0xB7, v.left(size));
    };
    const struct
    {
        const char* name;
        NikonTag tag;
        std::uint32_t key;
        const char* text; // null: no row
    } cases[] = {
        {"preview field at its end", preview(1064), 0x11213, "Co-sited"},
        {"preview field one byte short", preview(1063), 0x11213, nullptr},
        {"preview compression of a short record", preview(1063), 0x11103, "JPEG"},
        {"preview record under 531 bytes", preview(530), 0x11103, nullptr},
        {"file number at its end", fileInfo(10), 0xB8008, "0042"},
        {"file number one byte short", fileInfo(9), 0xB8008, nullptr},
        {"AF points at their end", afInfo2(15), 0xB7008, "C6"},
        {"AF points one byte short", afInfo2(14), 0xB7008, nullptr},
        {"AF area of a short record", afInfo2(14), 0xB7005, "Auto-area AF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NikonObject object;
        ParseNote(object.info, NikonNote(II, {c.tag}));
        if (c.text) {
            EXPECT_EQ(object.Text(c.key), QString::fromUtf8(c.text));
        } else {
            // Row is asked directly, so the check is for the row's absence and not for a text.
            EXPECT_FALSE(object.Row(c.key));
        }
    }
}

// A Picture Control name without its zero byte ends where the value ends.
TEST_F(NikonMakerNote, PictureControlNamesEndAtTheValuesEnd)
{
    // The name fills bytes 4 to 23 and the base name starts at 24. "BASE" with its 20 zeros runs
    // to byte 47, which puts the settings below at 48.
    QByteArray record = QByteArray("0100") + QByteArray("STANDARD").leftJustified(20, '\0') +
                        QByteArray("BASE") + QByteArray(20, '\0');
    // These are bytes 48 to 57, and the last digits of the keys below are those offsets in
    // decimal. Most use the middle-byte rule of NikonAdjustText, so 0x83 at 50 gives "3" and 0x7E
    // at 52 gives "-2"; the 0x80 at 54 has a text of its own, "None".
    record += Bytes({1, 0x80, 0x83, 0xFF, 0x7E, 0x82, 0x80, 0x81, 0x88, 0x83});
    NikonObject whole;
    ParseNote(whole.info, NikonNote(II, {Undefined(0x23, record)}));
    EXPECT_EQ(whole.Text(0x23004), "STANDARD");
    EXPECT_EQ(whole.Text(0x23024), "BASE");
    EXPECT_EQ(whole.Text(0x23048), "Quick Adjust");
    EXPECT_EQ(whole.Text(0x23049), "Normal");
    EXPECT_EQ(whole.Text(0x23050), "3");
    EXPECT_EQ(whole.Text(0x23051), "n/a");
    EXPECT_EQ(whole.Text(0x23052), "-2");
    EXPECT_EQ(whole.Text(0x23053), "+2");
    EXPECT_EQ(whole.Text(0x23054), "None");
    EXPECT_EQ(whole.Text(0x23055), "Yellow");
    EXPECT_EQ(whole.Text(0x23056), "Purple-blue");
    EXPECT_EQ(whole.Text(0x23057), "3");

    NikonObject cut;
    // The value ends at byte 18, inside the 20-byte name field and without a terminator. The 14
    // characters present are the name, and the fields at 24 and 48 give no row.
    ParseNote(cut.info, NikonNote(II, {Undefined(0x23, QByteArray("0100NAMEWITHOUTEND"))}));
    EXPECT_EQ(cut.Text(0x23004), "NAMEWITHOUTEND");
    EXPECT_FALSE(cut.Row(0x23024));
    EXPECT_FALSE(cut.Row(0x23048));
}

TEST_F(NikonMakerNote, FlashInformationByVersion)
{
    // Version, source, two flag bytes, output, then the version's own fields
    // (version 0102 and later one byte further on).
    const QByteArray v100 = QByteArray("0100") + Bytes({0x02, 0x30, 0x01, 0x01, 0x80, 0x81, 0x00,
                                                        35, 10, 4, 0, 0x02, 0x06, 0x00, 0x0C});
    // 0x84 at byte 10 is -124 as a signed byte, and compensation is the negated byte over 6 cut to
    // a whole number: 124 / 6 gives "20", 0x03 gives "0" and 0x12 gives "-3".
    const QByteArray v102 = QByteArray("0102") + Bytes({0, 0, 0, 0, 0, 0x01, 0x84, 0, 50, 10, 4, 0,
                                                        0x01, 0x26, 0x03, 0x12, 0x0C});
    NikonObject first, second, old;
    ParseNote(first.info, NikonNote(II, {Undefined(0xA8, v100)}));
    ParseNote(second.info, NikonNote(II, {Undefined(0xA8, v102)}));
    ParseNote(old.info, NikonNote(II, {Undefined(0xA8, QByteArray("0101") + QByteArray(20, 1))}));

    const struct
    {
        // A reference, so the table shares the parsed objects instead of copying them; they must
        // be declared before it and outlive it.
        const NikonObject& object;
        std::uint32_t key;
        const char* text;
        // Null means the label is not checked. A label can be checked without a row, as for
        // 0xA8019 of the first note.
        const char* label;
    } cases[] = {
        {first, 0xA8000, "0100", "闪光信息版本"},
        {first, 0xA8004, "SB-800 (or Metz 58 AF-1)", nullptr},
        {first, 0xA8007, "On", nullptr},
        {first, 0xA8008, "On", nullptr},
        {first, 0xA8009, "iTTL-BL", nullptr},
        {first, 0xA8010, "0", "闪光补偿"},
        {first, 0xA8011, "35 mm", nullptr},
        {first, 0xA8012, "10", nullptr},
        {first, 0xA8013, "4", nullptr},
        {first, 0xA8014, "iTTL", nullptr},
        {first, 0xA8015, "Manual", nullptr},
        {first, 0xA8016, "(none)", nullptr},
        {first, 0xA8017, "0", "闪光A补偿"},
        {first, 0xA8018, "4", "闪光组B输出"}, // 2 to the power 12 / 6
        {first, 0xA8019, "(none)", "闪光组C输出"},
        {second, 0xA8004, "(none)", nullptr},
        {second, 0xA8007, "Off", nullptr},
        {second, 0xA8010, "20", "闪光补偿"}, // -(-124) / 6
        {second, 0xA8011, "50 mm", nullptr},
        {second, 0xA8014, "iTTL-BL", nullptr},
        {second, 0xA8015, "Manual", nullptr},
        {second, 0xA8016, "iTTL", nullptr},
        {second, 0xA8017, "0", "闪光A补偿"},
        {second, 0xA8018, "-3", "闪光B补偿"},
        {second, 0xA8019, "4", "闪光组C输出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.key, 16).toStdString());
        EXPECT_EQ(c.object.Text(c.key), QString::fromUtf8(c.text));
        if (c.label) {
            EXPECT_EQ(c.object.Label(c.key), QString::fromUtf8(c.label));
        }
    }
    // Version 0101 is not read past its version.
    EXPECT_EQ(old.Text(0xA8000), "0101");
    // The single row is the version itself; the 20 bytes after it must add none.
    EXPECT_EQ(old.Rows(), 1u);
}

// Labels change for the one picture whose note asks for it; the shared
// dictionary, read by other threads, never changes.
TEST_F(NikonMakerNote, LabelsChangePerPicture)
{
    // 15 zero bytes after the version make the same 19-byte length as the 0100 record above. Even
    // all zeros ask for the compensation label.
    const QByteArray compensated = QByteArray("0100") + QByteArray(15, '\0');
    NikonObject first, next;
    ParseNote(first.info, NikonNote(II, {Undefined(0xA8, compensated)}));
    // Parsed after the first note and without tag 0xA8, so a label kept in shared state would show
    // up here.
    ParseNote(next.info, NikonNote(II, {{0x02, kTiffShort, 2, U16s(II, {0, 100})}}));
    EXPECT_EQ(first.Label(0xA8010), "闪光补偿");
    EXPECT_EQ(next.Label(0xA8010), "闪光输出");
    // The dictionary is asked after both notes were parsed, to show that the first one's label did
    // not reach it.
    EXPECT_EQ(MakerNoteName(MakerNikon | 0xA8010), QString::fromUtf8("闪光输出"));

    QStringList names, values;
    bool open = false;
    first.info.DumpMakerNote(names, values, MakerNikon, &open, QStringLiteral("Nikon"));
    // The dump has to take names through the picture's own labels; from the dictionary alone this
    // row would be named "闪光输出".
    EXPECT_TRUE(names.contains(QString::fromUtf8("闪光补偿")));
}
