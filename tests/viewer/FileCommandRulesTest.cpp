/*
 * Runs DuplicateTarget, InsertTarget and DecodesAsPicture on real files in temporary folders,
 * since their answers depend on what the folder or the file holds. The two naming rules meet
 * folders where the wanted name is free or taken and must return the full path of a free one. The
 * decoding rule gets sample pictures beside files that merely carry a picture's extension.
 */
#include "viewer/FileCommandRules.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

// Defined in InfoTextTest.cpp, so both files must be linked into one program; googletest calls it
// to show a QString when a comparison fails.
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
        // A new folder for each case: names left by an earlier one would count as taken and shift
        // the expected number.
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
    // With no a.jpg in the target folder the name is kept, although the chosen file has the same
    // one elsewhere.
    EXPECT_EQ(InsertTarget(folder.Path(), chosen), folder.File(QStringLiteral("a.jpg")));
    WriteFile(folder.File(QStringLiteral("a.jpg")), "a");
    WriteFile(folder.File(QStringLiteral("a-1.jpg")), "a-1");
    EXPECT_EQ(InsertTarget(folder.Path(), chosen), folder.File(QStringLiteral("a-2.jpg")));
}

TEST(FileCommandRules, OnlyPicturesDecodeAsPictures)
{
    TempDir dir;
    const QString text = dir.File(QStringLiteral("notes.jpg"));
    // Asserted, because a file that was never written would give the expected false for the wrong
    // reason.
    ASSERT_TRUE(WriteFile(text, "not a picture\n"));
    const QString empty = dir.File(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(WriteFile(empty, QByteArray()));
    const QString header = dir.File(QStringLiteral("header.jpg"));
    // The first 200 bytes of a picture that decodes when whole: a proper beginning alone must not
    // pass.
    ASSERT_TRUE(WriteFile(header, ReadFile(DataPath(QStringLiteral("DSCN0010.jpg"))).left(200)));
    const std::pair<QString, bool> cases[] = {
        {DataPath(QStringLiteral("DSCN0010.jpg")), true},
        {DataPath(QStringLiteral("PNG.png")), true},
        // A RAW file by its preview; one that holds only metadata is none.
        {DataPath(QStringLiteral("FujiFilm.raf")), true},
        {DataPath(QStringLiteral("CanonRaw.cr2")), false},
        {text, false},
        {empty, false},
        {header, false},
        {dir.File(QStringLiteral("missing.jpg")), false},
    };
    for (const auto& [path, picture] : cases)
        EXPECT_EQ(DecodesAsPicture(path), picture) << path.toStdString();
}
