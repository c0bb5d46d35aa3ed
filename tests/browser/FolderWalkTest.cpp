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
    for (const char* name : {"a1", "a2", "a10", "raw", "z"})
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QString::fromLatin1(name)));
    for (const char* name : {"a1/x.jpg", "a10/y.JPEG", "raw/r.cr2", "z/p.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), {}));
    EXPECT_EQ(GetNextPictureFolder(dir.File("a1")), dir.File("a10"));
    EXPECT_EQ(GetPrevPictureFolder(dir.File("a10")), dir.File("a1"));
    // The RAW-only folder "raw" is passed over in both directions.
    EXPECT_EQ(GetNextPictureFolder(dir.File("a10")), dir.File("z"));
    EXPECT_EQ(GetPrevPictureFolder(dir.File("z")), dir.File("a10"));
    EXPECT_EQ(GetNextPictureFolder(dir.File("z")), QString());
    EXPECT_EQ(GetPrevPictureFolder(dir.File("a1")), QString());
    EXPECT_EQ(GetNextPictureFolder("/"), QString());
    EXPECT_EQ(GetPrevPictureFolder(dir.File("absent")), QString());
}

TEST(FolderWalk, CollectsTheWholeTreeOnceEvenWithALinkLoop)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkpath("b/c"));
    ASSERT_TRUE(QDir(dir.Path()).mkpath("a"));
    ASSERT_TRUE(QFile::link(dir.Path(), dir.File("b/c/up")));
    CFolderSet folders;
    CollectSubfolders(dir.Path(), folders);
    EXPECT_EQ(folders, CFolderSet({dir.File("a"), dir.File("b"), dir.File("b/c"),
                                   dir.File("b/c/up")}));
    EXPECT_EQ(ListSubfolders(dir.File("b/c"), true), CFolderSet({dir.File("b/c")}));
}

TEST(FolderWalk, TemporaryFilesOfAnInterruptedSaveAreNoPictures)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("b")));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("c")));
    ASSERT_TRUE(WriteFile(dir.File("a/x.jpg"), {}));
    ASSERT_TRUE(WriteFile(dir.File("b/.~ov4242-k3j9q0x1.tmp"), "\xFF\xD8\xFF"));
    ASSERT_TRUE(WriteFile(dir.File("c/y.jpg"), {}));
    EXPECT_EQ(GetNextPictureFolder(dir.File("a")), dir.File("c"));
}
