/*
 * Checks the logic behind a check list of pictures: the texts a row takes from a file name, the
 * headings, sorting, the search for checked rows, and the walks to another name or day. Two ways
 * of counting meet here: pictures are numbered from 1 with 0 for "none", while positions in the
 * row vector start at 0 with -1 for "none". Only the tests that call BuildCheckListRow need files
 * on disk; the others work on rows made by Row() or on plain names.
 */
#include "browser/CheckListRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Puts the name into both text sets, so a row reads the same in either view. The index stays with
// the row, which lets a test recognise it after sorting.
CheckListRow Row(int index, const QString& name, bool checked = false)
{
    CheckListRow row;
    row.index = index;
    row.fileTexts[0] = name;
    row.formattedTexts[0] = name;
    row.ext = QStringLiteral("jpg");
    row.checked = checked;
    return row;
}

} // namespace

TEST(CheckListRows, RowTextsOfEachKindOfName)
{
    TempDir dir;
    struct Case
    {
        QString name;
        QString info, date, number;
        bool undated;
    };
    // The four shapes: a full name gives category, date and number; with an empty category the
    // description takes its place; without a date the description moves into the date column, the
    // number becomes "--" and the row counts as undated; a name in no known form is shown whole
    // and is not undated.
    const Case cases[] = {
        {QStringLiteral("2008-05-01+0003（西湖：断桥）"), QStringLiteral("西湖"),
         QStringLiteral("2008-05-01"), QStringLiteral("0003"), false},
        {QStringLiteral("2008-05+0012（：断桥）"), QStringLiteral("断桥"),
         QStringLiteral("2008-05"), QStringLiteral("0012"), false},
        {QStringLiteral("（西湖：断桥+0002）"), QStringLiteral("西湖"), QStringLiteral("断桥"),
         QStringLiteral("--"), true},
        {QStringLiteral("DSC_0001"), QStringLiteral("DSC_0001"), QStringLiteral("--"),
         QStringLiteral("--"), false},
    };
    for (const Case& c : cases) {
        // The file has to exist, because a row also carries its modification time; the missing
        // file at the end gives false.
        ASSERT_TRUE(WriteFile(dir.File(c.name + ".jpg"), "x"));
        CheckListRow row;
        ASSERT_TRUE(BuildCheckListRow(dir.Path(), c.name, QStringLiteral("jpg"), 7, row));
        EXPECT_EQ(row.index, 7);
        EXPECT_EQ(row.formattedTexts[0], c.info) << c.name.toStdString();
        EXPECT_EQ(row.formattedTexts[1], c.date) << c.name.toStdString();
        EXPECT_EQ(row.formattedTexts[2], c.number) << c.name.toStdString();
        EXPECT_EQ(row.undated, c.undated);
        EXPECT_EQ(row.fileTexts[0], c.name);
        // Only the length is compared, since the value is the day the test runs: two digits each
        // for year, month and day and two hyphens.
        EXPECT_EQ(row.fileTexts[2].size(), 8); // "%y-%m-%d"
        // Column 3 comes after the three texts and holds the extension.
        EXPECT_EQ(CheckListText(row, true, 3), QStringLiteral("jpg"));
    }
    CheckListRow gone;
    EXPECT_FALSE(
        BuildCheckListRow(dir.Path(), QStringLiteral("deleted"), QStringLiteral("jpg"), 1, gone));
}

TEST(CheckListRows, NamesReadingAlikeAreTheSameButForCase)
{
    // Exact repeats and names differing in case are both flagged, each at its own position; only
    // IMG_2 has no partner.
    const QStringList names = {"CanonRaw", "IMG_1", "CanonRaw", "img_1", "IMG_2", "旅行", "旅行"};
    EXPECT_EQ(NamesReadingAlike(names),
              (std::vector<bool>{true, true, true, true, false, true, true}));
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("CanonRaw.crw"), "x"));
    CheckListRow row;
    // With the last argument true, both text sets carry the extension, which tells files of one
    // base name apart.
    ASSERT_TRUE(BuildCheckListRow(dir.Path(), "CanonRaw", "crw", 1, row, true));
    EXPECT_EQ(row.fileTexts[0], QStringLiteral("CanonRaw.crw"));
    EXPECT_EQ(row.formattedTexts[0], QStringLiteral("CanonRaw.crw"));
}

TEST(CheckListRows, HeadingsFollowTheMajorityOfUndatedNames)
{
    // Two undated rows of three are more than half, so the category and description headings are
    // wanted.
    std::vector<CheckListRow> rows(3);
    rows[0].undated = true;
    rows[1].undated = true;
    EXPECT_TRUE(WantsUndatedHeads(rows));
    EXPECT_EQ(CheckListHeadings(true, true).mid(0, 2),
              (QStringList{QStringLiteral("类别"), QStringLiteral("描述")}));
    rows[1].undated = false;
    EXPECT_FALSE(WantsUndatedHeads(rows)); // one of three is not more than half
    EXPECT_EQ(CheckListHeadings(true, false)[0], QStringLiteral("信息"));
    EXPECT_EQ(CheckListHeadings(false, false),
              (QStringList{QStringLiteral("图片名称"), QStringLiteral("类型"),
                           QStringLiteral("修改时间")}));
}

TEST(CheckListRows, ColumnClicksSortNaturallyThenReverse)
{
    // Plain text order would put p10 before p2; natural order compares the numbers and gives p1,
    // p2, p10.
    std::vector<CheckListRow> rows = {Row(1, QStringLiteral("p10")), Row(2, QStringLiteral("p2")),
                                      Row(3, QStringLiteral("p1"))};
    CheckListSort sort;
    sort.Click(0);
    SortCheckListRows(rows, false, sort.column, sort.ascending);
    EXPECT_EQ(rows[0].index, 3);
    EXPECT_EQ(rows[1].index, 2);
    EXPECT_EQ(rows[2].index, 1);
    // A second click on the same column only turns the direction round.
    sort.Click(0);
    EXPECT_FALSE(sort.ascending);
    SortCheckListRows(rows, false, sort.column, sort.ascending);
    EXPECT_EQ(rows[0].index, 1);
    // Another column starts ascending again, whatever direction the last one had.
    sort.Click(1);
    EXPECT_TRUE(sort.ascending);
}

TEST(CheckListRows, CheckedRowWalksAndRanges)
{
    const std::vector<CheckListRow> rows = {Row(1, "a"), Row(2, "b", true), Row(3, "c"),
                                            Row(4, "d", true), Row(5, "e")};
    // A start of -1 means no row yet: forwards begins at the top, backwards at the end. From a
    // real row the search leaves that row out and does not wrap, so going on from 3 or back from 1
    // finds nothing.
    EXPECT_EQ(FindCheckedRow(rows, -1, true), 1);
    EXPECT_EQ(FindCheckedRow(rows, -1, false), 3);
    EXPECT_EQ(FindCheckedRow(rows, 1, true), 3);
    EXPECT_EQ(FindCheckedRow(rows, 3, true), -1);
    EXPECT_EQ(FindCheckedRow(rows, 1, false), -1);

    CCheckRange range;
    int first = 0, last = 0;
    EXPECT_EQ(range.End(2, first, last), CCheckRange::NotStarted);
    EXPECT_EQ(range.Begin(1), CCheckRange::Started);
    // The second Begin is refused and leaves the start at 1, which is why the range below runs
    // from 1 to 3.
    EXPECT_EQ(range.Begin(2), CCheckRange::AlreadyOpen);
    EXPECT_EQ(range.End(3, first, last), CCheckRange::Checked);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(range.IsOpen());
    range.Begin(3);
    // An end before the start gives no range but still closes it, so the user has to begin anew.
    EXPECT_EQ(range.End(2, first, last), CCheckRange::BeforeStart);
    EXPECT_FALSE(range.IsOpen());
}

TEST(CheckListRows, NameAndDayWalks)
{
    const QStringList names = {QStringLiteral("2008-05-01+0001（西湖：断桥）"),
                               QStringLiteral("2008-05-01+0002（西湖：雷峰塔）"),
                               QStringLiteral("IMG_0001"),
                               QStringLiteral("2008-05-02+0003（灵隐：飞来峰）"),
                               QStringLiteral("2008-05-02+0004（灵隐：飞来峰）")};
    // With the last argument true only the category counts: from 1 the walk passes 2 (same
    // category) and 3 (no formatted name) and stops at 4. With false the different description of
    // 2 is enough.
    EXPECT_EQ(FindDifferentName(names, 1, true, true), 4);
    EXPECT_EQ(FindDifferentName(names, 1, true, false), 2);
    EXPECT_EQ(FindDifferentName(names, 5, false, true), 2);
    EXPECT_EQ(FindDifferentName(names, 3, true, true), 0); // not a formatted name

    // The callback supplies a day for a picture whose name has none. An empty answer makes the
    // walk pass over that picture, here number 3.
    const auto noDate = [](int) { return QString(); };
    EXPECT_EQ(FindOtherDay(names, 1, true, noDate), 4);
    // Backwards: the first picture of the previous day.
    EXPECT_EQ(FindOtherDay(names, 5, false, noDate), 1);
    EXPECT_EQ(FindOtherDay(names, 4, true, noDate), 0);
    // Now picture 3 has a day. It is earlier than that of picture 2, yet the forward walk stops
    // there: the day only has to differ.
    const auto fromFile = [](int index) {
        return index == 3 ? QStringLiteral("2008-04-30") : QString();
    };
    EXPECT_EQ(FindOtherDay(names, 2, true, fromFile), 3);
}
