/*
 * Checks the naming rules for renamed pictures against real files. Apart from the step and
 * character tests, each test fills its own temporary folder with one-byte files, so the results
 * rest on the names found there and not on picture content. The dated names carry a day, a number
 * and an optional caption, the undated ones a caption and a number. The repeat test also depends
 * on the profile, which has to hold the last caption before the rename is asked for.
 */
#include "batch/RenameRules.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

// GoogleTest finds this by argument-dependent lookup, so it is declared in the global namespace,
// beside QString, and not in the unnamed one below.
void PrintTo(const QString& text, std::ostream* out);

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void Touch(const TempDir& dir, const char* name)
{
    WriteFile(dir.File(U(name)), "x");
}

} // namespace

TEST(RenameRules, ProposedNumber)
{
    TempDir dir;
    const QString key = QStringLiteral("2009-03-01");
    // A day without pictures of this extension proposes 50.
    Touch(dir, "2009-03-01+0050.png");
    // The png does not use up 0050 for jpg, and the 10 passed in is not kept although it is free.
    EXPECT_EQ(ProposeSequenceNumber(dir.Path(), key, QStringLiteral("jpg"), 10), 50u);
    // 0050 and 0060 taken while the field shows 50: 70.
    Touch(dir, "2009-03-01+0050（a：b）.jpg");
    Touch(dir, "2009-03-01+0060.JPG");
    unsigned previous = 0;
    // 70 and not 60, because 0060.JPG counts as a jpg too.
    EXPECT_EQ(ProposeSequenceNumber(dir.Path(), key, QStringLiteral("jpg"), 50, &previous), 70u);
    EXPECT_EQ(previous, 50u);
    // A free number stays.
    EXPECT_EQ(ProposeSequenceNumber(dir.Path(), key, QStringLiteral("jpg"), 55), 55u);
}

TEST(RenameRules, WholeFolderStep)
{
    // The expected steps equal 8500 / groups rounded down and held between 1 and 50: 171 gives
    // 49.7, so 49; 20000 gives 0.4, so 1. Zero groups takes the upper bound.
    const std::pair<int, unsigned> cases[] = {{1, 50},   {170, 50}, {171, 49},  {200, 42},
                                              {850, 10}, {8500, 1}, {20000, 1}, {0, 50}};
    for (const auto& [groups, step] : cases)
        EXPECT_EQ(RenameStep(groups), step) << groups;
}

TEST(RenameRules, ForbiddenCharacters)
{
    for (const char* name : {"a\\b", "a/b", "a:b", "a*", "a?", "\"a\"", "<a", "a>", "a|b"})
        EXPECT_TRUE(HasForbiddenNameChars(U(name))) << name;
    // Full-width brackets and colon are allowed; only the ASCII colon is forbidden.
    EXPECT_FALSE(HasForbiddenNameChars(U("2009-03-01+0010（海边：日落）.jpg")));
    EXPECT_EQ(ForbiddenNameCharsText(), U("文件名中不能包含以下字符串：\n\t\\ / : * ? \" < > |"));
}

TEST(RenameRules, ClashesOfOnePicture)
{
    TempDir dir;
    Touch(dir, "2009-03-01+0050（a：b）.jpg");
    Touch(dir, "（trip：day+9999）.jpg");
    Touch(dir, "（trip：day+0001）.jpg");
    // Another caption's picture: "TRIP" is not "trip".
    Touch(dir, "（TRIP：day+0002）.jpg");
    Touch(dir, "2009-03-01+0060（A：b）.jpg");
    const QString own = dir.File(U("2009-03-01+0050（a：b）.jpg"));
    EXPECT_EQ(FindDatedClash(dir.Path(), U("2009-03-01"), 50, U("jpg"), QString()),
              U("2009-03-01+0050（a：b）.jpg"));
    // The picture being renamed is no clash with itself; the empty path above excludes nothing.
    EXPECT_EQ(FindDatedClash(dir.Path(), U("2009-03-01"), 50, U("jpg"), own), QString());
    EXPECT_EQ(FindDatedClash(dir.Path(), U("2009-03-01"), 50, U("png"), QString()), QString());
    // A picture whose name differs from the own one only in case is another one.
    EXPECT_EQ(FindDatedClash(dir.Path(), U("2009-03-01"), 60, U("jpg"),
                             dir.File(U("2009-03-01+0060（a：b）.jpg"))),
              U("2009-03-01+0060（A：b）.jpg"));
    // 9999 wraps to 1, which is taken too: 2.
    EXPECT_EQ(FindFreeUndatedNumber(dir.Path(), U("trip"), U("day"), 9999, U("jpg")), 2u);
    // The search starts after the number passed: 9998 is free, yet 9999 and 1 are tried, both
    // taken, so 2.
    EXPECT_EQ(FindFreeUndatedNumber(dir.Path(), U("trip"), U("day"), 9998, U("jpg")), 2u);
    EXPECT_EQ(FindFreeUndatedNumber(dir.Path(), U("trip"), U("night"), 9999, U("jpg")), 1u);
    // The same name with its extension in another case is taken.
    Touch(dir, "（trip：day+0002）.JPG");
    EXPECT_EQ(FindFreeUndatedNumber(dir.Path(), U("trip"), U("day"), 9999, U("jpg")), 3u);
}

TEST(RenameRules, RepeatRenameGivesTheLastCaption)
{
    TempDir dir;
    Touch(dir, "2009-03-01+0010（beach：sunset）.jpg");
    Touch(dir, "2009-03-01+0010（beach：sunset）.wav");
    Touch(dir, "IMG_0001.jpg");
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), U("海边"));
    CProfile::WriteString(QStringLiteral("RenameLastDetail"), QString());
    QString newPath;
    ASSERT_TRUE(RepeatRename(dir.File(U("2009-03-01+0010（beach：sunset）.jpg")), newPath));
    EXPECT_EQ(QFileInfo(newPath).fileName(), U("2009-03-01+0010（海边：）.jpg"));
    // The wav of the same title is renamed along with its picture.
    EXPECT_EQ(dir.Entries(), QStringList({U("2009-03-01+0010（海边：）.jpg"),
                                          U("2009-03-01+0010（海边：）.wav"), U("IMG_0001.jpg")}));
    // Asked again, the name stays as it is.
    ASSERT_TRUE(RepeatRename(newPath, newPath));
    // Without a date and number in the name there is nothing to keep, so the rename is refused.
    EXPECT_FALSE(RepeatRename(dir.File(U("IMG_0001.jpg")), newPath));
    // With summary and detail both empty the brackets go too; an empty detail alone kept them and
    // the colon.
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), QString());
    ASSERT_TRUE(RepeatRename(dir.File(U("2009-03-01+0010（海边：）.jpg")), newPath));
    EXPECT_EQ(QFileInfo(newPath).fileName(), U("2009-03-01+0010.jpg"));
}
