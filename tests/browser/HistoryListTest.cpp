#include "browser/HistoryList.h"

#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using testing_support::TempDir;

namespace {

// count existing folders f0 .. f(count-1) below the temporary folder.
QStringList MakeFolders(const TempDir& dir, int count)
{
    QStringList folders;
    for (int i = 0; i < count; ++i) {
        const QString folder = dir.File(QStringLiteral("f%1").arg(i));
        QDir().mkpath(folder);
        folders << folder;
    }
    return folders;
}

} // namespace

TEST(HistoryList, TheTwentyFirstFolderDropsTheOldestRecentOne)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 22);
    CHistoryList lists;
    lists.Remember(folders[0]);
    ASSERT_EQ(lists.ToggleFavourite(folders[0]), CHistoryList::kToggled);
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(lists.Remember(folders[i]), CHistoryList::kAdded);
    QString dropped;
    EXPECT_EQ(lists.Remember(folders[20], &dropped), CHistoryList::kReplaced);
    EXPECT_EQ(dropped, folders[1]); // the favourite f0 is never dropped
    EXPECT_TRUE(lists.IsFavourite(folders[0]));
    EXPECT_FALSE(lists.IsKnown(folders[1]));
    // Opening a listed folder again moves it to the end without a second entry.
    EXPECT_EQ(lists.Remember(folders[2]), CHistoryList::kKept);
    EXPECT_EQ(lists.Recent().back(), folders[2]);
    EXPECT_EQ(lists.Recent().size(), 19u);
    // A folder whose name differs only in case is another folder.
    EXPECT_FALSE(lists.IsKnown(folders[2].toUpper()));
    EXPECT_EQ(lists.Remember(folders[2].toUpper()), CHistoryList::kReplaced);
    EXPECT_EQ(lists.Recent().back(), folders[2].toUpper());
}

// The font folder is never a recent folder; one whose name differs from it
// only in case is a folder like any other.
TEST(HistoryList, OnlyTheFontFolderOfItsExactNameIsLeftOut)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 1);
    CHistoryList lists;
    lists.SetFontFolder(folders[0]);
    EXPECT_EQ(lists.Remember(folders[0]), CHistoryList::kKept);
    EXPECT_FALSE(lists.IsKnown(folders[0]));
    const QString other = dir.File(QStringLiteral("F0"));
    ASSERT_TRUE(QDir().mkpath(other));
    EXPECT_EQ(lists.Remember(other), CHistoryList::kAdded);
    EXPECT_TRUE(lists.IsKnown(other));
}

TEST(HistoryList, FavouritesStopAtNineteen)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 20);
    CHistoryList lists;
    for (const QString& folder : folders)
        lists.Remember(folder);
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(lists.ToggleFavourite(folders[i]), CHistoryList::kToggled);
    EXPECT_EQ(lists.ToggleFavourite(folders[19]), CHistoryList::kFavouritesFull);
    EXPECT_FALSE(lists.IsFavourite(folders[19]));
    EXPECT_FALSE(lists.RemoveRecent(folders[0])); // a favourite is not removed
    EXPECT_TRUE(lists.RemoveRecent(folders[19]));
}

TEST(HistoryList, ProfileKeepsFavouritesWithAPlusAndDropsMissingFolders)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 3);
    {
        CHistoryList lists;
        for (const QString& folder : folders)
            lists.Remember(folder);
        lists.ToggleFavourite(folders[2]);
        lists.Save();
    }
    EXPECT_EQ(CProfile::GetString("HistroyTree0"), u'+' + folders[2]);
    EXPECT_EQ(CProfile::GetString("HistroyTree1"), folders[0]);
    EXPECT_EQ(CProfile::GetString("HistroyTree3"), QString());
    QDir(folders[1]).removeRecursively();
    CHistoryList loaded;
    loaded.Load();
    EXPECT_EQ(loaded.Favourites(), std::vector<QString>({folders[2]}));
    EXPECT_EQ(loaded.Recent(), std::vector<QString>({folders[0]}));
    CHistoryList copy;
    copy.LoadFrom(loaded);
    EXPECT_TRUE(copy.IsFavourite(folders[2]));
}
