/*
 * Checks copying, moving, attributes and name lookup on real files in temporary folders, by what
 * is left on the disk: contents, mode, time and the full list of names. Most failures are natural
 * ones, such as a taken name or a missing source; a source that cannot be deleted and a rename
 * that cannot be undone are set up beforehand by FailSourceDeletesOf and FailNextWriteStep, and
 * ClearMoveFailures ends them. Tests across file systems use a folder in /dev/shm, and leave that
 * part out where it cannot be had.
 */
#include "platform/FileOps.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileOps, CopyReplacesTheTargetAndKeepsTimeAndMode)
{
    TempDir dir;
    const QString src = dir.File("a.jpg");
    const QString dst = dir.File("b.jpg");
    ASSERT_TRUE(WriteFile(src, "new contents"));
    ASSERT_TRUE(WriteFile(dst, "old"));
    // A time long past and in whole seconds: a copy that took the current time would show, and a
    // file system with coarse times still keeps it exactly.
    const QDateTime old(QDate(2005, 6, 7), QTime(8, 9, 10), Qt::UTC);
    {
        // The time is set before the mode, because opening for writing needs the permission that
        // 0444 takes away.
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ::chmod(QFile::encodeName(src).constData(), 0444);
    ::chmod(QFile::encodeName(dst).constData(), 0444); // a read-only target is replaced too

    // With true as the last argument a taken name is refused, and errno tells why; with false,
    // further down, the target is replaced.
    EXPECT_FALSE(CopyFile(src, dst, true));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(dst), QByteArray("old"));
    // Onto a free name: whole under its name, with the source's mode and time.
    ASSERT_TRUE(CopyFile(src, dir.File("c.jpg"), true));
    EXPECT_EQ(ReadFile(dir.File("c.jpg")), QByteArray("new contents"));
    EXPECT_EQ(QFileInfo(dir.File("c.jpg")).lastModified().toUTC(), old);
    // Removed again so that the list of names at the end holds just the source and the target.
    ASSERT_TRUE(QFile::remove(dir.File("c.jpg")));
    ASSERT_TRUE(CopyFile(src, dst, false));
    EXPECT_EQ(ReadFile(dst), QByteArray("new contents"));
    EXPECT_EQ(QFileInfo(dst).lastModified().toUTC(), old);
    struct stat st
    {
    };
    ::stat(QFile::encodeName(dst).constData(), &st);
    // Only the permission bits are compared, as st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // No temporary file is left behind.
    EXPECT_EQ(dir.Entries(), QStringList({"a.jpg", "b.jpg"}));
}

TEST(FileOps, FailedCopyLeavesTargetAndNoTemporaryFile)
{
    TempDir dir;
    const QString dst = dir.File("b.jpg");
    ASSERT_TRUE(WriteFile(dst, "old"));
    EXPECT_FALSE(CopyFile(dir.File("missing.jpg"), dst, false));
    EXPECT_FALSE(CopyFile(dir.Path(), dst, false)); // a folder is not copied
    // The source is good here, but the folder of the target does not exist.
    EXPECT_FALSE(CopyFile(dst, dir.File("no/such/folder.jpg"), false));
    EXPECT_EQ(ReadFile(dst), QByteArray("old"));
    // An exact list of names also shows that none of the three failures made a new file.
    EXPECT_EQ(dir.Entries(), QStringList({"b.jpg"}));
}

TEST(FileOps, MoveRenamesRefusesOrReplaces)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), "a"));
    ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "b"));
    EXPECT_FALSE(MoveFile(dir.File("a.jpg"), dir.File("b.jpg"), false));
    EXPECT_EQ(ReadFile(dir.File("b.jpg")), QByteArray("b"));
    ASSERT_TRUE(MoveFile(dir.File("a.jpg"), dir.File("b.jpg"), true));
    EXPECT_EQ(ReadFile(dir.File("b.jpg")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(dir.File("a.jpg")));
    // Only the case changes.
    ASSERT_TRUE(MoveFile(dir.File("b.jpg"), dir.File("B.JPG"), false));
    EXPECT_EQ(dir.Entries(), QStringList({"B.JPG"}));
    // Leave to replace the target does not help when the source is missing.
    EXPECT_FALSE(MoveFile(dir.File("gone.jpg"), dir.File("x.jpg"), true));
}

// A run's moves through the folders it holds: onto a free name the file goes,
// onto a taken one nothing does; across file systems the copy takes over.
// Should another program put a folder in the place of the run's folder, the
// run still moves the picture it listed, from the folder it began in, and
// never the stranger now under the same name.
TEST(FileOps, MovesThroughHeldFoldersStayInTheFoldersTheRunBeganIn)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("b")));
    // Each file holds its own path as its contents, so a later read tells which file has arrived,
    // whatever its name is by then.
    for (const char* name : {"a/1.jpg", "a/2.jpg", "a/3.jpg", "a/4.cr2"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), name));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("b/2.jpg")), "taken"));
    // One object serves all the moves below. The first move from folder a comes before that folder
    // is renamed, which is what lets the last move still reach the folder the run began in.
    COpenFolders folders;
    const auto move = [&](const char* from, const QString& to) {
        return MoveFile(dir.File(QString::fromLatin1(from)), to, false, MoveSource::Regular,
                        &folders);
    };

    ASSERT_TRUE(move("a/1.jpg", dir.File(QStringLiteral("b/1.jpg"))));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/1.jpg"))), "a/1.jpg");
    // Cleared first, so that the EEXIST below can only come from this move.
    errno = 0;
    EXPECT_FALSE(move("a/2.jpg", dir.File(QStringLiteral("b/2.jpg"))));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("a/2.jpg"))), "a/2.jpg");
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/2.jpg"))), "taken");

    QTemporaryDir other(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
    if (other.isValid()) {
        ASSERT_TRUE(move("a/4.cr2", other.filePath(QStringLiteral("4.cr2"))));
        EXPECT_EQ(ReadFile(other.filePath(QStringLiteral("4.cr2"))), "a/4.cr2");
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a/4.cr2"))));
    }

    // From here on the name a belongs to a new folder with a 3.jpg of its own, while the folder
    // used so far is called a-moved.
    ASSERT_TRUE(QDir(dir.Path()).rename(QStringLiteral("a"), QStringLiteral("a-moved")));
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("a/3.jpg")), "stranger"));
    // The path names a/3.jpg, yet the file must come out of a-moved: the contents read "a/3.jpg"
    // at the target, the stranger stays, and a-moved has lost its picture.
    ASSERT_TRUE(move("a/3.jpg", dir.File(QStringLiteral("b/3.jpg"))));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/3.jpg"))), "a/3.jpg");
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("a/3.jpg"))), "stranger");
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("a-moved/3.jpg"))));
}

// A relative link moved to another folder points there at the picture it
// pointed at, not at a picture of the same name in the new folder; it stays
// a link, and in its own folder it moves as it is.
TEST(FileOps, AMovedLinkPointsAtThePictureItPointedAt)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("b")));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("A3.jpg")), "picture A3"));
    // The trap: were the link moved with its text unchanged, A3.jpg would lead to this file from
    // inside b.
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("b/A3.jpg")), "another picture"));
    const auto link = [&](const char* name) {
        // The link's text is a bare name, which is looked up from the folder the link lies in, not
        // from the current folder.
        return ::symlink("A3.jpg", QFile::encodeName(dir.File(QString::fromLatin1(name)))) == 0;
    };
    ASSERT_TRUE(link("S.jpg"));
    ASSERT_TRUE(link("T.jpg"));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("b/T.jpg")), "taken"));

    ASSERT_TRUE(
        MoveFile(dir.File(QStringLiteral("S.jpg")), dir.File(QStringLiteral("b/S.jpg")), false));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("S.jpg"))));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("b/S.jpg"))).isSymLink());
    // Reading follows the link, so the contents tell which picture it points at; the check before
    // shows that it is still a link and not a copy.
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/S.jpg"))), "picture A3");

    // Onto a taken name nothing moves; replacing, the link takes the name.
    EXPECT_FALSE(
        MoveFile(dir.File(QStringLiteral("T.jpg")), dir.File(QStringLiteral("b/T.jpg")), false));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("T.jpg"))).isSymLink());
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/T.jpg"))), "taken");
    ASSERT_TRUE(
        MoveFile(dir.File(QStringLiteral("T.jpg")), dir.File(QStringLiteral("b/T.jpg")), true));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/T.jpg"))), "picture A3");

    // S.jpg already leads out of b after its first move; a rename within b must leave that as it
    // is.
    ASSERT_TRUE(
        MoveFile(dir.File(QStringLiteral("b/S.jpg")), dir.File(QStringLiteral("b/R.jpg")), false));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/R.jpg"))), "picture A3");
    // System is asked for too, because Qt lists a link whose target is missing only with that
    // flag; a broken link left behind would otherwise go unseen.
    EXPECT_EQ(QDir(dir.File(QStringLiteral("b"))).entryList(QDir::Files | QDir::System),
              QStringList({"A3.jpg", "R.jpg", "T.jpg"}));
}

// A link moved over an entry whose source cannot be removed gives that
// entry its name back; should even that fail, the entry keeps a free name
// of its own, never a temporary one a sweep would remove.
TEST(FileOps, ALinkMovedOverAnEntryGivesItBackOrKeepsIt)
{
    // The first round lets the replaced entry get its name back; the second makes that rename fail
    // as well.
    for (const bool renameBackFails : {false, true}) {
        SCOPED_TRACE(renameBackFails);
        TempDir dir;
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("b")));
        ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("A3.jpg")), "picture A3"));
        ASSERT_EQ(::symlink("A3.jpg", QFile::encodeName(dir.File(QStringLiteral("S.jpg")))), 0);
        ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("b/S.jpg")), "the entry replaced"));
        // The source link cannot be deleted, so the move cannot be completed and the entry it
        // replaced in b has to be kept.
        FailSourceDeletesOf(dir.File(QStringLiteral("S.jpg")), EROFS);
        if (renameBackFails)
            FailNextWriteStep(WriteStep::RenameBack, EIO);
        EXPECT_FALSE(
            MoveFile(dir.File(QStringLiteral("S.jpg")), dir.File(QStringLiteral("b/S.jpg")), true));
        ClearMoveFailures();
        // The error told is the one that stopped the move, EROFS, also in the round where the
        // rename back fails with EIO. It is read after ClearMoveFailures, which therefore must
        // leave errno alone.
        EXPECT_EQ(errno, EROFS);
        EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("S.jpg"))).isSymLink());
        const QString b = dir.File(QStringLiteral("b"));
        // The sweep runs before the folder is listed, so an entry kept only under a name the sweep
        // takes for stale would be lost and the checks below would fail.
        SweepStaleFiles(b, WriterId());
        if (!renameBackFails) {
            EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/S.jpg"))), "the entry replaced");
            EXPECT_EQ(QDir(b).entryList(QDir::Files | QDir::System | QDir::Hidden),
                      QStringList{"S.jpg"});
        } else {
            // The old name could not be had back, so the entry is found under a numbered one:
            // S.jpg becomes S-1.jpg. The name S.jpg is still taken beside it.
            EXPECT_EQ(ReadFile(dir.File(QStringLiteral("b/S-1.jpg"))), "the entry replaced");
            EXPECT_EQ(QDir(b).entryList(QDir::Files | QDir::System | QDir::Hidden),
                      QStringList({"S-1.jpg", "S.jpg"}));
        }
    }
}

TEST(FileOps, MoveAcrossFileSystemsCopiesThenDeletes)
{
    // /dev/shm is a tmpfs on Linux; the test folder normally is not.
    TempDir dir;
    QTemporaryDir other(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no second file system";
    struct stat a
    {
    }, b{};
    ::stat(QFile::encodeName(dir.Path()).constData(), &a);
    ::stat(QFile::encodeName(other.path()).constData(), &b);
    // On a single file system a plain rename would do, and the test would say nothing about
    // copying and deleting.
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "both folders on one file system";
    const QString src = dir.File("x.cr2");
    ASSERT_TRUE(WriteFile(src, "raw bytes"));
    const QString dst = other.filePath("x.cr2");
    ASSERT_TRUE(WriteFile(dst, "in the way"));
    EXPECT_FALSE(MoveFile(src, dst, false));
    // A refused move must leave the source where it was.
    EXPECT_TRUE(QFileInfo::exists(src));
    ASSERT_TRUE(MoveFile(src, dst, true));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadFile(dst), QByteArray("raw bytes"));

    // A source that cannot be deleted (a read-only card): the move fails and
    // the target is as it was, replaced or free; nothing is left beside it.
    ASSERT_TRUE(WriteFile(src, "new bytes"));
    // The target now holds "raw bytes" from the move before and the source "new bytes", so the
    // contents show whether a failed move has left its copy in place.
    FailSourceDeletesOf(src, EROFS);
    EXPECT_FALSE(MoveFile(src, dst, true));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(ReadFile(dst), QByteArray("raw bytes"));
    const QString free = other.filePath("free.cr2");
    FailSourceDeletesOf(src, EROFS);
    EXPECT_FALSE(MoveFile(src, free, false));
    ClearMoveFailures();
    EXPECT_EQ(ReadFile(src), QByteArray("new bytes"));
    EXPECT_FALSE(QFileInfo::exists(free));
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would
    // show. Just the target of the first move may remain.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"x.cr2"}));
}

TEST(FileOps, MakeWritableAddsTheOwnerWriteBit)
{
    TempDir dir;
    const QString path = dir.File("r.jpg");
    ASSERT_TRUE(WriteFile(path, "x"));
    ::chmod(QFile::encodeName(path).constData(), 0444);
    FileAttributeData data;
    ASSERT_TRUE(GetFileAttributesEx(path, &data));
    // Compared as a whole, not by mask: read-only is the one attribute set, and after MakeWritable
    // the value is plain normal.
    EXPECT_EQ(data.attributes, kAttributeReadOnly);
    ASSERT_TRUE(MakeWritable(path));
    ASSERT_TRUE(GetFileAttributesEx(path, &data));
    EXPECT_EQ(data.attributes, kAttributeNormal);
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    // Only the owner's write bit is added: 0444 with 0200 gives 0644, so group and others still
    // cannot write.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(MakeWritable(dir.File("missing")));
}

// A companion's title is its exact bytes; only its extension's case is free.
TEST(FileOps, FindsCompanionNamesByTitleAndExtensionWithoutCase)
{
    // The extension starts at the last dot, so a.b.JPG has the title a.b. A name without a dot is
    // all title, and its case counts. The last row has the same letters with the dot elsewhere,
    // which must not match.
    const struct
    {
        const char* entry;
        const char* name;
        bool same;
    } cases[] = {
        {"IMG_1.THM", "IMG_1.thm", true},
        {"img_1.thm", "IMG_1.thm", false},
        {"a.b.JPG", "a.b.jpg", true},
        {"A.b.jpg", "a.b.jpg", false},
        {"a.jpg", "a.jpeg", false},
        {"a", "a", true},
        {"A", "a", false},
        {"a.jpg", "a", false},
        {"ab.jpg", "a.bjpg", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameNameExtNoCase(QString::fromUtf8(c.entry), QString::fromUtf8(c.name)), c.same)
            << c.entry << " / " << c.name;
    }
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("A.jpg"), "A"));
    ASSERT_TRUE(WriteFile(dir.File("b.JPG"), "b"));
    EXPECT_TRUE(FindNameExtNoCase(dir.Path(), "a.jpg").isEmpty());
    // The result is the name as it is spelled on the disk, not as it was asked for, so asking for
    // b.jpg gives b.JPG.
    EXPECT_EQ(FindNameExtNoCase(dir.Path(), "A.jpg"), QStringLiteral("A.jpg"));
    EXPECT_EQ(FindNameExtNoCase(dir.Path(), "b.jpg"), QStringLiteral("b.JPG"));
    EXPECT_TRUE(FindNameExtNoCase(dir.Path(), "B.jpg").isEmpty());
    EXPECT_TRUE(FindNameExtNoCase(dir.Path(), "").isEmpty());
    ASSERT_TRUE(QDir(dir.Path()).mkdir("ps"));
    // Without an extension there is no part whose case is free, so PS does not find ps.
    EXPECT_TRUE(FindNameExtNoCase(dir.Path(), "PS").isEmpty());
    // The path variant keeps the folder and puts the spelling from the disk in place of the last
    // part.
    EXPECT_EQ(FindPathExtNoCase(dir.File("b.Jpg")), dir.File("b.JPG"));
    EXPECT_TRUE(FindPathExtNoCase(dir.File("B.jpg")).isEmpty());
    // A folder that does not exist gives an empty result, like a name that is not found.
    EXPECT_TRUE(FindPathExtNoCase(dir.File("nope/b.jpg")).isEmpty());
    // An exact spelling wins over other spellings of the extension.
    ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "b2"));
    EXPECT_EQ(FindNameExtNoCase(dir.Path(), "b.jpg"), QStringLiteral("b.jpg"));
}

TEST(FileOps, AttributesTimesAndSizes)
{
    TempDir dir;
    const QString path = dir.File(".hidden");
    ASSERT_TRUE(WriteFile(path, QByteArray(5000, 'x')));
    FileAttributeData data;
    ASSERT_TRUE(GetFileAttributesEx(path, &data));
    EXPECT_EQ(data.size, 5000u);
    // The leading dot of the name alone makes the file hidden; no other attribute is set.
    EXPECT_EQ(data.attributes, kAttributeHidden);
    const QDateTime written = QFileInfo(path).lastModified();
    // Compared in milliseconds, the precision of QDateTime, since the ticks of 100 ns are finer.
    EXPECT_EQ(FileTimeToQDateTime(data.lastWriteTime).toMSecsSinceEpoch(),
              written.toMSecsSinceEpoch());
    EXPECT_LE(data.creationTime, data.lastWriteTime);
    EXPECT_TRUE(FileCreationTime(path).isValid());
    EXPECT_FALSE(FileCreationTime(dir.File("missing")).isValid());

    ASSERT_TRUE(GetFileAttributesEx(dir.Path(), &data));
    // Masked, as a folder may carry other attributes as well.
    EXPECT_EQ(data.attributes & kAttributeDirectory, kAttributeDirectory);
    FileAttributeData untouched;
    // A marker value: a failed call must leave the caller's data as it was.
    untouched.size = 77;
    EXPECT_FALSE(GetFileAttributesEx(dir.File("missing"), &untouched));
    EXPECT_EQ(untouched.size, 77u);

    // 1601-01-01 + 100 ns ticks.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    // From 1601 to 1970 there are 134774 days, which is 11644473600 seconds; times 10000000 ticks
    // a second gives this number. The line below goes the same way back.
    EXPECT_EQ(FileTimeFromQDateTime(epoch).ticks, 116444736000000000ULL);
    EXPECT_EQ(FileTimeToQDateTime(FileTime{116444736000000000ULL}), epoch);
}
