#include "batch/PhotoFileOps.h"
#include "batch/FileUndoStore.h"
#include "batch/PictureDelete.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A folder of small files whose contents are their own names, so that a
// test sees which file ended up where.
struct Folder
{
    TempDir dir;
    QString Path(const QString& name) const { return dir.File(name); }
    QString Path(const char* name) const { return Path(U(name)); }
    void Make(const QString& name) const
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        WriteFile(Path(name), name.toUtf8());
    }
    void Make(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            Make(U(name));
    }
    bool Has(const char* name) const { return QFileInfo::exists(Path(name)); }
    QByteArray Bytes(const char* name) const { return ReadFile(Path(name)); }
    // Every file below the folder, as relative paths, sorted.
    QStringList Files() const
    {
        QStringList files;
        const QDir root(dir.Path());
        for (const QString& name : root.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files << name;
        for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            for (const QString& name : QDir(root.filePath(sub)).entryList(QDir::Files, QDir::Name))
                files << sub + QLatin1Char('/') + name;
        }
        return files;
    }
};

// Stands in for the file-conflict dialog: gives a fixed answer and records
// what it was asked and shown.
class RecordingOwner : public IFileOpsOwner
{
public:
    explicit RecordingOwner(ConflictAnswer answer, QString renameTo = {})
        : m_answer(answer), m_renameTo(std::move(renameTo))
    {}
    ConflictAnswer AskConflict(const QString& source, const QString& target, ConflictPolicy*,
                               bool autoRename, QString* newTarget) override
    {
        asked << QFileInfo(source).fileName() + QStringLiteral(" / ") +
                     QFileInfo(target).fileName();
        autoRenameAsked = autoRename;
        if (newTarget)
            *newTarget = m_renameTo;
        return m_answer;
    }
    void ShowError(const QString& caption, const QString& text) override
    {
        shown << caption;
        texts << text;
    }

    QStringList asked;
    QStringList shown;
    QStringList texts;
    bool autoRenameAsked = false;

private:
    ConflictAnswer m_answer;
    QString m_renameTo;
};

struct MoveFailureGuard
{
    ~MoveFailureGuard() { platform::ClearMoveFailures(); }
};

} // namespace

TEST(PhotoFileOps, CopyTakesTheThumbnailFoundWithoutCase)
{
    struct Case
    {
        const char* source;
        const char* companion;
        const char* target;
        const char* companionTarget; // empty: none may appear
    };
    const Case cases[] = {
        {"IMG_0001.CR2", "IMG_0001.thm", "out/NEW.CR2", "out/NEW.thm"},
        {"IMG_0002.crw", "IMG_0002.THM", "out/B.crw", "out/B.THM"},
        {"c.jpg", "c.thm", "out/c.jpg", ""},
    };
    for (const Case& c : cases) {
        Folder f;
        f.Make({c.source, c.companion});
        QDir().mkpath(f.Path("out"));
        ASSERT_TRUE(
            CopyPhotoFile(f.Path(c.source), f.Path(c.target), false, nullptr, true, nullptr))
            << c.source;
        EXPECT_EQ(f.Bytes(c.target), QByteArray(c.source));
        if (*c.companionTarget) {
            EXPECT_EQ(f.Bytes(c.companionTarget), QByteArray(c.companion)) << c.source;
        }
        EXPECT_EQ(QDir(f.Path("out")).entryList(QDir::Files).size(), *c.companionTarget ? 2 : 1)
            << c.source;
    }
}

TEST(PhotoFileOps, CopyAndMoveReplaceAnExistingReadOnlyTarget)
{
    Folder f;
    f.Make({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ::chmod(QFile::encodeName(f.Path("b.jpg")).constData(), 0444);
    ::chmod(QFile::encodeName(f.Path("d.jpg")).constData(), 0444);
    EXPECT_TRUE(CopyPhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), false, nullptr, false, nullptr));
    EXPECT_EQ(f.Bytes("b.jpg"), QByteArray("a.jpg"));
    EXPECT_TRUE(MovePhotoFile(f.Path("c.jpg"), f.Path("d.jpg"), false, nullptr, nullptr));
    EXPECT_EQ(f.Bytes("d.jpg"), QByteArray("c.jpg"));
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "b.jpg", "d.jpg"}));
}

TEST(PhotoFileOps, FailedMoveLeavesSourceAndTarget)
{
    MoveFailureGuard guard;
    Folder f;
    f.Make({"a.jpg", "b.jpg"});
    platform::FailMovesInvolving(f.Path("a.jpg"), EACCES);
    EXPECT_FALSE(MovePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), false, nullptr, nullptr));
    EXPECT_EQ(f.Bytes("a.jpg"), QByteArray("a.jpg"));
    EXPECT_EQ(f.Bytes("b.jpg"), QByteArray("b.jpg"));
}

TEST(PhotoFileOps, ConflictAnswersOfCopyAndMove)
{
    struct Case
    {
        ConflictAnswer answer;
        bool copyResult;
        bool moveResult;
        const char* afterCopy; // contents of b.jpg after the copy
    };
    const Case cases[] = {
        {kConflictSkip, false, true, "b.jpg"},
        {kConflictCancel, false, false, "b.jpg"},
        {kConflictOverwrite, true, true, "a.jpg"},
    };
    for (const Case& c : cases) {
        Folder f;
        f.Make({"a.jpg", "b.jpg"});
        RecordingOwner owner(c.answer);
        ConflictPolicy policy;
        EXPECT_EQ(CopyPhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), true, &owner, false, &policy),
                  c.copyResult)
            << int(c.answer);
        EXPECT_EQ(f.Bytes("b.jpg"), QByteArray(c.afterCopy)) << int(c.answer);
        EXPECT_EQ(MovePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), true, &owner, &policy),
                  c.moveResult)
            << int(c.answer);
        EXPECT_EQ(owner.asked, QStringList({"a.jpg / b.jpg", "a.jpg / b.jpg"}));
        EXPECT_FALSE(owner.autoRenameAsked);
    }
    Folder f;
    f.Make({"a.CR2", "a.thm", "b.CR2"});
    RecordingOwner rename(kConflictRename, f.Path("c.CR2"));
    EXPECT_TRUE(CopyPhotoFile(f.Path("a.CR2"), f.Path("b.CR2"), true, &rename, true, nullptr));
    EXPECT_EQ(f.Files(), QStringList({"a.CR2", "a.thm", "b.CR2", "c.CR2", "c.thm"}));
    EXPECT_EQ(f.Bytes("b.CR2"), QByteArray("b.CR2"));
}

TEST(PhotoFileOps, RenameTakesTheNextFreeName)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* from;
        const char* to;
        const char* expected; // final title
        bool backup = false;  // the picture has a copy in "PS"
    };
    const std::vector<Case> cases = {
        {{"2008-05-01+0003（x：y）.jpg"},
         "2008-05-01+0001（x：y）.jpg",
         "2008-05-01+0003（x：y）.jpg",
         "2008-05-01+0004（x：y）"},
        {{"2008-05-01+0003（x：y）.jpg", "2008-05-01+0004（x：y）.jpg", "2008-05-01+0005.jpg"},
         "2008-05-01+0001（x：y）.jpg",
         "2008-05-01+0003（x：y）.jpg",
         "2008-05-01+0005（x：y）"},
        {{"def.jpg"}, "abc.jpg", "def.jpg", "def-1"},
        {{"def.jpg", "def-1.jpg"}, "abc.jpg", "def.jpg", "def-2"},
        // A name in another case is another file's name: it does not clash.
        {{"DEF.jpg", "PS/DEF.jpg"}, "abc.jpg", "def.jpg", "def", true},
        // Another case of the extension is the same name.
        {{"def.JPG"}, "abc.jpg", "def.jpg", "def-1"},
        // A formatted name to an unformatted one counts "-n".
        {{"def.jpg"}, "2008+0001.jpg", "def.jpg", "def-1"},
        // The backup's new name is taken in "PS".
        {{"PS/def.jpg"}, "abc.jpg", "def.jpg", "def-1", true},
        // Only the case changes: the file is renamed in place.
        {{}, "abc.jpg", "ABC.jpg", "ABC"},
    };
    for (const Case& c : cases) {
        Folder f;
        for (const char* name : c.existing)
            f.Make(U(name));
        f.Make(U(c.from));
        if (c.backup)
            f.Make(QStringLiteral("PS/") + U(c.from));
        QString title;
        EXPECT_EQ(RenamePhotoFile(f.Path(c.from), f.Path(c.to), nullptr, &title), kRenameDone)
            << c.to;
        EXPECT_EQ(title, U(c.expected));
        const QString renamed = title + QStringLiteral(".jpg");
        EXPECT_EQ(ReadFile(f.Path(renamed)), U(c.from).toUtf8()) << c.to;
        EXPECT_FALSE(QFileInfo::exists(f.Path(c.from)) && U(c.from) != renamed) << c.to;
        for (const char* name : c.existing)
            EXPECT_EQ(ReadFile(f.Path(name)), QByteArray(name)) << name;
        if (c.backup) {
            EXPECT_EQ(ReadFile(f.Path(QStringLiteral("PS/") + renamed)),
                      "PS/" + U(c.from).toUtf8());
        }
    }
}

TEST(PhotoFileOps, RenameCarriesCompanionsButNotOtherPictures)
{
    Folder f;
    // A.XMP and PS/A.jpg belong to another title: only extensions match
    // without case.
    f.Make({"a.jpg", "a.wav", "a.XMP", "A.XMP", "a.CR2", "PS/a.jpg", "PS/A.jpg", "ab.wav",
            "a.b.wav", "IMG_0001.CR2", "IMG_0001.thm", "IMG_0001.wav", "c.jpg", "c.png", "c.xmp"});
    EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), nullptr, nullptr), kRenameDone);
    EXPECT_EQ(RenamePhotoFile(f.Path("IMG_0001.CR2"), f.Path("x.CR2"), nullptr, nullptr),
              kRenameDone);
    // c.png, another picture of c.jpg's title, keeps the sidecar they share.
    EXPECT_EQ(RenamePhotoFile(f.Path("c.jpg"), f.Path("d.jpg"), nullptr, nullptr), kRenameDone);
    EXPECT_EQ(f.Files(), QStringList({"A.XMP", "IMG_0001.wav", "a.CR2", "a.b.wav", "ab.wav",
                                      "b.XMP", "b.jpg", "b.wav", "c.png", "c.xmp", "d.jpg", "x.CR2",
                                      "x.thm", "PS/A.jpg", "PS/b.jpg"}));
    EXPECT_EQ(f.Bytes("b.wav"), QByteArray("a.wav"));
    EXPECT_EQ(f.Bytes("PS/b.jpg"), QByteArray("PS/a.jpg"));
    EXPECT_EQ(f.Bytes("PS/A.jpg"), QByteArray("PS/A.jpg"));
}

// A rename that changes only the case of the title takes the picture's own
// companions and its "PS" copy along; a file that already has one of the new
// names is another picture's and makes a clash. A "ps" folder is the user's:
// its namesake of the picture stays where it is.
TEST(PhotoFileOps, RenameThatChangesOnlyTheCase)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* to;
        const char* title; // the title taken
        QStringList files; // afterwards
    };
    const std::vector<Case> cases = {
        {{"a.jpg", "a.xmp", "a.WAV", "a.CR2", "PS/a.jpg"},
         "A.jpg",
         "A",
         {"A.WAV", "A.jpg", "A.xmp", "a.CR2", "PS/A.jpg"}},
        {{"a.jpg", "A.jpg", "PS/A.jpg"}, "A.jpg", "A-1", {"A-1.jpg", "A.jpg", "PS/A.jpg"}},
        {{"a.jpg", "A.JPG"}, "A.jpg", "A-1", {"A-1.jpg", "A.JPG"}},
        {{"a.jpg", "a.xmp", "A.xmp"}, "A.jpg", "A-1", {"A-1.jpg", "A-1.xmp", "A.xmp"}},
        {{"a.jpg", "PS/a.jpg", "PS/A.jpg"}, "A.jpg", "A-1", {"A-1.jpg", "PS/A-1.jpg", "PS/A.jpg"}},
        {{"a.jpg", "ps/a.jpg"}, "A.jpg", "A", {"A.jpg", "ps/a.jpg"}},
        {{"a.jpg", "ps/a.jpg", "ps/b.jpg"}, "b.jpg", "b", {"b.jpg", "ps/a.jpg", "ps/b.jpg"}},
    };
    for (const Case& c : cases) {
        Folder f;
        for (const char* name : c.existing)
            f.Make(U(name));
        QString title;
        EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path(c.to), nullptr, &title), kRenameDone)
            << c.existing.size() << c.to;
        EXPECT_EQ(title, U(c.title));
        EXPECT_EQ(f.Files(), c.files);
        EXPECT_EQ(f.Bytes((c.title + std::string(".jpg")).c_str()), QByteArray("a.jpg"));
    }
    // Asked about the clash, the owner sees the other picture's name.
    Folder f;
    f.Make({"a.jpg", "A.jpg"});
    RecordingOwner owner(kConflictSkip);
    EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path("A.jpg"), &owner, nullptr), kRenameDeclined);
    EXPECT_EQ(owner.asked, QStringList({"a.jpg / A.jpg"}));
    EXPECT_EQ(f.Files(), QStringList({"A.jpg", "a.jpg"}));
}

TEST(PhotoFileOps, PictureGoesBackWhenItsBackupCannotFollow)
{
    MoveFailureGuard guard;
    Folder f;
    f.Make({"a.jpg", "PS/a.jpg", "a.wav"});
    platform::FailMovesInvolving(f.Path("PS/a.jpg"), EACCES);
    RecordingOwner owner(kConflictRename);
    FileOpErrors errors;
    EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), &owner, nullptr, &errors),
              kRenameFailed);
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "a.wav", "PS/a.jpg"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, U("重命名失败！"));
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("PS/a.jpg")))
        << errors[0].text.toStdString();
    EXPECT_EQ(owner.shown, QStringList({U("重命名失败！")}));
}

// The picture the user saw is renamed only while its name holds it: another
// file put there (a copy that kept the times) or its name gone leaves every
// file where it is, and the owner is told why.
TEST(PhotoFileOps, RenameOfThePictureSeenRefusesAnotherFileUnderItsName)
{
    Folder f;
    f.Make({"a.jpg", "a.wav", "PS/a.jpg"});
    const platform::CKnownFile seen = platform::CKnownFile::Of(f.Path("a.jpg"));
    ASSERT_TRUE(RewriteKeepingTimes(seen.path, "A.JPG"));
    RecordingOwner owner(kConflictRename);
    QString title;
    EXPECT_EQ(RenamePhotoFile(seen, f.Path("b.jpg"), &owner, &title), kRenameFailed);
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "a.wav", "PS/a.jpg"}));
    EXPECT_EQ(owner.shown, QStringList({U("重命名失败！")}));
    EXPECT_EQ(owner.texts, QStringList({U("a.jpg 已被其他程序更改，未执行任何操作")}));

    ASSERT_TRUE(QFile::rename(f.Path("a.jpg"), f.Path("c.jpg")));
    EXPECT_EQ(RenamePhotoFile(seen, f.Path("b.jpg"), &owner, &title), kRenameFailed);
    EXPECT_EQ(owner.texts.last(), U("a.jpg 已被其他程序删除或改名，未执行任何操作"));

    const platform::CKnownFile now = platform::CKnownFile::Of(f.Path("c.jpg"));
    EXPECT_EQ(RenamePhotoFile(now, f.Path("d.jpg"), &owner, &title), kRenameDone);
    EXPECT_EQ(f.Files(), QStringList({"a.wav", "d.jpg", "PS/a.jpg"}));
}

// A picture and its companions are one unit: a companion's new name held by
// another file (a sidecar left behind) moves the whole unit to the next free
// title, before any file moves; a companion that cannot move takes the
// files that went back, so that the unit stays whole under its old names.
TEST(PhotoFileOps, RenameMovesAPictureAndItsCompanionsAsOneUnit)
{
    {
        Folder f;
        f.Make({"a.jpg", "a.xmp", "PS/a.jpg", "b.xmp", "PS/b-1.jpg"});
        QString title;
        EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), nullptr, &title), kRenameDone);
        EXPECT_EQ(title, U("b-2"));
        EXPECT_EQ(f.Files(),
                  QStringList({"b-2.jpg", "b-2.xmp", "b.xmp", "PS/b-1.jpg", "PS/b-2.jpg"}));
        EXPECT_EQ(f.Bytes("b-2.xmp"), QByteArray("a.xmp"));
        EXPECT_EQ(f.Bytes("b.xmp"), QByteArray("b.xmp"));
    }
    for (const char* failing : {"a.xmp", "a.wav"}) {
        MoveFailureGuard guard;
        Folder f;
        f.Make({"a.jpg", "a.wav", "a.xmp", "PS/a.jpg"});
        platform::FailMovesInvolving(f.Path(failing), EACCES);
        FileOpErrors errors;
        EXPECT_EQ(RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), nullptr, nullptr, &errors),
                  kRenameFailed)
            << failing;
        EXPECT_EQ(f.Files(), QStringList({"a.jpg", "a.wav", "a.xmp", "PS/a.jpg"})) << failing;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].text.contains(U(failing))) << errors[0].text.toStdString();
    }
}

// A rename is journalled before its first file moves, so that a kill
// halfway is put right at the next start: when the journal cannot be
// written, nothing moves, a picture with its companions and a picture
// alone, and the failure names the journal's folder.
TEST(PhotoFileOps, ARenameThatCannotBeJournalledMovesNothing)
{
    Folder f;
    f.Make({"a.jpg", "a.xmp", "PS/a.jpg", "c.jpg"});
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // A folder below a file cannot be made.
    qputenv("XDG_STATE_HOME", QFile::encodeName(f.Path("c.jpg") + QStringLiteral("/state")));
    FileOpErrors errors;
    const int unit = RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), nullptr, nullptr, &errors);
    const int alone = RenamePhotoFile(f.Path("c.jpg"), f.Path("d.jpg"), nullptr, nullptr);
    qputenv("XDG_STATE_HOME", saved);
    EXPECT_EQ(unit, kRenameFailed);
    // A picture alone moves in one step: nothing to put right after a kill.
    EXPECT_EQ(alone, kRenameDone);
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "a.xmp", "d.jpg", "PS/a.jpg"}));
    EXPECT_EQ(f.Bytes("a.xmp"), QByteArray("a.xmp"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains(QStringLiteral("c.jpg/state")))
        << errors[0].text.toStdString();
}

TEST(PhotoFileOps, OwnerDecidesAClashInAutomaticRenameMode)
{
    for (const ConflictAnswer answer : {kConflictSkip, kConflictRename}) {
        Folder f;
        f.Make({"a.jpg", "b.jpg"});
        RecordingOwner owner(answer);
        QString title;
        const int result = RenamePhotoFile(f.Path("a.jpg"), f.Path("b.jpg"), &owner, &title);
        EXPECT_TRUE(owner.autoRenameAsked);
        if (answer == kConflictRename) {
            EXPECT_EQ(result, kRenameDone);
            EXPECT_EQ(f.Files(), QStringList({"b-1.jpg", "b.jpg"}));
        } else {
            EXPECT_EQ(result, kRenameDeclined);
            EXPECT_EQ(f.Files(), QStringList({"a.jpg", "b.jpg"}));
        }
    }
}

TEST(PhotoFileOps, DeleteRemovesReadOnlyFilesAndTrees)
{
    Folder f;
    f.Make({"IMG_1.CR2", "IMG_1.THM", "tree/x.jpg", "tree/y.jpg"});
    QDir().mkpath(f.Path("tree/sub/deeper"));
    f.Make(U("tree/sub/deeper/z.jpg"));
    for (const char* name : {"IMG_1.CR2", "tree/x.jpg", "tree/sub/deeper/z.jpg"})
        ::chmod(QFile::encodeName(f.Path(name)).constData(), 0444);
    EXPECT_TRUE(DeletePhotoFile(f.Path("IMG_1.CR2"), true));
    EXPECT_FALSE(DeletePhotoFile(f.Path("IMG_1.CR2"), true));
    EXPECT_TRUE(DeleteFolderTree(f.Path("tree")));
    EXPECT_EQ(QDir(f.dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(PhotoFileOps, MatchingFilesPassOverTheAskedOnes)
{
    Folder f;
    f.Make({"a.jpg", "a.CR2", "a.wav", "A.xmp", "ab.wav", "b.jpg"});
    QDir().mkpath(f.Path("a.dir"));
    struct Case
    {
        const char* pattern;
        const char* skipPath;
        const char* skipExt;
        bool skipPictures;
        const char* exts; // of all matches, "" for none
    };
    // A title matches by its exact characters ("A.xmp" is no file of "a"),
    // an extension without case; the path passed over is one exact name.
    const Case cases[] = {
        {"a.*", "", "", false, "CR2,jpg,wav"}, {"a.*", "", "jpg", true, "wav"},
        {"a.*", "a.wav", "JPG", false, "CR2"}, {"A.*", "a.wav", "", false, "xmp"},
        {"A.*", "A.XMP", "", false, "xmp"},    {"A.*", "A.xmp", "", false, ""},
        {"a.W*", "", "", false, "wav"},        {"A.W*", "", "", false, ""},
        {"a?.w*", "", "", false, "wav"},       {"2009+*.jpg", "", "", false, ""},
    };
    for (const Case& c : cases) {
        QString path = *c.skipPath ? f.Path(c.skipPath) : QString();
        QString ext = U(c.skipExt);
        const bool found = FindMatchingFile(f.Path(c.pattern), path, ext, &c.skipPictures);
        EXPECT_EQ(found, *c.exts != 0) << c.pattern;
        EXPECT_EQ(ext, U(c.exts)) << c.pattern;
        EXPECT_EQ(path.isEmpty(), !found) << c.pattern;
    }
    EXPECT_TRUE(PatternExists(f.Path("*.WAV")));
    EXPECT_FALSE(PatternExists(f.Path("a.dir")));
}

TEST(PictureDelete, KeptBackupTakesTheDeletedPicturesPlace)
{
    Folder f;
    f.Make({"a.jpg", "PS/a.jpg", "b.jpg", "b.wav", "b.CR2", "b.png"});
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(f.dir.Path());
    ASSERT_TRUE(list.Load());
    CFileUndoStore undo;

    DeleteChoices keepBackup;
    keepBackup.deletePicture = true;
    ASSERT_TRUE(list.FindEntry(QStringLiteral("a"), QStringLiteral("jpg")));
    EXPECT_EQ(DeletePictureFiles(list, list.GetCurrent(), keepBackup, &undo, nullptr),
              DeleteOutcome::Done);
    EXPECT_EQ(f.Bytes("a.jpg"), QByteArray("PS/a.jpg"));
    EXPECT_FALSE(f.Has("PS/a.jpg"));
    EXPECT_EQ(undo.StepCount(), 1);

    DeleteChoices sameTitle;
    sameTitle.deletePicture = true;
    sameTitle.deleteSameTitle = true;
    ASSERT_TRUE(list.FindEntry(QStringLiteral("b"), QStringLiteral("jpg")));
    DeletePictureFiles(list, list.GetCurrent(), sameTitle, &undo, nullptr);
    EXPECT_FALSE(list.FindEntry(QStringLiteral("b"), QStringLiteral("jpg")));
    // b.png, another picture of the title, keeps the companions they share.
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "b.CR2", "b.png", "b.wav"}));
    EXPECT_EQ(undo.StepCount(), 2);
    undo.Undo();
    EXPECT_TRUE(f.Has("b.jpg"));

    // Without it they go together, and one undo brings all back.
    ASSERT_TRUE(QFile::remove(f.Path("b.png")));
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.FindEntry(QStringLiteral("b"), QStringLiteral("jpg")));
    DeletePictureFiles(list, list.GetCurrent(), sameTitle, &undo, nullptr);
    EXPECT_EQ(f.Files(), QStringList({"a.jpg"}));
    undo.Undo();
    EXPECT_TRUE(f.Has("b.jpg") && f.Has("b.wav") && f.Has("b.CR2"));
}

TEST(PictureDelete, NoPictureIsDeletedWithoutItsUndoCopy)
{
    Folder f;
    f.Make({"a.jpg", "b.jpg"});
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(f.dir.Path());
    ASSERT_TRUE(list.Load());
    CFileUndoStore undo;
    // The store's folder cannot take a copy: a file stands where it would be.
    ASSERT_TRUE(DeleteFolderTree(undo.TempFolder()));
    WriteFile(undo.TempFolder(), "in the way");
    DeleteChoices choices;
    choices.deletePicture = true;
    EXPECT_EQ(DeletePictureFiles(list, 1, choices, &undo, nullptr), DeleteOutcome::Failed);
    EXPECT_EQ(f.Files(), QStringList({"a.jpg", "b.jpg"}));
    QFile::remove(undo.TempFolder());
}
