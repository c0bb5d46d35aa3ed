/*
 * Checks how CExifInfo takes over what a RAW decoder found, which a CxImageRAW carries in Info():
 * tag records, text pairs, the IPTC block and the decoder's own camera values. Some tests read
 * sample files, others fill Info() by hand and pass the object to the constructor. The constructor
 * does the reading and consumes the records, so Info() has to be filled before it runs, and a
 * second object over the same CxImageRAW finds them gone. Results are looked up by group and tag
 * number, or through the dump methods.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/xImageRAW.h"
#include "picture/Picture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::TempDir;

namespace {

class RawMetadataLoad : public ::testing::Test
{
protected:
    // Runs once before the first test; the Panasonic test finds its dump rows by the dictionary's
    // labels.
    static void SetUpTestSuite() { InitMetadataDictionaries(); }
};

QString Text(const CExifInfo& info, unsigned group, std::uint32_t key)
{
    const QString* t = info.FindText(group, key);
    return t ? *t : QStringLiteral("<none>");
}

// count is in values of the type and not in bytes: one LONG has count 1 and 4 bytes of data, and
// an ASCII text counts its NUL. Nothing here checks that count and data agree.
RawTagRecord Record(std::uint16_t tag, std::uint16_t type, std::uint32_t count, QByteArray data)
{
    RawTagRecord r;
    r.wTag = tag;
    r.wType = type;
    r.dwCount = count;
    r.pData = std::move(data);
    return r;
}

TEST_F(RawMetadataLoad, TheFirstObjectFromAPictureTakesTheRecords)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("CRW.CRW")));
    // The preview decode (the embedded thumbnail) carries the same camera
    // information as a full decode.
    CPicture picture(path, 320, 240);
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    CxImageRAW* raw = picture.GetRaw();
    ASSERT_NE(raw, nullptr);

    CExifInfo first(picture.GetPath(), &picture.GetPropertyItems(), raw);
    ASSERT_TRUE(first.IsLoaded());
    // Key 0 of this group holds the byte order as text.
    EXPECT_EQ(Text(first, GROUP_FILEINFO, 0), "II");
    EXPECT_EQ(Text(first, GROUP_STANDARD, 271), "Canon");
    EXPECT_EQ(Text(first, GROUP_STANDARD, 272), "EOS D30");
    EXPECT_EQ(Text(first, GROUP_STANDARD, 4097), "1440");
    // Make() gives the make in lower case, while the tag text keeps its capitals.
    EXPECT_EQ(first.Make(), "canon");
    EXPECT_EQ(first.MakerCode(), MakerCanon);
    EXPECT_FALSE(first.GroupMap(GROUP_MAKERNOTE)->empty()) << "the CIFF records";
    // The constructor has emptied the decoder's lists, so raw can fill only one object with them.
    EXPECT_EQ(raw->Info().m_pExifTags, nullptr);
    EXPECT_EQ(raw->Info().m_pGpsTags, nullptr);

    // A second object finds the records consumed and holds the fixed values.
    CExifInfo second(picture.GetPath(), &picture.GetPropertyItems(), raw);
    ASSERT_TRUE(second.IsLoaded());
    EXPECT_TRUE(second.GroupMap(GROUP_MAKERNOTE)->empty());
    EXPECT_EQ(Text(second, GROUP_STANDARD, 271), "Canon");
    // 36867 is the time the picture was taken. It has to be the same in both objects although the
    // second has no records to read.
    EXPECT_EQ(Text(second, GROUP_STANDARD, 36867), Text(first, GROUP_STANDARD, 36867));
}

TEST_F(RawMetadataLoad, PathConstructorReadsRawFilesWithoutTheirPixels)
{
    // false asks for the full read; true, further down, asks for the quick one.
    CExifInfo nef(DataPath(QStringLiteral("Nikon.nef")), false);
    ASSERT_TRUE(nef.IsLoaded());
    EXPECT_EQ(nef.MakerCode(), MakerNikon);
    EXPECT_EQ(Text(nef, GROUP_STANDARD, 0x829A), "1/20");
    EXPECT_FALSE(nef.GroupMap(GROUP_MAKERNOTE)->empty());
    EXPECT_FALSE(nef.GroupMap(GROUP_ICC)->empty());
    EXPECT_FALSE(nef.HasGps());
    // The IPTC record of this file is 17 LONG values: all 68 bytes are read, so
    // its last dataset is there.
    QStringList names, values;
    ASSERT_TRUE(nef.DumpIptc(names, values));
    EXPECT_TRUE(values.contains(QStringLiteral("Canada"))) << qPrintable(values.join(u'|'));

    // Quick: the records and fixed values, not the maker note or the copies.
    CExifInfo quick(DataPath(QStringLiteral("Nikon.nef")), true);
    ASSERT_TRUE(quick.IsLoaded());
    EXPECT_EQ(quick.MakerCode(), MakerNikon);
    EXPECT_TRUE(quick.GroupMap(GROUP_MAKERNOTE)->empty());
    EXPECT_TRUE(quick.GroupMap(GROUP_ICC)->empty());
    // The exposure time does not depend on the maker note, so both kinds of read must agree on it.
    EXPECT_EQ(Text(quick, GROUP_STANDARD, 0x829A), "1/20");

    // A JPEG under a RAW name is not read as one.
    TempDir dir;
    // The content is a JPEG and only the name says RAW. The object has to stay unloaded and empty
    // instead of taking the JPEG's tags.
    CExifInfo renamed(dir.Copy(DataPath(QStringLiteral("Canon.jpg")), QStringLiteral("x.nef")),
                      false);
    EXPECT_FALSE(renamed.IsLoaded());
    EXPECT_TRUE(renamed.IsEmpty());
}

TEST_F(RawMetadataLoad, RecordsAreReadInTheFilesByteOrder)
{
    struct Row
    {
        std::uint16_t order;
        const char* shown;
        const char* width; // a LONG of the bytes 40 00 00 00
    };
    // The same four bytes are 0x40, or 64, in little-endian order and 0x40000000, or 1073741824,
    // in big-endian order, so the width tells which order was used.
    const Row rows[] = {
        {0x4949, "II", "64"},
        {0x4D4D, "MM", "1073741824"},
        // Not a byte order: shown as found (a low 'M' read as "MM"), then read
        // little-endian.
        {0x004D, "0x4d4d", "64"},
        {0x1234, "0x1234", "64"},
    };
    for (const Row& row : rows) {
        CxImageRAW raw;
        raw.Info().m_wByteOrder = row.order;
        raw.Info().m_pExifTags = std::make_unique<RawTagList>();
        // Tag 256 is the image width and type 4 a LONG. The explicit length keeps the NUL bytes of
        // the literal.
        raw.Info().m_pExifTags->push_back(Record(256, 4, 1, QByteArray("\x40\0\0\0", 4)));
        CExifInfo info(QStringLiteral("x.dng"), nullptr, &raw);
        EXPECT_EQ(Text(info, GROUP_FILEINFO, 0), row.shown) << row.order;
        EXPECT_EQ(Text(info, GROUP_STANDARD, 256), row.width) << row.order;
    }
}

TEST_F(RawMetadataLoad, DecoderValuesAndRecordsTogether)
{
    CxImageRAW raw;
    // A reference into raw, so the null checks at the end see what the constructor did to raw
    // itself.
    CRawInfo& info = raw.Info();
    info.m_wByteOrder = 0x4949;
    info.m_pszMake = QStringLiteral("Nikon");
    info.m_pszModel = QStringLiteral("D70");
    info.m_fIsoSpeed = 200;
    // The shutter and the exposure time differ, so the texts show their source: 0x9201 follows
    // m_fShutter and gives 1/250s, while 33434 follows m_fExposureTime and gives 2.0.
    info.m_fShutter = 1.0f / 250;
    info.m_fExposureTime = 2.0f;
    info.m_fAperture = 5.6f;
    info.m_fFNumber = 5.6f;
    // Only the width is set, so 40962 gets a text and 40963, the height, gets none.
    info.m_nRawWidth = 3040;
    info.m_pExifTags = std::make_unique<RawTagList>();
    // Competes with m_pszMake for tag 271 and must lose to it. The artist in the next record has
    // no decoder value set against it, so it stays. Both counts include the closing NUL.
    info.m_pExifTags->push_back(Record(271, 2, 18, QByteArray("NIKON CORPORATION\0", 18)));
    info.m_pExifTags->push_back(Record(315, 2, 8, QByteArray("Someone\0", 8)));
    info.m_pTextPairs = std::make_unique<RawTextPairs>();
    info.m_pTextPairs->emplace_back(QStringLiteral("Capt Prof serial"), QStringLiteral("123 "));

    CExifInfo exif(QStringLiteral("x.nef"), nullptr, &raw);
    // The decoder's camera texts win; where it has none the record's stays.
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 271), "Nikon");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 315), "Someone");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 34855), "200");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 33434), "2.0");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 37378), "5.6");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 40962), "3040");
    EXPECT_EQ(Text(exif, GROUP_STANDARD, 40963), "<none>");
    // The shutter shows as the time it is.
    QString shown;
    // EXIF defines 0x9201 as an APEX value, in which 1/250 s is about 7.97. Only the shown result
    // is checked here, not the text stored in between, so recording and formatting have to change
    // together.
    EXPECT_EQ(exif.FormatStdExifValue(shown, 0x9201, Text(exif, GROUP_STANDARD, 0x9201)),
              QStringLiteral("1/250s"));
    // The text pair moves into the object's extra rows, and the decoder's list is gone afterwards.
    EXPECT_EQ(exif.ExtraRows().size(), 1u);
    EXPECT_EQ(info.m_pTextPairs, nullptr);
    EXPECT_EQ(info.m_pExifTags, nullptr);
}

TEST_F(RawMetadataLoad, ShutterTimesShowAsTimes)
{
    // Times below one second show as a fraction, so 0.5 becomes 1/2s; from one second on they show
    // as a decimal number with one digit.
    const std::pair<float, const char*> rows[] = {
        {1.0f / 4000, "1/4000s"}, {1.0f / 15, "1/15s"}, {0.5f, "1/2s"}, {1, "1.0s"}, {30, "30.0s"}};
    for (const auto& [seconds, shown] : rows) {
        CxImageRAW raw;
        raw.Info().m_wByteOrder = 0x4949;
        raw.Info().m_fShutter = seconds;
        CExifInfo exif(QStringLiteral("x.cr2"), nullptr, &raw);
        QString out;
        EXPECT_EQ(exif.FormatStdExifValue(out, 0x9201, Text(exif, GROUP_STANDARD, 0x9201)),
                  QString::fromLatin1(shown))
            << seconds;
    }
}

TEST_F(RawMetadataLoad, PanasonicMainDirectoryEntries)
{
    // No tag records are set, so the maker-note rows checked in the loop come from the direct
    // calls to DecodePanasonicRawEntry.
    CxImageRAW raw;
    raw.Info().m_wByteOrder = 0x4949;
    CExifInfo exif(QStringLiteral("x.rw2"), nullptr, &raw);
    struct Row
    {
        std::uint16_t tag;
        std::uint16_t type;
        QByteArray value;
        bool taken;
        std::uint32_t key;
        const char* text;
    };
    // A taken entry is keyed by 0xF000 plus its tag: 23 is 0x17 and becomes 0xF017. The values are
    // little-endian, so 8C 0E is 0x0E8C, or 3724. Tag 1 is taken but adds no row, while tag 273 is
    // refused, which the caller sees as false.
    const Row rows[] = {
        {1, 7, QByteArray("0310", 4), true, 0, nullptr},
        {2, 3, QByteArray("\x8c\x0e", 2), true, 0xF002, "3724"},
        {23, 3, QByteArray("\x50\x00", 2), true, 0xF017, "80"},
        {274, 3, QByteArray("\x06\x00", 2), true, 0xF112, "Rotate 90 CW"},
        {273, 4, QByteArray("\0\x10\0\0", 4), false, 0, nullptr},
    };
    for (const Row& row : rows) {
        // Taken before the call, so that an entry without a text can be shown to leave the group's
        // size as it was.
        const auto size = exif.GroupMap(GROUP_MAKERNOTE)->size();
        const auto bytes =
            std::as_bytes(std::span(row.value.constData(), std::size_t(row.value.size())));
        EXPECT_EQ(exif.DecodePanasonicRawEntry(bytes, row.tag, row.type, 1), row.taken) << row.tag;
        if (row.text)
            EXPECT_EQ(Text(exif, GROUP_MAKERNOTE, row.key), row.text) << row.tag;
        else
            EXPECT_EQ(exif.GroupMap(GROUP_MAKERNOTE)->size(), size) << row.tag;
    }
    // An orientation outside 1 to 8 is taken without a row.
    exif.GroupMap(GROUP_MAKERNOTE)->clear();
    // 09 00 is 9, one past the last orientation. The group is cleared first because the loop has
    // already put an orientation row into it.
    EXPECT_TRUE(exif.DecodePanasonicRawEntry(std::as_bytes(std::span("\x09\x00", 2)), 274, 3, 1));
    EXPECT_TRUE(exif.GroupMap(GROUP_MAKERNOTE)->empty());

    // The sample: its main directory's sensor fields are maker-note rows, and
    // its orientation is not a standard row.
    CExifInfo rw2(DataPath(QStringLiteral("Panasonic.rw2")), false);
    ASSERT_TRUE(rw2.IsLoaded());
    EXPECT_EQ(rw2.MakerCode(), MakerPanasonic);
    EXPECT_EQ(Text(rw2, GROUP_MAKERNOTE, 0xF002), "3724");
    EXPECT_EQ(Text(rw2, GROUP_MAKERNOTE, 0xF112), "Horizontal (normal)");
    EXPECT_EQ(Text(rw2, GROUP_STANDARD, 274), "<none>");
    // The dump names them by the dictionary's labels under Panasonic's code.
    QStringList names, values;
    bool open = false;
    rw2.DumpMakerNote(names, values, rw2.MakerCode(), &open, QStringLiteral("厂商标记"));
    const auto value = [&](const char* label) {
        const qsizetype at = names.indexOf(QString::fromUtf8(label));
        return at < 0 ? QStringLiteral("<none>") : values[at];
    };
    EXPECT_EQ(value("传感器宽度"), "3724");
    EXPECT_EQ(value("ISO"), "80");
    EXPECT_EQ(value("型号"), "DMC-LX3");
    EXPECT_EQ(value("方向"), "Horizontal (normal)");
}

TEST_F(RawMetadataLoad, DngPrivateDataIsPentaxDataOnlyForPentaxAndSamsung)
{
    // "PENTAX \0" "II", one 12-byte entry from byte 12 on.
    const QByteArray block =
        QByteArray("PENTAX \0II\x01\0", 12) + QByteArray("\x05\0\x04\0\x01\0\0\0\x2a\0\0\0", 12);
    // SAMSUNG checks that case does not matter, and Pentax Corporation that the whole make is
    // compared and not just its start.
    for (const char* make : {"Pentax", "SAMSUNG", "Canon", "Pentax Corporation"}) {
        CxImageRAW raw;
        raw.Info().m_wByteOrder = 0x4949;
        raw.Info().m_pszMake = QString::fromLatin1(make);
        raw.Info().m_pExifTags = std::make_unique<RawTagList>();
        raw.Info().m_pExifTags->push_back(Record(50740, 1, std::uint32_t(block.size()), block));
        CExifInfo exif(QStringLiteral("x.pef"), nullptr, &raw);
        const QString lower = QString::fromLatin1(make).toLower();
        const bool pentaxData = lower == u"pentax" || lower == u"samsung";
        // The left side is true when the tag has no standard row. Pentax data is taken out of the
        // standard group, while for the other makes the tag stays there as an ordinary row.
        EXPECT_EQ(exif.FindText(GROUP_STANDARD, 50740) == nullptr, pentaxData) << make;
        if (pentaxData) {
            EXPECT_EQ(exif.MakerCode(), MakerPentax) << make;
        }
    }
}

TEST_F(RawMetadataLoad, IptcRecordNumbersOutsideTheStandardRecords)
{
    // A dataset of record 105 (found by fuzzing): shown by its numbers.
    CxImageRAW raw;
    raw.Info().m_wByteOrder = 0x4949;
    // Two datasets, each with the marker 1C, a record number, a dataset number, a two-byte length
    // and the data. The second is record 0x69, or 105, dataset 5, with 3 bytes. The literal is
    // split before abc because those letters are hex digits and would otherwise join the escape
    // \x03.
    raw.Info().m_pIptc = QByteArray("\x1c\x02\x00\x00\x02\x00\x04"
                                    "\x1c\x69\x05\x00\x03"
                                    "abc",
                                    15);
    CExifInfo exif(QStringLiteral("x.nef"), nullptr, &raw);
    QStringList names, values;
    ASSERT_TRUE(exif.DumpIptc(names, values));
    // With no name for the dataset, the row is labelled by record and dataset number.
    EXPECT_TRUE(names.contains(QStringLiteral("105:5"))) << qPrintable(names.join(u'|'));
    // The IPTC block is consumed like the tag records, while DumpIptc still works from what the
    // object holds.
    EXPECT_TRUE(raw.Info().m_pIptc.isNull());
}

} // namespace
