#include "batch/CopyMovePictures.h"
#include "batch/FileUndoStore.h"
#include "batch/PictureDelete.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/KnownFile.h"
#include "platform/SafeWrite.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// Two folders of small files whose contents name what they are, so that a
// test sees which file ended up where.
struct Folders
{
    TempDir dir;
    QString source = dir.File(QStringLiteral("from"));
    QString target = dir.File(QStringLiteral("to"));

    Folders()
    {
        QDir().mkpath(source);
        QDir().mkpath(target);
    }
    static void Make(const QString& folder, const QString& name, const QByteArray& bytes = {})
    {
        const QString path = folder + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        WriteFile(path, bytes.isEmpty() ? name.toUtf8() : bytes);
    }
    void Source(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            Make(source, QString::fromUtf8(name));
    }
    // Every file below the folder, as relative paths, sorted.
    static QStringList Files(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    static QByteArray Bytes(const QString& folder, const char* name)
    {
        return ReadFile(folder + u'/' + QString::fromUtf8(name));
    }
};

// Stands in for the file-conflict dialog: the answers in order (then skip),
// a free "-n" name for a rename, and what it was asked.
class ScriptedOwner : public IFileOpsOwner
{
public:
    explicit ScriptedOwner(std::deque<ConflictAnswer> answers = {}) : m_answers(answers) {}
    ConflictAnswer AskConflict(const QString&, const QString& target, ConflictPolicy* policy, bool,
                               QString* newTarget) override
    {
        asked << QFileInfo(target).fileName();
        if (policy && policy->alwaysOverwrite)
            return kConflictOverwrite;
        const ConflictAnswer answer = m_answers.empty() ? kConflictSkip : m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (answer == kConflictRename && newTarget) {
            const QFileInfo info(target);
            for (int n = 1;; ++n) {
                *newTarget = info.path() + u'/' + info.completeBaseName() + u'-' +
                             QString::number(n) + u'.' + info.suffix();
                if (!QFileInfo::exists(*newTarget))
                    break;
            }
        }
        if (answer == kConflictCancel && policy)
            policy->cancelAll = true;
        return answer;
    }
    void ShowError(const QString& caption, const QString&) override { shown << caption; }

    QStringList asked;
    QStringList shown;

private:
    std::deque<ConflictAnswer> m_answers;
};

CopyMoveSummary RunOn(const Folders& f, const QStringList& names, bool move, IFileOpsOwner* owner,
                      int folderCount = -1)
{
    ConflictPolicy policy;
    return CopyOrMovePictures(f.source, names, f.target, move, owner, policy,
                              folderCount < 0 ? int(names.size()) : folderCount);
}

const QStringList kNames = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                            QStringLiteral("IMG_1.CR2")};

} // namespace

// A title is free in the target only where no file there would be taken
// for one of the picture's companions: another picture's sidecar or RAW twin
// left there sends the picture, with its own companions, to the next free
// title; a picture of another kind is no companion; two files of one title
// that the run moves stay together.
TEST(CopyMovePictures, APictureNeverLandsBesideAnotherPicturesCompanions)
{
    Folders f;
    f.Source({"a.jpg", "a.wav", "b.jpg", "c.jpg", "d.CR2", "d.jpg"});
    for (const char* name : {"a.xmp", "b.CR2", "c.png", "d.xmp"})
        Folders::Make(f.target, QString::fromUtf8(name), "another picture's");
    const CopyMoveSummary summary =
        RunOn(f, {"a.jpg", "b.jpg", "c.jpg", "d.CR2", "d.jpg"}, true, nullptr);
    EXPECT_EQ(summary.done, 5);
    EXPECT_EQ(Folders::Files(f.target),
              QStringList({"a-1.jpg", "a-1.wav", "a.xmp", "b-1.jpg", "b.CR2", "c.jpg", "c.png",
                           "d-1.CR2", "d-1.jpg", "d.xmp"}));
    EXPECT_EQ(Folders::Bytes(f.target, "a-1.wav"), QByteArray("a.wav"));
    EXPECT_TRUE(Folders::Files(f.source).isEmpty());
}

// The picture the user saw goes only while its name holds it: one another
// program put there meanwhile (same size and times, or a new file) stays with
// all that belongs to it, and the run says why; the others go.
TEST(CopyMovePictures, APictureReplacedSinceTheUserSawItStays)
{
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "copy");
        Folders f;
        f.Source({"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg"});
        const platform::CKnownFile seen =
            platform::CKnownFile::Of(f.source + QStringLiteral("/a.jpg"));
        ASSERT_TRUE(RewriteKeepingTimes(seen.path, "A.JPG"));
        const QStringList before = Folders::Files(f.source);
        ScriptedOwner owner;
        ConflictPolicy policy;
        const CopyMoveSummary summary = CopyOrMovePictures(f.source, {"a.jpg", "b.jpg"}, f.target,
                                                           move, &owner, policy, 2, {}, {seen});
        EXPECT_EQ(summary.done, 1);
        EXPECT_EQ(summary.failed, 1);
        ASSERT_EQ(summary.errors.size(), 1u);
        EXPECT_EQ(summary.errors.front().text,
                  QStringLiteral("a.jpg 已被其他程序更改，未执行任何操作"));
        EXPECT_EQ(Folders::Files(f.target), QStringList{"b.jpg"});
        QStringList left = before;
        if (move)
            left.removeAll(QStringLiteral("b.jpg"));
        EXPECT_EQ(Folders::Files(f.source), left);
        EXPECT_EQ(Folders::Bytes(f.source, "a.jpg"), "A.JPG");
    }
}

// A picture takes its thumbnail, its sidecar and sound note, and its "PS"
// copy; a RAW file of the same title is a picture of its own and stays.
TEST(CopyMovePictures, MovingTheWholeFolderTakesCompanionsAndSetsAllMoved)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp", "a.WAV", "a.nef", "PS/a.jpg", "b.jpg", "IMG_1.CR2", "IMG_1.THM",
              "IMG_1.xmp", "other.txt"});
    ScriptedOwner owner;
    const CopyMoveSummary summary = RunOn(f, kNames, true, &owner);

    EXPECT_TRUE(summary.allMoved);
    EXPECT_EQ(summary.done, 3);
    EXPECT_TRUE(summary.errors.empty());
    EXPECT_EQ(Folders::Files(f.target), (QStringList{"IMG_1.CR2", "IMG_1.THM", "PS/a.jpg", "a.WAV",
                                                     "a.jpg", "a.xmp", "b.jpg"}));
    // A RAW picture's sidecar is not its companion; a.nef is a picture.
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"IMG_1.xmp", "a.nef", "other.txt"}));
    EXPECT_EQ(Folders::Bytes(f.target, "PS/a.jpg"), QByteArray("PS/a.jpg"));
    EXPECT_TRUE(owner.asked.isEmpty());
}

// "A.jpg" is another picture than "a.jpg": its "PS" copy and sidecar stay,
// and its namesake in the target is no clash.
TEST(CopyMovePictures, ANameInAnotherCaseIsAnotherPicture)
{
    Folders f;
    f.Source({"a.jpg", "A.jpg", "A.xmp", "PS/A.jpg"});
    Folders::Make(f.target, QStringLiteral("A.jpg"), "theirs");
    ScriptedOwner owner;
    const CopyMoveSummary summary = RunOn(f, {QStringLiteral("a.jpg")}, true, &owner);
    EXPECT_EQ(summary.done, 1);
    EXPECT_TRUE(owner.asked.isEmpty());
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"A.jpg", "A.xmp", "PS/A.jpg"}));
    EXPECT_EQ(Folders::Files(f.target), (QStringList{"A.jpg", "a.jpg"}));
    EXPECT_EQ(Folders::Bytes(f.target, "A.jpg"), QByteArray("theirs"));
}

// A folder "ps" is the user's, not the program's "PS": its "a.jpg" is no
// copy of the picture "a.jpg" and stays where it is.
TEST(CopyMovePictures, AFolderNamedPsInAnotherCaseIsNoBackupFolder)
{
    Folders f;
    f.Source({"a.jpg", "ps/a.jpg"});
    ScriptedOwner owner;
    const CopyMoveSummary summary = RunOn(f, {QStringLiteral("a.jpg")}, true, &owner);
    EXPECT_EQ(summary.done, 1);
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"ps/a.jpg"}));
    EXPECT_EQ(Folders::Files(f.target), (QStringList{"a.jpg"}));
}

TEST(CopyMovePictures, CopyingLeavesTheSourceAndMakesNoEmptyBackupFolder)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp", "b.jpg"});
    ScriptedOwner owner;
    const CopyMoveSummary summary =
        RunOn(f, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, false, &owner);
    EXPECT_FALSE(summary.allMoved);
    EXPECT_EQ(summary.done, 2);
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"a.jpg", "a.xmp", "b.jpg"}));
    EXPECT_EQ(Folders::Files(f.target), (QStringList{"a.jpg", "a.xmp", "b.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(f.target + QStringLiteral("/PS")));

    // A move of pictures without backups makes none either.
    Folders g;
    g.Source({"c.jpg"});
    RunOn(g, {QStringLiteral("c.jpg")}, true, &owner);
    EXPECT_EQ(Folders::Files(g.target), QStringList{"c.jpg"});
    EXPECT_FALSE(QFileInfo::exists(g.target + QStringLiteral("/PS")));
}

// A skipped clash keeps the picture where it is, and with it its "PS" copy
// and companions: a backup never leaves without its picture.
TEST(CopyMovePictures, ASkippedClashKeepsThePictureWithItsBackupAndAllMovedOff)
{
    Folders f;
    f.Source({"a.jpg", "b.jpg", "b.xmp", "PS/b.jpg"});
    Folders::Make(f.target, QStringLiteral("b.jpg"), "theirs");
    ScriptedOwner owner({kConflictSkip});
    const CopyMoveSummary summary =
        RunOn(f, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, true, &owner);

    EXPECT_FALSE(summary.allMoved);
    EXPECT_EQ(summary.done, 1);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_EQ(owner.asked, QStringList{"b.jpg"});
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"PS/b.jpg", "b.jpg", "b.xmp"}));
    EXPECT_EQ(Folders::Files(f.target), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(Folders::Bytes(f.target, "b.jpg"), QByteArray("theirs"));
}

// Overwrite replaces the picture and what belongs to the old one there;
// rename gives the picture and its companions the new title together.
TEST(CopyMovePictures, OverwriteAndRenameTakeTheCompanionsAlong)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg", "b.xmp", "PS/b.jpg"});
    for (const char* name : {"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg", "b-1.xmp"})
        Folders::Make(f.target, QString::fromUtf8(name), "theirs");
    ScriptedOwner owner({kConflictOverwrite, kConflictRename});
    const CopyMoveSummary summary =
        RunOn(f, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, true, &owner);

    EXPECT_TRUE(summary.allMoved);
    EXPECT_EQ(Folders::Bytes(f.target, "a.jpg"), QByteArray("a.jpg"));
    EXPECT_EQ(Folders::Bytes(f.target, "a.xmp"), QByteArray("a.xmp"));
    EXPECT_EQ(Folders::Bytes(f.target, "PS/a.jpg"), QByteArray("PS/a.jpg"));
    EXPECT_EQ(Folders::Bytes(f.target, "b.jpg"), QByteArray("theirs"));
    // b-1.xmp belongs to another picture: b and its files take the next
    // title free for all of them.
    EXPECT_EQ(Folders::Bytes(f.target, "b-1.xmp"), QByteArray("theirs"));
    EXPECT_FALSE(QFileInfo::exists(f.target + QStringLiteral("/b-1.jpg")));
    EXPECT_EQ(Folders::Bytes(f.target, "b-2.jpg"), QByteArray("b.jpg"));
    EXPECT_EQ(Folders::Bytes(f.target, "b-2.xmp"), QByteArray("b.xmp"));
    EXPECT_EQ(Folders::Bytes(f.target, "PS/b-2.jpg"), QByteArray("PS/b.jpg"));
    EXPECT_TRUE(Folders::Files(f.source).isEmpty());
}

TEST(CopyMovePictures, CancelEndsTheRunBeforeTheNextPicture)
{
    Folders f;
    f.Source({"a.jpg", "b.jpg", "c.jpg"});
    Folders::Make(f.target, QStringLiteral("a.jpg"), "theirs");
    ScriptedOwner owner({kConflictCancel});
    const CopyMoveSummary summary = RunOn(f, {"a.jpg", "b.jpg", "c.jpg"}, true, &owner);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.taken, 1);
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Folders::Files(f.target), QStringList{"a.jpg"});
}

// Moving a folder onto itself finds every picture in its place: nothing is
// asked and nothing changes.
TEST(CopyMovePictures, TheSourceFolderAsTargetChangesNothing)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp", "PS/a.jpg"});
    ScriptedOwner owner({kConflictOverwrite});
    ConflictPolicy policy;
    const CopyMoveSummary summary =
        CopyOrMovePictures(f.source, {"a.jpg"}, f.source, true, &owner, policy, 1);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_FALSE(summary.allMoved);
    EXPECT_TRUE(owner.asked.isEmpty());
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"PS/a.jpg", "a.jpg", "a.xmp"}));
}

// A picture that cannot be moved or copied is reported, not counted, and
// both folders stay as they were; the run goes on with the next one.
TEST(CopyMovePictures, AFailedFileIsReportedAndLeavesBothSides)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg"});
    platform::FailMovesInvolving(f.source + QStringLiteral("/a.jpg"), EACCES);
    ScriptedOwner owner;
    CopyMoveSummary summary = RunOn(f, {"a.jpg", "b.jpg"}, true, &owner);
    platform::ClearMoveFailures();
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.done, 1);
    EXPECT_FALSE(summary.allMoved);
    ASSERT_EQ(summary.errors.size(), 1u);
    EXPECT_EQ(summary.errors[0].caption, QStringLiteral("转移失败！"));
    EXPECT_TRUE(summary.errors[0].text.contains(QStringLiteral("a.jpg")));
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"PS/a.jpg", "a.jpg", "a.xmp"}));
    EXPECT_EQ(Folders::Files(f.target), QStringList{"b.jpg"});

    // A copy whose last step fails leaves no part of it in the target,
    // not even over an existing file it was to replace.
    Folders g;
    g.Source({"a.jpg"});
    Folders::Make(g.target, QStringLiteral("a.jpg"), "theirs");
    ScriptedOwner overwrite({kConflictOverwrite});
    platform::FailNextWriteStep(platform::WriteStep::Rename, EIO);
    summary = RunOn(g, {"a.jpg"}, false, &overwrite);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.errors.size(), 1u);
    EXPECT_EQ(Folders::Files(g.target), QStringList{"a.jpg"});
    EXPECT_EQ(Folders::Bytes(g.target, "a.jpg"), QByteArray("theirs"));
    // The report says how many were done and how many failed first.
    EXPECT_EQ(CopyMoveErrorText(summary),
              QStringLiteral("完成 0 张，失败 1 张\n") + summary.errors[0].text);

    // A vanished picture and a vanished target folder fail the same way.
    summary = RunOn(g, {"gone.jpg"}, true, &owner);
    EXPECT_EQ(summary.failed, 1);
    ConflictPolicy policy;
    summary = CopyOrMovePictures(g.source, {"a.jpg"}, g.dir.File(QStringLiteral("nowhere")), true,
                                 &owner, policy, 1);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(Folders::Files(g.source), QStringList{"a.jpg"});
}

// A unit copied halfway is taken back only as far as it is the run's own:
// a copy another program replaced in the target before the unit's next
// file failed stays as that program put it.
TEST(CopyMovePictures, AUnitTakenBackLeavesAnotherProgramsFileUnderACopysName)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp"});
    const QString copied = f.target + QStringLiteral("/a.jpg");
    // After the picture's copy has its name, before the sidecar's is written.
    platform::ActBeforeNextWriteStep(platform::WriteStep::Rename, [copied] {
        platform::ActBeforeNextWriteStep(platform::WriteStep::Write, [copied] {
            ASSERT_TRUE(WriteFile(copied + QStringLiteral(".new"), "another program's"));
            ASSERT_TRUE(QFile::remove(copied));
            ASSERT_TRUE(QFile::rename(copied + QStringLiteral(".new"), copied));
            platform::FailNextWriteStep(platform::WriteStep::Write, EIO);
        });
    });
    ScriptedOwner owner;
    const CopyMoveSummary summary = RunOn(f, {"a.jpg"}, false, &owner);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(Folders::Files(f.source), (QStringList{"a.jpg", "a.xmp"}));
    EXPECT_EQ(Folders::Files(f.target), QStringList{"a.jpg"});
    EXPECT_EQ(Folders::Bytes(f.target, "a.jpg"), QByteArray("another program's"));
}

// A unit moved halfway goes back only as far as its new names hold the
// files that went: a file another program put under the picture's new name
// before the sidecar's move failed stays there, and is named.
TEST(CopyMovePictures, AUnitMovedBackLeavesAnotherProgramsFileUnderAMovedName)
{
    Folders f;
    f.Source({"a.jpg", "a.xmp"});
    const QString moved = f.target + QStringLiteral("/a.jpg");
    const QString sidecar = f.source + QStringLiteral("/a.xmp");
    platform::ActBeforeMoveInvolving(sidecar, [moved, sidecar] {
        ASSERT_TRUE(WriteFile(moved + QStringLiteral(".new"), "another program's"));
        ASSERT_EQ(::rename(QFile::encodeName(moved + QStringLiteral(".new")).constData(),
                           QFile::encodeName(moved).constData()),
                  0);
        platform::FailMovesInvolving(sidecar, EACCES);
    });
    ScriptedOwner owner;
    const CopyMoveSummary summary = RunOn(f, {"a.jpg"}, true, &owner);
    platform::ClearMoveFailures();
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(Folders::Files(f.source), QStringList{"a.xmp"});
    EXPECT_EQ(Folders::Files(f.target), QStringList{"a.jpg"});
    EXPECT_EQ(Folders::Bytes(f.target, "a.jpg"), QByteArray("another program's"));
    QStringList said;
    for (const auto& error : summary.errors)
        said << error.text;
    EXPECT_TRUE(said.join(u'|').contains(
        platform::KnownFileRefusal({moved, {}}, platform::KnownFileState::Changed)))
        << said.join(u'|').toStdString();
}

TEST(CopyMovePictures, TheScopeTakesCurrentMarkedOrAll)
{
    Folders f;
    f.Source({"a.jpg", "b.jpg", "c.png", "d.xmp"});
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(f.source);
    ASSERT_TRUE(list.Load());
    list.SetCurrent(2);
    list.SetMark(1, 1);
    list.SetMark(3, 1);
    EXPECT_EQ(CollectScopeNames(list, SCOPE_ALL), (QStringList{"a.jpg", "b.jpg", "c.png"}));
    EXPECT_EQ(CollectScopeNames(list, SCOPE_CURRENT), QStringList{"b.jpg"});
    EXPECT_EQ(CollectScopeNames(list, SCOPE_SELECTED), (QStringList{"a.jpg", "c.png"}));
}

namespace {

// Content fingerprints of the files below a folder: path -> hash.
std::map<QString, QByteArray> Hashes(const QString& root)
{
    std::map<QString, QByteArray> hashes;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        hashes[QDir(root).relativeFilePath(path)] =
            QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1);
    }
    return hashes;
}

} // namespace

// Random runs of delete, undo of a delete, copy and move (with skip and
// rename answers) between two folders of 50 pictures with sidecars and
// backups: afterwards every original content is still on disk (or held by
// the undo store for a delete not undone), every sidecar and backup sits
// beside a picture whose content is its own, and a copy is never alone.
TEST(CopyMovePictures, RandomSequencesLoseNothingAndKeepCompanionsTogether)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Folders f;
        const QString folders[2] = {f.source, f.target};
        std::set<QByteArray> originals;
        for (int i = 0; i < 50; ++i) {
            const QString folder = folders[i % 2];
            const QString title = QStringLiteral("p%1").arg(i % 30);
            const QByteArray id = QByteArray::number(i);
            if (QFileInfo::exists(folder + u'/' + title + QStringLiteral(".jpg")))
                continue;
            Folders::Make(folder, title + QStringLiteral(".jpg"), "picture " + id);
            Folders::Make(folder, title + QStringLiteral(".xmp"), "sidecar " + id);
            if (i % 3 == 0)
                Folders::Make(folder, QStringLiteral("PS/") + title + QStringLiteral(".jpg"),
                              "backup " + id);
            originals.insert(id);
        }
        std::mt19937 random(seed);
        CFileUndoStore undo;
        for (int step = 0; step < 25; ++step) {
            const int from = int(random() % 2);
            CPhotoList list;
            list.SetPictureFilter();
            list.WatchFolder(folders[from]);
            if (!list.Load())
                continue;
            const int action = int(random() % 4);
            if (action == 0) {
                const int index = 1 + int(random() % unsigned(list.GetCount()));
                DeleteChoices choices;
                choices.deletePicture = choices.deleteBackup = choices.deleteSameTitle = true;
                DeletePictureFiles(list, index, choices, &undo, nullptr);
            } else if (action == 1) {
                undo.Undo();
            } else {
                for (int i = 1; i <= list.GetCount(); ++i)
                    list.SetMark(i, random() % 2);
                std::deque<ConflictAnswer> answers;
                for (int i = 0; i < 60; ++i)
                    answers.push_back(random() % 2 ? kConflictSkip : kConflictRename);
                ScriptedOwner owner(answers);
                ConflictPolicy policy;
                CopyOrMovePictures(folders[from], CollectScopeNames(list, SCOPE_SELECTED),
                                   folders[1 - from], action == 2, &owner, policy, list.GetCount());
            }
        }
        // Undo every deletion still held: all originals are back.
        while (undo.CanUndo())
            undo.Undo();

        std::set<QByteArray> seen;
        for (const QString& folder : folders) {
            for (const auto& [path, hash] : Hashes(folder)) {
                const QByteArray bytes = ReadFile(folder + u'/' + path);
                const QString title = QFileInfo(path).completeBaseName();
                if (bytes.startsWith("picture ")) {
                    seen.insert(bytes.mid(8));
                    continue;
                }
                const QByteArray id = bytes.mid(bytes.indexOf(' ') + 1);
                // A sidecar or backup always has its picture beside it.
                const QString picture = folder + u'/' + title + QStringLiteral(".jpg");
                EXPECT_EQ(ReadFile(picture), "picture " + id)
                    << "seed " << seed << ": " << QString(folder + u'/' + path).toStdString();
            }
        }
        EXPECT_EQ(seen, originals) << "seed " << seed;
    }
}

// A copy or move that overwrites a unit (picture, sidecar and "PS" copy)
// lands whole, taking with the old picture what belonged to it alone, or,
// when a file of it fails on the way, leaves the old unit whole under its
// names: the files it was to replace wait aside meanwhile
// and come back, nothing waits aside afterwards, and nothing counts as done.
TEST(CopyMovePictures, AnOverwrittenUnitLandsWholeOrTheOldOneStaysWhole)
{
    struct Case
    {
        const char* name;
        bool move;
        const char* failing; // the file whose step fails, in the source or in the target
        bool inTarget;
    };
    const Case cases[] = {
        {"copy lands", false, nullptr, false},
        {"move lands", true, nullptr, false},
        {"copy, the sidecar's copy fails", false, "a.xmp", false},
        {"move, the sidecar's move fails", true, "a.xmp", false},
        {"move, the copy's move fails", true, "PS/a.jpg", false},
        {"copy, the old sidecar cannot go aside", false, "a.xmp", true},
        {"move, the old copy cannot go aside", true, "PS/a.jpg", true},
    };
    const QStringList unit = {"PS/a.jpg", "a.jpg", "a.xmp"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        f.Source({"a.jpg", "a.xmp", "PS/a.jpg"});
        // The old picture's sound note has nothing of the new unit to replace it.
        for (const QString& name : unit + QStringList{"a.wav"})
            Folders::Make(f.target, name, "old " + name.toUtf8());
        if (c.failing) {
            const QString failing =
                (c.inTarget ? f.target : f.source) + u'/' + QString::fromUtf8(c.failing);
            if (!c.move && !c.inTarget) {
                // A source that is no regular file cannot be copied.
                QFile::remove(failing);
                ASSERT_EQ(::mkfifo(QFile::encodeName(failing).constData(), 0644), 0);
            } else {
                platform::FailMovesInvolving(failing, EACCES);
            }
        }
        ScriptedOwner owner({kConflictOverwrite});
        const CopyMoveSummary summary = RunOn(f, {QStringLiteral("a.jpg")}, c.move, &owner);
        platform::ClearMoveFailures();

        const QStringList target =
            c.failing ? QStringList{"PS/a.jpg", "a.jpg", "a.wav", "a.xmp"} : unit;
        EXPECT_EQ(Folders::Files(f.target), target);
        for (const QString& name : unit) {
            const QByteArray bytes = ReadFile(f.target + u'/' + name);
            EXPECT_EQ(bytes, (c.failing ? "old " + name.toUtf8() : name.toUtf8()))
                << name.toStdString();
        }
        EXPECT_EQ(summary.done, c.failing ? 0 : 1);
        EXPECT_EQ(summary.failed, c.failing ? 1 : 0);
        EXPECT_EQ(summary.errors.empty(), !c.failing);
        QStringList source = c.move && !c.failing ? QStringList() : unit;
        if (c.failing && !c.move && !c.inTarget)
            source.removeAll(QString::fromUtf8(c.failing)); // the pipe is listed as no file
        EXPECT_EQ(Folders::Files(f.source), source);
    }
}

// The state folder on a full disk: no unit's journal can be written, so no
// file of a copy over a picture, nor of a move, goes; each picture counts
// as failed, and the error names the journal's folder.
TEST(CopyMovePictures, ARunThatCannotJournalMovesNothing)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ASSERT_TRUE(disk.Fill());
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        Folders f;
        f.Source({"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg"});
        for (const char* name : {"a.jpg", "a.xmp"})
            Folders::Make(f.target, QString::fromUtf8(name), "old");
        const auto sources = Hashes(f.source);
        const auto targets = Hashes(f.target);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(disk.Path()));
        ScriptedOwner owner({kConflictOverwrite});
        const CopyMoveSummary summary = RunOn(f, {"a.jpg", "b.jpg"}, move, &owner);
        qputenv("XDG_STATE_HOME", saved);
        EXPECT_EQ(summary.done, 0);
        EXPECT_EQ(summary.failed, 2);
        // One refusal for the run, not one error per picture.
        ASSERT_EQ(summary.errors.size(), 1u);
        EXPECT_TRUE(summary.errors[0].text.contains(QStringLiteral("Orvanta/journal")))
            << summary.errors[0].text.toStdString();
        EXPECT_TRUE(summary.errors[0].text.contains(QStringLiteral("操作未进行")))
            << summary.errors[0].text.toStdString();
        EXPECT_EQ(Hashes(f.source), sources);
        EXPECT_EQ(Hashes(f.target), targets);
    }
}

// A picture that is a relative link moves as a link that points at the same
// file from its new folder, its companions with it; a regular picture beside
// it moves as itself.
TEST(CopyMovePictures, ARelativeLinkStillPointsAtItsPictureWhenMoved)
{
    Folders f;
    f.Source({"b.jpg", "b.xmp", "real/r.jpg"});
    const QByteArray link = QFile::encodeName(f.source + QStringLiteral("/a.jpg"));
    ASSERT_EQ(::symlink("real/r.jpg", link.constData()), 0);
    const CopyMoveSummary summary =
        RunOn(f, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, true, nullptr, 2);
    EXPECT_EQ(summary.done, 2);
    EXPECT_TRUE(summary.errors.empty());
    const QFileInfo moved(f.target + QStringLiteral("/a.jpg"));
    EXPECT_TRUE(moved.isSymLink());
    EXPECT_EQ(Folders::Bytes(f.target, "a.jpg"), QByteArray("real/r.jpg"));
    EXPECT_EQ(Folders::Bytes(f.target, "b.xmp"), QByteArray("b.xmp"));
    EXPECT_FALSE(QFileInfo(f.target + QStringLiteral("/b.jpg")).isSymLink());
    EXPECT_EQ(Folders::Files(f.source), QStringList{"real/r.jpg"});
}

// The clash's overwrite goes over the file the question showed: another
// program that puts its own file under the target's name while the
// question is open keeps it, and the picture stays where it was.
TEST(CopyMovePictures, AnOverwriteGoesOnlyOverTheFileTheClashShowed)
{
    class ReplacingOwner : public ScriptedOwner
    {
    public:
        explicit ReplacingOwner(QString target)
            : ScriptedOwner({kConflictOverwrite}), m_target(target)
        {}
        ConflictAnswer AskConflict(const QString& source, const QString& target,
                                   ConflictPolicy* policy, bool autoRename,
                                   QString* newTarget) override
        {
            const QString theirs = m_target + QStringLiteral(".new");
            WriteFile(theirs, "another program's");
            EXPECT_EQ(::rename(QFile::encodeName(theirs).constData(),
                               QFile::encodeName(m_target).constData()),
                      0);
            return ScriptedOwner::AskConflict(source, target, policy, autoRename, newTarget);
        }

    private:
        QString m_target;
    };
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "move" : "copy");
        Folders f;
        f.Source({"a.jpg", "a.xmp"});
        Folders::Make(f.target, QStringLiteral("a.jpg"), "theirs, as shown");
        ReplacingOwner owner(f.target + QStringLiteral("/a.jpg"));
        const CopyMoveSummary summary = RunOn(f, {QStringLiteral("a.jpg")}, move, &owner);
        EXPECT_EQ(summary.done, 0);
        EXPECT_EQ(summary.failed, 1);
        ASSERT_EQ(summary.errors.size(), 1u);
        EXPECT_EQ(summary.errors.front().text,
                  QStringLiteral("a.jpg 已被其他程序更改，未执行任何操作"));
        EXPECT_EQ(Folders::Bytes(f.target, "a.jpg"), QByteArray("another program's"));
        EXPECT_EQ(Folders::Files(f.target), QStringList{"a.jpg"});
        EXPECT_EQ(Folders::Files(f.source), QStringList({"a.jpg", "a.xmp"}));
    }
}
