// The maker-note entry and walker on small synthetic notes: the limits of the
// bounded reads, the directory chains, and each maker's own handling.

#include "NoteBuilder.h"

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

QByteArray Header(const char* text, int size)
{
    return QByteArray(text, size);
}

// A header-less Panasonic note (walked plainly, correction 0) holding one
// LONG pair that ends `tail` bytes before the note's end.
QByteArray NoteWithValueAtEnd()
{
    NoteBuilder note(II);
    note.U16(2).Entry(0x10, kTiffLong, 2, 30).Entry(0x11, kTiffShort, 1, 7).U32(0);
    note.U32(1234).U32(5678);
    return note.Bytes();
}

} // namespace

TEST(MakerNoteWalker, ReadsAValueEndingAtTheLastByteButNotOneMore)
{
    const QByteArray full = NoteWithValueAtEnd();
    ASSERT_EQ(full.size(), 38);
    {
        NoteObject object("panasonic");
        EXPECT_TRUE(ParseNote(object.info, full));
        ASSERT_TRUE(object.Row(0x10));
        EXPECT_EQ(*object.Row(0x10), "1234");
        EXPECT_EQ(*object.Row(0x11), "7");
    }
    {
        NoteObject object("panasonic");
        EXPECT_TRUE(ParseNote(object.info, full.left(37)));
        EXPECT_FALSE(object.Row(0x10));
        ASSERT_TRUE(object.Row(0x11));
        EXPECT_EQ(*object.Row(0x11), "7");
    }
}

// Offsets and lengths are taken in 64 bits: none of these may pass as a value
// inside the note by wrapping around 2^32.
TEST(MakerNoteWalker, ValuesWhoseSizeOrOffsetWrapsGiveNoRow)
{
    NoteBuilder note(II);
    note.U16(5);
    note.Entry(0x20, kTiffLong, 2, 0xFFFFFFFC);          // offset + 8 wraps to 4
    note.Entry(0x21, kTiffLong, 0x40000001, 0x01020304); // 4 x count wraps to 4 (in line)
    note.Entry(0x22, kTiffRational, 0x20000000, 0);      // 8 x count wraps to 0
    note.Entry(0x23, kTiffDouble, 0x20000001, 2);        // 8 x count wraps to 8
    note.Entry(0x24, kTiffShort, 1, 9);
    note.U32(0).PadTo(96);
    NoteObject object("panasonic");
    EXPECT_TRUE(ParseNote(object.info, note.Bytes()));
    EXPECT_EQ(object.Rows(), 1u);
    ASSERT_TRUE(object.Row(0x24));
    EXPECT_EQ(*object.Row(0x24), "9");
}

// The entry table counts from after the header and the entry count: a table
// that fits only when those are forgotten is refused in both byte orders.
TEST(MakerNoteWalker, EntryTableMustFitAfterHeaderAndCount)
{
    NoteBuilder note(II, Header("Panasonic\0\0\0", 12));
    note.U16(2).Entry(0x01, kTiffShort, 1, 2).Entry(0x03, kTiffShort, 1, 3);
    ASSERT_EQ(note.Size(), 38u);
    for (const int trim : {0, 1}) {
        SCOPED_TRACE(trim);
        NoteObject object("panasonic");
        EXPECT_TRUE(ParseNote(object.info, note.Bytes().chopped(trim)));
        EXPECT_EQ(object.Rows(), trim == 0 ? 2u : 0u);
    }
}

TEST(MakerNoteWalker, GenericRowKeepsPercentSignsAsText)
{
    NoteBuilder note(II);
    note.U16(1).EntryBytes(0x05, kTiffAscii, 4, "%d%s").U32(0);
    NoteObject object("panasonic");
    ParseNote(object.info, note.Bytes());
    ASSERT_TRUE(object.Row(0x05));
    EXPECT_EQ(*object.Row(0x05), "%d%s");
}

TEST(MakerNoteWalker, DirectoryThatFitsOnlyTheOtherByteOrderIsReadInThatOrder)
{
    NoteBuilder note(MM);
    note.U16(1).U16(0x25).U16(kTiffShort).U32(1).U16(1234).U16(0).U32(0);
    NoteObject object("panasonic", {}, II);
    ParseNote(object.info, note.Bytes());
    ASSERT_TRUE(object.Row(0x25));
    EXPECT_EQ(*object.Row(0x25), "1234");
    EXPECT_EQ(object.info.ByteOrder(), II);
}

namespace {

// A Fujifilm note whose directories each hold one SHORT entry and link to
// the directory given by links[i] (an index, or -1 for the end).
QByteArray FujiChain(const std::vector<int>& links, std::uint32_t endLink = 0)
{
    NoteBuilder note(II, QByteArray("FUJIFILM", 8));
    note.U32(12);
    const std::uint32_t dirSize = 2 + 12 + 4;
    for (std::size_t i = 0; i < links.size(); ++i) {
        note.U16(1).Entry(std::uint16_t(0x100 + i), kTiffShort, 1, std::uint32_t(i));
        note.U32(links[i] < 0 ? endLink : 12 + dirSize * std::uint32_t(links[i]));
    }
    return note.Bytes();
}

} // namespace

TEST(MakerNoteWalker, ChainsEndOnARepeatedDirectory)
{
    const struct
    {
        const char* name;
        std::vector<int> links;
        std::size_t rows;
    } cases[] = {
        {"links to itself", {0}, 1},
        {"two that link to each other", {1, 0}, 2},
        {"back to the first from the third", {1, 2, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteObject object("fujifilm");
        EXPECT_TRUE(ParseNote(object.info, FujiChain(c.links)));
        EXPECT_EQ(object.Rows(), c.rows);
    }
}

TEST(MakerNoteWalker, ChainsEndAfterSixteenDirectories)
{
    std::vector<int> links;
    for (int i = 0; i < 20; ++i)
        links.push_back(i + 1 < 20 ? i + 1 : -1);
    NoteObject object("fujifilm");
    ParseNote(object.info, FujiChain(links));
    EXPECT_EQ(object.Rows(), std::size_t(kMaxMakerNoteChain));
    EXPECT_TRUE(object.Row(0x100 + kMaxMakerNoteChain - 1));
    EXPECT_FALSE(object.Row(0x100 + kMaxMakerNoteChain));
}

TEST(MakerNoteWalker, ChainEndsOnALinkOutsideTheNoteOrCutOff)
{
    {
        NoteObject object("fujifilm");
        ParseNote(object.info, FujiChain({-1}, 0x7FFFFFF0));
        EXPECT_EQ(object.Rows(), 1u);
    }
    {
        // The link's last byte is missing.
        NoteObject object("fujifilm");
        ParseNote(object.info, FujiChain({0}).chopped(1));
        EXPECT_EQ(object.Rows(), 1u);
    }
}

TEST(MakerNoteWalker, FujifilmHeaderSetsMakerAndLittleEndian)
{
    NoteObject object({}, {}, MM);
    ParseNote(object.info, FujiChain({-1}));
    EXPECT_EQ(object.info.MakerCode(), MakerFuji);
    EXPECT_EQ(object.info.ByteOrder(), II);
    EXPECT_TRUE(object.Row(0x100));
}

namespace {

QByteArray NikonNote(const QByteArray& tiffHeader)
{
    NoteBuilder note(II, QByteArray("Nikon\0\2\x10\0\0", 10));
    note.Raw(tiffHeader);
    note.U32(8).U16(1).Entry(0x02, kTiffShort, 1, 5).U32(0);
    return note.Bytes();
}

} // namespace

TEST(MakerNoteWalker, NikonNoteNeedsItsOwnTiffHeader)
{
    const struct
    {
        const char* name;
        QByteArray note;
        bool result;
        std::uint16_t order;
    } cases[] = {
        {"valid", NikonNote(QByteArray("II*\0", 4)), true, II},
        {"magic not 42", NikonNote(QByteArray("II+\0", 4)), false, MM},
        {"type 1 note", QByteArray("Nikon\0\1\0\x0b\0\x02\0\x02\0", 14), false, MM},
        {"cut in the header", QByteArray("Nikon\0\2\x10\0\0II*", 13), false, MM},
        {"only the word Nikon", QByteArray("Nikon", 5), false, MM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteObject object("nikon corporation", "nikon d70", MM);
        EXPECT_EQ(ParseNote(object.info, c.note), c.result);
        EXPECT_EQ(object.info.ByteOrder(), c.order);
        EXPECT_EQ(object.Rows(), c.result ? 1u : 0u);
        EXPECT_EQ(object.info.MakerCode(), MakerNikon);
    }
}

TEST(MakerNoteWalker, NikonHeaderUnderAnotherMakeKeepsTheMakerCode)
{
    NoteObject object("canon", "canon eos 300d", MM);
    EXPECT_TRUE(ParseNote(object.info, NikonNote(QByteArray("II*\0", 4))));
    EXPECT_EQ(object.info.MakerCode(), MakerCanon);
    EXPECT_EQ(object.info.ByteOrder(), II);
}

TEST(MakerNoteWalker, NikonWithoutHeaderIsReadOnlyForD1Models)
{
    NoteBuilder note(II);
    note.U16(1).Entry(0x02, kTiffShort, 1, 5).U32(0);
    for (const char* model : {"nikon d1", "nikon d1x", "nikon d100", "e775"}) {
        SCOPED_TRACE(model);
        NoteObject object("nikon", model);
        EXPECT_TRUE(ParseNote(object.info, note.Bytes()));
        EXPECT_EQ(object.Rows(), QByteArray(model).startsWith("nikon d1") &&
                                         !QByteArray(model).startsWith("nikon d10")
                                     ? 1u
                                     : 0u);
    }
}

// The D1 models count offsets from the EXIF block: the smallest one is taken
// to be the start of the data right after the directory.
TEST(MakerNoteWalker, NikonD1OffsetsAreCorrectedFromTheSmallestOne)
{
    NoteBuilder note(II);
    note.U16(2).Entry(0x03, kTiffLong, 2, 5000 + 8).Entry(0x04, kTiffLong, 2, 5000).U32(0);
    note.U32(11).U32(12).U32(21).U32(22);
    NoteObject object("nikon", "nikon d1h");
    ParseNote(object.info, note.Bytes());
    ASSERT_TRUE(object.Row(0x03));
    ASSERT_TRUE(object.Row(0x04));
    EXPECT_EQ(*object.Row(0x04), "11");
    EXPECT_EQ(*object.Row(0x03), "21");
}

TEST(MakerNoteWalker, CasioSecondLayoutKeysCarryItsMark)
{
    // Tag 0x0E is named in neither layout, so both show its generic row.
    NoteBuilder plain(MM);
    plain.U16(1).U16(0x0E).U16(kTiffShort).U32(1).U16(3).U16(0).U32(0);
    NoteBuilder qvc(MM, QByteArray("QVC\0\0\0", 6));
    qvc.U16(1).U16(0x0E).U16(kTiffShort).U32(1).U16(3).U16(0).U32(0);

    NoteObject first("casio", {}, MM);
    ParseNote(first.info, plain.Bytes());
    EXPECT_TRUE(first.Row(0xE));
    EXPECT_FALSE(first.Row(0x2000E));

    NoteObject second("casio computer co.,ltd", {}, MM);
    ParseNote(second.info, qvc.Bytes());
    EXPECT_FALSE(second.Row(0xE));
    ASSERT_TRUE(second.Row(0x2000E));
    EXPECT_EQ(*second.Row(0x2000E), "3");
}

TEST(MakerNoteWalker, PentaxHeaderSetsMakerAndOrderOnlyForIIOrMM)
{
    const struct
    {
        QByteArray header;
        std::uint16_t order;
    } cases[] = {
        {QByteArray("AOC\0II", 6), II},
        {QByteArray("AOC\0MM", 6), MM},
        {QByteArray("AOC\0  ", 6), MM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        NoteBuilder note(c.order, c.header);
        note.U16(1).Entry(0x01, kTiffByte, 1, 0).U32(0);
        NoteObject object("asahi", {}, MM);
        ParseNote(object.info, note.Bytes());
        EXPECT_EQ(object.info.MakerCode(), MakerPentax);
        EXPECT_EQ(object.info.ByteOrder(), c.order);
        EXPECT_TRUE(object.Row(0x01));
    }
}

// Until the Pentax walk knows how the camera counted its offsets, values out
// of line cannot be placed and are left out.
TEST(MakerNoteWalker, PentaxLeavesOutOfLineValuesOutWithoutACorrection)
{
    NoteBuilder note(MM, QByteArray("AOC\0MM", 6));
    note.U16(2).U16(0x10).U16(kTiffShort).U32(1).U16(4).U16(0);
    note.Entry(0x11, kTiffLong, 2, 0).U32(0);
    NoteObject object("pentax corporation", {}, MM);
    ParseNote(object.info, note.Bytes());
    EXPECT_TRUE(object.Row(0x10));
    EXPECT_FALSE(object.Row(0x11));
}

TEST(MakerNoteWalker, OlympusLayoutHeadersOfSonyAndMinoltaSwitchToOlympus)
{
    const struct
    {
        const char* make;
        QByteArray header;
    } cases[] = {
        {"sony", QByteArray("SONY PI\0\0\0\0\0", 12)},
        {"sony", QByteArray("PREMI\0\0\0", 8)},
        {"minolta", QByteArray("MINOL\0\0\0", 8)},
        {"minolta", QByteArray("CAMER\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        NoteBuilder note(II, c.header);
        note.U16(1).Entry(0x0207, kTiffShort, 1, 1).U32(0);
        NoteObject object(c.make);
        ParseNote(object.info, note.Bytes());
        EXPECT_EQ(object.info.MakerCode(), MakerOlympus);
        EXPECT_TRUE(object.Row(0x0207));
    }
}

namespace {

// A Canon directory whose offsets count from 1000 bytes before the note; its
// firmware text tells the walk how.
QByteArray CanonNote(std::uint16_t lastTag, std::uint16_t lastType)
{
    const QByteArray firmware("Firmware Version 1.1.1\0\0", 24);
    NoteBuilder note(II);
    note.U16(3);
    note.Entry(0x07, kTiffAscii, 24, 1000 + 42);
    note.Entry(0x08, kTiffLong, 1, 123456);
    note.Entry(lastTag, lastType, 1, 0).U32(0);
    note.Raw(firmware);
    return note.Bytes();
}

} // namespace

TEST(MakerNoteWalker, CanonFirmwareTextPlacesTheOffsets)
{
    NoteObject object("canon", "canon eos 300d");
    EXPECT_TRUE(ParseNote(object.info, CanonNote(0x09, kTiffShort)));
    ASSERT_TRUE(object.Row(0x07));
    EXPECT_EQ(*object.Row(0x07), "Firmware Version 1.1.1");
    // Tag 8, the image number, is decoded as a directory-file pair.
    EXPECT_EQ(*object.Row(0x08), "12-3456");
}

TEST(MakerNoteWalker, CanonWalkEndsAtABrokenEntry)
{
    for (const std::uint16_t lastTag : {0, 9}) {
        SCOPED_TRACE(lastTag);
        const QByteArray bytes = CanonNote(lastTag, 0);
        NoteObject object("canon", "canon eos 300d");
        ByteReader dir(bytes.constData(), std::size_t(bytes.size()), II);
        std::size_t position = 2;
        MakerNoteWalkContext context;
        MakerNoteSink sink = object.Sink();
        EXPECT_EQ(DecodeMakerNoteIfd(sink, MakerCanon, dir, position, 3, 1000, context),
                  lastTag == 0);
        EXPECT_TRUE(object.Row(0x07));
        EXPECT_TRUE(object.Row(0x08));
    }
}

TEST(MakerNoteWalker, CanonWithoutFirmwareTextIsNotWalked)
{
    NoteBuilder note(II);
    note.U16(1).Entry(0x08, kTiffLong, 1, 5).U32(0);
    NoteObject object("canon", "canon eos 300d");
    EXPECT_TRUE(ParseNote(object.info, note.Bytes()));
    EXPECT_EQ(object.Rows(), 0u);
}

// After a Canon walk a lens description that is no lens number goes on a
// compact camera and on any camera that is not an EOS.
TEST(MakerNoteWalker, CanonLensDescriptionIsKeptOnlyWhereItMeansALens)
{
    // The Model as the readers hold it, lower-cased: a camera's own Model
    // text usually begins with the maker's name.
    const struct
    {
        const char* model;
        const char* cameraType;
        const char* lens;
        bool kept;
    } cases[] = {
        {"eos 300d", nullptr, "EF-S18-55mm", true},
        {"eos 300d", "Compact", "EF-S18-55mm", false},
        {"eos 300d", "Compact", "18-55mm", true},
        {"canon eos 300d digital", nullptr, "EF-S18-55mm", false},
        {"canon powershot a5", nullptr, "5.4-16.2mm", true},
        {"canon powershot a5", nullptr, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        SCOPED_TRACE(c.lens);
        NoteObject object("canon", c.model);
        RecordTagText(&object.info, GROUP_MAKERNOTE, 0x1022, QString::fromUtf8(c.lens));
        if (c.cameraType)
            RecordTagText(&object.info, GROUP_MAKERNOTE, 0x4026, QString::fromUtf8(c.cameraType));
        ParseNote(object.info, CanonNote(0x09, kTiffShort));
        EXPECT_EQ(object.Row(0x1022) != nullptr, c.kept);
    }
}

// Of several entries of the probed tag, Olympus takes the last and every other
// maker the first.
TEST(MakerNoteWalker, RepairTakesTheLastProbedEntryUnderOlympusOnly)
{
    NoteBuilder note(II);
    note.Entry(0x209, kTiffAscii, 4, 500).Entry(0x209, kTiffAscii, 4, 700).U32(0);
    note.Raw(QByteArray("XXCAM", 5));
    const QByteArray bytes = note.Bytes();
    const ByteReader dir(bytes.constData(), std::size_t(bytes.size()), II);
    const std::uint32_t found = 30; // "CAM" after the entries, the link and "XX"
    for (const std::uint32_t maker : {std::uint32_t(MakerOlympus), std::uint32_t(MakerSigma)}) {
        NoteObject object;
        object.Sink().SetMakerCode(maker);
        std::size_t position = 0;
        std::uint32_t correction = 0;
        const std::string_view probe = "CAM";
        MakerNoteSink sink = object.Sink();
        EXPECT_TRUE(RepairSubIfdOffset(sink, dir, 0x209, std::as_bytes(std::span(probe)), 2,
                                       position, &correction, 0, {}));
        EXPECT_EQ(correction, (maker == MakerOlympus ? 700 : 500) - found);
    }
}

TEST(MakerNoteWalker, RepairFindsAProbeEndingAtTheLastByte)
{
    NoteBuilder note(II);
    note.U16(1).Entry(0x03, kTiffAscii, 6, 900).U32(0).Raw(QByteArray("SINGLE", 6));
    for (const int trim : {0, 1}) {
        SCOPED_TRACE(trim);
        NoteObject object("sigma");
        ParseNote(object.info, note.Bytes().chopped(trim));
        // Without the whole probe the offsets stay unknown and the plain walk
        // cannot place the value.
        EXPECT_EQ(object.Row(0x03) != nullptr, trim == 0);
    }
}

TEST(MakerNoteWalker, SonyNoteWalksItsEmbeddedMinoltaDirectory)
{
    NoteBuilder note(II, QByteArray("SONY DSC \0\0\0", 12));
    note.U16(1).Entry(0xB028, kTiffLong, 1, 0).U32(0);
    // The embedded directory follows: its count, then the fixed first entry.
    note.U16(2).Raw(QByteArray("\0\0\0\x07\0\0\0\x04MLT0", 12));
    note.Entry(0x010A, kTiffShort, 1, 2).U32(0);
    NoteObject object("sony");
    ParseNote(object.info, note.Bytes());
    EXPECT_FALSE(object.Row(0xB028));
    ASSERT_TRUE(object.Row(0x010A));
    EXPECT_EQ(*object.Row(0x010A), "Low Key");
}

TEST(MakerNoteWalker, SonyEmbeddedDirectoryThatDoesNotFitIsNotWalked)
{
    NoteBuilder note(II, QByteArray("SONY DSC \0\0\0", 12));
    note.U16(1).Entry(0xB028, kTiffLong, 1, 0).U32(0);
    note.U16(3).Raw(QByteArray("\0\0\0\x07\0\0\0\x04MLT0", 12));
    note.Entry(0x010A, kTiffShort, 1, 2);
    NoteObject object("sony");
    ParseNote(object.info, note.Bytes());
    EXPECT_EQ(object.Rows(), 0u);
}

namespace {

// A header-less Minolta note: tag 3 names a camera-settings array, which the
// walk finds by its date (field 21, big-endian) right after the directory.
// The entry's own offset points elsewhere inside the note.
QByteArray MinoltaNote(std::uint32_t date, int trim = 0)
{
    NoteBuilder note(MM);
    note.U16(1).Entry(0x03, kTiffUndefined, 0x58, 2).U32(0);
    const std::size_t array = note.Size();
    note.PadTo(array + 0x54).U32(date);
    return note.Bytes().chopped(trim);
}

constexpr std::uint32_t kJune2002 = (2002u << 16) | (6u << 8) | 1u;

} // namespace

TEST(MakerNoteWalker, MinoltaSettingsAreFoundByTheDateTaken)
{
    const struct
    {
        const char* name;
        const char* taken;
        QByteArray note;
        bool row;
    } cases[] = {
        {"date matches", "2002:06:01 12:37:27", MinoltaNote(kJune2002), true},
        {"no date taken", nullptr, MinoltaNote(kJune2002), false},
        {"other day", "2002:06:02 12:37:27", MinoltaNote(kJune2002), false},
        {"date field cut by one byte", "2002:06:01 12:37:27", MinoltaNote(kJune2002, 1), false},
        {"zero date takes the first place", "0000:00:00 00:00:00", MinoltaNote(0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoteObject object("minolta co., ltd.", {}, MM);
        if (c.taken)
            RecordTagText(&object.info, GROUP_STANDARD, 0x9003, QString::fromLatin1(c.taken));
        EXPECT_TRUE(ParseNote(object.info, c.note));
        // Field 21 of the array, its date, is always shown.
        EXPECT_EQ(object.Row(0x3021) != nullptr, c.row);
        EXPECT_EQ(object.info.ByteOrder(), MM);
    }
}

TEST(MakerNoteWalker, GetIntValueByType)
{
    const struct
    {
        const char* name;
        int type;
        QByteArray bytes; // little-endian
        int value;
    } cases[] = {
        {"byte", kTiffByte, QByteArray("\xFF", 1), 255},
        {"short", kTiffShort, QByteArray("\xFF\xFF", 2), 65535},
        {"sshort", kTiffSShort, QByteArray("\xFF\xFF", 2), -1},
        {"long", kTiffLong, QByteArray("\x01\0\0\x80", 4), INT_MIN + 1},
        {"slong", kTiffSLong, QByteArray("\xF9\xFF\xFF\xFF", 4), -7},
        {"rational", kTiffRational, QByteArray("\x07\0\0\0\x02\0\0\0", 8), 3},
        {"rational 1/0", kTiffRational, QByteArray("\x01\0\0\0\0\0\0\0", 8), 0},
        {"srational -7/2", kTiffSRational, QByteArray("\xF9\xFF\xFF\xFF\x02\0\0\0", 8), -3},
        {"srational 7/-2", kTiffSRational, QByteArray("\x07\0\0\0\xFE\xFF\xFF\xFF", 8), -3},
        {"srational lowest/-1", kTiffSRational, QByteArray("\0\0\0\x80\xFF\xFF\xFF\xFF", 8),
         INT_MIN},
        {"srational 1/0", kTiffSRational, QByteArray("\x01\0\0\0\0\0\0\0", 8), 0},
        {"ascii", kTiffAscii, QByteArray("7\0\0\0", 4), 0},
        {"undefined", kTiffUndefined, QByteArray("\x07\0\0\0", 4), 0},
        {"float", kTiffFloat, QByteArray("\0\0\x80\x3F", 4), 0},
        {"type 13", 13, QByteArray("\x07\0\0\0", 4), 0},
        {"rational cut short", kTiffRational, QByteArray("\x07\0\0\0\x02\0\0", 7), 0},
    };
    NoteObject object({}, {}, MM);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> exact(c.bytes.begin(), c.bytes.end());
        const ByteReader value(exact.data(), exact.size());
        EXPECT_EQ(object.info.GetIntValue(value, c.type, false), c.value);
    }
    // In the object's byte order when asked.
    const std::uint8_t big[] = {0x01, 0x02};
    EXPECT_EQ(object.info.GetIntValue(ByteReader(big, 2), kTiffShort), 0x0102);
    EXPECT_EQ(object.info.GetIntValue(big, 0, kTiffShort, 1, false), 0x0201);
}
