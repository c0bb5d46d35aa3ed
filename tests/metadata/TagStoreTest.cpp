/*
 * Exercises the store that keeps the texts read from a picture, one map per group, and some
 * helpers used around it. Texts go in through RecordTagText, RecordLevelText or AddTagText and are
 * read back through GroupMap. Further tests cover the blank rows and titles of a dump, the maker
 * found from the make text, file name endings, and bounds-checked reads in either byte order. Most
 * tests build their own object, so no texts pass from one to the next.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An object with nothing read, for exercising the store directly.
struct Store
{
    // The cast gives the null pointer a type and so picks the constructor that takes property
    // items.
    CExifInfo info{static_cast<const CPropertyItems*>(nullptr), nullptr};
};

// A loaded object whose picture held no metadata (the smallest PNG header).
struct LoadedStore
{
    // Declared before the object that is given its address: members are destroyed in reverse
    // order, so the object goes first.
    CPropertyItems image;
    std::unique_ptr<CExifInfo> object;
    LoadedStore()
    {
        // The length is passed because the literal holds zero bytes, at which a plain C string
        // would end. The 24 bytes are the 8-byte signature, the chunk length 13, the name IHDR,
        // and a width and height of 8.
        image.Load(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x08\0\0\0\x08", 24));
        // Created in the constructor body, as the picture has to be loaded before the object is
        // built from it.
        object = std::make_unique<CExifInfo>(&image, nullptr);
    }
};

TEST(TagStore, LaterTextUnderSameKeyReplacesEarlier)
{
    Store s;
    RecordTagText(&s.info, GROUP_MAKERNOTE, 0x10, "%u", 7u);
    RecordTagText(&s.info, GROUP_MAKERNOTE, 0x10, "%u", 8u);
    ASSERT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->size(), 1u);
    EXPECT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->at(0x10), "8");
}

TEST(TagStore, EachGroupHasItsMapAndOthersAreDropped)
{
    Store s;
    for (unsigned group : {0u, 1u, 2u, 3u, 5u, 6u})
        RecordTagText(&s.info, group, 0x20 + group, "g%u", group);
    // A text for no group or for an unknown number is dropped without an error. The size checks
    // below would show it if it had landed in one of the maps.
    RecordTagText(&s.info, GROUP_NONE, 1, "dropped");
    RecordTagText(&s.info, 9, 1, "dropped");

    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(0x20), "g0");
    EXPECT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->at(0x21), "g1");
    EXPECT_EQ(s.info.GroupMap(GROUP_FILEINFO)->at(0x22), "g2");
    EXPECT_EQ(s.info.GroupMap(GROUP_PHOTOSHOP)->at(0x23), "g3");
    EXPECT_EQ(s.info.GroupMap(GROUP_XMPSUMMARY)->at(0x25), "g5");
    EXPECT_EQ(s.info.GroupMap(GROUP_ICC)->at(0x26), "g6");
    for (unsigned group : {0u, 1u, 2u, 3u, 5u, 6u})
        EXPECT_EQ(s.info.GroupMap(group)->size(), 1u) << group;
    // An unknown group gives a null pointer, not an empty map, so a caller with an unchecked
    // number must test the result.
    EXPECT_EQ(s.info.GroupMap(GROUP_NONE), nullptr);
    EXPECT_EQ(s.info.GroupMap(7), nullptr);
}

TEST(TagStore, FormatsLikePrintf)
{
    Store s;
    const QString camera = QStringLiteral("佳能 EOS");
    // The %s argument is passed as UTF-8 bytes, and the Chinese part comes back intact.
    RecordTagText(&s.info, GROUP_MAKERNOTE, 1, "%s (%i, %x, %.1f, %+i)", qUtf8Printable(camera), -3,
                  0xABu, 2.25, 2);
    // printf's own rounding: 2.25 is exact in binary and rounds to even.
    EXPECT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->at(1),
              QStringLiteral("佳能 EOS (-3, ab, 2.2, +2)"));
}

TEST(TagStore, TextFromPictureIsNeverAFormat)
{
    Store s;
    // This call has no arguments after the text, and the text is stored as it stands. Used as a
    // format, its %d and %s would read arguments that were not passed.
    RecordTagText(&s.info, GROUP_MAKERNOTE, 1, QStringLiteral("100%d %s"));
    EXPECT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->at(1), "100%d %s");
}

TEST(TagStore, TextsAreCutAt1023Units)
{
    Store s;
    // A text of exactly the greatest length is kept whole; cutting begins one unit later.
    const QString exact(kMaxTagTextLength, QChar(u'x'));
    RecordTagText(&s.info, GROUP_STANDARD, 1, exact);
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(1), exact);

    // A formatted text longer than the store keeps is cut, not overrun.
    const QByteArray longArg(5000, 'y');
    // The formatted text would have 5002 characters. The cut takes the end, so the closing bracket
    // is lost and the start remains.
    RecordTagText(&s.info, GROUP_STANDARD, 2, "<%s>", longArg.constData());
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(2).size(), kMaxTagTextLength);
    EXPECT_TRUE(s.info.GroupMap(GROUP_STANDARD)->at(2).startsWith(u"<yyy"));

    // The cut does not leave half of a surrogate pair.
    QString pairs(kMaxTagTextLength - 1, QChar(u'a'));
    // Each added character takes two UTF-16 units, so the first one would straddle the limit: its
    // first half is unit 1023 and its second unit 1024. It is left out whole, and the stored text
    // is one unit shorter than the limit.
    pairs += QString::fromUcs4(U"\U0001F600\U0001F600");
    RecordTagText(&s.info, GROUP_STANDARD, 3, pairs);
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(3), QString(kMaxTagTextLength - 1, QChar(u'a')));
}

// A level is stored as text with its sign: 5 becomes "+5". Two values have words, 0 and 32767,
// while -32768 at the other end of the range is printed as a number.
TEST(TagStore, RecordLevelText)
{
    Store s;
    const struct
    {
        std::int16_t value;
        const char* text;
    } rows[] = {{32767, "Undefined"}, {0, "Normal"}, {5, "+5"}, {-3, "-3"}, {-32768, "-32768"}};
    for (const auto& row : rows) {
        // The same key is used each time, so this relies on a later text replacing the earlier
        // one.
        s.info.RecordLevelText(0x1234, row.value);
        EXPECT_EQ(s.info.GroupMap(GROUP_MAKERNOTE)->at(0x1234), row.text) << row.value;
    }
}

TEST(TagStore, AddTagTextRoutesFileInformationKeys)
{
    InitMetadataDictionaries();
    Store s;
    s.info.AddTagText(0x0110, "model"); // second byte set, no file-information key
    s.info.AddTagText(0x0103, "LZW");   // Compression: file information
    s.info.AddTagText(0x0005, "0");     // a GPS tag
    // 0x10002 loses its upper bits and becomes 0x0002, the key the next call writes too, so the
    // long text takes the place of "cut".
    s.info.AddTagText(0x10002, "cut");  // only the low 16 bits are the key
    s.info.AddTagText(0x0002, QString(2000, QChar(u'z'))); // no length limit of its own

    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(0x0110), "model");
    EXPECT_EQ(s.info.GroupMap(GROUP_FILEINFO)->at(0x0103), "LZW");
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->count(0x0103), 0u);
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(0x0005), "0");
    // The 2000 characters stay whole here, whereas RecordTagText would have cut them.
    EXPECT_EQ(s.info.GroupMap(GROUP_STANDARD)->at(0x0002).size(), 2000);
    EXPECT_EQ(s.info.GroupMap(GROUP_FILEINFO)->size(), 1u);
}

TEST(TagStore, IsEmptyCountsStandardMakerNoteAndPhotoshopOnly)
{
    Store s;
    EXPECT_TRUE(s.info.IsEmpty());
    RecordTagText(&s.info, GROUP_STANDARD, 1, "x");
    // An object that was not loaded counts as empty whatever its maps hold, so the remaining
    // checks need a loaded one.
    EXPECT_TRUE(s.info.IsEmpty()) << "not loaded";

    LoadedStore loaded;
    ASSERT_TRUE(loaded.object->IsLoaded());
    EXPECT_TRUE(loaded.object->IsEmpty());
    RecordTagText(loaded.object.get(), GROUP_FILEINFO, 0, "II");
    RecordTagText(loaded.object.get(), GROUP_XMPSUMMARY, 4, "x");
    RecordTagText(loaded.object.get(), GROUP_ICC, 4, "x");
    EXPECT_TRUE(loaded.object->IsEmpty());
    for (unsigned group : {GROUP_STANDARD, GROUP_MAKERNOTE, GROUP_PHOTOSHOP}) {
        // A new object for each group, so that a text from the previous round cannot make this one
        // look filled.
        LoadedStore one;
        RecordTagText(one.object.get(), group, 1, "x");
        EXPECT_FALSE(one.object->IsEmpty()) << group;
    }
}

TEST(TagStore, AddDumpSectionOpensOnceAndClosesWithTwoBlankRows)
{
    QStringList names, values;
    bool open = false;
    // A null title asks to close a section, a title asks to open one. The flag tells the function
    // which state it is in.
    AddDumpSection(&open, nullptr, names, values); // nothing open: nothing
    EXPECT_TRUE(names.isEmpty());

    const QString title = QStringLiteral("*** 标准EXIF标记 ***");
    AddDumpSection(&open, &title, names, values);
    AddDumpSection(&open, &title, names, values); // already open: nothing
    EXPECT_TRUE(open);
    // Opening adds two rows: the title stands in the value column beside an empty name, and a
    // blank row follows. Both lists grow together, so equal indexes stay one row.
    EXPECT_EQ(names, QStringList({"", ""}));
    EXPECT_EQ(values, QStringList({title, ""}));

    AddDumpSection(&open, nullptr, names, values);
    // As the flag stays set, a further title would be taken as already open. A caller that wants
    // another section has to clear the flag itself.
    EXPECT_TRUE(open) << "closing keeps the flag";
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(values, QStringList({title, "", "", ""}));
}

// The words are looked for anywhere in the make, so a make with two of them depends on the search
// order. Several brands share one code, such as Leica with Panasonic and Epson with Olympus.
TEST(MakerDetection, FirstWordOfTheSearchOrderDecides)
{
    const struct
    {
        const char* make;
        std::uint32_t code;
    } rows[] = {
        {"canon", MakerCanon},
        {"nikon corporation", MakerNikon},
        {"nikon canon", MakerCanon}, // canon comes first in the search order
        {"fujifilm", MakerFuji},
        {"sony", MakerSony},
        {"konica minolta camera, inc.", MakerMinolta},
        {"olympus optical co.,ltd", MakerOlympus},
        {"seiko epson corp.", MakerOlympus},
        {"pentax corporation", MakerPentax},
        {"asahi optical co.,ltd", MakerPentax},
        {"sigma", MakerSigma},
        {"panasonic", MakerPanasonic},
        {"leica camera ag", MakerPanasonic},
        {"casio computer co.,ltd.", MakerCasio},
        {"jvc", MakerJvc},
        {"victor company of japan", MakerJvc},
        {"eastman kodak company", MakerUnknown},
        {"CANON", MakerCanon}, // the make is kept lower-cased
    };
    for (const auto& row : rows) {
        // Each row needs a new object, because DetectMaker leaves an earlier code in place when it
        // finds no word. A shared one would give the Kodak row the code of the row before.
        Store s;
        s.info.SetMakeAndModel(QString::fromUtf8(row.make), QString());
        s.info.DetectMaker();
        EXPECT_EQ(s.info.MakerCode(), row.code) << row.make;
    }
}

TEST(MakerDetection, EmptyMakeKeepsTheCode)
{
    Store s;
    s.info.SetMakeAndModel("pentax", QString());
    s.info.DetectMaker();
    // Emptying the make does not reset the code; the Pentax found above survives this call and the
    // next detection.
    s.info.SetMakeAndModel(QString(), QString());
    s.info.DetectMaker();
    EXPECT_EQ(s.info.MakerCode(), MakerPentax);
    s.info.SetMakeAndModel("samsung", QString()); // no word found: the code is not cleared here
    s.info.DetectMaker();
    EXPECT_EQ(s.info.MakerCode(), MakerPentax);
}

// Case is ignored, and a dot is not required: the bare name "jpeg" counts as a JPEG name, while
// the shorter ending of "a.jp" does not.
TEST(FileNameTests, JpegAndTiffNames)
{
    const struct
    {
        const char* name;
        bool jpeg;
        bool tiff;
    } rows[] = {
        {"/p/IMG_1.JPG", true, false}, {"a.jfif", true, false}, {"jpeg", true, false},
        {"x.Jpe", true, false},        {"a.jp", false, false},  {"/p/scan.TIF", false, true},
        {"b.tiff", false, true},       {"c.png", false, false}, {"", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsJpegFileName(row.name), row.jpeg) << row.name;
        EXPECT_EQ(IsTiffFileName(row.name), row.tiff) << row.name;
    }
}

TEST(ByteReader, ReadsUpToTheLastByteAndNotBeyond)
{
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    ByteReader le(bytes, sizeof bytes, kByteOrderIntel);
    ByteReader be(bytes, sizeof bytes, kByteOrderMotorola);
    // Reads bytes 1 to 4, the last four of the five. Starting one byte later would need a sixth
    // byte, so that read gives no value.
    EXPECT_EQ(le.U32(1), 0x9A785634u);
    EXPECT_EQ(be.U32(1), 0x3456789Au);
    EXPECT_FALSE(le.U32(2).has_value());
    EXPECT_EQ(le.U16(3), 0x9A78);
    EXPECT_FALSE(le.U16(4).has_value());
    EXPECT_EQ(le.U8(4), 0x9A);
    EXPECT_FALSE(le.U8(5).has_value());
    // Adding 2 to SIZE_MAX wraps round to 1, which would look like a range inside the five bytes.
    // The check must not be fooled by that sum.
    EXPECT_FALSE(le.Has(SIZE_MAX, 2));
    // The product is 34359738360, more than 32 bits can hold, so the length has to be taken as 64
    // bits.
    EXPECT_FALSE(le.Has(2, std::uint64_t(UINT32_MAX) * 8)); // type size x count in 64 bits
    // Any order but "II" reads big-endian.
    EXPECT_EQ(ReadUShortOrdered(bytes, 0), 0x1234);
    EXPECT_EQ(ReadUShortOrdered(bytes, kByteOrderIntel), 0x3412);
}

TEST(ByteReader, SubReaderCountsFromItsOwnStart)
{
    const std::uint8_t bytes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ByteReader r(bytes, sizeof bytes, kByteOrderIntel);
    ByteReader sub = r.Sub(2, 4);
    EXPECT_EQ(sub.Size(), 4u);
    EXPECT_EQ(sub.U8(0), 2);
    EXPECT_EQ(sub.U8(3), 5);
    EXPECT_FALSE(sub.U8(4).has_value());
    EXPECT_EQ(sub.Order(), kByteOrderIntel);
    // Bytes 6 to 8 are asked for but the last is 7. The result is an empty reader, not one
    // shortened to the two bytes left.
    EXPECT_TRUE(r.Sub(6, 3).Empty());
    EXPECT_TRUE(r.Sub(9).Empty());
    // A start exactly at the end is allowed and leaves nothing to read.
    EXPECT_EQ(r.Sub(8).Size(), 0u);
}

} // namespace
