#include "platform/SafeWrite.h"
#include "platform/FileOps.h"
#include "platform/FileStamp.h"
#include "platform/WriteJournal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::GonePid;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

struct Fault
{
    WriteStep step;
    int error;
    bool landed; // the folder sync comes after the rename: the write is done
};

constexpr Fault kFaults[] = {
    {WriteStep::Write, ENOSPC, false},  {WriteStep::Chmod, EPERM, false},
    {WriteStep::Sync, EIO, false},      {WriteStep::Sync, ENOSPC, false},
    {WriteStep::Rename, EACCES, false}, {WriteStep::SyncFolder, EIO, true},
};

// Another program puts its own file under path (a new file renamed over it).
void ReplaceBehindOurBack(const QString& path)
{
    const QString theirs = path + QStringLiteral(".theirs");
    ASSERT_TRUE(WriteFile(theirs, "another program's"));
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()),
              0);
}

} // namespace

TEST(SafeWrite, EveryFailedStepIsReportedAndKeepsTheOriginalAndItsMode)
{
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(int(fault.step));
        TempDir dir;
        const QString path = dir.File("ro.jpg");
        ASSERT_TRUE(WriteFile(path, "original bytes"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

        testing_support::WarningCatcher warnings;
        FailNextWriteStep(fault.step, fault.error);
        // Done or not done, as the file is: a write whose file took the name
        // is done, and says its folder was not synced.
        EXPECT_EQ(WriteFileAtomic(path, {"new", " bytes"}), fault.landed);
        EXPECT_EQ(TakeUnsyncedWrite(), fault.landed);
        if (!fault.landed) {
            EXPECT_EQ(errno, fault.error);
        }
        // A mode that cannot be given, or a folder not synced, is said out
        // loud, not left at 0600 or passed over.
        const bool said = fault.step == WriteStep::Chmod || fault.landed;
        EXPECT_EQ(warnings.Warnings().size(), said ? 1 : 0);
        EXPECT_EQ(ReadFile(path),
                  fault.landed ? QByteArray("new bytes") : QByteArray("original bytes"));
        EXPECT_EQ(ModeOf(path), 0444u);
        EXPECT_EQ(dir.Entries(), QStringList{"ro.jpg"});
    }
}

TEST(SafeWrite, SavedFileKeepsTheOriginalsModeAndANewOneTheUmasks)
{
    TempDir dir;
    const QString path = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
    ASSERT_TRUE(WriteFileAtomic(path, {"new"}));
    EXPECT_EQ(ReadFile(path), QByteArray("new"));
    EXPECT_EQ(ModeOf(path), 0440u);

    const mode_t mask = ::umask(027);
    ASSERT_TRUE(WriteFileAtomic(dir.File("fresh.jpg"), {"x"}));
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir.File("fresh.jpg")), 0640u);
    EXPECT_EQ(dir.Entries(), QStringList({"a.jpg", "fresh.jpg"}));
}

TEST(SafeWrite, AWriteRemovesOnlyTheTempFilesOfGoneProcesses)
{
    TempDir dir;
    const QString gone = QStringLiteral(".~ov%1-abc.tmp").arg(GonePid());
    const QString mine = QStringLiteral(".~ov%1-abc.tmp").arg(::getpid());
    const QString running = QStringLiteral(".~ov1-abc.tmp");
    const QString other = QStringLiteral(".~ovx.tmp");
    for (const QString& name : {gone, mine, running, other})
        ASSERT_TRUE(WriteFile(dir.File(name), "left over"));
    EXPECT_TRUE(IsSafeFileTempName(gone));
    EXPECT_FALSE(IsSafeFileTempName(other));

    ASSERT_TRUE(WriteFileAtomic(dir.File("a.jpg"), {"x"}));
    const QStringList left = dir.Entries();
    EXPECT_FALSE(left.contains(gone));
    for (const QString& name : {mine, running, other, QStringLiteral("a.jpg")})
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
}

TEST(SafeWrite, FailedCopySyncKeepsTheTargetAndAMoveItsSource)
{
    TempDir dir;
    const QString src = dir.File("a.jpg");
    const QString dst = dir.File("b.jpg");
    ASSERT_TRUE(WriteFile(src, "new contents"));
    ASSERT_TRUE(WriteFile(dst, "old"));
    FailNextWriteStep(WriteStep::Sync, EIO);
    EXPECT_FALSE(CopyFile(src, dst, false));
    EXPECT_EQ(ReadFile(dst), QByteArray("old"));
    EXPECT_EQ(dir.Entries(), QStringList({"a.jpg", "b.jpg"}));

    // Across file systems a move copies; a copy not on disk keeps the source.
    QTemporaryDir other(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
    struct stat a
    {
    }, b{};
    ::stat(QFile::encodeName(dir.Path()).constData(), &a);
    ::stat(QFile::encodeName(other.path()).constData(), &b);
    if (!other.isValid() || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString moved = other.filePath(QStringLiteral("a.jpg"));
    FailNextWriteStep(WriteStep::Sync, EIO);
    EXPECT_FALSE(MoveFile(src, moved, false));
    EXPECT_EQ(ReadFile(src), QByteArray("new contents"));
    EXPECT_FALSE(QFile::exists(moved));
    ASSERT_TRUE(MoveFile(src, moved, false));
    EXPECT_FALSE(QFile::exists(src));
    EXPECT_EQ(ReadFile(moved), QByteArray("new contents"));
}

// What a kill leaves in a folder, swept by the recovery of the killed
// process's journal: interim names get the picture's own name back (or the
// next free one, when another picture took it meanwhile), temporary files
// of every ending go, and the files of a process that still runs stay.
TEST(SafeWrite, TheSweepPutsInterimNamesBackAndDeletesTemporaries)
{
    TempDir dir;
    const pid_t gone = GonePid();
    const QString restored = QStringLiteral(".~ov%1-3=p1.jpg").arg(gone);
    const QString sidecar = QStringLiteral(".~ov%1-3=p1.xmp").arg(gone);
    const QString taken = QStringLiteral(".~ov%1-4=p2.jpg").arg(gone);
    const QString converting = QStringLiteral(".~ov%1-k2j4~p3.jpg").arg(gone);
    const QString plain = QStringLiteral(".~ov%1-k2j4.tmp").arg(gone);
    const QString interimTmp = QStringLiteral(".~ov%1-5=notes.tmp").arg(gone);
    const QString mine = InterimTitle(QStringLiteral("p4")) + QStringLiteral(".jpg");
    for (const QString& name : {restored, sidecar, taken, converting, plain, interimTmp, mine})
        ASSERT_TRUE(WriteFile(dir.File(name), name.toUtf8()));
    ASSERT_TRUE(WriteFile(dir.File("p2.jpg"), "another picture"));
    EXPECT_TRUE(IsSafeFileTempName(converting));
    EXPECT_FALSE(IsSafeFileTempName(restored));
    EXPECT_FALSE(IsSafeFileTempName(interimTmp)) << "an interim name is never deleted";
    EXPECT_TRUE(
        TempFilePath(dir.Path(), QStringLiteral("a.jpg")).endsWith(QStringLiteral("~a.jpg")));

    EXPECT_EQ(SweepStaleFiles(dir.Path(), gone), 0);
    EXPECT_EQ(dir.Entries(),
              QStringList({mine, "notes.tmp", "p1.jpg", "p1.xmp", "p2-1.jpg", "p2.jpg"}));
    EXPECT_EQ(ReadFile(dir.File("p1.jpg")), restored.toUtf8());
    EXPECT_EQ(ReadFile(dir.File("p2-1.jpg")), taken.toUtf8());
    EXPECT_EQ(ReadFile(dir.File("p2.jpg")), QByteArray("another picture"));
}

// Writing over a file read earlier: the new bytes go in only while it is
// that file; one another program put in its place meanwhile stays as it is.
TEST(SafeWrite, AWriteOverAReplacedFileLeavesTheOtherProgramsFile)
{
    TempDir dir;
    const QString path = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(path, "read earlier"));
    const CFileStamp read = CFileStamp::Of(path);
    ASSERT_TRUE(WriteFileAtomicOver(path, {"edited"}, read));
    EXPECT_EQ(ReadFile(path), QByteArray("edited"));

    const CFileStamp edited = CFileStamp::Of(path);
    ASSERT_TRUE(WriteFile(dir.File("b.tmp"), "another program's"));
    ASSERT_EQ(::rename(QFile::encodeName(dir.File("b.tmp")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    EXPECT_FALSE(WriteFileAtomicOver(path, {"edited again"}, edited));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(ReadFile(path), QByteArray("another program's"));
    EXPECT_EQ(dir.Entries(), QStringList{"a.jpg"});
}

// What a write put in place is the file it wrote, even once another program
// has renamed it away and put its own under the name; a name no write since
// touched answers with the file there now.
TEST(SafeWrite, AWriteIsRememberedAsTheFileItWroteNotWhatHoldsTheNameLater)
{
    const struct
    {
        const char* what;
        std::function<bool(const QString&)> write;
    } writes[] = {
        {"over any file", [](const QString& p) { return WriteFileAtomic(p, {"ours"}); }},
        {"onto a free name",
         [](const QString& p) { return QFile::remove(p) && WriteFileAtomicNew(p, {"ours"}); }},
        {"over the file read",
         [](const QString& p) { return WriteFileAtomicOver(p, {"ours"}, CFileStamp::Of(p)); }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        TempDir dir;
        const QString path = dir.File("a.jpg");
        ASSERT_TRUE(WriteFile(path, "read earlier"));
        const quint64 since = WritesSoFar();
        ASSERT_TRUE(write.write(path));
        const CFileStamp written = CFileStamp::Of(path);
        EXPECT_EQ(WrittenStamp(path, since), written);

        ASSERT_TRUE(QFile::rename(path, dir.File("elsewhere.jpg")));
        ASSERT_TRUE(WriteFile(path, "another program's"));
        const CFileStamp remembered = WrittenStamp(path, since);
        EXPECT_TRUE(remembered.IsSameFileAs(CFileStamp::Of(dir.File("elsewhere.jpg"))));
        EXPECT_FALSE(remembered.IsSameFileAs(CFileStamp::Of(path)));
        // Asked about writes after this one, there are none: the file there now.
        EXPECT_EQ(WrittenStamp(path, WritesSoFar()), CFileStamp::Of(path));
    }
}

// A checked replace, each of its steps made to fail in turn, and another
// program acting between the check and the exchange: the file is as before
// (false, nothing of ours left) or as after (true, another program's file
// that could not get its name back kept beside it), never a third thing,
// and no file but the program's own is ever removed.
TEST(SafeWrite, ACheckedReplaceIsDoneOrNotDoneAtEveryStep)
{
    enum class Then
    {
        Before, // the file read earlier, unchanged
        After,  // our new bytes
        Theirs, // the other program's file, left as it put it
    };
    const struct
    {
        const char* what;
        std::function<void(const QString& path)> arrange;
        bool written;
        int error;
        Then then;
        bool unsynced;
        int leftOver; // temporary files left for the sweep
        // What "a-1.jpg" holds: a file of another program that could not get
        // its name back, under a name no sweep takes.
        const char* kept = nullptr;
        const char* leftBytes = "read earlier"; // what the temporary files hold
    } rows[] = {
        {"the file's sync fails", [](const QString&) { FailNextWriteStep(WriteStep::Sync, EIO); },
         false, EIO, Then::Before, false, 0},
        {"the exchange fails", [](const QString&) { FailNextWriteStep(WriteStep::Exchange, EIO); },
         false, EIO, Then::Before, false, 0},
        {"the folder's sync fails after the exchange",
         [](const QString&) { FailNextWriteStep(WriteStep::SyncFolder, EIO); }, true, 0,
         Then::After, true, 0},
        {"the old file cannot be removed after the exchange",
         [](const QString&) { FailNextWriteStep(WriteStep::Unlink, EIO); }, true, 0, Then::After,
         false, 1},
        {"another program replaces the file between check and exchange",
         [](const QString& path) {
             ActBeforeNextWriteStep(WriteStep::Exchange, [path] { ReplaceBehindOurBack(path); });
         },
         false, ESTALE, Then::Theirs, false, 0},
        {"... and the exchange back fails",
         [](const QString& path) {
             ActBeforeNextWriteStep(WriteStep::Exchange, [path] { ReplaceBehindOurBack(path); });
             FailNextWriteStep(WriteStep::SwapBack, EIO);
         },
         false, ESTALE, Then::Theirs, false, 0},
        {"... and the rename back fails too",
         [](const QString& path) {
             ActBeforeNextWriteStep(WriteStep::Exchange, [path] {
                 ReplaceBehindOurBack(path);
                 FailNextWriteStep(WriteStep::SwapBack, EIO);
                 ActBeforeNextWriteStep(WriteStep::RenameBack,
                                        [] { FailNextWriteStep(WriteStep::RenameBack, EIO); });
             });
         },
         true, 0, Then::After, false, 0, "another program's"},
        {"... and even the rename to a free name fails: that name is a second one",
         [](const QString& path) {
             ActBeforeNextWriteStep(WriteStep::Exchange, [path] {
                 ReplaceBehindOurBack(path);
                 FailNextWriteStep(WriteStep::SwapBack, EIO);
                 ActBeforeNextWriteStep(WriteStep::RenameBack, [] {
                     FailNextWriteStep(WriteStep::RenameBack, EIO);
                     ActBeforeNextWriteStep(WriteStep::KeepAside,
                                            [] { FailNextWriteStep(WriteStep::KeepAside, EIO); });
                 });
             });
         },
         true, 0, Then::After, false, 1, "another program's", "another program's"},
        {"... and a third program puts its file under the name before the exchange back",
         [](const QString& path) {
             ActBeforeNextWriteStep(WriteStep::Exchange, [path] {
                 ReplaceBehindOurBack(path);
                 ActBeforeNextWriteStep(WriteStep::SwapBack, [path] {
                     ASSERT_TRUE(WriteFile(path + QStringLiteral(".third"), "a third program's"));
                     ASSERT_EQ(
                         ::rename(QFile::encodeName(path + QStringLiteral(".third")).constData(),
                                  QFile::encodeName(path).constData()),
                         0);
                 });
             });
         },
         false, ESTALE, Then::Theirs, false, 0, "a third program's"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const QString path = dir.File("a.jpg");
        ASSERT_TRUE(WriteFile(path, "read earlier"));
        const CFileStamp read = CFileStamp::Of(path);
        testing_support::WarningCatcher warnings;
        row.arrange(path);
        errno = 0;
        EXPECT_EQ(WriteFileAtomicOver(path, {"edited"}, read), row.written);
        if (!row.written) {
            EXPECT_EQ(errno, row.error);
        }
        EXPECT_EQ(TakeUnsyncedWrite(), row.unsynced);
        // Ours landed over another program's file: done, naming where that went.
        EXPECT_EQ(TakeDisplacedFile(), row.written && row.kept ? dir.File("a-1.jpg") : QString());
        const QByteArray expected = row.then == Then::Before  ? QByteArray("read earlier")
                                    : row.then == Then::After ? QByteArray("edited")
                                                              : QByteArray("another program's");
        EXPECT_EQ(ReadFile(path), expected);
        QStringList left = dir.Entries();
        left.removeOne(QStringLiteral("a.jpg"));
        if (row.kept) {
            EXPECT_TRUE(left.removeOne(QStringLiteral("a-1.jpg")));
            EXPECT_EQ(ReadFile(dir.File("a-1.jpg")), QByteArray(row.kept));
        }
        ASSERT_EQ(left.size(), row.leftOver) << left.join(u' ').toStdString();
        // What is left is the file replaced, under a name the sweep removes.
        for (const QString& name : left) {
            EXPECT_TRUE(IsSafeFileTempName(name));
            EXPECT_EQ(ReadFile(dir.File(name)), QByteArray(row.leftBytes));
        }
        // The sweep after this process has ended removes only that.
        SweepStaleFiles(dir.Path(), WriterId());
        QStringList swept{QStringLiteral("a.jpg")};
        if (row.kept)
            swept.prepend(QStringLiteral("a-1.jpg"));
        EXPECT_EQ(dir.Entries(), swept);
    }
}

// A rename onto a free name on a file system without the flag for it (a
// second name, then the old one goes): the file ends under one of its
// names, never both, and a name taken is never replaced.
TEST(SafeWrite, ARenameWithoutTheFlagLeavesOneNameOnly)
{
    const struct
    {
        const char* what;
        WriteStep fails; // besides the flag
        bool taken;
        bool renamed;
        int error;
    } rows[] = {
        {"onto a free name", WriteStep::Write, false, true, 0},
        {"onto a taken name", WriteStep::Write, true, false, EEXIST},
        {"the old name cannot be removed", WriteStep::Unlink, false, false, EROFS},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.File("a.jpg"), "the picture"));
        if (row.taken) {
            ASSERT_TRUE(WriteFile(dir.File("b.jpg"), "another picture"));
        }
        FailNextWriteStep(WriteStep::NoReplaceFlag, EINVAL);
        if (row.fails != WriteStep::Write) {
            ActBeforeNextWriteStep(row.fails, [&] { FailNextWriteStep(row.fails, row.error); });
        }
        EXPECT_EQ(RenameNoReplace(QFile::encodeName(dir.File("a.jpg")),
                                  QFile::encodeName(dir.File("b.jpg"))),
                  row.renamed);
        if (!row.renamed) {
            EXPECT_EQ(errno, row.error);
        }
        const QStringList names = row.renamed ? QStringList{"b.jpg"}
                                  : row.taken ? QStringList({"a.jpg", "b.jpg"})
                                              : QStringList{"a.jpg"};
        EXPECT_EQ(dir.Entries(), names);
        EXPECT_EQ(ReadFile(dir.File(row.renamed ? "b.jpg" : "a.jpg")), QByteArray("the picture"));
    }
}
