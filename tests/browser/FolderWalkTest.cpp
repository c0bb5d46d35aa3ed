/*
 * Checks moving from a folder to its next or previous sibling with pictures, and collecting all
 * folders below a root. Each test builds a small tree in a temporary directory and compares full
 * paths. An empty string is the answer when there is no folder to move to. Listing and moving
 * share one order, so the result of ListSubfolders can be used to predict the neighbours.
 */
#include "browser/FolderWalk.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FolderWalk, NeighboursAreTheNaturalSiblingsHoldingJpegPictures)
{
    TempDir dir;
    // In natural order these are a1, a2, a10, raw, z. The folder a2 stays empty, so the step from
    // a1 must pass over it and land on a10.
    for (const char* name : {"a1", "a2", "a10", "raw", "z"})
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QString::fromLatin1(name)));
    // The files have no content, so the extension alone qualifies a folder, and "JPEG" in capitals
    // counts as well.
    for (const char* name : {"a1/x.jpg", "a10/y.JPEG", "raw/r.cr2", "z/p.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), {}));
    EXPECT_EQ(GetNextPictureFolder(dir.File("a1")), dir.File("a10"));
    EXPECT_EQ(GetPrevPictureFolder(dir.File("a10")), dir.File("a1"));
    // The RAW-only folder "raw" is passed over in both directions.
    EXPECT_EQ(GetNextPictureFolder(dir.File("a10")), dir.File("z"));
    EXPECT_EQ(GetPrevPictureFolder(dir.File("z")), dir.File("a10"));
    EXPECT_EQ(GetNextPictureFolder(dir.File("z")), QString());
    EXPECT_EQ(GetPrevPictureFolder(dir.File("a1")), QString());
    // The root has no siblings, and a folder that does not exist has no neighbours; both give an
    // empty string, not an error.
    EXPECT_EQ(GetNextPictureFolder("/"), QString());
    EXPECT_EQ(GetPrevPictureFolder(dir.File("absent")), QString());
}

// "P/x" and "P/X" are two folders: moving on from either starts at its own place.
TEST(FolderWalk, FoldersWhoseNamesDifferInCaseAreNeighbours)
{
    TempDir dir;
    // Needs a file system that tells case apart; elsewhere the second mkdir would fail.
    for (const char* name : {"X", "x", "y"})
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QString::fromLatin1(name)));
    for (const char* name : {"X/a.jpg", "x/a.jpg", "y/a.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), {}));
    // The natural order puts "x" and "X" side by side.
    const CFolderSet siblings = ListSubfolders(dir.File("y"), true);
    const QStringList order(siblings.begin(), siblings.end());
    ASSERT_EQ(order.size(), 3);
    // Only the place of "y" is fixed. Which of "x" and "X" comes first is read from the list, so
    // the steps below hold either way.
    ASSERT_EQ(order[2], dir.File("y"));
    EXPECT_EQ(GetNextPictureFolder(order[0]), order[1]);
    EXPECT_EQ(GetNextPictureFolder(order[1]), order[2]);
    EXPECT_EQ(GetPrevPictureFolder(order[2]), order[1]);
    EXPECT_EQ(GetPrevPictureFolder(order[1]), order[0]);
    EXPECT_EQ(GetPrevPictureFolder(order[0]), QString());
}

TEST(FolderWalk, CollectEntersLinkedFoldersAndStopsOnlyAtALoop)
{
    TempDir dir;
    const QDir root(dir.File("tree"));
    ASSERT_TRUE(QDir().mkpath(dir.File("tree/a")));
    ASSERT_TRUE(QDir().mkpath(dir.File("tree/b/c")));
    ASSERT_TRUE(QDir().mkpath(dir.File("elsewhere/x/y")));
    // A link out of the tree is entered; links to an ancestor or to a folder
    // walked already are listed but not entered again.
    ASSERT_TRUE(QFile::link(dir.File("elsewhere/x"), dir.File("tree/ext")));
    ASSERT_TRUE(QFile::link(dir.File("tree"), dir.File("tree/b/c/up")));
    ASSERT_TRUE(QFile::link(dir.File("tree/b/c"), dir.File("tree/a/c again")));
    ASSERT_TRUE(QFile::link(dir.File("tree"), dir.File("elsewhere/x/y/back")));
    ASSERT_TRUE(QFile::link(dir.File("elsewhere/x"), dir.File("elsewhere/x/y/self")));
    CFolderSet folders;
    CollectSubfolders(root.path(), folders);
    // Folders reached through a link keep the link's path: ext/y, not elsewhere/x/y. What lies in
    // b/c is listed once, as b/c/up; there is no "a/c again/up", because that link was not
    // entered.
    EXPECT_EQ(folders, CFolderSet({
                           root.filePath("a"),
                           root.filePath("a/c again"),
                           root.filePath("b"),
                           root.filePath("b/c"),
                           root.filePath("b/c/up"),
                           root.filePath("ext"),
                           root.filePath("ext/y"),
                           root.filePath("ext/y/back"),
                           root.filePath("ext/y/self"),
                       }));
    // b/c is the only folder in b, so it is alone in its list; its own child "up" does not belong
    // there.
    EXPECT_EQ(ListSubfolders(dir.File("tree/b/c"), true), CFolderSet({dir.File("tree/b/c")}));
}

TEST(FolderWalk, TemporaryFilesOfAnInterruptedSaveAreNoPictures)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("b")));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("c")));
    ASSERT_TRUE(WriteFile(dir.File("a/x.jpg"), {}));
    // This file has content while the real pictures are empty, so b is passed over because of the
    // file's name, not for lack of data.
    ASSERT_TRUE(WriteFile(dir.File("b/.~ov4242-k3j9q0x1.tmp"), "\xFF\xD8\xFF"));
    ASSERT_TRUE(WriteFile(dir.File("c/y.jpg"), {}));
    EXPECT_EQ(GetNextPictureFolder(dir.File("a")), dir.File("c"));
}
