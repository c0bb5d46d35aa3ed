/*
 * Pins the picture, raw and font extension lists to an exact content and order, then checks the
 * lookups, which ignore case.
 */
#include "base/Extensions.h"

#include <gtest/gtest.h>

TEST(Extensions, ListsInTheirOrder)
{
    EXPECT_EQ(PictureExtensions(), QStringList({"jpg", "jpeg", "jpe", "jfif", "bmp", "dib", "rle",
                                                "tif", "tiff", "gif", "wmf", "png"}));
    EXPECT_EQ(RawExtensions(),
              QStringList({"nef", "cr2", "crw", "raw", "arw", "mrw", "raf", "dcr", "kdc", "orf",
                           "erf", "3fr", "dng", "pef", "sr2", "mef", "rw2", "mos", "nrw"}));
    EXPECT_EQ(FontExtensions(), QStringList({"ttf", "ttc"}));
}

TEST(Extensions, TestsIgnoreCase)
{
    EXPECT_TRUE(IsPictureExtension(u"JPG"));
    // The lookup takes a bare extension, so a leading dot makes it fail.
    EXPECT_FALSE(IsPictureExtension(u".jpg"));
    EXPECT_TRUE(IsRawExtension(u"Nrw"));
    EXPECT_TRUE(IsFontExtension(u"TTC"));
    EXPECT_FALSE(IsFontExtension(u"fon"));

    for (const char16_t* raw : {u"a.CR2", u"/p/x.nef", u"dng", u".3FR"})
        EXPECT_TRUE(IsRawFileName(raw)) << QString::fromUtf16(raw).toStdString();
    // Ending in the letters of a raw extension is not enough ("a.draw", "xnef"), and the last
    // extension decides for "a.cr2.jpg".
    for (const char16_t* other : {u"a.jpg", u"a.draw", u"xnef", u"", u"a.cr2.jpg"})
        EXPECT_FALSE(IsRawFileName(other)) << QString::fromUtf16(other).toStdString();
}
