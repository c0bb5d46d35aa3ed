/*
 * Checks that a picture's shooting date can be read from its metadata, as a date value straight
 * from the path and as day-only text from a CExifInfo already built.
 */
#include "metadata/ShootingTime.h"

#include "metadata/ExifInfo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::TempDir;

TEST(ShootingTime, ReadsTheDateTakenOfAPicture)
{
    COleDateTime taken;
    ASSERT_TRUE(ReadExifShootingTime(DataPath("Canon.jpg"), taken));
    EXPECT_EQ(taken.Format(u"%Y-%m-%d %H:%M:%S"), "2003-12-04 06:46:52");

    const CExifInfo info(DataPath("Canon.jpg"), false);
    QString text = "old";
    ASSERT_TRUE(GetShootingDateText(info, text));
    EXPECT_EQ(text, "2003-12-04");
}

TEST(ShootingTime, NoMetadataGivesNoDate)
{
    TempDir dir;
    // On failure the date passed in keeps its value, whereas the text further down is emptied.
    const COleDateTime before(2001, 2, 3, 4, 5, 6);
    COleDateTime taken = before;
    EXPECT_FALSE(ReadExifShootingTime(DataPath("PNG.png"), taken));
    EXPECT_FALSE(ReadExifShootingTime(dir.File("missing.jpg"), taken));
    EXPECT_EQ(taken, before);

    const CExifInfo info(DataPath("PNG.png"), false);
    QString text = "old";
    EXPECT_FALSE(GetShootingDateText(info, text));
    EXPECT_TRUE(text.isEmpty());
}
