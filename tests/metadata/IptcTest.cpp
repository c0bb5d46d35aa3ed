/*
 * Builds IPTC records from single datasets, has CExifInfo parse them, and checks what comes out:
 * rows of titles and values, the headline and caption, or an APP13 segment put into a JPEG. The
 * parsed record stays in the CExifInfo object, so ParseIptc has to run before a dump or a write
 * has anything to work on. Damaged records keep the datasets in front of the damage, and a record
 * with none counts as no IPTC. Writing reports its outcome and leaves the JPEG unchanged when
 * there is nothing to write or the record is too long.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/IptcRecord.h"
#include "metadata/IptcText.h"
#include "metadata/JpegSegments.h"
#include "support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

// Inline because other test sources may define the same function, and the linker then accepts the
// identical copies.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using testing_support::Bytes;
using testing_support::WarningCatcher;

namespace {

// One dataset in the standard form: 0x1C, record, number, 2-byte length.
QByteArray DataSet(int record, int number, const QByteArray& data)
{
    // Data must stay under 32768 bytes: a set top bit in the length would mark the extended form
    // instead.
    QByteArray ds;
    ds.append('\x1C').append(char(record)).append(char(number));
    ds.append(char(data.size() >> 8)).append(char(data.size() & 0xFF));
    return ds + data;
}

const QByteArray kRecord = DataSet(2, 0, QByteArray("\x00\x04", 2)) +       // version (short)
                           DataSet(2, 105, "Harbour at dawn") +             // headline
                           DataSet(2, 120, "Boats \xE5\x9C\xA8 the pier") + // caption (UTF-8)
                           DataSet(2, 25, "boats") + DataSet(2, 25, "sea") +
                           DataSet(2, 250, "odd one");

class IptcTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMetadataDictionaries(); }
};

TEST_F(IptcTest, DumpListsDatasetsByTheirEnglishTitles)
{
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_TRUE(info.ParseIptc(Bytes(kRecord)));
    ASSERT_TRUE(info.HasIptc());
    QStringList names, values;
    ASSERT_TRUE(info.DumpIptc(names, values));
    // A dump opens with the section heading and a blank row, so datasets start at index 2.
    // Repeated keywords keep a row each, and 2:250, which has no title, appears as its numbers.
    const QStringList expectedNames = {
        {}, {}, "Record Version", "Headline", "Caption/Abstract", "Keywords", "Keywords", "2:250",
    };
    const QStringList expectedValues = {
        "*** IPTC标记 ***",      {},      "4",   "Harbour at dawn",
        u"Boats 在 the pier"_qs, "boats", "sea", "odd one",
    };
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(values, expectedValues);

    QString headline, caption;
    ASSERT_TRUE(GetIptcHeadlineCaption(info, headline, caption));
    EXPECT_EQ(headline, u"Harbour at dawn");
    EXPECT_EQ(caption, u"Boats 在 the pier");
}

TEST_F(IptcTest, RecordNumbersOutsideTheTableAreShownAsNumbers)
{
    // Found by fuzzing: the library keeps any record number of the bytes.
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // The known dataset behind 46:5 must still get its title, so an unlisted record number does
    // not end the reading.
    info.ParseIptc(Bytes(DataSet(46, 5, "x") + DataSet(2, 5, "Name")));
    QStringList names, values;
    ASSERT_TRUE(info.DumpIptc(names, values));
    EXPECT_EQ(names.mid(2), (QStringList{"46:5", "Object Name"}));
    EXPECT_EQ(values.mid(2), (QStringList{"x", "Name"}));
}

TEST_F(IptcTest, DamagedDatasetEndsTheRecord)
{
    const QByteArray version = DataSet(2, 0, QByteArray("\x00\x02", 2));
    const QByteArray headline = DataSet(2, 105, "Top");
    // In an extended length the top bit is set and the other 15 bits say how many length bytes
    // follow. 80 02 00 03 thus means two length bytes and 3 bytes of data, which fits; 80 04 00 00
    // 10 00 promises 4096 bytes where three follow.
    const struct
    {
        const char* what;
        QByteArray bytes;
        // Counts the datasets read up to the damage. An intact headline behind it is not picked up
        // again, so it adds nothing.
        int kept;
    } cases[] = {
        // Found by fuzzing: an extended length of 0x57 length bytes made the
        // library read far past the record.
        {"length of 87 bytes",
         version + QByteArray("\x1C\x02\x78\x80\x57WXMPF", 10) + QByteArray(40, '\xFF') + headline,
         1},
        {"length past the end", version + headline.left(headline.size() - 1), 1},
        {"extended length past the end",
         version + QByteArray("\x1C\x02\x78\x80\x04\x00\x00\x10\x00"
                              "abc",
                              12),
         1},
        {"extended length that fits",
         version +
             QByteArray("\x1C\x02\x78\x80\x02\x00\x03"
                        "abc",
                        10) +
             headline,
         3},
        {"no marker", QByteArray("\x1D") + version.mid(1) + headline, 0},
    };
    for (const auto& c : cases) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        info.ParseIptc(Bytes(c.bytes));
        QStringList names, values;
        info.DumpIptc(names, values);
        // Takes off the heading and the blank row. A dump without datasets adds no rows at all,
        // and max turns the resulting -2 into 0.
        EXPECT_EQ(std::max<qsizetype>(names.size() - 2, 0), c.kept) << c.what;
    }
}

TEST_F(IptcTest, RecordWithoutDatasetsShowsNothing)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("no datasets here")}) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        info.ParseIptc(Bytes(bytes));
        EXPECT_FALSE(info.HasIptc());
        QStringList names, values;
        EXPECT_FALSE(info.DumpIptc(names, values));
        EXPECT_TRUE(names.isEmpty());
        // A minimal JPEG, SOI and an empty SOS, that must keep its 6 bytes.
        QByteArray jpeg("\xFF\xD8\xFF\xDA\x00\x02", 6);
        EXPECT_EQ(info.WriteIptcToJpeg(jpeg), SegmentWrite::NothingToWrite);
        EXPECT_EQ(jpeg.size(), 6);
    }
    CExifInfo none(static_cast<const CPropertyItems*>(nullptr), nullptr);
    QString headline, caption;
    EXPECT_FALSE(GetIptcHeadlineCaption(none, headline, caption));
}

TEST_F(IptcTest, PutBackWritesOnePhotoshopSegmentWithAPadByteForOddRecords)
{
    const QByteArray app0("\xFF\xE0\x00\x04\x01\x02", 6);
    const QByteArray head = QByteArray("\xFF\xD8", 2) + app0;
    const QByteArray sos("\xFF\xDA\x00\x02\xFF\xD9", 6);
    // The texts do not name the record's parity, because the dataset header adds 5 bytes: "even"
    // makes a record of 9 bytes, which needs the pad, and "odd" one of 8, which does not.
    for (const QByteArray& record : {DataSet(2, 105, "even"), DataSet(2, 105, "odd")}) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        info.ParseIptc(Bytes(record));
        // Even with no segment counted in front of it, the new one is expected behind APP0 and not
        // directly after SOI.
        info.SetIptcSegment(0);
        QByteArray jpeg = head + sos;
        ASSERT_EQ(info.WriteIptcToJpeg(jpeg), SegmentWrite::Written);
        const qsizetype n = record.size();
        const qsizetype pad = n & 1;
        QByteArray segment("\xFF\xED", 2);
        // The 30 bytes are the length field itself (2), the Photoshop and 8BIM header (24) and the
        // resource size (4). The 9-byte record gives 9 + 1 + 30 = 40.
        const qsizetype length = n + pad + 30;
        segment.append(char(length >> 8)).append(char(length));
        segment += QByteArray("Photoshop 3.0\0"
                              "8BIM\x04\x04\x03OV\0",
                              24);
        // The resource size leaves out the pad byte: it says 9 although 10 bytes follow, while the
        // segment length counts them both.
        segment.append('\0').append('\0').append(char(n >> 8)).append(char(n));
        segment += record + QByteArray(pad, '\0');
        EXPECT_EQ(jpeg, head + segment + sos) << n;
    }
}

TEST_F(IptcTest, RecordLongerThanOneSegmentIsLeftOut)
{
    // Two datasets of 32,000 bytes: the serialised record cannot fit one
    // APP13 segment, whose length field would wrap.
    const QByteArray big = DataSet(2, 120, QByteArray(32000, 'a')) +
                           DataSet(2, 120, QByteArray(32000, 'b')) +
                           DataSet(2, 105, QByteArray(1500, 'c'));
    // The third dataset tips the balance: 2 * 32005 + 1505 = 65515 bytes, and with a pad byte and
    // 30 bytes of headers 65546, which a 16-bit length would store as 10. The first two alone
    // would need 64040 and fit.
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    info.ParseIptc(Bytes(big));
    ASSERT_TRUE(info.HasIptc());
    QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x02\xFF\xDA\x00\x02\xFF\xD9", 12);
    const QByteArray before = jpeg;
    // Has to exist before the write, whose warning it collects.
    const WarningCatcher log;
    EXPECT_EQ(info.WriteIptcToJpeg(jpeg), SegmentWrite::TooLarge);
    EXPECT_EQ(jpeg, before);
    // The record is not dropped silently.
    ASSERT_EQ(log.Warnings().size(), 1);
    EXPECT_TRUE(log.Warnings()[0].startsWith(u"IPTC record of "))
        << log.Warnings()[0].toStdString();
}

} // namespace
