/*
 * Checks the rows CExifInfo writes when its metadata is listed: the brief list, the full dump and
 * the maker note dump. Tests mostly put texts straight into a tag group with RecordTagText, ask
 * for a list and compare two parallel string lists, names and values. A section title is a row
 * with an empty name, and a row empty in both lists is a blank separator. The dictionaries have to
 * be filled before the first lookup, and Object supplies a loaded CExifInfo without needing a
 * picture file.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"
#include "metadata/RawInfo.h"
#include "metadata/TagDictionaries.h"
#include "metadata/ValueTexts.h"
#include "metadata/xImageRAW.h"

#include <gtest/gtest.h>

namespace {

class MetadataDump : public ::testing::Test
{
protected:
    // Runs once, before the first test: the tests dereference what ExifTagName returns, so its
    // dictionary must be filled by then.
    static void SetUpTestSuite() { InitMetadataDictionaries(); }

    // A loaded object over an image of the given size and no items.
    struct Object
    {
        // Declared before info so that it is destroyed after it: the CExifInfo is given this
        // member's address.
        CPropertyItems image;
        std::unique_ptr<CExifInfo> info;
        explicit Object(int width = 8, int height = 8)
        {
            // The smallest PNG header that names a size.
            QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
            // PNG stores width and height as big-endian 32-bit numbers right after the IHDR type,
            // so 640 is appended as 00 00 02 80. The length of 16 given with the literal above
            // keeps its NUL bytes from ending it early.
            for (int v : {width, height})
                png.append(char(v >> 24))
                    .append(char(v >> 16))
                    .append(char(v >> 8))
                    .append(char(v));
            image.Load(png);
            info = std::make_unique<CExifInfo>(&image, nullptr);
        }
    };

    // Turns the parallel lists into one list that can be compared in a single check. A blank row
    // becomes an empty string, while a title, whose name is empty, keeps its equals sign, so the
    // two can't be confused. values must be at least as long as names, as the loop runs over
    // names.
    static QStringList Rows(const QStringList& names, const QStringList& values)
    {
        QStringList rows;
        for (qsizetype i = 0; i < names.size(); ++i)
            rows << (names[i].isEmpty() && values[i].isEmpty() ? QString()
                                                               : names[i] + u'=' + values[i]);
        return rows;
    }
};

TEST_F(MetadataDump, PictureWithoutMetadataGivesPixelRowAndOneBlank)
{
    Object o(640, 480);
    ASSERT_TRUE(o.info->IsLoaded());
    QStringList names, values;
    o.info->GetBriefList(names, values);
    // No tag is recorded here, so the size can come only from the PNG header.
    EXPECT_EQ(Rows(names, values), QStringList({QStringLiteral("像素=640×480"), QString()}));
}

TEST_F(MetadataDump, BriefListJoinsExposureRowsAndKeepsAZeroBias)
{
    Object o;
    CExifInfo& info = *o.info;
    RecordTagText(&info, GROUP_STANDARD, 0x829D, "28/10");
    RecordTagText(&info, GROUP_STANDARD, 0x829A, "1/60");
    RecordTagText(&info, GROUP_STANDARD, 0x9204, "0/1");
    RecordTagText(&info, GROUP_STANDARD, 0x0002, "54° 59' 0.00\""); // latitude, no longitude
    QStringList names, values;
    info.GetBriefList(names, values);
    const QStringList rows = Rows(names, values);
    // One row is built from three tags: 28/10 becomes F/2.8, 1/60 gains its unit, and the bias 0/1
    // becomes 0.0 EV. A bias of zero is a value and must not be dropped like a missing one.
    EXPECT_TRUE(rows.contains(QStringLiteral("光圈快门=F/2.8, 1/60s(0.0 EV)")))
        << qPrintable(rows.join('|'));
    for (const QString& row : rows)
        EXPECT_FALSE(row.startsWith(QStringLiteral("拍摄地点"))) << "only with both coordinates";
}

TEST_F(MetadataDump, ShootingInformationQuery)
{
    Object none;
    EXPECT_TRUE(none.info->IsShootingInfoEmpty()) << "no standard tags";

    Object modelOnly;
    // 0x0131 is the Software tag, which a program can write into a picture that no camera took.
    RecordTagText(modelOnly.info.get(), GROUP_STANDARD, 0x0131, "Editor");
    EXPECT_TRUE(modelOnly.info->IsShootingInfoEmpty()) << "tags, but nothing of a shot";
    modelOnly.info->SetMakeAndModel(QString(), "nikon d70");
    EXPECT_FALSE(modelOnly.info->IsShootingInfoEmpty()) << "a model is enough";

    Object exposure;
    RecordTagText(exposure.info.get(), GROUP_STANDARD, 0x829A, "1/200");
    EXPECT_FALSE(exposure.info->IsShootingInfoEmpty());

    // Without property items the object is not loaded, and the query then answers empty even
    // though an exposure time gets recorded below.
    CExifInfo notLoaded(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_FALSE(notLoaded.IsLoaded());
    RecordTagText(&notLoaded, GROUP_STANDARD, 0x829A, "1/200");
    EXPECT_TRUE(notLoaded.IsShootingInfoEmpty());
}

TEST_F(MetadataDump, FullDumpOfAnEmptyObjectStillHasTheStandardSection)
{
    Object o;
    QStringList names, values;
    o.info->GetFullDump(names, values);
    // Ends the test here if the list is too short for values[0] to be read.
    ASSERT_GE(values.size(), 2);
    EXPECT_EQ(values[0], QStringLiteral("*** 标准EXIF标记 ***"));
    EXPECT_EQ(values.count(QStringLiteral("*** 标准EXIF标记 ***")), 1);
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_TRUE(names[i].isEmpty() && values[i].isEmpty()) << i;
    // Title, its blank row and the two closing rows: a group that wrote no row
    // adds no blank row.
    EXPECT_EQ(values.size(), 2 + 2);
}

TEST_F(MetadataDump, StandardGroupsCloseWithABlankRowOnlyWhenTheyWroteOne)
{
    Object o;
    // Make and Model share the first display group; ExposureTime is in a later
    // one, and the groups between them are empty.
    RecordTagText(o.info.get(), GROUP_STANDARD, 0x010F, "Canon");
    RecordTagText(o.info.get(), GROUP_STANDARD, 0x0110, "Canon EOS 5D");
    RecordTagText(o.info.get(), GROUP_STANDARD, 0x829A, "1/60");
    QStringList names, values;
    o.info->GetFullDump(names, values);
    const qsizetype make = names.indexOf(*ExifTagName(0x010F));
    const qsizetype exposure = names.indexOf(*ExifTagName(0x829A));
    // indexOf gives -1 for a label that is not found. Row 0 is ruled out too, as the section title
    // stands there.
    ASSERT_GT(make, 0);
    ASSERT_GT(exposure, make);
    qsizetype blanks = 0;
    // Adds 1 for each blank row between the two tags. If the empty groups in between closed with a
    // blank row as well, the count would go above 1.
    for (qsizetype i = make; i < exposure; ++i)
        blanks += names[i].isEmpty() && values[i].isEmpty();
    EXPECT_EQ(blanks, 1);
    // The exposure's group closes with one blank row, then the section's two.
    ASSERT_EQ(values.size(), exposure + 4);
    for (qsizetype i = exposure + 1; i < values.size(); ++i)
        EXPECT_TRUE(names[i].isEmpty() && values[i].isEmpty()) << i;
}

TEST_F(MetadataDump, GpsSectionOnlyWithTheGpsFlag)
{
    Object o;
    CExifInfo& info = *o.info;
    // Recording a text under a GPS tag number does not set the GPS flag, so the first dump has no
    // GPS section.
    RecordTagText(&info, GROUP_STANDARD, 0x001D, "2008:10:23");
    QStringList names, values;
    info.GetFullDump(names, values);
    EXPECT_FALSE(values.contains(QStringLiteral("*** GPS标记 ***")));

    // As a GPS directory's entry sets it.
    QString text;
    // The count of 11 is ten characters and the closing NUL. Unlike RecordTagText, this call
    // leaves HasGps true.
    info.FormatStandardTag(text, std::as_bytes(std::span("2008:10:23", 11)), 0x1D, kTiffAscii, 11,
                           true, true);
    ASSERT_TRUE(info.HasGps());
    // Drops the first dump's rows, so that title below is an index into the second dump.
    names.clear();
    values.clear();
    info.GetFullDump(names, values);
    const qsizetype title = values.indexOf(QStringLiteral("*** GPS标记 ***"));
    ASSERT_GE(title, 0);
    // title + 1 is the blank row under the title, so the first tag row is at title + 2.
    EXPECT_EQ(names[title + 2], *ExifTagName(0x1D));
    EXPECT_EQ(values[title + 2], "2008:10:23");
}

TEST_F(MetadataDump, SonyNoteHasASecondSectionOfMinoltaRows)
{
    Object o;
    CExifInfo& info = *o.info;
    // DetectMaker works from the make, so the make has to be set first.
    info.SetMakeAndModel("sony", QString());
    info.DetectMaker();
    RecordTagText(&info, GROUP_MAKERNOTE, 0xB027, "lens");       // a Sony key
    RecordTagText(&info, GROUP_MAKERNOTE, 0x0018, "stabilised"); // a Minolta key
    RecordTagText(&info, GROUP_MAKERNOTE, 0x7FFF, "unnamed");    // named by neither
    QStringList names, values;
    info.GetFullDump(names, values);
    const qsizetype sony = values.indexOf(QStringLiteral("*** 厂商标记 ***"));
    const qsizetype minolta = values.indexOf(QStringLiteral("*** 嵌套Minolta标记 ***"));
    ASSERT_GE(sony, 0);
    ASSERT_GT(minolta, sony);
    // Takes the rows from the first title up to the second: title, blank row, the Sony row and two
    // closing blanks. The Minolta key must not show up here.
    EXPECT_EQ(values.mid(sony, minolta - sony),
              QStringList({QStringLiteral("*** 厂商标记 ***"), "", "lens", "", ""}));
    // Runs to the end of the list, so it also states that the nested section adds no closing blank
    // rows.
    EXPECT_EQ(values.mid(minolta),
              QStringList({QStringLiteral("*** 嵌套Minolta标记 ***"), "", "stabilised"}));
    EXPECT_FALSE(values.contains("unnamed"));
}

TEST_F(MetadataDump, MakerNoteDumpAddsExtraRowsAfterItsHeader)
{
    // A RAW file's text records (Leaf MOS) reach the object as extra rows.
    CxImageRAW raw;
    // The list is held by a unique_ptr and has to be created before a pair can be added, and both
    // must happen before the CExifInfo below is constructed from raw.
    raw.Info().m_pTextPairs = std::make_unique<RawTextPairs>();
    raw.Info().m_pTextPairs->emplace_back(QStringLiteral("Leaf"), QStringLiteral("value"));
    CExifInfo info(QStringLiteral("x.mos"), nullptr, &raw);
    QStringList names, values;
    bool open = true;
    info.DumpMakerNote(names, values, MakerUnknown, &open, QStringLiteral("厂商标记"));
    EXPECT_TRUE(open);
    // The title has an empty name, so Rows gives it a leading equals sign.
    EXPECT_EQ(Rows(names, values),
              QStringList({QStringLiteral("=*** 厂商标记 ***"), QString(), "Leaf=value"}));

    Object empty;
    names.clear();
    values.clear();
    // Set back to true, so that the false checked below can come only from the call.
    open = true;
    empty.info->DumpMakerNote(names, values, MakerCanon, &open, QStringLiteral("厂商标记"));
    EXPECT_FALSE(open) << "the flag is cleared first";
    EXPECT_TRUE(names.isEmpty());
}

} // namespace
