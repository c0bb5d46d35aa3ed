/*
 * Checks the path helpers in two groups. The first works on the text of a path: cutting it into
 * folder, name, title and extension, finding parents, and deriving backup and companion paths,
 * with no file needed. The second asks the file system, so those tests create files in a temporary
 * folder first. The icon test also depends on the order of its calls, because a cache keeps what
 * earlier calls entered.
 */
#include "base/PathUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

using testing_support::TempDir;
using testing_support::WriteFile;

// The extension starts at the last dot of the name, so ".hidden" has an empty title, and a dot in
// a folder ("/p.d/name") does not count. The folder loses its trailing slashes, as
// "//double//x.png" gives "//double", but the root stays "/".
TEST(PathUtils, CutsPaths)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
        const char* ext;
    };
    const Case cases[] = {
        {"/photos/2008/a.jpg", "/photos/2008", "a.jpg", "a", ".jpg"},
        {"/a.b.JPG", "/", "a.b.JPG", "a.b", ".JPG"},
        {"a.jpg", "", "a.jpg", "a", ".jpg"},
        {"/p/noext", "/p", "noext", "noext", ""},
        {"/p/dot.", "/p", "dot.", "dot", "."},
        {"/p/.hidden", "/p", ".hidden", "", ".hidden"},
        {"/p.d/name", "/p.d", "name", "name", ""},
        {"//double//x.png", "//double", "x.png", "x", ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileFolder(c.path), c.folder);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileExt(c.path), c.ext);
        QString folder, name, title, ext;
        EXPECT_TRUE(SplitFolderAndName(c.path, folder, name));
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(SplitTitleAndExt(c.path, title, ext));
        EXPECT_EQ(title, c.title);
        // GetFileExt keeps the dot and SplitTitleAndExt drops it; mid(1) turns "." and "" both
        // into an empty string.
        EXPECT_EQ(ext, QString(c.ext).mid(1));
    }
}

TEST(PathUtils, ParentsAndLastParts)
{
    // A trailing slash is ignored, so "/a/b/" and "/a/b" share a parent. The root and a bare name
    // have none, which is an empty string.
    const std::pair<const char*, const char*> parents[] = {
        {"/a/b/", "/a"}, {"/a/b", "/a"}, {"/a", "/"}, {"/", ""}, {"ab", ""}, {"a/b", "a"},
    };
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(GetParentFolder(path), parent) << path;
    EXPECT_EQ(GetPathLastPart("/a/b"), "b");
    EXPECT_EQ(GetPathLastPart("ab"), "ab");
    // Here the part after the last slash is taken as it is, hence empty, whereas GetLastFolderName
    // looks past a trailing slash.
    EXPECT_EQ(GetPathLastPart("/a/b/"), "");
    EXPECT_EQ(GetLastFolderName("/a/b/"), "b");
    EXPECT_EQ(GetLastFolderName("/a/b"), "b");
}

TEST(PathUtils, BackupAndCompanionPaths)
{
    EXPECT_EQ(GetBackupPath("/p/x.jpg"), "/p/PS/x.jpg");
    EXPECT_EQ(GetBackupPath("/x.jpg"), "/PS/x.jpg");
    EXPECT_EQ(GetCompanionPath("/a/IMG_0001.CR2"), "/a/IMG_0001.thm");
    EXPECT_EQ(GetCompanionPath("/a/IMG_0001.crw"), "/a/IMG_0001.thm");
    EXPECT_EQ(GetCompanionPath("/a/IMG_0001.jpg"), "");
    // The whole extension must match, and it needs its dot: neither "crw2" nor a file named just
    // "cr2" has a companion.
    EXPECT_EQ(GetCompanionPath("/a/IMG_0001.crw2"), "");
    EXPECT_EQ(GetCompanionPath("/a/cr2"), "");
}

TEST(PathUtils, FindsCompanionAndBackupByTitleWithExtensionInAnyCase)
{
    // The files below need a case-sensitive file system, since "a.jpg" and "A.jpg", and "PS" and
    // "ps", must exist side by side. Titles have to match exactly, while the extension may differ
    // in case: "IMG_0001.CR2" finds "IMG_0001.THM" but "IMG_0002.CR2" does not find
    // "img_0002.thm".
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("IMG_0001.CR2"), "raw"));
    ASSERT_TRUE(WriteFile(dir.File("IMG_0001.THM"), "thumb"));
    ASSERT_TRUE(WriteFile(dir.File("IMG_0002.CR2"), "raw"));
    ASSERT_TRUE(WriteFile(dir.File("img_0002.thm"), "another picture's thumb"));
    ASSERT_TRUE(QDir(dir.Path()).mkpath("PS"));
    ASSERT_TRUE(WriteFile(dir.File("PS/IMG_0001.cr2"), "backup"));
    ASSERT_TRUE(WriteFile(dir.File("PS/img_0002.CR2"), "another picture's backup"));
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), "a"));
    ASSERT_TRUE(WriteFile(dir.File("A.jpg"), "A"));
    ASSERT_TRUE(WriteFile(dir.File("PS/A.jpg"), "A's backup"));
    // "ps" is a folder of the user's, not the one of backups the program writes.
    ASSERT_TRUE(QDir(dir.Path()).mkpath("ps"));
    ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "b"));
    ASSERT_TRUE(WriteFile(dir.File("ps/b.jpg"), "the user's own"));
    ASSERT_TRUE(WriteFile(dir.File("ps/a.jpg"), "the user's own"));
    EXPECT_EQ(FindCompanionFile(dir.File("IMG_0001.CR2")), dir.File("IMG_0001.THM"));
    EXPECT_EQ(FindCompanionFile(dir.File("IMG_0002.CR2")), "");
    // The THM file exists, but a jpg is not a kind of picture that has a companion.
    EXPECT_EQ(FindCompanionFile(dir.File("IMG_0001.jpg")), "");
    EXPECT_EQ(FindBackupFile(dir.File("IMG_0001.CR2")), dir.File("PS/IMG_0001.cr2"));
    EXPECT_EQ(FindBackupFile(dir.File("IMG_0002.CR2")), "");
    // "PS/A.jpg" belongs to another title and "ps/a.jpg" lies in the wrong folder, so neither
    // counts.
    EXPECT_EQ(FindBackupFile(dir.File("a.jpg")), "");
    EXPECT_EQ(FindBackupFile(dir.File("A.jpg")), dir.File("PS/A.jpg"));
    EXPECT_EQ(FindBackupFile(dir.File("b.jpg")), "");
}

TEST(PathUtils, ViewablePaths)
{
    struct Case
    {
        const char* path;
        bool viewable;
        const char* folder;
        const char* title;
        const char* ext;
    };
    const Case cases[] = {
        {"/f/x.TTF", true, "/f", "x", "TTF"},   {"/f/x.nrw", true, "/f", "x", "nrw"},
        {"/f/x.Jpeg", true, "/f", "x", "Jpeg"}, {"/f/x.", false, "/f", "x", ""},
        {"/f/x.txt", false, "/f", "x", "txt"},  {"/x.png", true, "/", "x", "png"},
        {"x.gif", true, "", "x", "gif"},        {"/f/fon.fon", false, "/f", "fon", "fon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString folder, title, ext;
        // The parts are compared for refused paths too, so the split has to be done whatever the
        // answer.
        EXPECT_EQ(SplitViewablePath(c.path, folder, title, ext), c.viewable);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(ext, c.ext);
    }
}

TEST(PathUtils, FileSizeTexts)
{
    // Units step by 1024 and the unit is chosen before rounding: 1048575 is still below 1M, so it
    // is shown in K, where 1023.999 rounds to 1024.0. Nothing follows G, so 5 TiB reads 5120.0G.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0BYTE"},
        {1023, "1023BYTE"},
        {1024, "1.0K"},
        {1536, "1.5K"},
        {1048575, "1024.0K"},
        {1048576, "1.0M"},
        {1073741823, "1024.0M"},
        {1073741824, "1.0G"},
        {4294967296ULL, "4.0G"}, // 4 GiB: nothing of it in the low 32 bits
        {4294967296ULL + 1536, "4.0G"},
        {5ULL << 40, "5120.0G"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
}

TEST(PathUtils, FontsFolderIsTheUsersDataFonts)
{
    EXPECT_EQ(GetFontsFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/fonts");
}

TEST(PathUtils, RemovableMedia)
{
    TempDir dir;
    EXPECT_FALSE(IsOnRemovableMedia(dir.Path()));         // exists
    EXPECT_FALSE(IsOnRemovableMedia(dir.File("gone/x"))); // a deleted folder on a fixed disk
    EXPECT_FALSE(IsOnRemovableMedia(""));
    // A disc's mount folder that is gone.
    EXPECT_TRUE(IsOnRemovableMedia("/media/nobody-orvanta/DISC/DCIM"));
    EXPECT_TRUE(IsOnRemovableMedia("/run/media/nobody-orvanta/STICK"));
}

TEST(PathUtils, FileTimesAsDates)
{
    EXPECT_EQ(FileTimeToOleDate(platform::FileTime{}).GetStatus(), COleDateTime::invalid);
    const QDateTime local(QDate(2009, 3, 1), QTime(10, 20, 30));
    // The time goes in as UTC and must come out as local time, so the expected text holds in any
    // time zone.
    const COleDateTime date = FileTimeToOleDate(platform::FileTimeFromQDateTime(local.toUTC()));
    EXPECT_EQ(date.Format(u"%Y-%m-%d %H:%M:%S"), "2009-03-01 10:20:30");

    TempDir dir;
    const QString path = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(path, "12345"));
    EXPECT_EQ(GetFileLength(path), 5u);
    // A missing file yields length 0 rather than an error value.
    EXPECT_EQ(GetFileLength(dir.File("missing")), 0u);
    platform::FileTime written;
    EXPECT_TRUE(GetFileWriteTime(path, &written));
    EXPECT_NE(written.ticks, 0u);
}

TEST(PathUtils, IconIndexesAreCachedByExactExtension)
{
    const int jpg = GetFileIconIndex("/nowhere/a.jpg");
    // Folder and title do not matter, and neither file has to exist: the extension alone picks the
    // icon.
    EXPECT_EQ(GetFileIconIndex("/elsewhere/b.jpg"), jpg);
    EXPECT_EQ(GetCachedIconIndex("jpg"), jpg);
    const int png = GetFileIconIndex("/nowhere/a.png");
    EXPECT_NE(png, jpg);
    // An extension not asked for yet is entered with the generic icon.
    EXPECT_EQ(GetCachedIconIndex("xyz-orvanta"), 0);
    EXPECT_EQ(GetFileIconIndex("/a.xyz-orvanta"), 0);
    // "JPG" is a key of its own: once entered with 0 it stays 0.
    EXPECT_EQ(GetCachedIconIndex("JPG"), 0);
    // The lookup by file finds the 0 entered just above and does not work out the icon again, so
    // the order of these two calls matters.
    EXPECT_EQ(GetFileIconIndex("/a.JPG"), 0);
    // "PNG" asked first by a file: the kind of file decides, one list entry per icon.
    EXPECT_EQ(GetFileIconIndex("/a.PNG"), png);
}
