// The Minolta decoder and the Sony decoder that hands its Minolta-layout
// entries on to it: single tags, the camera-settings arrays bounded by their
// bytes, the lens table, and the order in which a Sony entry is tried.

#include "NoteBuilder.h"

#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// A camera-settings array of 32-bit fields as the cameras write it
// (big-endian), `fields` long, with one field set.
QByteArray SettingsArray(unsigned field, std::uint32_t value, unsigned fields = 64)
{
    // Field i takes bytes 4*i to 4*i+3, so field 21 starts at byte 84. The tests that use this
    // array give the object the MM order as well, because DecodeOne hands the value on in the
    // object's byte order.
    NoteBuilder array(MM);
    for (unsigned i = 0; i < fields; ++i)
        array.U32(i == field ? value : 0);
    return array.Bytes();
}

// Decodes one entry whose value is `bytes` and returns the row under `key`.
std::optional<QString> DecodeOne(NoteObject& object, std::uint16_t tag, std::uint16_t type,
                                 const QByteArray& bytes, std::uint32_t key,
                                 bool* claimed = nullptr)
{
    // This stands in for the walker: the entry is built by hand and goes straight to the decoder,
    // so a test sees the decoder's own answer and no generic row is added when it declines.
    MakerNoteEntry entry;
    entry.key = entry.tag = tag;
    entry.type = type;
    // The count is in units of the type, not bytes: 4 bytes of LONG give 1, 4 bytes of UNDEFINED
    // give 4. The lower limit of 1 keeps a type of size 0 from dividing by zero.
    entry.count = std::uint32_t(bytes.size()) / std::max<std::uint32_t>(1, TiffTypeSize(type));
    entry.value = ByteReader(bytes.constData(), std::size_t(bytes.size()), object.info.ByteOrder());
    MakerNoteSink sink = object.Sink();
    // The Minolta decoder runs for a Sony object just when the Sony decoder returns false. A true
    // result means the entry is claimed, which does not imply that a row was written.
    const bool result =
        object.info.MakerCode() == MakerSony
            ? DecodeSonyMakerNote(entry, sink) || DecodeMinoltaMakerNote(entry, sink)
            : DecodeMinoltaMakerNote(entry, sink);
    if (claimed)
        *claimed = result;
    // The row is looked up whatever the decoder returned, so callers can tell a claimed entry
    // without a row from an unclaimed one. An absent row becomes nullopt, which compares unequal
    // to any text without being dereferenced.
    const QString* row = object.Row(key);
    return row ? std::optional<QString>(*row) : std::nullopt;
}

// The order must be the one the object is created with, or the decoder would see the bytes
// swapped.
QByteArray Long(std::uint32_t v, std::uint16_t order)
{
    return NoteBuilder(order).U32(v).Bytes();
}

struct Row
{
    const char* name;
    // Index of the 32-bit field, not a byte offset. It must stay below 64, the default array
    // length, or the value is never stored.
    unsigned field;
    std::uint32_t value;
    // 0x3000 plus the field's decimal digits read as hex digits: field 21 has the key 0x3021, not
    // 0x3015.
    std::uint32_t key;
    const char* text; // null: no row
    // Rows that name no model share this one. The model changes how a raw value reads: saturation
    // 4 is "1" here, counted from 3, but "-1" on the A2, counted from 5.
    const char* model = "DiMAGE 7Hi";
};

// The dictionaries are set up once, before the first test of the suite, so a test that needs them
// has to use this fixture through TEST_F.
class Minolta : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitMetadataDictionaries(); }
};

} // namespace

TEST_F(Minolta, CameraSettingsFields)
{
    // Several raw values are logarithmic. For ISO, 8 steps are a factor of two: 48 is 100, 40 is
    // 50. For the exposure time 48 is one second and each 8 more halves it: 104 is 7 halvings,
    // 1/128. For apertures 16 steps double the f-number: 24 is 2.0, 40 is 4.0. Exposure
    // compensation counts thirds from 6, so 9 is 1 and 3 is -1. Focal length is in 1/256 mm, focus
    // distance in mm with 0 for infinity. Date and time pack their first part in the high 16 bits
    // and the other two in one byte each.
    const Row rows[] = {
        {"ISO at 48", 8, 48, 0x3008, "100"},
        {"ISO below 48", 8, 40, 0x3008, "50"},
        {"ISO far too large", 8, 0xFFFFFFFF, 0x3008, nullptr},
        {"one second", 9, 48, 0x3009, "1.0"},
        {"short time", 9, 104, 0x3009, "1/128"},
        {"long time", 9, 32, 0x3009, "4.0"},
        {"f-number", 10, 40, 0x3010, "4.0"},
        {"exposure compensation", 13, 9, 0x3013, "1"},
        {"exposure compensation below zero", 13, 3, 0x3013, "-1"},
        {"focal length", 18, 50 * 256 + 128, 0x3018, "50.5 mm"},
        {"focus at infinity", 19, 0, 0x3019, "inf"},
        {"focus distance", 19, 2500, 0x3019, "2.5 m"},
        {"date", 21, (2009u << 16) | (3u << 8) | 1u, 0x3021, "2009:03:01"},
        {"time", 22, (13u << 16) | (5u << 8) | 9u, 0x3022, "13:05:09"},
        {"largest aperture", 23, 24, 0x3023, "2.0"},
        {"saturation normal", 31, 0, 0x3031, "normal"},
        {"saturation counts from 3", 31, 4, 0x3031, "1"},
        {"saturation counts from 5 on the A2", 31, 4, 0x3031, "-1", "DiMAGE A2"},
        {"contrast below normal", 32, 2, 0x3032, "-1"},
        {"known model", 37, 4, 0x3037, "DiMAGE 7i"},
        {"unknown model", 37, 8, 0x3037, "未知(0x8)"},
        {"exposure mode", 1, 2, 0x3001, "快门优先"},
        {"exposure mode out of range", 1, 4, 0x3001, nullptr},
        {"image size", 4, 7, 0x3004, "2560x1920"},
        {"image size hole", 4, 4, 0x3004, nullptr},
        {"drive mode", 6, 6, 0x3006, "HS continuous"},
        {"drive mode out of range", 6, 7, 0x3006, nullptr},
        {"signed flash compensation", 35, 0xFFFFFFFD, 0x3035, "-3"},
        {"unsigned filter", 45, 0xFFFFFFFD, 0x3045, "4294967293"},
        {"flash metering", 63, 2, 0x3063, "Manual flash control"},
        {"field without rule", 27, 5, 0x3027, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NoteObject object("minolta co., ltd.", QString::fromLatin1(row.model).toLower(), MM);
        // The model is supplied twice, lower-cased in the object and as written in the standard
        // Model tag, 0x110. Both have to name the same camera and be in place before the decoder
        // runs.
        RecordTagText(&object.info, GROUP_STANDARD, 0x110, QString::fromLatin1(row.model));
        bool claimed = false;
        const auto text = DecodeOne(object, 1, kTiffUndefined, SettingsArray(row.field, row.value),
                                    row.key, &claimed);
        // The array is claimed even where the field under test gives no row, since claiming
        // concerns the entry as a whole.
        EXPECT_TRUE(claimed);
        if (row.text) {
            EXPECT_EQ(text, QString::fromUtf8(row.text));
        } else {
            EXPECT_EQ(text, std::nullopt);
        }
    }
}

// An array cut short (at the end of the note) gives the fields it holds and
// none of those past its last byte.
TEST_F(Minolta, CameraSettingsEndWithTheirBytes)
{
    // 22 fields: field 21 (the date) is the last; one byte less cuts it.
    for (const int trim : {0, 1}) {
        SCOPED_TRACE(trim);
        NoteObject object("minolta co., ltd.", {}, MM);
        // 22 fields are 88 bytes and field 21 takes bytes 84 to 87, so 87 bytes still hold fields
        // 0 to 20 whole. The returned row is ignored here; the rows are looked up one by one
        // below.
        DecodeOne(object, 3, kTiffUndefined, SettingsArray(20, 1, 22).chopped(trim), 0);
        EXPECT_TRUE(object.Row(0x3019));
        EXPECT_TRUE(object.Row(0x3020));
        EXPECT_EQ(object.Row(0x3021) != nullptr, trim == 0);
        EXPECT_FALSE(object.Row(0x3022));
    }
}

// Through the walker: the array found by its date right at the note's end is
// decoded up to that end (a sanitizer build sees any read past it).
TEST_F(Minolta, ArrayFoundByItsDateAtTheNoteEnd)
{
    NoteBuilder note(MM);
    // The entry claims 100 bytes; the note holds 88 after the array's start.
    note.U16(1).Entry(0x03, kTiffUndefined, 100, 2).U32(0);
    // The directory takes 2 + 12 + 4 = 18 bytes, so the array starts at 18, although the entry's
    // offset says 2.
    const std::size_t array = note.Size();
    // Padding covers fields 0 to 18; the three numbers are fields 19, 20 and 21. The note ends at
    // 18 + 88 = 106, 12 bytes short of what the entry claims.
    note.PadTo(array + 4 * 19).U32(2500).U32(1).U32((2009u << 16) | (3u << 8) | 1u);
    NoteObject object("minolta co., ltd.", {}, MM);
    // The search compares the array's date with this one, so it must be recorded before ParseNote
    // and name the same day as field 21.
    RecordTagText(&object.info, GROUP_STANDARD, 0x9003, QStringLiteral("2009:03:01 10:00:00"));
    EXPECT_TRUE(ParseNote(object.info, note.Bytes()));
    ASSERT_TRUE(object.Row(0x3021));
    EXPECT_EQ(*object.Row(0x3021), "2009:03:01");
    ASSERT_TRUE(object.Row(0x3019));
    EXPECT_EQ(*object.Row(0x3019), "2.5 m");
    EXPECT_FALSE(object.Row(0x3022));
    // The array appears through its fields; tag 3 itself gets no row.
    EXPECT_FALSE(object.Row(0x3));
}

TEST_F(Minolta, SingleTags)
{
    const struct
    {
        const char* name;
        const char* make;
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t value;
        const char* text; // null: no row
        // False is for a tag the decoder does not know. A known tag with an unlisted value stays
        // claimed but gives no row, which in a full walk also keeps the generic row away.
        bool claimed = true;
    } rows[] = {
        {"lens", "minolta", 0x10C, kTiffLong, 65535, "T-Mount or Other Lens or no lens"},
        {"lens given by the table", "minolta", 0x10C, kTiffLong, 25501, "Minolta AF 50mm F1.7"},
        {"lens not in the table", "minolta", 0x10C, kTiffLong, 4, nullptr},
        {"teleconverter", "minolta", 0x105, kTiffLong, 0x48, "Minolta AF 2x APO (D)"},
        {"colour mode", "minolta", 0x101, kTiffLong, 9, "Natural"},
        {"colour mode outside the list", "minolta", 0x101, kTiffLong, 6, nullptr},
        {"Sony colour mode", "sony", 0x101, kTiffLong, 2, "人像"},
        {"Sony colour mode 9", "sony", 0x101, kTiffLong, 9, nullptr},
        {"subject program", "minolta", 0x100, kTiffLong, 9, "超微距"},
        {"quality", "minolta", 0x102, kTiffLong, 5, "Extra fine"},
        {"quality out of range", "minolta", 0x102, kTiffLong, 6, nullptr},
        {"zone matching", "minolta", 0x10A, kTiffLong, 1, "High Key"},
        {"print matching", "minolta", 0x88, kTiffLong, 1, nullptr},
        {"a tag of no rule", "minolta", 0x40, kTiffLong, 1, nullptr, false},
    };
    // The value is written and read in the same order, so the expected texts do not depend on it.
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            NoteObject object(row.make, {}, order);
            bool claimed = false;
            const auto text =
                DecodeOne(object, row.tag, row.type, Long(row.value, order), row.tag, &claimed);
            EXPECT_EQ(claimed, row.claimed);
            if (row.text) {
                EXPECT_EQ(text, QString::fromUtf8(row.text));
            } else {
                EXPECT_EQ(text, std::nullopt);
            }
        }
    }
}

TEST_F(Minolta, VersionStopsAtItsFirstNul)
{
    NoteObject object("minolta");
    // Four characters fill the value with no NUL after them, so the text has to end at the count.
    EXPECT_EQ(DecodeOne(object, 0, kTiffUndefined, QByteArray("MLT0", 4), 0), "MLT0");
    EXPECT_EQ(DecodeOne(object, 0, kTiffUndefined, QByteArray("AB\0D", 4), 0), "AB");
}

// Tag 0x114: 16-bit fields and the one 32-bit field 135, each given only
// while the array holds it.
TEST_F(Minolta, NewerCameraSettings)
{
    for (const std::uint16_t order : {II, MM}) {
        NoteBuilder array(order);
        // 135 fields of 16 bits fill bytes 0 to 269, which puts the 32-bit field 135 at byte 270.
        // Row keys are 0x114 followed by the field number in three decimal digits: field 11 is
        // 0x114011.
        for (unsigned i = 0; i < 135; ++i)
            array.U16(i == 0 ? 0x1013 : i == 11 ? 0x100 : i == 90 ? 2 : i == 30 ? 5 : 0);
        array.U32(1);
        NoteObject object("minolta", {}, order);
        DecodeOne(object, 0x114, kTiffUndefined, array.Bytes(), 0);
        EXPECT_EQ(*object.Row(0x114000), "人像");
        EXPECT_EQ(*object.Row(0x114011), "绝对温度Kelvin");
        // Field 22 was left at 0, which is a named value and not an absent one.
        EXPECT_EQ(*object.Row(0x114022), "标准");
        EXPECT_EQ(*object.Row(0x114030), "白平衡包围曝光");
        EXPECT_EQ(*object.Row(0x114090), "90");
        ASSERT_TRUE(object.Row(0x114135));
        EXPECT_EQ(*object.Row(0x114135), "IS On");

        // One byte less leaves 273 bytes: each 16-bit field is still whole, and just the 32-bit
        // one is lost.
        NoteObject cut("minolta", {}, order);
        DecodeOne(cut, 0x114, kTiffUndefined, array.Bytes().chopped(1), 0);
        EXPECT_TRUE(cut.Row(0x114090));
        EXPECT_FALSE(cut.Row(0x114135));
    }
}

TEST_F(Minolta, LensTableHoldsEveryIdInOrder)
{
    // The count and both ends are fixed here, so adding a lens means changing this number. The ids
    // reach 65535, beyond what a signed 16-bit key could hold.
    EXPECT_EQ(MinoltaLensNames().size(), 121u);
    EXPECT_EQ(MinoltaLensNames().front().name, "Minolta AF 28-85mm F3.5-4.5");
    EXPECT_EQ(FindMinoltaLens(20).value(), "Minolta/Sony STF 135mm F2.8 [T4.5]");
    EXPECT_EQ(FindMinoltaLens(26721).value(), "Minolta AF 24-105mm F3.5-4.5 (D)");
    EXPECT_EQ(FindMinoltaLens(45851).value(), "Tamron SP AF 300mm F2.8 LD IF");
    EXPECT_EQ(MinoltaLensNames().back().key, 65535u);
}

namespace {

// A Sony note ("SONY DSC " header) with the given single-value entries.
struct SonyValue
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t value;
};

QByteArray SonyNote(std::uint16_t order, std::initializer_list<SonyValue> values)
{
    NoteBuilder note(order, QByteArray("SONY DSC \0\0\0", 12));
    note.U16(std::uint16_t(values.size()));
    for (const SonyValue& v : values) {
        // A SHORT sits in the first two bytes of the four-byte value field. Written as one 32-bit
        // number under MM, 65535 would be 00 00 FF FF and read back as 0.
        if (v.type == kTiffShort)
            note.U16(v.tag).U16(v.type).U32(1).U16(std::uint16_t(v.value)).U16(0);
        else
            note.Entry(v.tag, v.type, 1, v.value);
    }
    note.U32(0);
    return note.Bytes();
}

} // namespace

// A Sony entry goes to the Sony decoder, then (below tag 0xE00) to the
// Minolta decoder, then to the generic row.
TEST_F(Minolta, SonyEntriesInTurn)
{
    // Unlisted values end differently by tag. Lens id 4 under 0xB027 is declined and falls to the
    // generic row, while scene mode 3 is claimed with a text for unknown. Quality 9 is declined by
    // the Sony decoder, then claimed without a row by the Minolta one, so no generic row follows.
    const struct
    {
        const char* name;
        SonyValue entry;
        const char* text; // null: no row
    } rows[] = {
        {"lens by its id", {0xB027, kTiffLong, 2}, "Minolta AF 28-70mm F2.8 G"},
        {"lens id not in the table: generic row", {0xB027, kTiffLong, 4}, "4"},
        {"scene mode outside the list", {0xB023, kTiffLong, 3}, "未知"},
        {"colour temperature auto", {0xB021, kTiffLong, 0}, "Auto"},
        {"colour temperature", {0xB021, kTiffLong, 5500}, "5500"},
        {"anti-blur n/a", {0xB04B, kTiffShort, 65535}, "n/a"},
        {"anti-blur unnamed: generic row", {0xB04B, kTiffShort, 3}, "3"},
        {"quality", {0x0102, kTiffLong, 6}, "RAW + JPEG"},
        {"quality unnamed by both decoders", {0x0102, kTiffLong, 9}, nullptr},
        {"white balance", {0x0115, kTiffLong, 96}, "Fluorescent"},
        {"colour mode 9 of the Minolta layout", {0x0101, kTiffLong, 9}, nullptr},
        {"lens of the Minolta layout",
         {0x010C, kTiffLong, 65535},
         "T-Mount or Other Lens or no lens"},
        {"tag of neither decoder: generic row", {0x0040, kTiffLong, 77}, "77"},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            NoteObject object("sony", {}, order);
            EXPECT_TRUE(ParseNote(object.info, SonyNote(order, {row.entry})));
            const QString* text = object.Row(row.entry.tag);
            if (row.text) {
                ASSERT_TRUE(text);
                EXPECT_EQ(*text, QString::fromUtf8(row.text));
            } else {
                EXPECT_FALSE(text);
            }
        }
    }
}

// The Minolta directory a Sony note embeds (tag 0xB028) is decoded by the
// Minolta rules while the picture stays a Sony one: colour mode 9 gives no
// row there, as it does in the Sony note itself.
TEST_F(Minolta, SonyEmbeddedMinoltaDirectoryInBothOrders)
{
    for (const std::uint16_t order : {II, MM}) {
        SCOPED_TRACE(order);
        NoteBuilder note(order, QByteArray("SONY DSC \0\0\0", 12));
        note.U16(1).Entry(0xB028, kTiffLong, 1, 0).U32(0);
        // The count of 4 includes this first entry: tag 0, type 7, count 4, "MLT0". It is written
        // as raw bytes because it stays big-endian in both passes, while the count before it and
        // the entries after it follow `order`.
        note.U16(4).Raw(QByteArray("\0\0\0\x07\0\0\0\x04MLT0", 12));
        note.Entry(0x010C, kTiffLong, 1, 2);
        note.Entry(0x0101, kTiffLong, 1, 9);
        note.Entry(0x0102, kTiffLong, 1, 1).U32(0);
        NoteObject object("sony", {}, order);
        EXPECT_TRUE(ParseNote(object.info, note.Bytes()));
        // This row shows that the embedded directory was walked, without which the missing colour
        // mode row below would prove nothing.
        ASSERT_TRUE(object.Row(0x010C));
        EXPECT_EQ(*object.Row(0x010C), "Minolta AF 28-70mm F2.8 G");
        EXPECT_EQ(*object.Row(0x0102), "Super Fine");
        EXPECT_FALSE(object.Row(0x0101));
        EXPECT_FALSE(object.Row(0xB028));
    }
}
