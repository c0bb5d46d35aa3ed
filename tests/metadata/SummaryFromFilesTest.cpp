// Summary fields and date texts of real pictures, read through the whole
// metadata engine. The expected values agree with exiftool's reading of the
// same files' standard tags; only fields that come from the standard tags are checked here,
// so that the maker-note decoders do not change them.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using testing_support::DataPath;

class SummaryFromFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitMetadataDictionaries(); }

    static QString Field(CExifInfo& info, int field)
    {
        QString out;
        return info.GetSummaryField(out, field);
    }
    static QString Shown(const CExifInfo& info, std::uint32_t tag)
    {
        const QString* stored = info.FindText(GROUP_STANDARD, tag);
        QString out;
        return stored ? info.FormatStdExifValue(out, tag, *stored) : QStringLiteral("(none)");
    }
};

TEST_F(SummaryFromFiles, CanonRebel)
{
    CExifInfo info(DataPath(QStringLiteral("Canon.jpg")), false);
    QString text;
    EXPECT_EQ(info.GetDateTakenText(text, true), QStringLiteral("2003-12-04 06:46:52"));
    EXPECT_EQ(info.GetDateTakenText(text, false), QStringLiteral("2003:12:04 06:46:52"));
    EXPECT_EQ(Field(info, 0), QStringLiteral("Canon EOS DIGITAL REBEL"));
    EXPECT_EQ(Field(info, 1), QStringLiteral("34mm"));
    EXPECT_EQ(Field(info, 3), QStringLiteral("4.0s"));
    EXPECT_EQ(Field(info, 4), QStringLiteral("F/14.0"));
    EXPECT_EQ(Field(info, 9), QStringLiteral("自动"));
    EXPECT_EQ(Field(info, 10), QStringLiteral("100"));
    EXPECT_EQ(Field(info, 11), QStringLiteral("0.0 EV"));
    EXPECT_EQ(Field(info, 15), QStringLiteral("平均测光"));
    EXPECT_EQ(Shown(info, 0x9209), QStringLiteral("关闭"));
}

TEST_F(SummaryFromFiles, NikonD70)
{
    CExifInfo info(DataPath(QStringLiteral("NikonD70.jpg")), false);
    QString text;
    EXPECT_EQ(info.GetDateTakenText(text, true), QStringLiteral("2005-01-14 08:57:59"));
    EXPECT_EQ(Field(info, 0), QStringLiteral("NIKON D70"));
    EXPECT_EQ(Field(info, 1), QStringLiteral("56mm"));
    EXPECT_EQ(Field(info, 2), QStringLiteral("84mm"));
    EXPECT_EQ(Field(info, 3), QStringLiteral("1/60s"));
    EXPECT_EQ(Field(info, 4), QStringLiteral("F/5.0"));
    EXPECT_EQ(Shown(info, 0x9209), QStringLiteral("打开(自动/探测返回光线)"));
    EXPECT_EQ(Shown(info, 0x8822), QStringLiteral("光圈优先"));
    EXPECT_EQ(Shown(info, 0x010F), QStringLiteral("NIKON CORPORATION"));
    // The model's words are not in the maker's name, so the summary ends with it.
    EXPECT_TRUE(info.GetShootingSummary(text).endsWith(QStringLiteral("；NIKON D70")));
}

TEST_F(SummaryFromFiles, GpsCoordinatesWithTheirHemispheres)
{
    CExifInfo info(DataPath(QStringLiteral("GPS.jpg")), false);
    // The camera writes decimal minutes and no seconds (54/1 5938/100 0/1);
    // the minutes' fraction becomes the seconds.
    EXPECT_EQ(Shown(info, 0x0002), QStringLiteral("北纬 54° 59' 22.80\""));
    EXPECT_EQ(Shown(info, 0x0004), QStringLiteral("西经 1° 54' 51.00\""));
    EXPECT_EQ(Shown(info, 0x0001), QString());
    EXPECT_EQ(Shown(info, 0x8822), QStringLiteral("快门优先"));
    QString text;
    EXPECT_EQ(info.GetDateTakenText(text, true), QStringLiteral("2002-07-13 15:58:28"));
}

TEST_F(SummaryFromFiles, EntriesNoDecoderClaimedGiveNoField)
{
    // The D70's maker note holds quality and focus mode as raw texts that the
    // Nikon decoder leaves to the generic rows: only rows of the dump, never
    // summary fields. Its ISO and lens rows are the decoder's and count.
    CExifInfo info(DataPath(QStringLiteral("NikonD70.jpg")), false);
    EXPECT_TRUE(info.FindText(GROUP_MAKERNOTE, 0x4));
    for (int field : {5, 6})
        EXPECT_EQ(Field(info, field), QString()) << field;
    EXPECT_EQ(Field(info, 10), QStringLiteral("200"));
    EXPECT_EQ(Field(info, 12), QStringLiteral("AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED"));

    // A decoder's row under the same key counts again.
    RecordTagText(&info, GROUP_MAKERNOTE, 0x4, QStringLiteral("FINE"));
    EXPECT_FALSE(Field(info, 5).isEmpty());
}

TEST_F(SummaryFromFiles, GpsDirectoryWithoutItsVersion)
{
    // As the metadata dialog builds it: from the decoded picture's items.
    const QString path = testing_support::DataPath(QStringLiteral("gps-no-version.jpg"));
    CPropertyItems image;
    ASSERT_TRUE(image.LoadFile(path));
    CExifInfo info(path, &image, nullptr);
    EXPECT_TRUE(info.HasGps());
    EXPECT_EQ(Shown(info, 0x0002), QStringLiteral("北纬 43° 28' 2.81\""));
    EXPECT_EQ(Shown(info, 0x0004), QStringLiteral("东经 11° 53' 6.46\""));
    QStringList names, values;
    info.GetBriefList(names, values);
    const qsizetype place = names.indexOf(QStringLiteral("拍摄地点"));
    ASSERT_GE(place, 0);
    EXPECT_EQ(values[place], QStringLiteral("北纬 43° 28' 2.81\", 东经 11° 53' 6.46\""));
    names.clear();
    values.clear();
    info.GetFullDump(names, values);
    EXPECT_TRUE(values.contains(QStringLiteral("*** GPS标记 ***")));
}

} // namespace
