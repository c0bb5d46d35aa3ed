// The enciphered blocks of Nikon notes (lens data, shot information), the
// second pass that deciphers them, and the lens table they name lenses from.

#include "NoteBuilder.h"
#include "SampleMakerNotes.h"

#include "support/TestSupport.h"

#include "makernotes/LensTables.h"
#include "makernotes/MetadataDictionaries.h"
#include "makernotes/NikonMakerNote.h"
#include "metadata/TagDictionaries.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// The key the second pass takes from rows 0x1D and 0xA7 of the notes below.
constexpr std::uint32_t kSerial = 5012345;
constexpr std::uint32_t kShutterCount = 12345;

struct NoteEntry
{
    std::uint16_t tag;
    std::uint16_t type;
    QByteArray value; // count = bytes / type size
};

// A note that begins "Nikon" with its own TIFF header and one directory;
// values longer than 4 bytes follow the directory.
QByteArray NikonNote(std::uint16_t order, const std::vector<NoteEntry>& entries)
{
    NoteBuilder note(order, QByteArray("Nikon\0\2\x10\0\0", 10));
    note.Raw(order == II ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)).U32(8);
    std::uint32_t data = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
    QByteArray tail;
    note.U16(std::uint16_t(entries.size()));
    for (const NoteEntry& e : entries) {
        const std::uint32_t count = std::uint32_t(e.value.size()) / TiffTypeSize(e.type);
        if (e.value.size() <= 4) {
            note.EntryBytes(e.tag, e.type, count, e.value);
        } else {
            note.Entry(e.tag, e.type, count, data + std::uint32_t(tail.size()));
            tail += e.value;
        }
    }
    note.U32(0).Raw(tail);
    return note.Bytes();
}

QByteArray Enciphered(QByteArray block, std::uint32_t serial = kSerial,
                      std::uint32_t shutterCount = kShutterCount)
{
    NikonDecrypt(std::span(reinterpret_cast<std::uint8_t*>(block.data()), block.size()),
                 std::uint8_t(serial & 0xFF), shutterCount, 4, block.size() - 4);
    return block;
}

// Lens data of a version with the seven lens bytes at its offset.
QByteArray LensData(const char* version, int offset, const QByteArray& lens, int size = 0)
{
    QByteArray block = QByteArray(version) + QByteArray(offset - 4, '\0') + lens;
    if (size > block.size())
        block += QByteArray(size - block.size(), '\0');
    else if (size > 0)
        block.truncate(size);
    return block;
}

const QByteArray kFiftyLens = QByteArray::fromHex("01585050141402"); // + type 00
const QByteArray kZoomLens = QByteArray::fromHex("65446098343c6b");  // + type 0A

// The rows that give the deciphering key, and the lens type.
NoteEntry SerialRow()
{
    return {0x1D, kTiffAscii, QByteArray("5012345") + '\0'};
}
NoteEntry ShutterCountRow(std::uint16_t order)
{
    NoteBuilder b(order);
    b.U32(kShutterCount);
    return {0xA7, kTiffLong, b.Bytes()};
}
NoteEntry LensTypeRow(std::uint8_t type)
{
    return {0x83, kTiffByte, QByteArray(1, char(type))};
}

struct NikonObject : NoteObject
{
    NikonObject() : NoteObject("nikon corporation", "nikon d300", MM) {}
    QString Text(std::uint32_t key) const
    {
        const QString* row = Row(key);
        return row ? *row : QStringLiteral("(none)");
    }
};

class NikonLensData : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitMetadataDictionaries(); }
};

} // namespace

TEST_F(NikonLensData, DecipheringTwiceRestoresTheBytes)
{
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7);
    const std::vector<std::uint8_t> original = bytes;
    NikonDecrypt(bytes, 0x39, 0x12345678, 4, 296);
    EXPECT_NE(bytes, original);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, original.begin()));
    NikonDecrypt(bytes, 0x39, 0x12345678, 4, 296);
    EXPECT_EQ(bytes, original);

    // A range that does not lie in the buffer is left alone.
    NikonDecrypt(bytes, 0x39, 0x12345678, 4, 297);
    NikonDecrypt(bytes, 0x39, 0x12345678, 301, 0);
    EXPECT_EQ(bytes, original);
}

// The first pass looks up plain lens data at once; enciphered lens data
// waits for the key and is looked up in the second pass.
TEST_F(NikonLensData, LensNamesByVersion)
{
    const struct
    {
        const char* name;
        std::uint16_t order;
        std::vector<NoteEntry> entries;
        const char* version;
        const char* lens;
        const char* mcu; // null: no row
        const char* focusPosition;
    } cases[] = {
        {"0100, plain, offset 6",
         II,
         {LensTypeRow(0x00), {0x98, kTiffUndefined, LensData("0100", 6, kFiftyLens)}},
         "0100",
         "AF Nikkor 50mm f/1.8",
         "2",
         nullptr},
        {"0101, plain, offset 11",
         MM,
         {LensTypeRow(0x0A),
          {0x98, kTiffUndefined, LensData("0101", 11, kZoomLens + QByteArray::fromHex("00050a"))}},
         "0101",
         "AF VR Zoom-Nikkor 80-400mm f/4.5-5.6D ED",
         "107",
         "5"},
        {"0204, enciphered, offset 12",
         II,
         {SerialRow(),
          LensTypeRow(0x00),
          {0x98, kTiffUndefined, Enciphered(LensData("0204", 12, kFiftyLens, 33))},
          ShutterCountRow(II)},
         "0204",
         "AF Nikkor 50mm f/1.8",
         "2",
         nullptr},
        {"0201 reversed, enciphered, offset 11",
         MM,
         {SerialRow(),
          LensTypeRow(0x0A),
          {0x98, kTiffUndefined,
           Enciphered(LensData("1020", 11, kZoomLens + QByteArray::fromHex("000708"), 31))},
          ShutterCountRow(MM)},
         "1020",
         "AF VR Zoom-Nikkor 80-400mm f/4.5-5.6D ED",
         "107",
         "7"},
        {"no lens type: the key ends in FF",
         II,
         {{0x98, kTiffUndefined, LensData("0100", 6, QByteArray(7, '\0'))}},
         "0100",
         "Unknown:00 00 00 00 00 00 00 FF",
         nullptr,
         nullptr},
        {"unknown version",
         II,
         {{0x98, kTiffUndefined, LensData("0300", 6, kFiftyLens)}},
         "Unknown:0300",
         "(none)",
         nullptr,
         nullptr},
        // Too short for the lens bytes at 12: the version only.
        {"0204 cut before the lens bytes end",
         II,
         {SerialRow(),
          {0x98, kTiffUndefined, Enciphered(LensData("0204", 12, kFiftyLens, 18))},
          ShutterCountRow(II)},
         "0204",
         "(none)",
         nullptr,
         nullptr},
        // No shutter count, no key: the version only.
        {"0204 without a shutter count",
         II,
         {SerialRow(), {0x98, kTiffUndefined, Enciphered(LensData("0204", 12, kFiftyLens, 33))}},
         "0204",
         "(none)",
         nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NikonObject object;
        ASSERT_TRUE(ParseNote(object.info, NikonNote(c.order, c.entries)));
        EXPECT_EQ(object.Text(0x98001), QString::fromLatin1(c.version));
        EXPECT_EQ(object.Text(0x98), QString::fromLatin1(c.lens));
        EXPECT_EQ(object.Text(0x98017), QString::fromLatin1(c.mcu ? c.mcu : "(none)"));
        EXPECT_EQ(object.Text(0x98008),
                  QString::fromLatin1(c.focusPosition ? c.focusPosition : "(none)"));
    }
}

// A serial number that is not a number (or none) falls back to the model's key.
TEST_F(NikonLensData, SerialKeyFallsBackByModel)
{
    for (const char* model : {"nikon d50", "nikon d80"}) {
        SCOPED_TRACE(model);
        const std::uint32_t serial = QByteArray(model).contains("d50") ? 0x22 : 0x60;
        NoteObject object("nikon corporation", QString::fromLatin1(model), MM);
        ParseNote(object.info,
                  NikonNote(II, {LensTypeRow(0x00),
                                 {0x98, kTiffUndefined,
                                  Enciphered(LensData("0204", 12, kFiftyLens, 33), serial)},
                                 ShutterCountRow(II)}));
        ASSERT_TRUE(object.Row(0x98));
        EXPECT_EQ(*object.Row(0x98), "AF Nikkor 50mm f/1.8");
    }
}

// The note's own bytes feed the metadata written back on a save: they are
// never deciphered in place.
TEST_F(NikonLensData, DecodingLeavesTheNotesBytesAlone)
{
    const QByteArray note = NikonNote(
        II, {SerialRow(),
             LensTypeRow(0x00),
             {0x91, kTiffUndefined, Enciphered(QByteArray("0204") + QByteArray(120, '\x11'))},
             {0x98, kTiffUndefined, Enciphered(LensData("0204", 12, kFiftyLens, 33))},
             ShutterCountRow(II)});
    std::vector<std::uint8_t> bytes(note.begin(), note.end());
    NikonObject object;
    MakerNoteSink sink = object.Sink();
    ASSERT_TRUE(
        ParseMakerNote(sink, ByteReader(bytes.data(), bytes.size(), object.info.ByteOrder())));
    EXPECT_EQ(object.Text(0x98), "AF Nikkor 50mm f/1.8");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
              note);
}

// The lens type belongs to the picture whose note holds tag 0x83: a later
// picture without it gets none, whatever was decoded before.
TEST_F(NikonLensData, LensTypeDoesNotLeakIntoTheNextPicture)
{
    const NoteEntry lens = {0x98, kTiffUndefined, LensData("0100", 6, kFiftyLens)};
    NikonObject first, next;
    ParseNote(first.info, NikonNote(II, {LensTypeRow(0x00), lens}));
    ParseNote(next.info, NikonNote(II, {lens}));
    EXPECT_EQ(first.Text(0x98), "AF Nikkor 50mm f/1.8");
    EXPECT_EQ(next.Text(0x98), "Unknown:01 58 50 50 14 14 02 FF");
    EXPECT_EQ(first.Sink().NikonLensType(), std::optional<std::uint8_t>(0));
    EXPECT_FALSE(next.Sink().NikonLensType());
}

TEST_F(NikonLensData, ShotInformationByVersion)
{
    NoteBuilder shot0204(II);
    shot0204.Raw("0204").PadTo(102).Byte(2).PadTo(106).U32(8765).PadTo(111);
    QByteArray shot0208 = QByteArray("0208") + QByteArray(760, '\0');
    shot0208[590] = char(0x41); // rotated 270, internal flash
    shot0208[708] = char(0x22); // small, JPEG normal
    shot0208[756] = char(0x43); // manual, 1/8
    QByteArray shot0210 = QByteArray("0210") + QByteArray(5287, '\0');
    shot0210[793] = char(0x20);

    const struct
    {
        const char* name;
        QByteArray block;
        std::uint32_t key;
        const char* text;
    } cases[] = {
        {"0204 vibration reduction", shot0204.Bytes(), 0x91001, "On (active)"},
        {"0204 shutter count", shot0204.Bytes(), 0x91002, "8765"},
        {"0204 one byte short", shot0204.Bytes().left(110), 0x91002, "(none)"},
        {"0208 orientation", shot0208, 0x91003, "Rotated 270 CW"},
        {"0208 flash", shot0208, 0x91100, "Internal "},
        {"0208 size", shot0208, 0x91006, "Small (2.5 M)"},
        {"0208 quality", shot0208, 0x91007, "JPEG Normal"},
        {"0208 flash mode", shot0208, 0x91101, "Manual"},
        {"0208 flash output", shot0208, 0x91103, "0.1"},
        // Its minimum count leaves the AF area field beyond the end.
        {"0208 AF area past the end", shot0208, 0x91501, "(none)"},
        {"0210", shot0210, 0x91400, "AE Lock Only"},
        {"0210 of another count", shot0210 + '\0', 0x91400, "(none)"},
        {"plain version", QByteArray("0100") + QByteArray(200, '\0'), 0x91001, "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NikonObject object;
        ParseNote(object.info, NikonNote(II, {SerialRow(),
                                              {0x91, kTiffUndefined, Enciphered(c.block)},
                                              ShutterCountRow(II)}));
        EXPECT_EQ(object.Text(0x91000), QString::fromLatin1(c.block.left(4)));
        EXPECT_EQ(object.Text(c.key), QString::fromLatin1(c.text));
    }
}

// The D1 models: 17/1 35/1 28/10 28/10 is "17-35mm F/2.8", and the old lens
// data names its version "0100".
QByteArray LensRange(std::uint16_t order)
{
    NoteBuilder b(order);
    b.U32(17).U32(1).U32(35).U32(1).U32(28).U32(10).U32(28).U32(10);
    return b.Bytes();
}

// A D1X JPEG's note has a TIFF header of its own: its offsets count from that
// header, whatever the model rule for notes without one says.
TEST_F(NikonLensData, AD1xNoteWithItsOwnHeaderCountsFromIt)
{
    for (const std::uint16_t order : {II, MM}) {
        SCOPED_TRACE(order);
        NoteObject object("nikon corporation", "nikon d1x", order);
        ParseNote(object.info,
                  NikonNote(order, {{0x84, kTiffRational, LensRange(order)},
                                    {0x98, kTiffUndefined, LensData("0100", 6, kFiftyLens, 20)}}));
        ASSERT_TRUE(object.Row(0x84));
        EXPECT_EQ(*object.Row(0x84), "17-35mm F/2.8");
        ASSERT_TRUE(object.Row(0x98001));
        EXPECT_EQ(*object.Row(0x98001), "0100");
    }
}

// A D1 NEF's note has no header; the RAW decoder names the model without the
// maker ("D1"), and the note is read as a JPEG's "NIKON D1" note is: its
// offsets count from the EXIF block, the data right after the directory.
TEST_F(NikonLensData, AD1NoteWithoutHeaderIsReadForTheDecodersModelToo)
{
    for (const char* model : {"nikon d1", "d1", "d1h", "d1x"}) {
        SCOPED_TRACE(model);
        const std::uint32_t exifData = 0x2A0; // where the camera put the value
        NoteBuilder note(MM);
        note.U16(2)
            .Entry(0x02, kTiffShort, 2, 0x00C80000)
            .Entry(0x84, kTiffRational, 4, exifData)
            .U32(0)
            .Raw(LensRange(MM));
        NoteObject object("nikon", model, MM);
        ParseNote(object.info, note.Bytes());
        ASSERT_TRUE(object.Row(0x84));
        EXPECT_EQ(*object.Row(0x84), "17-35mm F/2.8");
    }
    NoteObject later("nikon", "d100", MM);
    ParseNote(later.info, NoteBuilder(MM).U16(1).Entry(0x02, kTiffShort, 1, 5).U32(0).Bytes());
    EXPECT_EQ(later.Rows(), 0u) << "a D100 note without a header is not read";
}

// The MB-D10 label of the 0210 layout is this picture's alone.
TEST_F(NikonLensData, ShotInformationLabelIsPerPicture)
{
    NikonObject object;
    ParseNote(object.info, NikonNote(II, {SerialRow(),
                                          {0x91, kTiffUndefined,
                                           Enciphered(QByteArray("0210") + QByteArray(5287, '\0'))},
                                          ShutterCountRow(II)}));
    EXPECT_EQ(*object.info.MakerNoteLabel(MakerNikon | 0x91400),
              QString::fromUtf8("MB-D10自动曝光按钮"));
    EXPECT_EQ(MakerNoteName(MakerNikon | 0x91400), QString::fromUtf8("自动曝光锁定按钮"));
}

TEST_F(NikonLensData, LensTableMatchesWholeKeysOnly)
{
    EXPECT_EQ(NikonLensNames().size(), 312u);
    const struct
    {
        const char* key;
        const char* name; // null: no match
    } cases[] = {
        {"01 58 50 50 14 14 02 00", "AF Nikkor 50mm f/1.8"},
        {"01 00 00 00 00 00 08 00", "AF Teleconverter TC-16A 1.6x"},
        {"2F 40 30 44 2C 34 29 02", "Unknown 20-35mm f/3.5-4.5D"},
        {"7A 54 6E 8E 24 24 4B 02", "Sigma APO 120-300mm F2.8 EX DG HSM"},
        {"12 4A 5C 81 31 3D 09 00", "Soligor AF C/D Auto Zoom+Macro 70-210mm 1:4-5.6 UMCS"},
        {"00 00 00 00 00 00 00 01", "Manual Lens No CPU"},
        // The lens type differs.
        {"01 58 50 50 14 14 02 02", nullptr},
        // Lower-case digits.
        {"65 44 60 98 34 3c 6B 0A", nullptr},
        {"01 58 50 50 14 14 02", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<QString> name = FindNikonLens(QString::fromLatin1(c.key));
        if (c.name) {
            ASSERT_TRUE(name);
            EXPECT_EQ(*name, QString::fromLatin1(c.name));
        } else {
            EXPECT_FALSE(name);
        }
    }
}

// Every prefix of real notes with enciphered blocks (D2Hs: lens data 0201,
// D300: lens data 0203 and shot information 0210) reads without a fault; a
// block cut short gives its version at most.
TEST_F(NikonLensData, CutNotesWithEncipheredBlocksReadWithoutFault)
{
    for (const char* file : {"NikonD2Hs.jpg", "32-lens_data.jpeg"}) {
        SCOPED_TRACE(file);
        SampleMakerNote sample;
        ASSERT_TRUE(FindSampleMakerNote(
            testing_support::ReadFile(testing_support::DataPath(QString::fromLatin1(file))),
            sample));
        for (qsizetype size = 0; size <= sample.note.size(); ++size) {
            NoteObject object(sample.make.toLower(), sample.model.toLower(), sample.byteOrder);
            ParseNote(object.info, sample.note.left(size));
        }
    }
}
