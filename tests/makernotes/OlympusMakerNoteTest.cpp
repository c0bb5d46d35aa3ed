// The Olympus decoder, its sub-directories and lens table on notes built byte
// by byte: through the common walker, through the entry reader of notes whose
// sub-directories are entries of type 13 (as the E-1 writes them), and
// through the locator that reads the start of the picture file.

#include "NoteBuilder.h"

#include "makernotes/LensTables.h"
#include "makernotes/OlympusLensTable.h"
#include "metadata/ValueTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;
constexpr std::uint16_t kTiffIfd = 13;
const QByteArray kOlympusHeader("OLYMP\0\x01\0", 8);
const QByteArray kCameraText = QByteArray("OLYMPUS DIGITAL CAMERA").leftJustified(32, '\0');

struct OlympusObject : NoteObject
{
    explicit OlympusObject(std::uint16_t order, const QString& model = {})
        : NoteObject("olympus imaging corp.", model, order)
    {
        InitOlympusLensTables();
    }
};

} // namespace

// Keys of two numbers (maker and type) stand for every variant of that type;
// keys of three must match all three.
TEST(OlympusLensTable, TwoNumberKeysMatchEveryVariant)
{
    InitOlympusLensTables();
    const struct
    {
        bool isLens;
        std::array<int, 3> id; // maker, type, variant
        const char* name;      // null: not found
    } cases[] = {
        {true, {0, 5, 0}, "Zuiko Digital 14-54mm F2.8-3.5"},
        {true, {0, 5, 1}, "Zuiko Digital Pro ED 90-250mm F2.8"},
        {true, {0, 5, 2}, nullptr},
        {true, {0, 2, 0}, "Zuiko Digital ED 150mm F2.0"},
        {true, {0, 2, 1}, "Zuiko Digital ED 150mm F2.0"},
        {true, {0, 35, 16}, "Zuiko Digital ED 14-42mm F3.5-5.6"},
        {true, {1, 5, 0}, "Sigma 30mm F1.4"},
        {true, {2, 3, 1}, "D Vario Elmar 14-50mm F3.8-5.6 Asph."},
        {true, {2, 3, 0}, nullptr},
        {true, {3, 2, 0}, "D Summilux 25mm F1.4 Asph."},
        {true, {0, 4, 0}, nullptr},
        {false, {0, 4, 0}, "Zuiko Digital EC-14 1.4x Teleconverter"},
        {false, {0, 16, 1}, "Zuiko Digital EC-20 2.0x Teleconverter"},
        {false, {0, 5, 0}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.isLens << ' ' << c.id[0] << ' ' << c.id[1] << ' ' << c.id[2]);
        const QString name = FindOlympusLens(c.isLens, std::uint8_t(c.id[0]), std::uint8_t(c.id[1]),
                                             std::uint8_t(c.id[2]));
        EXPECT_EQ(name, c.name ? QString::fromUtf8(c.name) : QString());
    }
}

namespace {

// A plain Olympus note (no camera text, so it is walked with no correction)
// of one entry whose value is in line.
QByteArray OlympusNote(std::uint16_t order, std::uint16_t tag, std::uint16_t type,
                       std::uint32_t count, const QByteArray& field)
{
    NoteBuilder note(order, kOlympusHeader);
    return note.U16(1).EntryBytes(tag, type, count, field).U32(0).Bytes();
}

QByteArray Shorts(std::uint16_t order, std::initializer_list<int> values)
{
    NoteBuilder b(order);
    for (int v : values)
        b.U16(std::uint16_t(v));
    return b.Bytes();
}

} // namespace

TEST(OlympusMakerNote, TopLevelTexts)
{
    const struct
    {
        const char* model;
        std::uint16_t tag;
        std::uint16_t type;
        std::initializer_list<int> shorts;
        const char* text; // null: no row
        bool generic;
    } cases[] = {
        {"", 0x1004, kTiffShort, {2}, "Off", false},
        {"", 0x1004, kTiffShort, {3}, "On", false},
        {"", 0x1004, kTiffShort, {4}, nullptr, false},
        {"", 0x1015, kTiffShort, {2, 2}, "3000 Kelvin", false},
        {"", 0x1015, kTiffShort, {2, 16}, "One-touch", false},
        {"", 0x1015, kTiffShort, {1, 0}, "Auto", false},
        {"", 0x1015, kTiffShort, {2}, "Auto", false},
        {"sx550", 0x0201, kTiffShort, {6}, "RAW", false},
        {"sx151", 0x0201, kTiffShort, {6}, "Small-Fine", false},
        {"c2000z", 0x0201, kTiffShort, {6}, "Small-Fine", false},
        {"c2000z", 0x0201, kTiffShort, {0}, "0", true},
        {"", 0x0206, kTiffSShort, {1, 0xFFFE}, "1 -2 ", false},
        {"", 0x0202, kTiffShort, {7}, "7", true},
        {"", 0x0203, kTiffShort, {1}, "On", false},
        {"", 0x0203, kTiffShort, {5}, nullptr, false},
        {"", 0x1005, kTiffShort, {5}, "内部+ 外部", false},
        {"", 0x9999, kTiffShort, {5}, "5", true},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << order << ' ' << c.model << " tag " << std::hex
                                            << c.tag << " first " << *c.shorts.begin());
            OlympusObject object(order, c.model);
            const QByteArray field = Shorts(order, c.shorts);
            ParseNote(object.info,
                      OlympusNote(order, c.tag, c.type, std::uint32_t(c.shorts.size()), field));
            if (!c.text) {
                EXPECT_FALSE(object.Row(c.tag));
                continue;
            }
            ASSERT_TRUE(object.Row(c.tag));
            EXPECT_EQ(*object.Row(c.tag), QString::fromUtf8(c.text));
            EXPECT_EQ(object.info.IsUnclaimedMakerKey(c.tag), c.generic ? 1u : 0u);
        }
    }
}

namespace {

// An E-1 style note: the camera text (tag 0x209), an equipment directory
// stored as an entry of type 13, and a flash mode. Its offsets count from
// `origin` bytes before the note, as the camera counts them from its EXIF
// block. The equipment directory holds its version, the lens id (out of
// line), optionally an extender id, and the focal lengths.
struct E1Note
{
    std::uint16_t order = II;
    std::uint32_t origin = 0x1000;
    std::array<std::uint8_t, 6> lens = {0, 0, 5, 0, 0, 0};
    std::optional<std::array<std::uint8_t, 6>> extender;
    std::uint16_t minFocal = 14, maxFocal = 54;
    std::uint16_t subCount = 0;  // 0: the directory's own count
    std::uint32_t subOffset = 0; // 0: where the directory lies
    QByteArray Build() const;
};

QByteArray E1Note::Build() const
{
    const std::uint16_t entries = extender ? 5 : 4;
    const std::uint32_t text = 8 + 2 + 3 * 12 + 4;
    const std::uint32_t sub = text + 32;
    const std::uint32_t ids = sub + 2 + 12 * entries;
    NoteBuilder note(order, QByteArray("OLYMP\0\x02\0", 8));
    note.U16(3);
    note.Entry(0x0209, kTiffUndefined, 32, origin + text);
    note.Entry(0x2010, kTiffIfd, 1, origin + (subOffset ? subOffset : sub));
    note.U16(0x1004).U16(kTiffShort).U32(1).U16(3).U16(0);
    note.U32(0).Raw(kCameraText);
    note.U16(subCount ? subCount : entries);
    note.EntryBytes(0x0000, kTiffUndefined, 4, "0100");
    note.Entry(0x0201, kTiffUndefined, 6, origin + ids);
    if (extender)
        note.Entry(0x0301, kTiffUndefined, 6, origin + ids + 6);
    note.U16(0x0207).U16(kTiffShort).U32(1).U16(minFocal).U16(0);
    note.U16(0x0208).U16(kTiffShort).U32(1).U16(maxFocal).U16(0);
    for (std::uint8_t b : lens)
        note.Byte(b);
    if (extender)
        for (std::uint8_t b : *extender)
            note.Byte(b);
    return note.Bytes();
}

} // namespace

TEST(OlympusMakerNote, TypeThirteenSubDirectoriesNameTheLens)
{
    const struct
    {
        const char* what;
        void (*change)(E1Note&);
        const char* lens;
        const char* extender; // null: no row
    } cases[] = {
        {"lens of three numbers", [](E1Note&) {}, "Lens:Olympus Zuiko Digital 14-54mm F2.8-3.5",
         nullptr},
        {"lens of two numbers, variant 1", [](E1Note& n) { n.lens = {0, 0, 2, 1, 0, 0}; },
         "Lens:Olympus Zuiko Digital ED 150mm F2.0 (pre-release)", nullptr},
        {"unknown lens",
         [](E1Note& n) {
             n.lens = {0, 0, 99, 0, 0, 0};
             n.maxFocal = 42;
         },
         "Lens:Olympus 14-42 mm", nullptr},
        {"unknown lens without focal lengths",
         [](E1Note& n) {
             n.lens = {2, 0, 99, 0, 0, 0};
             n.minFocal = 0;
         },
         "Lens:Leica Unknown Lens", nullptr},
        {"with an extender",
         [](E1Note& n) {
             n.extender = {{0, 0, 4, 0, 0, 0}};
         },
         "Lens:Olympus Zuiko Digital 14-54mm F2.8-3.5",
         "Olympus Zuiko Digital EC-14 1.4x Teleconverter"},
        {"unknown extender",
         [](E1Note& n) {
             n.extender = {{0, 0, 5, 0, 0, 0}};
         },
         "Lens:Olympus Zuiko Digital 14-54mm F2.8-3.5", nullptr},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << order << ' ' << c.what);
            E1Note built;
            built.order = order;
            c.change(built);
            OlympusObject object(order, "e-1");
            ParseNote(object.info, built.Build());
            ASSERT_TRUE(object.Row(0x2010201));
            EXPECT_EQ(*object.Row(0x2010201), QString::fromUtf8(c.lens));
            EXPECT_EQ(object.Row(0x2010301) ? *object.Row(0x2010301) : QString(),
                      c.extender ? QString::fromUtf8(c.extender) : QString());
            ASSERT_TRUE(object.Row(0x2010000));
            EXPECT_EQ(*object.Row(0x2010000), "0100");
            ASSERT_TRUE(object.Row(0x2010207));
            ASSERT_TRUE(object.Row(0x1004));
            EXPECT_EQ(*object.Row(0x1004), "On");
            // The entries before the first sub-directory are read as well.
            ASSERT_TRUE(object.Row(0x0209));
            EXPECT_EQ(*object.Row(0x0209), "OLYMPUS DIGITAL CAMERA");
        }
    }
}

TEST(OlympusMakerNote, DamagedSubDirectoriesGiveWhatCouldBeRead)
{
    const struct
    {
        const char* what;
        void (*change)(E1Note&);
        int cut; // bytes taken off the note's end
        bool equipment;
    } cases[] = {
        {"count larger than the note", [](E1Note& n) { n.subCount = 200; }, 0, false},
        {"directory offset past the note", [](E1Note& n) { n.subOffset = 0x7FFFFFF0; }, 0, false},
        {"directory at its own entry", [](E1Note& n) { n.subOffset = 8 + 2 + 12; }, 0, false},
        {"lens id cut by one byte", [](E1Note&) {}, 1, true},
    };
    for (const std::uint16_t order : {II, MM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << order << ' ' << c.what);
            E1Note built;
            built.order = order;
            c.change(built);
            OlympusObject object(order, "e-1");
            ParseNote(object.info, built.Build().chopped(c.cut));
            EXPECT_FALSE(object.Row(0x2010201));
            EXPECT_EQ(object.Row(0x2010207) != nullptr, c.equipment);
            EXPECT_TRUE(object.Row(0x1004));
        }
    }
}

// A sub-directory stored as a plain value (as the E-1 writes it in a JPEG)
// goes through the common walker: its out-of-line values are placed as the
// note's own are, and one that lies outside the note is left out.
TEST(OlympusMakerNote, SubDirectoryValuesOfTheCommonWalkCountAsTheNotesOwn)
{
    for (const std::uint16_t order : {II, MM}) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message() << order << ' ' << inside);
            constexpr std::uint32_t kOrigin = 0x400;
            const std::uint32_t text = 8 + 2 + 2 * 12 + 4;
            const std::uint32_t sub = text + 32;
            const std::uint32_t ids = sub + 2 + 2 * 12;
            NoteBuilder note(order, QByteArray("OLYMP\0\x02\0", 8));
            note.U16(2).Entry(0x0209, kTiffUndefined, 32, kOrigin + text);
            note.Entry(0x2010, kTiffUndefined, 2 + 2 * 12 + 6, kOrigin + sub).U32(0);
            note.Raw(kCameraText);
            note.U16(2).Entry(0x0201, kTiffUndefined, 6, inside ? kOrigin + ids : ids + 64);
            note.U16(0x0207).U16(kTiffShort).U32(1).U16(14).U16(0);
            note.Raw(QByteArray("\0\0\x05\0\0\0", 6));
            OlympusObject object(order, "e-1");
            ParseNote(object.info, note.Bytes());
            ASSERT_TRUE(object.Row(0x2010207));
            EXPECT_EQ(*object.Row(0x2010207), "14 mm");
            EXPECT_EQ(object.Row(0x2010201) ? *object.Row(0x2010201) : QString(),
                      inside ? "Lens:Olympus Zuiko Digital 14-54mm F2.8-3.5" : "");
            EXPECT_FALSE(object.Row(0x2010));
        }
    }
}

namespace {

// A picture file whose EXIF block starts 12 bytes in: the camera text at EXIF
// offset 40, the note at EXIF offset 100. The note's offsets count from the
// EXIF block, and its camera text lies outside it, so no probe of the note
// can place them: only the file can.
struct LocatorFile
{
    QByteArray file;
    QByteArray note;
};

LocatorFile MakeLocatorFile(std::uint16_t order)
{
    constexpr std::uint32_t kExif = 12, kNoteAt = 100;
    NoteBuilder note(order, kOlympusHeader);
    const std::uint32_t rational = 8 + 2 + 3 * 12 + 4;
    note.U16(3);
    note.Entry(0x0209, kTiffUndefined, 32, 40);
    note.Entry(0x0204, kTiffRational, 1, kNoteAt + rational);
    note.Entry(0x0205, kTiffRational, 1, 5000); // past the end of the file
    note.U32(0).U32(2).U32(1);
    QByteArray file(kExif + 40, 'x');
    file += kCameraText;
    file = file.leftJustified(kExif + kNoteAt, '\0') + note.Bytes();
    return {file, note.Bytes()};
}

} // namespace

TEST(OlympusMakerNote, LocatorReadsTheNoteFromTheStartOfTheFile)
{
    testing_support::TempDir dir;
    for (const std::uint16_t order : {II, MM}) {
        SCOPED_TRACE(order);
        const LocatorFile built = MakeLocatorFile(order);
        const QString path = dir.File(QStringLiteral("located.jpg"));
        ASSERT_TRUE(testing_support::WriteFile(path, built.file));
        for (const bool withFile : {true, false}) {
            SCOPED_TRACE(withFile);
            OlympusObject object(order, "c2000z");
            if (withFile)
                object.info.SetPath(path);
            ParseNote(object.info, built.note);
            // Without the file nothing places the out-of-line values.
            EXPECT_EQ(object.Row(0x0209) != nullptr, withFile);
            EXPECT_EQ(object.Row(0x0204) != nullptr, withFile);
            if (withFile) {
                EXPECT_EQ(*object.Row(0x0209), "OLYMPUS DIGITAL CAMERA");
                EXPECT_EQ(*object.Row(0x0204), "2.0");
            }
            EXPECT_FALSE(object.Row(0x0205));
        }
    }
}

// Epson notes share the Olympus layout; their camera text places the offsets,
// which count from the EXIF block.
TEST(OlympusMakerNote, EpsonNotesArePlacedByTheirCameraText)
{
    for (const std::uint16_t order : {II, MM}) {
        for (const char* camera : {"EPSON DIGITAL CAMERA", "EPSON DIGITAL STILL CAMERA"}) {
            SCOPED_TRACE(testing::Message() << order << ' ' << camera);
            constexpr std::uint32_t kOrigin = 0x2A0;
            const QByteArray text = QByteArray(camera).leftJustified(32, '\0');
            const std::uint32_t textAt = 8 + 2 + 3 * 12 + 4;
            NoteBuilder note(order, QByteArray("EPSON\0\x01\0", 8));
            note.U16(3).U16(0x0201).U16(kTiffShort).U32(1).U16(2).U16(0);
            note.Entry(0x0209, kTiffUndefined, 32, kOrigin + textAt);
            note.Entry(0x0205, kTiffRational, 1, kOrigin + textAt + 32).U32(0);
            note.Raw(text).U32(566).U32(100);
            NoteObject object("seiko epson corp.", "pc3000z", order);
            ParseNote(object.info, note.Bytes());
            EXPECT_EQ(object.info.MakerCode(), MakerOlympus);
            ASSERT_TRUE(object.Row(0x0201));
            EXPECT_EQ(*object.Row(0x0201), "HQ:Normal");
            ASSERT_TRUE(object.Row(0x0209));
            EXPECT_EQ(*object.Row(0x0209), QString::fromLatin1(camera));
            ASSERT_TRUE(object.Row(0x0205));
            EXPECT_EQ(*object.Row(0x0205), "5.7 mm");
        }
    }
}
