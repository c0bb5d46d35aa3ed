#include "picture/UndoManager.h"
#include "platform/FileStamp.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace {

QStringList Copies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("~ex*.tmp")}, QDir::Files);
}

} // namespace

TEST(UndoManager, TwoEditsUndoneAndRedone)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    ASSERT_TRUE(WriteFile(f, "state 0"));
    CUndoManager undo(temp.Path());

    EXPECT_EQ(undo.Push(f), CUndoManager::kCopied);
    WriteFile(f, "state 1 is longer");
    EXPECT_EQ(undo.Push(f), CUndoManager::kCopied);
    WriteFile(f, "state 2");

    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "state 1 is longer");
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "state 0");
    EXPECT_FALSE(undo.CanUndo(f));
    EXPECT_TRUE(undo.CanRedo(f));
    EXPECT_FALSE(undo.Undo(f));

    ASSERT_TRUE(undo.Redo(f));
    EXPECT_EQ(ReadFile(f), "state 1 is longer");
    ASSERT_TRUE(undo.Redo(f));
    EXPECT_EQ(ReadFile(f), "state 2");
    EXPECT_FALSE(undo.CanRedo(f));
    EXPECT_FALSE(undo.Redo(f));
    // And back once more, as before the redo.
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "state 1 is longer");
}

TEST(UndoManager, AnEditOfTheSameSizeIsStillAnEdit)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    ASSERT_TRUE(WriteFile(f, "AAAA"));
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(f), CUndoManager::kCopied);
    WriteFile(f, "BBBB");
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "AAAA");
    ASSERT_TRUE(undo.Redo(f));
    EXPECT_EQ(ReadFile(f), "BBBB");
}

TEST(UndoManager, AnEditThatChangedNothingIsDropped)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    ASSERT_TRUE(WriteFile(f, "same"));
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(f), CUndoManager::kCopied);
    // The save failed: the file is as it was. Undo drops the step only.
    EXPECT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "same");
    EXPECT_FALSE(undo.CanUndo(f));
    EXPECT_FALSE(undo.CanRedo(f));
}

TEST(UndoManager, NewEditAfterUndoDropsTheRedoStates)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    ASSERT_TRUE(WriteFile(f, "0"));
    CUndoManager undo(temp.Path());
    undo.Push(f);
    WriteFile(f, "11");
    ASSERT_TRUE(undo.Undo(f));
    ASSERT_TRUE(undo.CanRedo(f));
    // The file equals the copy at the index: no new copy, redo gone.
    EXPECT_EQ(undo.Push(f), CUndoManager::kUnchanged);
    EXPECT_FALSE(undo.CanRedo(f));
    WriteFile(f, "222");
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "0");
}

TEST(UndoManager, HistoriesArePerPathWithCase)
{
    TempDir dir, temp;
    const QString upper = dir.File(QStringLiteral("A.jpg"));
    const QString lower = dir.File(QStringLiteral("a.jpg"));
    WriteFile(upper, "upper");
    WriteFile(lower, "lower");
    CUndoManager undo(temp.Path());
    undo.Push(upper);
    EXPECT_TRUE(undo.CanUndo(upper));
    EXPECT_FALSE(undo.CanUndo(lower));

    const QString renamed = dir.File(QStringLiteral("B.jpg"));
    EXPECT_TRUE(undo.Rename(upper, renamed));
    EXPECT_FALSE(undo.CanUndo(upper));
    EXPECT_TRUE(undo.CanUndo(renamed));
    EXPECT_FALSE(undo.Rename(upper, renamed));
    EXPECT_TRUE(undo.DropLast(renamed));
    EXPECT_FALSE(undo.CanUndo(renamed));
    EXPECT_FALSE(undo.DropLast(renamed));
    undo.Push(lower);
    EXPECT_TRUE(undo.Remove(lower));
    EXPECT_FALSE(undo.Remove(lower));
}

TEST(UndoManager, FailuresLeaveTheHistoryWhereItWas)
{
    TempDir dir, temp;
    CUndoManager undo(temp.Path());
    EXPECT_EQ(undo.Push(dir.File(QStringLiteral("missing.jpg"))), CUndoManager::kFailed);

    const QString f = dir.File(QStringLiteral("f.jpg"));
    WriteFile(f, "first");
    undo.Push(f);
    WriteFile(f, "second");
    undo.Push(f);
    WriteFile(f, "third");
    ASSERT_TRUE(undo.Undo(f));
    // The older copy is gone: the next undo cannot set the file back.
    for (const QString& name : Copies(temp.Path())) {
        if (ReadFile(temp.File(name)) == "first")
            QFile::remove(temp.File(name));
    }
    EXPECT_FALSE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "second");
    EXPECT_TRUE(undo.CanUndo(f));
    ASSERT_TRUE(undo.Redo(f));
    EXPECT_EQ(ReadFile(f), "third");
}

// An edit or a step back whose file took its name, and whose folder could
// not be synced after it, is done: the history moves on with it, and the
// way back stays.
TEST(UndoManager, AStepWhoseFolderCannotBeSyncedIsDoneAndKeepsItsWayBack)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    ASSERT_TRUE(WriteFile(f, "state 0"));
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(f), CUndoManager::kCopied);
    platform::TakeUnsyncedWrite();
    platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    ASSERT_TRUE(platform::WriteFileAtomicOver(f, {"state 1"}, platform::CFileStamp::Of(f)));
    EXPECT_TRUE(platform::TakeUnsyncedWrite());
    undo.EndEdit(f, true);

    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "state 0");
    platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    ASSERT_TRUE(undo.Redo(f));
    EXPECT_TRUE(platform::TakeUnsyncedWrite());
    EXPECT_EQ(ReadFile(f), "state 1");
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "state 0");
}

// The undo of the newest edit copies the file's state first; when setting
// the file back then fails, that copy must not stay behind, or a retry takes
// the unchanged file for an undone step and reports success.
TEST(UndoManager, FailedUndoOfTheNewestEditCanBeRetried)
{
    TempDir dir, temp;
    const QString f = dir.File(QStringLiteral("f.jpg"));
    WriteFile(f, "before the edit");
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(f), CUndoManager::kCopied);
    WriteFile(f, "edited");
    const QStringList copies = Copies(temp.Path());
    ASSERT_EQ(copies.size(), 1);
    const QString copy = temp.File(copies.first());
    const QString away = dir.File(QStringLiteral("away.tmp"));
    // The copy to set back is gone (a cleaner emptied the temporary folder).
    ASSERT_TRUE(QFile::rename(copy, away));

    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(undo.Undo(f)) << attempt;
        EXPECT_EQ(ReadFile(f), "edited") << attempt;
        EXPECT_TRUE(undo.CanUndo(f)) << attempt;
        EXPECT_FALSE(undo.CanRedo(f)) << attempt;
        EXPECT_TRUE(Copies(temp.Path()).isEmpty()) << attempt;
    }

    ASSERT_TRUE(QFile::rename(away, copy));
    ASSERT_TRUE(undo.Undo(f));
    EXPECT_EQ(ReadFile(f), "before the edit");
    EXPECT_FALSE(undo.CanUndo(f));
    ASSERT_TRUE(undo.Redo(f));
    EXPECT_EQ(ReadFile(f), "edited");
}

TEST(UndoManager, AStoreDeletesItsOwnCopiesAndThoseOfEndedPrograms)
{
    TempDir dir, temp;
    // Copies left by a program that ended, and by one that runs (pid 1 does).
    const QString ended = temp.File(QStringLiteral("~ex%1-old.tmp").arg(GonePid()));
    const QString running = temp.File(QStringLiteral("~ex1-run.tmp"));
    for (const QString& name : {ended, running, temp.File(QStringLiteral("keep.tmp"))})
        ASSERT_TRUE(WriteFile(name, "left"));
    // A second viewer of this program, or another program of the user,
    // shares the folder: its history outlives the first store.
    CUndoManager other(temp.Path());
    const QString kept = dir.File(QStringLiteral("kept.jpg"));
    ASSERT_TRUE(WriteFile(kept, "original"));
    ASSERT_EQ(other.Push(kept), CUndoManager::kCopied);
    ASSERT_TRUE(WriteFile(kept, "edited"));
    {
        CUndoManager undo(temp.Path());
        std::vector<std::thread> workers;
        for (int i = 0; i < 8; ++i) {
            const QString f = dir.File(QStringLiteral("p%1.jpg").arg(i));
            WriteFile(f, QByteArray(100 + i, 'x'));
            workers.emplace_back([&undo, f] { undo.Push(f); });
        }
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(Copies(temp.Path()).size(), 8 + 1 + 2);
    }
    const QStringList left = Copies(temp.Path());
    EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_TRUE(QFile::exists(temp.File(QStringLiteral("keep.tmp"))));
    ASSERT_TRUE(other.Undo(kept));
    EXPECT_EQ(ReadFile(kept), "original");

    // By default the copies go to the private temporary folder.
    CUndoManager store;
    EXPECT_FALSE(store.TempFolder().isEmpty());
}

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// An edit as the viewer makes one: the copy first, a new file in its place,
// and the store told that the edit wrote it.
void Edit(CUndoManager& undo, const QString& path, const QByteArray& bytes)
{
    ASSERT_NE(undo.Push(path), CUndoManager::kFailed);
    ASSERT_TRUE(platform::WriteFileAtomic(path, {bytes}));
    undo.EndEdit(path, true);
}

// Another program's file put in place of path in one rename.
void ReplaceByOtherProgram(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".other");
    ASSERT_TRUE(WriteFile(temp, bytes));
    ASSERT_EQ(::rename(Native(temp).constData(), Native(path).constData()), 0);
}

struct Road
{
    const char* what;
    // Changes the folder after the edit of a.jpg; returns the path to undo at.
    std::function<QString(const TempDir&)> change;
    platform::KnownFileState refused; // Same: the undo goes ahead
};

} // namespace

// The history sets back only the file the edit left, wherever it went; the
// file another program (or the picture's own original) put under the name
// stays as it is, and the history with it.
TEST(UndoManager, UndoWritesOnlyTheFileTheEditLeft)
{
    using platform::KnownFileState;
    // a.jpg renamed to b.jpg and another picture written as a.jpg; the path
    // at which to undo.
    const auto renamedAndReplaced = [](const TempDir& d, const char* at) {
        QFile::rename(d.File("a.jpg"), d.File("b.jpg"));
        WriteFile(d.File("a.jpg"), "another picture");
        return d.File(at);
    };
    const std::vector<Road> roads = {
        {"untouched", [](const TempDir& d) { return d.File("a.jpg"); }, KnownFileState::Same},
        {"replaced by another program",
         [](const TempDir& d) {
             ReplaceByOtherProgram(d.File("a.jpg"), "another program's");
             return d.File("a.jpg");
         },
         KnownFileState::Changed},
        {"rewritten in place with its size and times kept",
         [](const TempDir& d) {
             EXPECT_TRUE(RewriteKeepingTimes(d.File("a.jpg"), "EDITED"));
             return d.File("a.jpg");
         },
         KnownFileState::Changed},
        {"deleted",
         [](const TempDir& d) {
             QFile::remove(d.File("a.jpg"));
             return d.File("a.jpg");
         },
         KnownFileState::Missing},
        {"renamed, and another file under the old name",
         [&](const TempDir& d) { return renamedAndReplaced(d, "a.jpg"); }, KnownFileState::Changed},
        {"renamed: the history follows it",
         [&](const TempDir& d) { return renamedAndReplaced(d, "b.jpg"); }, KnownFileState::Same},
        {"its folder renamed and a new one made under the name",
         [](const TempDir& d) {
             QDir(d.Path()).rename("sub", "old");
             QDir(d.Path()).mkdir("sub");
             WriteFile(d.File("sub/a.jpg"), "another picture");
             return d.File("sub/a.jpg");
         },
         KnownFileState::Changed},
    };
    // Each change once the edit has ended, and once between its write and
    // its end: the history holds the file the edit wrote, not the one that
    // holds the name when the edit ends.
    for (const Road& road : roads)
        for (const bool beforeTheEnd : {false, true}) {
            SCOPED_TRACE(road.what);
            SCOPED_TRACE(beforeTheEnd ? "between the write and the end" : "after the end");
            TempDir dir, temp;
            ASSERT_TRUE(QDir(dir.Path()).mkdir("sub"));
            const bool inSub = QByteArray(road.what).startsWith("its folder");
            const QString a = dir.File(inSub ? "sub/a.jpg" : "a.jpg");
            ASSERT_TRUE(WriteFile(a, "before"));
            CUndoManager undo(temp.Path());
            ASSERT_NE(undo.Push(a), CUndoManager::kFailed);
            ASSERT_TRUE(platform::WriteFileAtomic(a, {"edited"}));
            QString at;
            if (beforeTheEnd)
                at = road.change(dir);
            undo.EndEdit(a, true);
            if (!beforeTheEnd)
                at = road.change(dir);
            const auto before = FileHashes(dir.Path());

            platform::KnownFileState state = KnownFileState::Same;
            const bool undone = undo.Undo(at, {}, &state);
            EXPECT_EQ(state, road.refused);
            if (road.refused == KnownFileState::Same) {
                ASSERT_TRUE(undone);
                EXPECT_EQ(ReadFile(at), "before");
                ASSERT_TRUE(undo.Redo(at));
                EXPECT_EQ(ReadFile(at), "edited");
                continue;
            }
            EXPECT_FALSE(undone);
            EXPECT_FALSE(undo.Redo(at));
            EXPECT_EQ(FileHashes(dir.Path()), before);
            // A new edit of the file now there starts a history of its own: its
            // undo never reaches the other file's states.
            if (road.refused == KnownFileState::Changed) {
                const QByteArray now = ReadFile(at);
                Edit(undo, at, "edited again");
                ASSERT_TRUE(undo.Undo(at));
                EXPECT_EQ(ReadFile(at), now);
                EXPECT_FALSE(undo.Undo(at));
                EXPECT_EQ(ReadFile(at), now);
            }
        }
}

// Through a link the picture it points to is set back and the link stays a
// link: the bytes the user sees change, not the kind of the name.
TEST(UndoManager, ALinkKeepsBeingALinkAndItsPictureIsSetBack)
{
    TempDir dir, temp;
    const QString target = dir.File("A3.jpg");
    const QString link = dir.File("S.jpg");
    ASSERT_TRUE(WriteFile(target, "upright"));
    ASSERT_EQ(::symlink("A3.jpg", Native(link).constData()), 0);
    CUndoManager undo(temp.Path());
    Edit(undo, link, "turned");
    EXPECT_EQ(ReadFile(target), "turned");

    ASSERT_TRUE(undo.Undo(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(target), "upright");
    ASSERT_TRUE(undo.Redo(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(target), "turned");
}

// An edit another program makes (an external editor) never tells the store
// what it wrote: the undo then meets the file the user sees.
TEST(UndoManager, AnEditOfAnotherProgramIsUndoneOnlyOverTheFileShown)
{
    TempDir dir, temp;
    const QString a = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(a, "before"));
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(a), CUndoManager::kCopied);
    ReplaceByOtherProgram(a, "the editor's");
    const platform::CFileStamp seen = platform::CFileStamp::Of(a);
    ReplaceByOtherProgram(a, "a third program's");

    platform::KnownFileState state = platform::KnownFileState::Same;
    EXPECT_FALSE(undo.Undo(a, seen, &state));
    EXPECT_EQ(state, platform::KnownFileState::Changed);
    EXPECT_EQ(ReadFile(a), "a third program's");
    ASSERT_TRUE(undo.Undo(a, platform::CFileStamp::Of(a)));
    EXPECT_EQ(ReadFile(a), "before");
}

// The program moves an edited picture away and renames another to its old
// name: that name has nothing to undo, and the moved picture's history
// follows it to its new folder.
TEST(UndoManager, AHistoryFollowsItsFileAndNeverPassesToTheNextUnderItsName)
{
    TempDir dir, temp;
    ASSERT_TRUE(QDir(dir.Path()).mkdir("kept"));
    const QString a = dir.File("a.jpg");
    const QString b = dir.File("b.jpg");
    ASSERT_TRUE(WriteFile(a, "before"));
    ASSERT_TRUE(WriteFile(b, "picture b"));
    CUndoManager undo(temp.Path());
    Edit(undo, a, "edited");
    // Past the tick of the change time, so that each rename shows in it.
    ASSERT_TRUE(WaitPastChangeTime(a));
    ASSERT_TRUE(QFile::rename(a, dir.File("kept/a.jpg")));
    ASSERT_TRUE(QFile::rename(b, a));
    EXPECT_FALSE(undo.Rename(b, a));

    EXPECT_FALSE(undo.CanUndo(a));
    EXPECT_FALSE(undo.Undo(a));
    EXPECT_EQ(ReadFile(a), "picture b");
    ASSERT_TRUE(undo.CanUndo(dir.File("kept/a.jpg")));
    ASSERT_TRUE(undo.Undo(dir.File("kept/a.jpg")));
    EXPECT_EQ(ReadFile(dir.File("kept/a.jpg")), "before");
    EXPECT_EQ(ReadFile(a), "picture b");
}

// Another program gives an edited picture a second name (a hard link): the
// history stays with the name the user edited, and the second name has
// nothing to undo, so the file under it is never set back apart from the
// first.
TEST(UndoManager, ASecondNameOfTheFileLeavesTheHistoryWithTheFirst)
{
    TempDir dir, temp;
    const QString a = dir.File("a.jpg");
    const QString linked = dir.File("c.jpg");
    ASSERT_TRUE(WriteFile(a, "before"));
    CUndoManager undo(temp.Path());
    Edit(undo, a, "edited");
    // Past the tick of the change time, so that the link shows in it.
    ASSERT_TRUE(WaitPastChangeTime(a));
    ASSERT_EQ(::link(Native(a).constData(), Native(linked).constData()), 0);

    EXPECT_FALSE(undo.CanUndo(linked));
    EXPECT_FALSE(undo.Undo(linked));
    EXPECT_EQ(ReadFile(linked), "edited");
    EXPECT_EQ(undo.KnownFile(a).path, a);
    EXPECT_TRUE(undo.CanUndo(a));
}
