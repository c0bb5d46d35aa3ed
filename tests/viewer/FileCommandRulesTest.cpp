#include "viewer/FileCommandRules.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

TEST(FileCommandRules, DuplicateTakesTheNextFreeName)
{
    struct Case
    {
        const char* picture;
        std::vector<const char*> others; // further files in the folder
        const char* expected;
    };
    const Case cases[] = {
        {"IMG_0005.JPG", {}, "IMG_0005-1.JPG"},
        {"IMG_0005-3.JPG", {}, "IMG_0005-4.JPG"},
        {"IMG_0005-3.JPG", {"IMG_0005-4.JPG"}, "IMG_0005-5.JPG"},
        // "-0" is no counter, nor is a number that is not at the end.
        {"x-0.jpg", {}, "x-0-1.jpg"},
        {"x-3a.jpg", {}, "x-3a-1.jpg"},
        {"-7.jpg", {}, "-7-1.jpg"},
        {"noext", {}, "noext-1"},
        // A formatted name keeps its date and caption and is marked as a backup.
        {"2008-05-01+0003（西湖：断桥）.jpg", {}, "2008-05-01+0003（备份 西湖：断桥）.jpg"},
        {"2008-05-01+0003（西湖：断桥）.jpg",
         {"2008-05-01+0003（备份 西湖：断桥）.jpg"},
         "2008-05-01+0004（备份 西湖：断桥）.jpg"},
        {"2008-05-01+0003（备份 西湖：断桥）.jpg", {}, "2008-05-01+0004（备份 西湖：断桥）.jpg"},
        {"2008-05+0012.jpg", {}, "2008-05+0012（备份 ：）.jpg"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString picture = dir.File(QString::fromUtf8(c.picture));
        WriteFile(picture, "picture");
        for (const char* other : c.others)
            WriteFile(dir.File(QString::fromUtf8(other)), "other");
        EXPECT_EQ(DuplicateTarget(picture), dir.File(QString::fromUtf8(c.expected))) << c.picture;
    }
}

TEST(FileCommandRules, InsertTakesTheFirstFreeNumberedName)
{
    TempDir source;
    const QString chosen = source.File(QStringLiteral("a.jpg"));
    WriteFile(chosen, "chosen");
    TempDir folder;
    EXPECT_EQ(InsertTarget(folder.Path(), chosen), folder.File(QStringLiteral("a.jpg")));
    WriteFile(folder.File(QStringLiteral("a.jpg")), "a");
    WriteFile(folder.File(QStringLiteral("a-1.jpg")), "a-1");
    EXPECT_EQ(InsertTarget(folder.Path(), chosen), folder.File(QStringLiteral("a-2.jpg")));
}
