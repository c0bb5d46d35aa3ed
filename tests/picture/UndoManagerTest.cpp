#include "picture/UndoManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>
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
