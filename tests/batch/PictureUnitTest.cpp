#include "batch/CombineOps.h"
#include "batch/CompanionFiles.h"
#include "batch/CopyMovePictures.h"
#include "batch/FileUndoStore.h"
#include "batch/PhotoFileOps.h"
#include "batch/PictureDelete.h"
#include "browser/PhotoList.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// Every file below a folder by its relative path, with the hash of its bytes.
using Hashes = std::map<QString, QByteArray>;

Hashes HashAll(const QString& folder)
{
    Hashes hashes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        hashes[QDir(folder).relativeFilePath(path)] =
            QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1).toHex();
    }
    return hashes;
}

std::string Describe(const Hashes& hashes)
{
    std::string text;
    for (const auto& [path, hash] : hashes)
        text += path.toStdString() + "=" + hash.left(8).toStdString() + " ";
    return text;
}

// A picture folder "m" and a target folder "t" beside it, of small files
// whose bytes name them; pictures are real JPEG and PNG files.
struct Unit
{
    PictureFolder f{{}, QStringLiteral("m")};
    QString root = QFileInfo(f.Path()).path();
    QString target = root + QStringLiteral("/t");
    CFileUndoStore undo;

    Unit() { QDir().mkpath(target); }
    // "m/a.jpg", "t/PS/q.jpg": a picture of its own colour by its
    // extension (not in "PS"), else a file of its name as its bytes.
    void Make(const QString& rel, const QByteArray& bytes = {}) const
    {
        const QString path = root + u'/' + rel;
        QDir().mkpath(QFileInfo(path).path());
        const QString ext = QFileInfo(path).suffix().toLower();
        if (bytes.isEmpty() && (ext == QLatin1String("jpg") || ext == QLatin1String("png")) &&
            !rel.contains(QLatin1String("PS/"))) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(QColor::fromRgb(qHash(rel) & 0xffffff));
            EXPECT_TRUE(image.save(path, ext == QLatin1String("png") ? "PNG" : "JPEG"))
                << path.toStdString();
            return;
        }
        WriteFile(path, bytes.isEmpty() ? rel.toUtf8() : bytes);
    }
    QString Path(const QString& rel) const { return root + u'/' + rel; }
    int Index(const QString& name) const
    {
        for (int i = 1; i <= f.list.GetCount(); ++i)
            if (f.list.GetFilePath(i) == f.Path(name))
                return i;
        return 0;
    }
};

// Moves or copies one picture of "m" into "t", answering a clash with answer.
class Answering : public IFileOpsOwner
{
public:
    explicit Answering(ConflictAnswer answer) : m_answer(answer) {}
    ConflictAnswer AskConflict(const QString&, const QString&, ConflictPolicy*, bool,
                               QString*) override
    {
        return m_answer;
    }
    void ShowError(const QString&, const QString&) override {}

private:
    ConflictAnswer m_answer;
};

void Transfer(Unit& u, const QString& name, bool move, ConflictAnswer answer = kConflictSkip)
{
    Answering owner(answer);
    ConflictPolicy policy;
    const CopyMoveSummary summary =
        CopyOrMovePictures(u.f.Path(), {name}, u.target, move, &owner, policy, 1, {}, {}, &u.undo);
    EXPECT_EQ(summary.done, 1) << name.toStdString();
}

void Delete(Unit& u, const QString& name, bool companions, bool copy = true)
{
    ASSERT_TRUE(u.f.Load());
    DeleteChoices choices;
    choices.deletePicture = true;
    choices.deleteSameTitle = companions;
    choices.deleteBackup = copy;
    EXPECT_EQ(DeletePictureFiles(u.f.list, u.Index(name), choices, &u.undo, nullptr),
              DeleteOutcome::Done);
}

// The folder converted to JPEG with the originals deleted: one picture
// converted, into jpeg, and no original left behind.
std::function<void(Unit&)> ConvertDeleting(const char* jpeg)
{
    return [jpeg](Unit& u) {
        ASSERT_TRUE(u.f.Load());
        const ConvertResult result =
            ConvertListToJpeg(u.f.list, SCOPE_ALL, 80, true, &u.undo, nullptr);
        EXPECT_EQ(result.converted, 1);
        EXPECT_TRUE(result.notDeleted.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(u.f.Path(QString::fromUtf8(jpeg))));
    };
}

struct Row
{
    const char* what;
    std::vector<const char*> files; // made before the step
    std::function<void(Unit&)> step;
    std::vector<const char*> gone;  // files the step takes away
    std::vector<const char*> stays; // files the step must leave as they were
    // Made after the step, before the undo (another program's file).
    std::vector<const char*> between;
    // Where the files gone come back when their names were taken: pairs of
    // old and new names; empty: each at its own name.
    std::vector<std::pair<const char*, const char*>> cameBack;
    // Whether the step is one to undo (a delete, a replace); else it only
    // must not take what is not its own.
    bool undoes = true;
};

} // namespace

// Every road that takes a picture's unit away or replaces one: the files of
// the unit go together, the files of any other picture (a twin sharing its
// title, a stranger holding a name, a copy left in "PS") stay byte for byte,
// and the step's undo brings the unit back whole, under its own title when
// free, else under one title no file holds.
TEST(PictureUnit, EveryRoadTakesAndGivesBackWholeUnitsOnly)
{
    const Row rows[] = {
        {"delete with companions: the twin keeps the sidecar they share",
         {"m/a.JPG", "m/PS/a.JPG", "m/a.jpg", "m/a.xmp"},
         [](Unit& u) { Delete(u, QStringLiteral("a.JPG"), true); },
         {"m/a.JPG", "m/PS/a.JPG"},
         {"m/a.jpg", "m/a.xmp"},
         {},
         {}},
        {"delete with companions, then a stranger takes the picture's name",
         {"m/a.jpg", "m/a.CR2", "m/a.xmp", "m/a-1.xmp"},
         [](Unit& u) { Delete(u, QStringLiteral("a.jpg"), true); },
         {"m/a.jpg", "m/a.CR2", "m/a.xmp"},
         {"m/a-1.xmp"},
         {"m/a.jpg"},
         {{"m/a.jpg", "m/a-2.jpg"}, {"m/a.CR2", "m/a-2.CR2"}, {"m/a.xmp", "m/a-2.xmp"}}},
        {"companions deleted alone, then their sidecar's name is taken",
         {"m/a.jpg", "m/a.CR2", "m/a.xmp", "m/a-1.jpg"},
         [](Unit& u) {
             QStringList deleted, failed;
             ASSERT_TRUE(DeleteCompanions(u.f.Path(), {"a.CR2", "a.xmp"}, u.undo, &deleted, &failed,
                                          u.f.Path("a.jpg")));
         },
         {"m/a.CR2", "m/a.xmp"},
         {"m/a.jpg", "m/a-1.jpg"},
         {"m/a.xmp"},
         {{"m/a.CR2", "m/a-2.CR2"}, {"m/a.xmp", "m/a-2.xmp"}}},
        {"overwrite on a move: the target's sidecar and copy are kept",
         {"m/q-1.jpg", "t/q-1.jpg", "t/q-1.xmp", "t/PS/q-1.jpg", "t/q-2.jpg"},
         [](Unit& u) { Transfer(u, QStringLiteral("q-1.jpg"), true, kConflictOverwrite); },
         {"m/q-1.jpg", "t/q-1.jpg", "t/q-1.xmp", "t/PS/q-1.jpg"},
         {"t/q-2.jpg"},
         {},
         {{"t/q-1.jpg", "t/q-1-1.jpg"},
          {"t/q-1.xmp", "t/q-1-1.xmp"},
          {"t/PS/q-1.jpg", "t/PS/q-1-1.jpg"},
          {"m/q-1.jpg", "t/q-1.jpg"}}},
        {"overwrite on a copy: a target without companions",
         {"m/q.jpg", "m/q.xmp", "t/q.jpg"},
         [](Unit& u) { Transfer(u, QStringLiteral("q.jpg"), false, kConflictOverwrite); },
         {},
         {"m/q.jpg", "m/q.xmp"},
         {},
         {{"t/q.jpg", "t/q-1.jpg"}}},
        {"a move of one twin leaves the sidecar they share",
         {"m/a.JPG", "m/a.jpg", "m/a.xmp"},
         [](Unit& u) { Transfer(u, QStringLiteral("a.JPG"), true); },
         {"m/a.JPG", "t/a.xmp"},
         {"m/a.jpg", "m/a.xmp"},
         {},
         {},
         false},
        {"a move beside a copy of no picture left in PS",
         {"m/b.jpg", "t/PS/b.jpg"},
         [](Unit& u) { Transfer(u, QStringLiteral("b.jpg"), true); },
         {"m/b.jpg", "t/b.jpg"},
         {"t/PS/b.jpg"},
         {},
         {},
         false},
        {"a rename beside a copy of no picture left in PS",
         {"m/x.jpg", "m/x.xmp", "m/PS/album-7.jpg"},
         [](Unit& u) {
             QString title;
             EXPECT_EQ(RenamePhotoFile(u.f.Path("x.jpg"), u.f.Path("album-7.jpg"), nullptr, &title),
                       kRenameDone);
             EXPECT_NE(title, QStringLiteral("album-7"));
         },
         {"m/x.jpg", "m/x.xmp", "m/album-7.jpg"},
         {"m/PS/album-7.jpg"},
         {},
         {},
         false},
        {"convert deleting the original: a twin's sidecar stays with it",
         {"m/d.png", "m/d.jpg", "m/d.xmp"},
         ConvertDeleting("d(1).jpg"),
         {"m/d.png", "m/d(1).png", "m/d(1).xmp"},
         {"m/d.jpg", "m/d.xmp"},
         {},
         {}},
        {"convert deleting the original beside a twin: each keeps its own PS copy",
         {"m/d.png", "m/PS/d.png", "m/d.jpg", "m/PS/d.jpg", "m/d.xmp"},
         ConvertDeleting("d(1).jpg"),
         {"m/d.png", "m/PS/d.png", "m/d(1).png", "m/PS/d(1).png", "m/d(1).xmp", "m/PS/d(1).jpg"},
         {"m/d.jpg", "m/PS/d.jpg", "m/d.xmp"},
         {},
         {}},
        {"convert deleting the original beside a copy of no picture left in PS",
         {"m/d.png", "m/d.jpg", "m/PS/d(1).png"},
         ConvertDeleting("d(2).jpg"),
         {"m/d.png", "m/d(1).jpg", "m/d(1).png", "m/d(2).png"},
         {"m/d.jpg", "m/PS/d(1).png"},
         {},
         {}},
        {"convert beside a copy of no picture left in PS",
         {"m/f.png", "m/PS/f.jpg"},
         ConvertDeleting("f(1).jpg"),
         {"m/f.png", "m/f.jpg"},
         {"m/PS/f.jpg"},
         {},
         {}},
        {"convert deleting the original: its PS copy goes with it",
         {"m/e.png", "m/PS/e.png", "m/e.xmp"},
         ConvertDeleting("e.jpg"),
         {"m/e.png", "m/PS/e.png"},
         {"m/e.xmp"},
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Unit u;
        for (const char* file : row.files)
            u.Make(QString::fromUtf8(file));
        const Hashes before = HashAll(u.root);
        row.step(u);
        const Hashes after = HashAll(u.root);
        // A name the unit comes back under may hold the file that replaced it.
        const auto cameBackTo = [&](const QString& file) {
            return std::any_of(row.cameBack.begin(), row.cameBack.end(), [&](const auto& pair) {
                return QString::fromUtf8(pair.second) == file;
            });
        };
        for (const char* file : row.gone) {
            if (!cameBackTo(QString::fromUtf8(file))) {
                EXPECT_FALSE(after.count(QString::fromUtf8(file)))
                    << file << ": " << Describe(after);
            }
        }
        for (const char* file : row.stays)
            EXPECT_EQ(after.at(QString::fromUtf8(file)), before.at(QString::fromUtf8(file)))
                << file;
        EXPECT_EQ(u.undo.CanUndo(), row.undoes);
        if (!row.undoes)
            continue;
        for (const char* file : row.between)
            u.Make(QString::fromUtf8(file), "another program's");
        const Hashes between = HashAll(u.root);
        ASSERT_TRUE(u.undo.CanUndo());
        EXPECT_FALSE(u.undo.Undo().isEmpty());
        // What the folder is to be: as before, the unit under its new names
        // when they were taken, and what came meanwhile as it came.
        Hashes expected = before;
        for (const auto& [from, to] : row.cameBack) {
            expected[QString::fromUtf8(to)] = before.at(QString::fromUtf8(from));
            if (!cameBackTo(QString::fromUtf8(from)))
                expected.erase(QString::fromUtf8(from));
        }
        for (const char* file : row.between)
            expected[QString::fromUtf8(file)] = between.at(QString::fromUtf8(file));
        // What the step put in place (a converted picture, a copy) stays.
        for (const auto& [path, hash] : after)
            if (!expected.count(path))
                expected[path] = hash;
        EXPECT_EQ(HashAll(u.root), expected)
            << "now: " << Describe(HashAll(u.root)) << "\nwanted: " << Describe(expected);
    }
}

// The question of an overwrite names what the target picture takes with it.
TEST(PictureUnit, AnOverwriteNamesTheTargetsCompanionsAndCopy)
{
    Unit u;
    for (const char* file : {"t/q.jpg", "t/q.xmp", "t/PS/q.jpg", "t/q.JPG", "t/r.jpg", "t/r.xmp"})
        u.Make(QString::fromUtf8(file));
    EXPECT_EQ(ReplacedWithPicture(u.Path("t/r.jpg")), QStringList{"r.xmp"});
    // The twin q.JPG keeps the sidecar they share; the copy is q.jpg's own.
    EXPECT_EQ(ReplacedWithPicture(u.Path("t/q.jpg")), QStringList{"PS/q.jpg"});
}

// Twins moved in one run go as one unit, and the sidecar they share goes with
// them: no picture of the title is left behind to keep it.
TEST(PictureUnit, TwinsMovedTogetherTakeTheSidecarTheyShare)
{
    for (const QStringList& files :
         {QStringList{"a.JPG", "a.jpg", "a.xmp"}, QStringList{"a.jpg", "a.CR2", "a.xmp"}}) {
        Unit u;
        for (const QString& file : files)
            u.Make(QStringLiteral("m/") + file);
        const Hashes before = HashAll(u.root);
        Answering owner(kConflictSkip);
        ConflictPolicy policy;
        const QStringList pictures{files[0], files[1]};
        const CopyMoveSummary summary = CopyOrMovePictures(u.f.Path(), pictures, u.target, true,
                                                           &owner, policy, 2, {}, {}, &u.undo);
        EXPECT_EQ(summary.done, 2) << files.join(u' ').toStdString();
        Hashes moved;
        for (const auto& [path, hash] : before)
            moved[QString(path).replace(QStringLiteral("m/"), QStringLiteral("t/"))] = hash;
        EXPECT_EQ(HashAll(u.root), moved) << "now: " << Describe(HashAll(u.root));
    }
}
