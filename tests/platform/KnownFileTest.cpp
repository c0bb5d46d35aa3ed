#include "platform/KnownFile.h"
#include "platform/FileOps.h"
#include "platform/SafeWrite.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::RewriteKeepingTimes;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

struct Change
{
    const char* what;
    std::function<void(const TempDir&)> apply;
    KnownFileState state;
};

} // namespace

// Every way another program can put something else under the name, or take
// the name away, stops the check, and each gated operation then changes
// nothing at all.
TEST(KnownFile, EveryChangeUnderTheNameStopsEveryGatedOperation)
{
    const QByteArray seen = "the bytes the user saw";
    const std::vector<Change> changes = {
        {"nothing", [](const TempDir&) {}, KnownFileState::Same},
        {"removed", [](const TempDir& d) { ASSERT_TRUE(QFile::remove(d.File("a.jpg"))); },
         KnownFileState::Missing},
        {"renamed away",
         [](const TempDir& d) { ASSERT_TRUE(QFile::rename(d.File("a.jpg"), d.File("c.jpg"))); },
         KnownFileState::Missing},
        {"replaced by another file",
         [](const TempDir& d) {
             ASSERT_TRUE(WriteFile(d.File("n.tmp"), "another program's file"));
             ASSERT_EQ(::rename(Native(d.File("n.tmp")), Native(d.File("a.jpg"))), 0);
         },
         KnownFileState::Changed},
        {"rewritten in place with its times kept",
         [](const TempDir& d) {
             ASSERT_TRUE(RewriteKeepingTimes(d.File("a.jpg"), "THE BYTES THE USER SAW"));
         },
         KnownFileState::Changed},
        {"a link to another file under the name",
         [](const TempDir& d) {
             ASSERT_TRUE(QFile::remove(d.File("a.jpg")));
             ASSERT_EQ(::symlink("b.jpg", Native(d.File("a.jpg")).constData()), 0);
         },
         KnownFileState::Changed},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.File("a.jpg"), seen));
        ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "the other picture"));
        const CKnownFile known = CKnownFile::Of(dir.File("a.jpg"));
        const CKnownFile other = CKnownFile::Of(dir.File("b.jpg"));
        change.apply(dir);
        ASSERT_EQ(CheckKnownFile(known), change.state);
        if (change.state == KnownFileState::Same)
            continue;

        const auto before = FileHashes(dir.Path());
        const int refusedErrno = change.state == KnownFileState::Missing ? ENOENT : ESTALE;
        KnownFileState state = KnownFileState::Same;
        EXPECT_FALSE(GatedRename(known, dir.File("d.jpg"), &state));
        EXPECT_EQ(state, change.state);
        EXPECT_EQ(errno, refusedErrno);
        state = KnownFileState::Same;
        EXPECT_FALSE(GatedUnlink(known, &state));
        EXPECT_EQ(state, change.state);
        state = KnownFileState::Same;
        EXPECT_FALSE(GatedReplace(known, other, &state));
        EXPECT_EQ(state, change.state);
        state = KnownFileState::Same;
        EXPECT_FALSE(GatedReplace(other, known, &state));
        EXPECT_EQ(state, change.state);
        EXPECT_FALSE(WriteFileAtomicOver(known.path, {"an edit"}, known.stamp));
        EXPECT_EQ(errno, ESTALE);
        EXPECT_FALSE(CopyFileOver(other.path, known.path, known.stamp));
        EXPECT_EQ(errno, ESTALE);
        EXPECT_EQ(FileHashes(dir.Path()), before);
    }
}

// The file as remembered passes: each operation does its work, and the
// stamp of the file it left is what the next operation must meet.
TEST(KnownFile, TheRememberedFilePassesAndIsFollowedToWhereItWent)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), "picture a"));
    ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "picture b"));
    ASSERT_TRUE(WriteFile(dir.File("c.jpg"), "picture c"));
    CKnownFile a = CKnownFile::Of(dir.File("a.jpg"));

    // Onto a taken name: refused by the file system, nothing replaced.
    KnownFileState state = KnownFileState::Changed;
    EXPECT_FALSE(GatedRename(a, dir.File("b.jpg"), &state));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(state, KnownFileState::Same);
    EXPECT_EQ(ReadFile(dir.File("b.jpg")), QByteArray("picture b"));

    // Past the tick of the change time, so that the rename's shows.
    ASSERT_TRUE(testing_support::WaitPastChangeTime(a.path));
    ASSERT_TRUE(GatedRename(a, dir.File("d.jpg")));
    const CKnownFile moved = CKnownFile::Of(dir.File("d.jpg"));
    // The rename gave the file a new change time: the same file, yet no
    // longer the stamp taken before it.
    EXPECT_TRUE(moved.stamp.IsSameFileAs(a.stamp));
    EXPECT_FALSE(moved.stamp == a.stamp);
    a = moved;

    ASSERT_TRUE(GatedReplace(a, CKnownFile::Of(dir.File("b.jpg"))));
    EXPECT_EQ(ReadFile(dir.File("b.jpg")), QByteArray("picture a"));
    ASSERT_TRUE(GatedUnlink(CKnownFile::Of(dir.File("c.jpg"))));
    EXPECT_EQ(dir.Entries(), QStringList{"b.jpg"});
}

// A replace across file systems copies first, which takes a while: the
// target is checked once more right before the copy takes its place, and
// each later step made to fail leaves the target as the user chose it (or
// another program's file as that program put it) and the source where it
// was. A file set aside is given back only over the move's own copy, and
// otherwise keeps a free name no sweep removes.
TEST(KnownFile, AReplaceAcrossFileSystemsIsDoneOrNotDoneAtEveryStep)
{
    TempDir dir;
    QTemporaryDir probe(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
    if (!probe.isValid() ||
        CFileStamp::Of(probe.path()).device == CFileStamp::Of(dir.Path()).device)
        GTEST_SKIP() << "no second file system";
    const auto replaceWith = [](const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(WriteFile(path + QStringLiteral(".new"), bytes));
        ASSERT_EQ(::rename(Native(path + QStringLiteral(".new")), Native(path)), 0);
    };
    enum class Then
    {
        Moved,  // the source's bytes at the target, the source gone
        Chosen, // the target as the user chose it, the source where it was
        Theirs, // another program's file at the target, the source where it was
    };
    const struct
    {
        const char* what;
        std::function<void(const QString& source, const QString& target)> arrange;
        Then then;
        int error;
        const char* keptAside; // what "t-1.jpg" holds, if anything
    } rows[] = {
        {"nothing in between", [](const QString&, const QString&) {}, Then::Moved, 0, nullptr},
        {"another program replaces the target while the copy is written",
         [&](const QString&, const QString& target) {
             ActBeforeNextWriteStep(WriteStep::Sync,
                                    [&, target] { replaceWith(target, "another program's"); });
         },
         Then::Theirs, ESTALE, nullptr},
        {"the target's folder cannot be synced after the copy took its place",
         [](const QString&, const QString&) { FailNextWriteStep(WriteStep::SyncFolder, EIO); },
         Then::Chosen, EIO, nullptr},
        {"the source is rewritten while it is copied",
         [&](const QString& source, const QString&) {
             ActBeforeNextWriteStep(WriteStep::SyncFolder,
                                    [&, source] { replaceWith(source, "the source rewritten"); });
         },
         Then::Chosen, ESTALE, nullptr},
        {"the source cannot be deleted",
         [](const QString& source, const QString&) { FailSourceDeletesOf(source, EROFS); },
         Then::Chosen, EROFS, nullptr},
        {"... and another program puts its file at the target before it is given back",
         [&](const QString& source, const QString& target) {
             FailSourceDeletesOf(source, EROFS);
             ActBeforeNextWriteStep(WriteStep::SwapBack,
                                    [&, target] { replaceWith(target, "another program's"); });
         },
         Then::Theirs, EROFS, "the target the user chose"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir from;
        QTemporaryDir to(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
        ASSERT_TRUE(to.isValid());
        const QString source = from.File("s.jpg");
        const QString target = to.filePath(QStringLiteral("t.jpg"));
        ASSERT_TRUE(WriteFile(source, "the source"));
        ASSERT_TRUE(WriteFile(target, "the target the user chose"));
        const CKnownFile chosen = CKnownFile::Of(target);
        row.arrange(source, target);
        errno = 0;
        KnownFileState state = KnownFileState::Same;
        EXPECT_EQ(GatedReplace(CKnownFile::Of(source), chosen, &state), row.then == Then::Moved);
        const int error = errno;
        ClearMoveFailures();
        TakeUnsyncedWrite();
        if (row.then != Then::Moved) {
            EXPECT_EQ(error, row.error);
        }
        // A refusal late in the move is told as one.
        EXPECT_EQ(state, row.error == ESTALE ? KnownFileState::Changed : KnownFileState::Same);
        EXPECT_EQ(ReadFile(target), row.then == Then::Moved ? QByteArray("the source")
                                    : row.then == Then::Chosen
                                        ? QByteArray("the target the user chose")
                                        : QByteArray("another program's"));
        EXPECT_EQ(from.Entries(), row.then == Then::Moved ? QStringList{} : QStringList{"s.jpg"});
        QStringList left = QDir(to.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (row.keptAside) {
            EXPECT_TRUE(left.removeOne(QStringLiteral("t-1.jpg")));
            EXPECT_EQ(ReadFile(to.filePath(QStringLiteral("t-1.jpg"))), QByteArray(row.keptAside));
        }
        EXPECT_EQ(left, QStringList{"t.jpg"});
    }
}

// A link is followed for the bytes and kept as a link; deleting it deletes
// the name, never the picture it points to.
TEST(KnownFile, ALinkIsWrittenThroughAndDeletedAsAName)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), "picture a"));
    ASSERT_TRUE(WriteFile(dir.File("copy"), "an earlier state"));
    ASSERT_EQ(::symlink("a.jpg", Native(dir.File("s.jpg")).constData()), 0);
    const CKnownFile link = CKnownFile::Of(dir.File("s.jpg"));
    EXPECT_TRUE(link.stamp.IsSameFileAs(CFileStamp::Of(dir.File("a.jpg"))));

    ASSERT_TRUE(CopyFileOver(dir.File("copy"), link.path, link.stamp));
    EXPECT_TRUE(QFileInfo(link.path).isSymLink());
    EXPECT_EQ(ReadFile(dir.File("a.jpg")), QByteArray("an earlier state"));

    ASSERT_TRUE(GatedUnlink(CKnownFile::Of(link.path)));
    EXPECT_EQ(dir.Entries(), QStringList({"a.jpg", "copy"}));
}

TEST(KnownFile, ARefusalNamesTheFileAndSaysNothingWasDone)
{
    const CKnownFile file{QStringLiteral("/pictures/山.jpg"), {}};
    EXPECT_EQ(KnownFileRefusal(file, KnownFileState::Changed),
              QStringLiteral("山.jpg 已被其他程序更改，未执行任何操作"));
    EXPECT_EQ(KnownFileRefusal(file, KnownFileState::Missing),
              QStringLiteral("山.jpg 已被其他程序删除或改名，未执行任何操作"));
}
