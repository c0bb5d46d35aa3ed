#include "batch/FileUndoStore.h"
#include "batch/FileUndoEntry.h"
#include "platform/KnownFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// A folder with a picture (and, when asked, its "PS" copy) of known bytes.
struct Pictures
{
    TempDir dir;
    QString Folder() const { return dir.Path(); }
    QString Path(const char* name) const { return dir.File(QString::fromLatin1(name)); }
    QString Ps(const char* name) const { return dir.File(QStringLiteral("PS/") + name); }
    void Write(const char* name, const QByteArray& bytes) const { WriteFile(Path(name), bytes); }
    void WritePs(const char* name, const QByteArray& bytes) const
    {
        QDir().mkpath(dir.File(QStringLiteral("PS")));
        WriteFile(Ps(name), bytes);
    }
};

QStringList BackupsOf(const CFileUndoStore& store)
{
    const CFileUndoEntry* step = store.NewestStep();
    return step ? step->BackupFiles() : QStringList();
}

} // namespace

TEST(FileUndoStore, EmptyStoreUndoesNothing)
{
    CFileUndoStore store;
    bool edit = true;
    EXPECT_FALSE(store.CanUndo(&edit));
    EXPECT_FALSE(edit);
    EXPECT_EQ(store.Undo(), QString());
}

TEST(FileUndoStore, DeletedPictureComesBackAndItsBackupGoes)
{
    Pictures p;
    p.Write("a.jpg", "picture a");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPicture));
    const QStringList backups = BackupsOf(store);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].startsWith(store.TempFolder() + u'/'));
    EXPECT_TRUE(backups[0].endsWith(QLatin1String(".ovTmp")));
    QFile::remove(p.Path("a.jpg"));

    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "picture a");
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(QFile::exists(backups[0]));
}

// Two kind-4 backups of one file in a row are one step, and undoing it goes
// back to the state before the first edit; another file or kind is a step
// of its own.
TEST(FileUndoStore, RepeatedEditsOfOneFileJoinOneStep)
{
    Pictures p;
    p.Write("a.jpg", "original");
    p.Write("b.jpg", "b original");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kEdit));
    p.Write("a.jpg", "metadata removed once");
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kEdit));
    p.Write("a.jpg", "metadata removed twice");
    EXPECT_EQ(store.StepCount(), 1);
    EXPECT_EQ(BackupsOf(store).size(), 1);
    bool edit = false;
    EXPECT_TRUE(store.CanUndo(&edit));
    EXPECT_TRUE(edit);

    ASSERT_TRUE(store.Backup(p.Folder(), "b.jpg", CFileUndoStore::kEdit));
    EXPECT_EQ(store.StepCount(), 2);
    ASSERT_TRUE(store.Backup(p.Folder(), "b.jpg", CFileUndoStore::kPicture));
    EXPECT_EQ(store.StepCount(), 3);
    ASSERT_TRUE(store.Backup(p.Folder(), "b.jpg", CFileUndoStore::kEdit));
    EXPECT_EQ(store.StepCount(), 4);

    // The newest three concern b; the oldest puts a back as it first was.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(store.Undo().isEmpty());
    EXPECT_EQ(store.StepCount(), 1);
    ASSERT_TRUE(QFile::remove(p.Path("a.jpg")));
    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "original");

    // The same file edited again after the undo emptied the store is backed
    // up all the same.
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kEdit));
    ASSERT_TRUE(QFile::remove(p.Path("a.jpg")));
    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "original");
}

// The undone edit names its own picture: "A.jpg" beside "a.png" is another
// one, though "jpg" is looked for first.
TEST(FileUndoStore, UndoneEditNamesThePictureOfItsExactTitle)
{
    Pictures p;
    p.Write("A.jpg", "another picture");
    p.Write("a.png", "original");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.png", CFileUndoStore::kEdit));
    ASSERT_TRUE(QFile::remove(p.Path("a.png")));
    EXPECT_EQ(store.Undo(), p.Path("a.png"));
    EXPECT_EQ(ReadFile(p.Path("a.png")), "original");
    EXPECT_EQ(ReadFile(p.Path("A.jpg")), "another picture");
}

// Beside another picture of the title ("a.jpg", which an order of
// extensions finds first), the undo shows the picture that came back, or the
// one whose sidecar did.
TEST(FileUndoStore, UndoShowsTheExactPictureNotTheFirstOfItsTitle)
{
    Pictures p;
    p.Write("a.jpg", "another picture");
    p.Write("a.png", "original");
    p.Write("a.xmp", "sidecar");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.png", CFileUndoStore::kEdit));
    ASSERT_TRUE(QFile::remove(p.Path("a.png")));
    EXPECT_EQ(store.Undo(), p.Path("a.png"));

    ASSERT_TRUE(store.BackupGroup(p.Folder(), {"a.xmp"}, p.Path("a.png")));
    ASSERT_TRUE(QFile::remove(p.Path("a.xmp")));
    EXPECT_EQ(store.Undo(), p.Path("a.png"));
    EXPECT_EQ(ReadFile(p.Path("a.xmp")), "sidecar");
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "another picture");
}

// Companions deleted together (Alt+Del) come back onto their names; where
// another program wrote a file of one of the names meanwhile, that file
// stays as it is and the companions come back together under the first
// title that no file holds, never split across two titles.
TEST(FileUndoStore, DeletedCompanionsNeverOverwriteAFileThatTookTheirName)
{
    Pictures p;
    p.Write("a.png", "the picture");
    p.Write("a.xmp", "our sidecar");
    p.Write("a.dng", "our raw");
    p.Write("a-1.xmp", "a neighbour");
    CFileUndoStore store;
    ASSERT_TRUE(store.BackupGroup(p.Folder(), {"a.xmp", "a.dng"}, p.Path("a.png")));
    ASSERT_TRUE(QFile::remove(p.Path("a.xmp")));
    ASSERT_TRUE(QFile::remove(p.Path("a.dng")));
    p.Write("a.xmp", "another program's sidecar");

    EXPECT_EQ(store.Undo(), p.Path("a.png"));
    EXPECT_EQ(ReadFile(p.Path("a.xmp")), "another program's sidecar");
    EXPECT_EQ(ReadFile(p.Path("a-1.xmp")), "a neighbour");
    EXPECT_EQ(ReadFile(p.Path("a-2.xmp")), "our sidecar");
    EXPECT_EQ(ReadFile(p.Path("a-2.dng")), "our raw");
    EXPECT_FALSE(QFile::exists(p.Path("a.dng")));
    EXPECT_FALSE(store.CanUndo());
}

// Kind one moves the copy that took the picture's place back to its "PS"
// path, the very file the delete put there or its bytes; any other file
// under the name stays, and the picture comes back beside it.
TEST(FileUndoStore, KindOneMovesOnlyItsOwnCopyToItsPsPath)
{
    struct Row
    {
        const char* what;
        bool told;       // the step knows the copy it put in place
        const char* now; // what is at a.jpg at the undo
        bool movedBack;
    };
    const Row rows[] = {
        {"the copy as put there", true, nullptr, true},
        {"the copy's bytes put back by another undo", true, "the copy", true},
        {"another program's file", true, "another program's", false},
        {"a step that put no copy there", false, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Pictures p;
        p.Write("a.jpg", "old");
        CFileUndoStore store;
        ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPictureMoveAside));
        p.Write("a.jpg", "the copy");
        if (row.told)
            store.SetMovedAsideInNewest(platform::CKnownFile::Of(p.Path("a.jpg")));
        if (row.now) {
            ASSERT_TRUE(QFile::remove(p.Path("a.jpg")));
            p.Write("a.jpg", row.now);
        }
        const QByteArray there = ReadFile(p.Path("a.jpg"));
        if (row.movedBack) {
            EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
            EXPECT_EQ(ReadFile(p.Path("a.jpg")), "old");
            EXPECT_EQ(ReadFile(p.Ps("a.jpg")), "the copy");
        } else {
            EXPECT_EQ(store.Undo(), p.Path("a-1.jpg"));
            EXPECT_EQ(ReadFile(p.Path("a-1.jpg")), "old");
            EXPECT_EQ(ReadFile(p.Path("a.jpg")), there);
            EXPECT_FALSE(QFile::exists(p.Ps("a.jpg")));
        }
    }
}

// A file that took the old place is never overwritten: the backup comes back
// under a free name beside it, and the step is not thrown away.
TEST(FileUndoStore, ReturnedPictureKeepsItsPlaceAndTheBackupTakesAFreeName)
{
    Pictures p;
    p.Write("a.jpg", "deleted one");
    p.Write("a-1.jpg", "a neighbour");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPicture));
    p.Write("a.jpg", "a new file under the old name");

    EXPECT_EQ(store.Undo(), p.Path("a-2.jpg"));
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "a new file under the old name");
    EXPECT_EQ(ReadFile(p.Path("a-1.jpg")), "a neighbour");
    EXPECT_EQ(ReadFile(p.Path("a-2.jpg")), "deleted one");
    EXPECT_FALSE(store.CanUndo());
}

TEST(FileUndoStore, PsCopyAloneShowsThePictureBesideItsFolder)
{
    Pictures p;
    p.Write("a.jpg", "picture");
    p.WritePs("a.jpg", "unedited");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPsCopy));
    QFile::remove(p.Ps("a.jpg"));

    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Ps("a.jpg")), "unedited");
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "picture");
}

// A restore that fails keeps its backups for another try instead of
// destroying them with the step.
TEST(FileUndoStore, FailedRestoreKeepsTheBackup)
{
    Pictures p;
    p.Write("a.jpg", "picture");
    p.WritePs("a.jpg", "unedited");
    CFileUndoStore store;
    ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPictureAndPsCopy));
    const QStringList backups = BackupsOf(store);
    ASSERT_EQ(backups.size(), 2);
    QFile::remove(p.Path("a.jpg"));
    // The "PS" folder is gone and a plain file holds its name: the copy
    // cannot go back, the picture can.
    ASSERT_TRUE(QDir(p.dir.File("PS")).removeRecursively());
    WriteFile(p.dir.File("PS"), "not a folder");

    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Path("a.jpg")), "picture");
    ASSERT_TRUE(store.CanUndo());
    ASSERT_EQ(BackupsOf(store).size(), 1);
    EXPECT_TRUE(QFile::exists(BackupsOf(store)[0]));

    // Still in the way: nothing restored, nothing lost.
    EXPECT_EQ(store.Undo(), QString());
    EXPECT_TRUE(store.CanUndo());

    QFile::remove(p.dir.File("PS"));
    EXPECT_EQ(store.Undo(), p.Path("a.jpg"));
    EXPECT_EQ(ReadFile(p.Ps("a.jpg")), "unedited");
    EXPECT_FALSE(store.CanUndo());
}

TEST(FileUndoStore, FailedBackupKeepsNoStep)
{
    Pictures p;
    p.Write("a.jpg", "picture");
    CFileUndoStore store;
    // Kind 2 without a "PS" copy to back up.
    EXPECT_FALSE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPictureAndPsCopy));
    EXPECT_FALSE(store.Backup(p.Folder(), "missing.jpg", CFileUndoStore::kPicture));
    EXPECT_FALSE(store.CanUndo());
    EXPECT_TRUE(QDir(store.TempFolder()).entryList({"*.ovTmp"}, QDir::Files).isEmpty());
}

// Backups made within one tick of any clock still get names of their own,
// and the store deletes every one of them when it goes.
TEST(FileUndoStore, BackupNamesAreUniqueAndGoWithTheStore)
{
    Pictures p;
    p.Write("a.jpg", "picture");
    std::set<QString> names;
    QString folder;
    {
        CFileUndoStore store;
        folder = store.TempFolder();
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(store.Backup(p.Folder(), "a.jpg", CFileUndoStore::kPicture));
            names.insert(BackupsOf(store).value(0));
        }
        EXPECT_EQ(names.size(), 40u);
    }
    for (const QString& name : names)
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    EXPECT_TRUE(QDir(folder).entryList({"*.ovTmp"}, QDir::Files).isEmpty());
}
