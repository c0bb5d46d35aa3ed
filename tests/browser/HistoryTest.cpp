/*
 * Checks two browsing histories: the back and forward list of visited folders, and the last
 * picture remembered for each folder, which the profile keeps between runs. Tests about order and
 * limits use made-up paths, since nothing is read from disk for them. Tests that skip emptied
 * folders or drop missing pictures build real files in a temporary folder and delete some halfway
 * through.
 */
#include "browser/FolderHistory.h"
#include "browser/PhotoHistory.h"

#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

CExtensionSet JpegFilter()
{
    return {QStringLiteral("jpg")};
}

} // namespace

TEST(FolderHistory, NewVisitCutsTheForwardHistory)
{
    CFolderHistory history;
    for (const char* folder : {"/A", "/B", "/C"})
        EXPECT_TRUE(history.Visit(QString::fromLatin1(folder)));
    // Three visits leave the cursor on /C at index 2. Two steps back reach index 0, where a
    // further step gives a null string and leaves the cursor alone.
    EXPECT_EQ(history.GoPrev(), QStringLiteral("/B"));
    EXPECT_EQ(history.GoPrev(), QStringLiteral("/A"));
    EXPECT_FALSE(history.CanGoPrev());
    EXPECT_EQ(history.GoPrev(), QString());
    EXPECT_EQ(history.PeekNext(), QStringLiteral("/B"));
    // A visit from index 0 drops /B and /C, which lie after the cursor, before it appends /D.
    EXPECT_TRUE(history.Visit(QStringLiteral("/D")));
    EXPECT_EQ(history.GetFolders(), std::vector<QString>({"/A", "/D"}));
    EXPECT_EQ(history.GetCursor(), 1);
    EXPECT_FALSE(history.CanGoNext());
    // Revisiting the current folder records nothing; "/d" is another folder.
    EXPECT_FALSE(history.Visit(QStringLiteral("/D")));
    EXPECT_FALSE(history.Visit(QString()));
    EXPECT_TRUE(history.Visit(QStringLiteral("/d")));
    EXPECT_EQ(history.GoPrev(), QStringLiteral("/D"));
}

TEST(FolderHistory, KeepsAtMostThirtyThreeFolders)
{
    CFolderHistory history;
    for (int i = 0; i < 40; ++i)
        history.Visit(QStringLiteral("/f%1").arg(i));
    // Of f0 to f39 the first 40 - 33 = 7 fall off the front. The cursor follows to the last entry,
    // f39, so the one before it is f38.
    ASSERT_EQ(history.GetFolders().size(), 33u);
    EXPECT_EQ(history.GetFolders().front(), QStringLiteral("/f7"));
    EXPECT_EQ(history.PeekPrev(), QStringLiteral("/f38"));
}

TEST(FolderHistory, ViewedStepsPassOverBrowsedAndEmptiedFolders)
{
    TempDir dir;
    const QStringList names = {"viewed", "browsed", "emptied", "current"};
    for (const QString& name : names) {
        QDir(dir.Path()).mkdir(name);
        ASSERT_TRUE(WriteFile(dir.File(name + "/a.jpg"), {}));
    }
    CFolderHistory history;
    for (const QString& name : names)
        history.Visit(dir.File(name));
    history.MarkViewed(dir.File("viewed"));
    history.MarkViewed(dir.File("emptied"));
    // This folder stays marked as viewed but holds no file the filter accepts. The step back from
    // index 3 therefore passes it at 2, passes the unmarked one at 1, and lands on 0.
    QFile::remove(dir.File("emptied/a.jpg"));
    EXPECT_EQ(history.GoPrevViewedFolder(JpegFilter()), dir.File("viewed"));
    EXPECT_EQ(history.GetCursor(), 0);
    // With no viewed folder left in either direction the answer is null and the cursor must not
    // drift.
    EXPECT_EQ(history.GoPrevViewedFolder(JpegFilter()), QString());
    EXPECT_EQ(history.GoNextViewedFolder(JpegFilter()), QString());
    EXPECT_EQ(history.GetCursor(), 0);
}

TEST(PhotoHistory, DropsTheLeastRecentFolderAndSharesOneEntryPerFolder)
{
    CPhotoHistory history;
    for (int i = 0; i < 31; ++i)
        history.Set(QStringLiteral("/f%1").arg(i), QStringLiteral("x.jpg"));
    EXPECT_EQ(history.GetCount(), 30);
    EXPECT_EQ(history.GetLastPhoto("/f0"), QString());
    // Without this renewal f1 would be the oldest of the 30 entries and would go when f31 arrives;
    // now f2 goes instead.
    history.Set("/f1", "y.jpg"); // moves f1 to the most recent place
    history.Set("/f31", "z.jpg");
    EXPECT_EQ(history.GetLastPhoto("/f1"), QStringLiteral("y.jpg"));
    EXPECT_EQ(history.GetLastPhoto("/f2"), QString());
    // "/F1" is a folder of its own: its last picture never stands for f1's.
    EXPECT_EQ(history.GetLastPhoto("/F1"), QString());
    history.Set("/F1", "Y.jpg");
    EXPECT_EQ(history.GetLastPhoto("/F1"), QStringLiteral("Y.jpg"));
    EXPECT_EQ(history.GetLastPhoto("/f1"), QStringLiteral("y.jpg"));
    EXPECT_FALSE(history.Set(QString(), "a.jpg"));
}

TEST(PhotoHistory, SurvivesARestartForAFolderWithCapitals)
{
    TempDir dir;
    const QString folder = dir.File("Holiday Photos");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(WriteFile(folder + "/IMG_0002.JPG", {}));
    ASSERT_TRUE(WriteFile(dir.File("gone.jpg"), {}));
    {
        // The scope ends this object before the next one is made, so the second must find the
        // pictures without any Remember call of its own.
        CPhotoHistory history;
        history.Remember(folder, "IMG_0002", "JPG");
        history.Remember(dir.Path(), "gone", "jpg");
    }
    EXPECT_EQ(CProfile::GetString("HistroyPhoto0"), folder + "/IMG_0002.JPG");
    // The entry under key 1 now names a missing file. The second object must leave it out, and its
    // key must be empty once that object is gone.
    QFile::remove(dir.File("gone.jpg"));
    {
        CPhotoHistory history;
        EXPECT_EQ(history.GetLastPhoto(folder), QStringLiteral("IMG_0002.JPG"));
        // "holiday photos" would be another folder, with a last picture of its own.
        EXPECT_EQ(history.GetLastPhoto(folder.toLower()), QString());
        EXPECT_EQ(history.GetLastPhoto(dir.Path()), QString());
        EXPECT_EQ(history.GetCount(), 1);
    }
    EXPECT_EQ(CProfile::GetString("HistroyPhoto1"), QString());
}
