/*
 * Checks the jumps a picture list makes by reading its file names: by shooting day, by summary or
 * detail, to an unformatted name, and by typed initial. Each of these tests writes empty files
 * with chosen names, loads them, and follows the current picture from step to step. The last test
 * draws random pictures from a folder tree.
 */
#include "browser/PhotoList.h"
#include "browser/RandomPictureSet.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The filter and the folder must be set before Load. A failed assertion in here leaves only this
// helper, not the test that called it.
void LoadNames(const TempDir& dir, CPhotoList& list, const QStringList& titles)
{
    for (const QString& title : titles)
        ASSERT_TRUE(WriteFile(dir.File(title + ".jpg"), {}));
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
}

QString Current(CPhotoList& list)
{
    return list.GetCurrentBaseName();
}

} // namespace

TEST(PhotoListNames, ShootingDayStepsByTheDateKeyOfFormattedNames)
{
    TempDir dir;
    CPhotoList list;
    LoadNames(dir, list, {"2008-05-01+0001", "2008-05-01+0002", "2008-05-01z", "2008-05-02+0001"});
    // Positions count from 1. This pins the unformatted name between the two days, which the steps
    // below depend on.
    ASSERT_EQ(list.GetBaseName(3), QStringLiteral("2008-05-01z"));
    // An unformatted name after a name of the current day does not count ...
    EXPECT_TRUE(list.GoNextDay(nullptr));
    // From picture 1 the step passes picture 2, of the same day, and picture 3, which is
    // unformatted, and stops at picture 4.
    EXPECT_EQ(Current(list), QStringLiteral("2008-05-02+0001"));
    // ... but one directly after the current picture does.
    list.SetCurrent(2);
    EXPECT_TRUE(list.GoNextDay(nullptr));
    EXPECT_EQ(Current(list), QStringLiteral("2008-05-01z"));
    list.SetCurrent(4);
    EXPECT_FALSE(list.GoNextDay(nullptr));
    list.SetCurrent(2);
    // The only picture before number 2 is of the same day, so there is no earlier day to go to.
    EXPECT_FALSE(list.GoPrevDay(nullptr));
}

TEST(PhotoListNames, SummaryAndDetailJumpsNeedAFormattedCurrentName)
{
    TempDir dir;
    CPhotoList list;
    // The brackets hold a summary and a detail parted by a colon. The first two names share the
    // summary 西湖 and differ in detail, the third differs in both, and the last has neither.
    LoadNames(dir, list,
              {"2008-05-01+0001（西湖：断桥）", "2008-05-01+0002（西湖：雷峰塔）",
               "2008-05-01+0003（灵隐：大殿）", "DSC_0001"});
    ASSERT_TRUE(list.FindEntry("2008-05-01+0001（西湖：断桥）", "jpg"));
    EXPECT_TRUE(list.GoNextDifferentSummary());
    EXPECT_EQ(Current(list), QStringLiteral("2008-05-01+0003（灵隐：大殿）"));
    // One step back is enough here, because the neighbour's detail 雷峰塔 already differs from 大殿.
    EXPECT_TRUE(list.GoPrevDifferentDetail());
    EXPECT_EQ(Current(list), QStringLiteral("2008-05-01+0002（西湖：雷峰塔）"));
    ASSERT_TRUE(list.FindEntry("DSC_0001", "jpg"));
    // An unformatted name has no summary to compare with, so the jump is refused and the current
    // picture stays.
    EXPECT_FALSE(list.GoPrevDifferentSummary());
    EXPECT_EQ(Current(list), QStringLiteral("DSC_0001"));
    // The first unformatted name, counting the current picture itself.
    list.SetCurrent(1);
    EXPECT_TRUE(list.GoNextUnformatted(nullptr));
    EXPECT_EQ(Current(list), QStringLiteral("DSC_0001"));
    EXPECT_TRUE(list.GoNextUnformatted(nullptr));
    EXPECT_EQ(Current(list), QStringLiteral("DSC_0001"));
}

TEST(PhotoListNames, TypedInitialWrapsAndSkipsTheCurrentPicture)
{
    TempDir dir;
    CPhotoList list;
    LoadNames(dir, list, {"apple", "avocado", "banana", "（西湖：断桥）"});
    ASSERT_TRUE(list.FindEntry("avocado", "jpg"));
    // The search starts after avocado, finds no A in the two names behind it, and wraps round to
    // apple. The next call goes on from apple to avocado.
    EXPECT_EQ(list.FindNextByInitial('A'), CPhotoList::kMoved);
    EXPECT_EQ(Current(list), QStringLiteral("apple"));
    EXPECT_EQ(list.FindNextByInitial('A'), CPhotoList::kMoved);
    EXPECT_EQ(Current(list), QStringLiteral("avocado"));
    // An undated formatted name matches by its summary's pinyin initial (西 = X).
    EXPECT_EQ(list.FindNextByInitial('X'), CPhotoList::kMoved);
    EXPECT_EQ(Current(list), QStringLiteral("（西湖：断桥）"));
    EXPECT_EQ(list.FindNextByInitial('Z'), CPhotoList::kNothing);
}

TEST(RandomPictureSet, DrawsExistingJpegFilesOfTheTree)
{
    TempDir dir;
    QDir(dir.Path()).mkpath("a/b");
    WriteFile(dir.File("a/b/only.JPG"), {});
    WriteFile(dir.File("a/raw.cr2"), {});
    CRandomPictureSet set;
    set.Collect(dir.Path());
    ASSERT_EQ(set.GetCount(), 1);
    QString path;
    // With one file in the set every draw must give that file, so the repeats show that a draw
    // does not use it up.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(set.PickRandom(path));
        EXPECT_EQ(path, dir.File("a/b/only.JPG"));
    }
    QFile::remove(dir.File("a/b/only.JPG"));
    // The file was collected but is gone by now, so the draw fails rather than hand out a dead
    // path.
    EXPECT_FALSE(set.PickRandom(path));
    CRandomPictureSet empty;
    EXPECT_FALSE(empty.PickRandom(path));
}
