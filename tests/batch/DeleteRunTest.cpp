#include "batch/DeleteRun.h"
#include "batch/CompanionFiles.h"
#include "batch/FileUndoStore.h"
#include "batch/PhotoFileOps.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/KnownFile.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// A folder of small files whose contents are their own names, loaded into
// a photo list.
struct Folder
{
    explicit Folder(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Make(QString::fromUtf8(name), QString::fromUtf8(name).toUtf8());
        list.SetPictureFilter();
        list.WatchFolder(dir.Path());
        const bool loaded = list.Load();
        EXPECT_TRUE(loaded || names.size() == 0);
    }
    QString Path(const QString& name) const { return dir.File(name); }
    void Make(const QString& name, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        WriteFile(Path(name), content);
    }
    bool Has(const char* name) const { return QFileInfo::exists(Path(QString::fromUtf8(name))); }
    // Every file below the folder: relative path -> content hash.
    std::map<QString, QByteArray> Contents() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(dir.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[QDir(dir.Path()).relativeFilePath(path)] =
                QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1);
        }
        return files;
    }
    void Current(const char* base, const char* ext)
    {
        ASSERT_TRUE(list.FindEntry(QString::fromUtf8(base), QString::fromUtf8(ext)));
    }
    void Mark(std::initializer_list<const char*> bases)
    {
        list.SetAllMarks(0);
        for (const char* base : bases)
            for (int i = 1; i <= list.GetCount(); ++i)
                if (list.GetBaseName(i) == QString::fromUtf8(base))
                    list.SetMark(i, 1);
    }

    TempDir dir;
    CPhotoList list;
};

QStringList FailedPaths(const DeleteRunResult& run)
{
    QStringList paths;
    for (const DeleteFailure& failure : run.failed)
        paths << failure.path;
    return paths;
}

DeleteChoices PictureOnly()
{
    DeleteChoices choices;
    choices.deletePicture = true;
    return choices;
}

} // namespace

TEST(DeleteRun, ScopesAndTheirResults)
{
    {
        // All: every picture goes, the viewer has nothing left.
        Folder f({"a.jpg", "b.jpg", "c.jpg"});
        CFileUndoStore undo;
        int steps = 0;
        int range = -1;
        DeleteRunProgress progress{[&](int n) { range = n; }, [&] { ++steps; }};
        const DeleteRunResult run = RunDeletion(f.list, 0, PictureOnly(), &undo, nullptr, progress);
        EXPECT_EQ(run.result, 2);
        EXPECT_TRUE(run.failed.empty());
        EXPECT_EQ(range, 3);
        EXPECT_EQ(steps, 3);
        EXPECT_TRUE(f.Contents().empty());
        EXPECT_EQ(undo.StepCount(), 3);
    }
    {
        // Marked ones while an unmarked picture is shown: it stays current.
        Folder f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        f.Current("c", "jpg");
        f.Mark({"a", "d"});
        const DeleteRunResult run = RunDeletion(f.list, 2, PictureOnly(), nullptr, nullptr);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(f.list.GetCurrentBaseName(), QStringLiteral("c"));
        EXPECT_EQ(f.list.GetCount(), 2);
        EXPECT_FALSE(f.Has("a.jpg"));
        EXPECT_FALSE(f.Has("d.jpg"));
    }
    {
        // A marked current picture gives way to the nearest unmarked one.
        Folder f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        f.Current("b", "jpg");
        f.Mark({"b", "c"});
        const DeleteRunResult run = RunDeletion(f.list, 2, PictureOnly(), nullptr, nullptr);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(f.list.GetCurrentBaseName(), QStringLiteral("d"));
    }
    {
        // The current one of several.
        Folder f({"a.jpg", "b.jpg"});
        f.Current("a", "jpg");
        EXPECT_EQ(RunDeletion(f.list, 1, PictureOnly(), nullptr, nullptr).result, 1);
        EXPECT_EQ(f.list.GetCurrentBaseName(), QStringLiteral("b"));
        EXPECT_EQ(RunDeletion(f.list, 1, PictureOnly(), nullptr, nullptr).result, 2);
    }
}

TEST(DeleteRun, BackupFolderGoesOnlyWhenEmpty)
{
    DeleteChoices both = PictureOnly();
    both.deleteBackup = true;
    {
        Folder f({"a.jpg", "PS/a.jpg", "b.jpg"});
        f.Current("a", "jpg");
        RunDeletion(f.list, 1, both, nullptr, nullptr);
        EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("PS"))));
    }
    {
        Folder f({"a.jpg", "PS/a.jpg", "b.jpg", "PS/b.jpg"});
        f.Current("a", "jpg");
        RunDeletion(f.list, 1, both, nullptr, nullptr);
        EXPECT_TRUE(f.Has("PS/b.jpg"));
        EXPECT_FALSE(f.Has("PS/a.jpg"));
    }
}

// "PS/A.jpg" is the copy of "A.jpg", not of "a.jpg", and a folder "ps" is
// the user's, not the program's "PS": deleting "a.jpg" never takes their
// files, nor puts one in the deleted picture's place.
TEST(DeleteRun, AnotherCasesBackupStays)
{
    DeleteChoices both = PictureOnly();
    both.deleteBackup = true;
    for (const DeleteChoices& choices : {PictureOnly(), both}) {
        for (const bool userFolder : {false, true}) {
            const auto f =
                userFolder ? std::make_unique<Folder>(
                                 std::initializer_list<const char*>{"a.jpg", "b.jpg", "ps/a.jpg"})
                           : std::make_unique<Folder>(
                                 std::initializer_list<const char*>{"a.jpg", "A.jpg", "PS/A.jpg"});
            const auto before = f->Contents();
            f->Current("a", "jpg");
            const DeleteRunResult run = RunDeletion(f->list, 1, choices, nullptr, nullptr);
            EXPECT_TRUE(run.failed.empty());
            auto expected = before;
            expected.erase(QStringLiteral("a.jpg"));
            EXPECT_EQ(f->Contents(), expected) << choices.deleteBackup << userFolder;
        }
    }
}

// The shown types changed (camera RAW no longer shown) and the refresh put
// off: Shift+Del goes by the list as it was read, where A.dng is a picture of
// its own, and takes A.jpg alone; read again, a JPEG takes its RAW file and
// sidecar along.
TEST(DeleteRun, ShownTypesChangedLaterKeepTheRuleOfTheListAsRead)
{
    Folder f({"A.jpg", "A.dng", "A.xmp", "B.jpg", "B.dng", "B.xmp"});
    DeleteChoices choices = PictureOnly();
    f.list.SetExtensionFilter({QStringLiteral("jpg")});
    choices.deleteSameTitle = DeletesSameTitle(f.list);
    f.Current("A", "jpg");
    EXPECT_TRUE(RunDeletion(f.list, 1, choices, nullptr, nullptr).failed.empty());
    EXPECT_FALSE(f.Has("A.jpg"));
    EXPECT_TRUE(f.Has("A.dng"));
    EXPECT_TRUE(f.Has("A.xmp"));

    ASSERT_TRUE(f.list.Load());
    choices.deleteSameTitle = DeletesSameTitle(f.list);
    f.Current("B", "jpg");
    EXPECT_TRUE(RunDeletion(f.list, 1, choices, nullptr, nullptr).failed.empty());
    for (const char* gone : {"B.jpg", "B.dng", "B.xmp"})
        EXPECT_FALSE(f.Has(gone)) << gone;
    EXPECT_TRUE(f.Has("A.dng"));
}

// A kept "PS" copy rightly takes the deleted picture's place: the picture's
// name is there afterwards and that is no failure; a copy that could not
// move into the place is one.
TEST(DeleteRun, AKeptBackupInThePicturesPlaceIsNoFailure)
{
    {
        Folder f({"a.jpg", "PS/a.jpg", "b.jpg"});
        f.Make(QStringLiteral("PS/a.jpg"), "the copy");
        f.Current("a", "jpg");
        CFileUndoStore undo;
        const DeleteRunResult run = RunDeletion(f.list, 1, PictureOnly(), &undo, nullptr);
        EXPECT_TRUE(run.failed.empty()) << FailedPaths(run).join(u' ').toStdString();
        EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.jpg"))), QByteArray("the copy"));
        EXPECT_FALSE(f.Has("PS/a.jpg"));
    }
    {
        Folder f({"a.jpg", "PS/a.jpg", "b.jpg"});
        f.Current("a", "jpg");
        platform::FailMovesInvolving(f.Path(QStringLiteral("PS/a.jpg")), EACCES);
        const DeleteRunResult run = RunDeletion(f.list, 1, PictureOnly(), nullptr, nullptr);
        platform::ClearMoveFailures();
        EXPECT_EQ(FailedPaths(run), QStringList{f.Path(QStringLiteral("a.jpg"))});
        EXPECT_TRUE(f.Has("a.jpg"));
        EXPECT_TRUE(f.Has("PS/a.jpg"));
    }
}

TEST(DeleteRun, APictureWithoutItsUndoCopyStaysAndIsReported)
{
    Folder f({"a.jpg", "b.jpg"});
    CFileUndoStore undo;
    ASSERT_TRUE(DeleteFolderTree(undo.TempFolder()));
    WriteFile(undo.TempFolder(), "in the way");
    const DeleteRunResult run = RunDeletion(f.list, 0, PictureOnly(), &undo, nullptr);
    // Nothing went, so the viewer must not close.
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.failed.size(), 2u);
    EXPECT_TRUE(f.Has("a.jpg"));
    EXPECT_TRUE(f.Has("b.jpg"));
    EXPECT_EQ(undo.StepCount(), 0);
    QFile::remove(undo.TempFolder());
}

// The file seen is checked when it goes (the delete dialog's OK, long after
// it opened): renamed by another program meanwhile it is a failure and
// nothing goes, replaced the other program's file stays; neither is ever
// counted as deleted. Only the file seen goes, with its companions, in one
// undo step.
TEST(DeleteRun, TheShownFileIsCheckedWhenItGoes)
{
    struct Row
    {
        const char* what;
        std::function<void(Folder&)> meanwhile;
        DeleteOutcome outcome;
        QStringList files;
    };
    const auto rename = [](Folder& f) {
        ASSERT_TRUE(
            QFile::rename(f.Path(QStringLiteral("a.jpg")), f.Path(QStringLiteral("z.jpg"))));
    };
    const Row rows[] = {
        {"unchanged", {}, DeleteOutcome::Done, {"b.jpg"}},
        {"renamed", rename, DeleteOutcome::Missing, {"a.xmp", "b.jpg", "z.jpg"}},
        {"renamed, the folder read again",
         [&](Folder& f) {
             rename(f);
             ASSERT_TRUE(f.list.Load());
         },
         DeleteOutcome::Missing,
         {"a.xmp", "b.jpg", "z.jpg"}},
        {"replaced",
         [](Folder& f) {
             f.Make(QStringLiteral("new.tmp"), "another program's");
             ASSERT_EQ(::rename(QFile::encodeName(f.Path(QStringLiteral("new.tmp"))).constData(),
                                QFile::encodeName(f.Path(QStringLiteral("a.jpg"))).constData()),
                       0);
         },
         DeleteOutcome::Changed,
         {"a.jpg", "a.xmp", "b.jpg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folder f({"a.jpg", "a.xmp", "b.jpg"});
        f.Current("a", "jpg");
        const platform::CKnownFile shown =
            platform::CKnownFile::Of(f.Path(QStringLiteral("a.jpg")));
        const QByteArray seen = ReadFile(shown.path);
        if (row.meanwhile)
            row.meanwhile(f);
        const QByteArray now = ReadFile(shown.path);
        DeleteChoices choices = PictureOnly();
        choices.deleteSameTitle = true;
        CFileUndoStore undo;
        const DeleteRunResult run = RunDeletion(f.list, 1, choices, &undo, nullptr, {}, &shown);
        QStringList files;
        for (const auto& [path, hash] : f.Contents())
            files << path;
        EXPECT_EQ(files, row.files);
        const bool done = row.outcome == DeleteOutcome::Done;
        EXPECT_EQ(run.done, done ? 1 : 0);
        ASSERT_EQ(run.failed.size(), done ? 0u : 1u);
        EXPECT_EQ(undo.StepCount(), done ? 1 : 0);
        if (done) {
            // One undo brings the picture back with its sidecar.
            EXPECT_EQ(undo.Undo(), shown.path);
            EXPECT_EQ(ReadFile(shown.path), seen);
            EXPECT_TRUE(f.Has("a.xmp"));
            continue;
        }
        EXPECT_EQ(run.failed.front().outcome, row.outcome);
        EXPECT_TRUE(DeleteFailureLines(run).front().contains(QStringLiteral("未执行任何操作")))
            << DeleteFailureLines(run).front().toStdString();
        if (f.Has("a.jpg")) {
            EXPECT_EQ(ReadFile(shown.path), now);
        }
    }
}

TEST(CompanionFiles, KnownTypesGoOthersAreTheUsers)
{
    // img_1.* is another picture's title: only the extension's case is blind.
    Folder f({"IMG_1.jpg", "IMG_1.CR2", "IMG_1.xmp", "IMG_1.WAV", "IMG_1.THM", "IMG_1.psd",
              "IMG_1.mov", "IMG_1.txt", "IMG_1.JPG.bak", "IMG_12.CR2", "IMG_1.b.jpg", "img_1.xmp",
              "img_1.CR2", "Img_1.txt"});
    QDir().mkpath(f.Path(QStringLiteral("IMG_1.dir")));
    const CompanionFiles found = FindCompanionFiles(f.Path(QStringLiteral("IMG_1.jpg")));
    QStringList known = found.known;
    QStringList others = found.others;
    known.sort();
    others.sort();
    EXPECT_EQ(known, QStringList({"IMG_1.CR2", "IMG_1.THM", "IMG_1.WAV", "IMG_1.xmp"}));
    EXPECT_EQ(others, QStringList({"IMG_1.mov", "IMG_1.psd", "IMG_1.txt"}));

    // The delete dialog's "same title" action keeps the user's own files too.
    DeleteChoices sameTitle = PictureOnly();
    sameTitle.deleteSameTitle = true;
    f.Current("IMG_1", "jpg");
    CFileUndoStore undo;
    DeletePictureFiles(f.list, f.list.GetCurrent(), sameTitle, &undo, nullptr);
    EXPECT_FALSE(f.Has("IMG_1.CR2"));
    EXPECT_FALSE(f.Has("IMG_1.xmp"));
    EXPECT_TRUE(f.Has("img_1.xmp"));
    EXPECT_TRUE(f.Has("img_1.CR2"));
    EXPECT_TRUE(f.Has("IMG_1.psd"));
    EXPECT_TRUE(f.Has("IMG_1.mov"));
    EXPECT_TRUE(f.Has("IMG_1.txt"));
}

TEST(CompanionFiles, DeletedTogetherAndBackInOneUndo)
{
    Folder f({"a.jpg", "a.CR2", "a.xmp"});
    const auto before = f.Contents();
    CFileUndoStore undo;
    QStringList exts;
    QStringList failed;
    ASSERT_TRUE(DeleteCompanions(f.dir.Path(), {"a.CR2", "a.xmp"}, undo, &exts, &failed,
                                 f.Path(QStringLiteral("a.jpg"))));
    EXPECT_EQ(exts, QStringList({"CR2", "xmp"}));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(f.Contents().size(), 1u);
    EXPECT_EQ(undo.StepCount(), 1);
    EXPECT_EQ(undo.Undo(), f.Path(QStringLiteral("a.jpg")));
    EXPECT_EQ(f.Contents(), before);

    // Without a backup nothing goes.
    ASSERT_TRUE(DeleteFolderTree(undo.TempFolder()));
    WriteFile(undo.TempFolder(), "in the way");
    EXPECT_FALSE(DeleteCompanions(f.dir.Path(), {"a.CR2"}, undo, &exts, &failed));
    EXPECT_TRUE(f.Has("a.CR2"));
    QFile::remove(undo.TempFolder());
}

// Random runs of deletions (every scope, with and without companions and
// "PS" copies) and undos over a folder of 51 files: at every point each file
// holds content the folder had at the start, and undoing everything brings
// back exactly the folder of the start.
TEST(DeleteRun, RandomDeletesAndUndosLoseNothing)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Folder f({});
        // 18 pictures; companions and "PS" copies on some: 51 files.
        int files = 0;
        for (int i = 0; i < 18; ++i) {
            const QString title = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            auto make = [&](const QString& name) {
                f.Make(name, (name + QStringLiteral(" of seed ") + QString::number(seed)).toUtf8());
                ++files;
            };
            make(title + QStringLiteral(".jpg"));
            if (i % 2 == 0)
                make(title + QStringLiteral(".CR2"));
            if (i % 3 == 0)
                make(title + QStringLiteral(".xmp"));
            if (i % 4 == 1)
                make(title + QStringLiteral(".wav"));
            if (i % 5 == 2)
                make(title + QStringLiteral(".txt"));
            if (i % 2 == 1)
                make(QStringLiteral("PS/") + title + QStringLiteral(".jpg"));
        }
        ASSERT_EQ(files, 51);
        ASSERT_TRUE(f.list.Load());
        const auto start = f.Contents();
        std::set<QByteArray> startHashes;
        for (const auto& [path, hash] : start)
            startHashes.insert(hash);

        CFileUndoStore undo;
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int op = 0; op < 40; ++op) {
            f.list.Load();
            const int count = f.list.GetCount();
            const int kind = pick(4);
            if (kind == 0 || count == 0) {
                undo.Undo();
            } else if (kind == 1) {
                f.list.SetCurrent(1 + pick(count));
                const CompanionFiles c = FindCompanionFiles(f.list.GetCurrentPath());
                if (!c.known.isEmpty())
                    DeleteCompanions(f.list.GetFolder(), c.known, undo, nullptr, nullptr);
            } else {
                f.list.SetCurrent(1 + pick(count));
                f.list.SetAllMarks(0);
                for (int i = 1; i <= count; ++i)
                    f.list.SetMark(i, pick(3) == 0 ? 1 : 0);
                DeleteChoices choices;
                do {
                    choices.deletePicture = pick(2);
                    choices.deleteSameTitle = pick(2);
                    choices.deleteBackup = pick(2);
                } while (!choices.deletePicture && !choices.deleteSameTitle &&
                         !choices.deleteBackup);
                RunDeletion(f.list, pick(3), choices, &undo, nullptr);
            }
            for (const auto& [path, hash] : f.Contents())
                ASSERT_TRUE(startHashes.count(hash))
                    << "seed " << seed << " op " << op << ": " << path.toStdString();
        }
        for (int guard = 0; guard < 1000 && undo.CanUndo(); ++guard)
            undo.Undo();
        EXPECT_FALSE(undo.CanUndo());
        EXPECT_EQ(f.Contents(), start) << "seed " << seed;
    }
}

// Marked pictures go as they were when marked: one another program
// replaced, or moved away and put a new file under its name, is listed and
// left as that program left it; the others go.
TEST(DeleteRun, MarkedPicturesGoOnlyAsTheyWereWhenMarked)
{
    Folder f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    f.Current("d", "jpg");
    f.Mark({"a", "b", "c"});
    f.Make(QStringLiteral("new.tmp"), "another program's b");
    ASSERT_EQ(::rename(QFile::encodeName(f.Path(QStringLiteral("new.tmp"))).constData(),
                       QFile::encodeName(f.Path(QStringLiteral("b.jpg"))).constData()),
              0);
    ASSERT_TRUE(QFile::rename(f.Path(QStringLiteral("c.jpg")), f.Path(QStringLiteral("z.jpg"))));
    f.Make(QStringLiteral("c.jpg"), "another program's c");
    // The folder read again keeps the marks by name, and what they held.
    ASSERT_TRUE(f.list.Load());
    f.Current("d", "jpg");
    EXPECT_EQ(f.list.GetSelectedCount(), 3);

    CFileUndoStore undo;
    const DeleteRunResult run = RunDeletion(f.list, 2, PictureOnly(), &undo, nullptr);
    EXPECT_EQ(run.done, 1);
    EXPECT_FALSE(f.Has("a.jpg"));
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("b.jpg"))), QByteArray("another program's b"));
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("c.jpg"))), QByteArray("another program's c"));
    EXPECT_TRUE(f.Has("z.jpg"));
    ASSERT_EQ(run.failed.size(), 2u);
    for (const DeleteFailure& failure : run.failed)
        EXPECT_EQ(failure.outcome, DeleteOutcome::Changed);
    for (const QString& line : DeleteFailureLines(run))
        EXPECT_TRUE(line.contains(QStringLiteral("未执行任何操作"))) << line.toStdString();
    EXPECT_EQ(undo.StepCount(), 1);
    EXPECT_EQ(f.list.GetMarkedFiles().size(), 2u);
}

// A delete that keeps the "PS" copy puts it in the picture's place, which
// is not taken back: what may fail (the companions' journal) comes first
// and then nothing changes; a companion that fails after the copy landed
// leaves the delete done, with its undo, the edited picture's only copy.
TEST(DeleteRun, AKeptCopyInThePicturesPlaceKeepsItsUndo)
{
    DeleteChoices choices = PictureOnly();
    choices.deleteSameTitle = true;
    {
        SCOPED_TRACE("the journal cannot be written");
        Folder f({"a.jpg", "PS/a.jpg", "a.xmp", "a.wav", "b.jpg"});
        f.Make(QStringLiteral("a.jpg"), "edited picture");
        f.Current("a", "jpg");
        CFileUndoStore undo;
        const auto before = f.Contents();
        platform::FailNextWriteStep(platform::WriteStep::Journal, ENOSPC);
        const DeleteRunResult run = RunDeletion(f.list, 1, choices, &undo, nullptr);
        EXPECT_EQ(run.done, 0);
        ASSERT_EQ(run.failed.size(), 1u);
        EXPECT_TRUE(DeleteFailureLines(run).front().contains(QStringLiteral("仍保留在原处")));
        EXPECT_EQ(f.Contents(), before);
        EXPECT_EQ(undo.StepCount(), 0);
    }
    {
        SCOPED_TRACE("a companion cannot be moved");
        Folder f({"a.jpg", "PS/a.jpg", "a.xmp", "a.wav", "b.jpg"});
        f.Make(QStringLiteral("a.jpg"), "edited picture");
        f.Make(QStringLiteral("PS/a.jpg"), "the copy");
        f.Current("a", "jpg");
        CFileUndoStore undo;
        platform::FailMovesInvolving(f.Path(QStringLiteral("a.xmp")), EACCES);
        const DeleteRunResult run = RunDeletion(f.list, 1, choices, &undo, nullptr);
        platform::ClearMoveFailures();
        EXPECT_EQ(run.done, 1);
        EXPECT_TRUE(run.failed.empty());
        ASSERT_EQ(run.partly.size(), 1u);
        EXPECT_EQ(DeleteFailureLines(run),
                  QStringList{QStringLiteral("a.jpg 已删除，但其附属文件未能删除")});
        EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.jpg"))), QByteArray("the copy"));
        ASSERT_EQ(undo.StepCount(), 1);
        EXPECT_EQ(undo.Undo(), f.Path(QStringLiteral("a.jpg")));
        EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.jpg"))), QByteArray("edited picture"));
    }
}

// The undo of a delete that put the kept copy in the picture's place moves
// that copy back to "PS" only while it is the file there: a file another
// program put under the name since stays where it is, and the picture comes
// back beside it under a free title, never with the stranger as its copy.
TEST(DeleteRun, TheUndoOfAKeptCopyLeavesAFileAnotherProgramPutInItsPlace)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by another program" : "as the delete left it");
        Folder f({"a.jpg", "PS/a.jpg", "b.jpg"});
        f.Make(QStringLiteral("a.jpg"), "edited picture");
        f.Make(QStringLiteral("PS/a.jpg"), "the copy");
        f.Current("a", "jpg");
        CFileUndoStore undo;
        const DeleteRunResult run = RunDeletion(f.list, 1, PictureOnly(), &undo, nullptr);
        ASSERT_EQ(run.done, 1);
        ASSERT_EQ(ReadFile(f.Path(QStringLiteral("a.jpg"))), QByteArray("the copy"));
        if (replaced) {
            f.Make(QStringLiteral("a.tmp"), "another program's a");
            ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("a.jpg"))));
            ASSERT_TRUE(
                QFile::rename(f.Path(QStringLiteral("a.tmp")), f.Path(QStringLiteral("a.jpg"))));
        }
        const QString back = undo.Undo();
        if (replaced) {
            EXPECT_EQ(back, f.Path(QStringLiteral("a-1.jpg")));
            EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.jpg"))), QByteArray("another program's a"));
            EXPECT_FALSE(f.Has("PS/a.jpg"));
            EXPECT_EQ(ReadFile(back), QByteArray("edited picture"));
        } else {
            EXPECT_EQ(back, f.Path(QStringLiteral("a.jpg")));
            EXPECT_EQ(ReadFile(f.Path(QStringLiteral("PS/a.jpg"))), QByteArray("the copy"));
            EXPECT_EQ(ReadFile(back), QByteArray("edited picture"));
        }
    }
}

// The delete dialog's boxes for the metadata: done only where a file lost
// something; a file with nothing to remove, or a format that cannot lose
// it so, is left as it was and said so, never reported as deleted.
TEST(DeleteRun, TheMetadataBoxesSayWhatTheyDid)
{
    struct Row
    {
        const char* fixture;
        const char* name;
        bool exif;
        bool xmp;
        bool done;
        const char* says;
    };
    const Row rows[] = {
        {nullptr, "a.jpg", false, true, false, "没有需要删除的信息"},
        {nullptr, "a.jpg", true, false, false, "没有需要删除的信息"},
        {"XMP.jpg", "a.jpg", false, true, true, ""},
        {"Canon.jpg", "a.jpg", true, false, true, ""},
        {"PNG.png", "a.png", false, true, false, "不是JPEG图片，无法删除XMP信息"},
        {"GIF.gif", "a.gif", false, true, false, "不是JPEG图片"},
        {"g4-multi.tiff", "a.tiff", true, false, false, "是多页TIFF图片，无法删除EXIF信息"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture ? row.fixture : "a picture without metadata");
        Folder f({"b.jpg"});
        const QString path = f.Path(QString::fromUtf8(row.name));
        if (row.fixture)
            ASSERT_TRUE(QFile::copy(DataPath(QString::fromUtf8(row.fixture)), path));
        else
            ASSERT_TRUE(WriteFile(path, NoisyJpeg(16, 16, 7)));
        ASSERT_TRUE(f.list.Load());
        const QString title = QStringLiteral("a");
        ASSERT_TRUE(f.list.FindEntry(title, QFileInfo(path).suffix()));
        const QByteArray before = ReadFile(path);
        DeleteChoices choices;
        choices.stripExif = row.exif;
        choices.stripXmp = row.xmp;
        const DeleteRunResult run = RunDeletion(f.list, 1, choices, nullptr, nullptr);
        EXPECT_EQ(run.done, row.done ? 1 : 0);
        EXPECT_EQ(ReadFile(path) != before, row.done);
        if (row.done) {
            EXPECT_TRUE(run.failed.empty());
            continue;
        }
        ASSERT_EQ(run.failed.size(), 1u);
        EXPECT_EQ(run.failed.front().outcome, DeleteOutcome::Unchanged);
        const QString line = DeleteFailureLines(run).front();
        EXPECT_TRUE(line.contains(QString::fromUtf8(row.says))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("未修改"))) << line.toStdString();
    }
}
