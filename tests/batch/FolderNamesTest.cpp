#include "batch/FolderNames.h"
#include "base/PathUtils.h"
#include "batch/CopyMovePictures.h"
#include "batch/DeleteRun.h"
#include "batch/PhotoFileOps.h"
#include "browser/PhotoList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// A folder of small files whose contents are their own names.
struct Folder
{
    TempDir dir;
    explicit Folder(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const QString path = dir.File(QString::fromUtf8(name));
            QDir().mkpath(QFileInfo(path).path());
            WriteFile(path, QByteArray(name));
        }
    }
    // Every file below the folder: relative path -> content.
    std::map<QString, QByteArray> Contents() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(dir.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[QDir(dir.Path()).relativeFilePath(path)] = ReadFile(path);
        }
        return files;
    }
};

} // namespace

// A picture's "PS" copy is found by its exact name first; a copy whose
// extension differs in case is the picture's only while no picture of the
// folder has the copy's exact name. Both lookups, the one that reads the
// disk and the one over a folder read once, give the same answer.
TEST(BackupCopy, TheExactNameFirstAnotherCaseOnlyWhereNoPictureHasIt)
{
    const Folder f({"a.jpg", "a.JPG", "PS/a.JPG", "b.jpg", "PS/b.JPG", "c.jpg", "c.JPG", "PS/c.jpg",
                    "PS/c.JPG", "d.jpg", "PS/D.jpg", "e.JPG", "ps/e.JPG"});
    const struct
    {
        const char* picture;
        const char* backup;
    } cases[] = {
        {"a.jpg", ""},      // PS/a.JPG is a.JPG's
        {"a.JPG", "a.JPG"}, //
        {"b.jpg", "b.JPG"}, // no b.JPG: the copy is b.jpg's
        {"c.jpg", "c.jpg"}, // each its own
        {"c.JPG", "c.JPG"}, //
        {"d.jpg", ""},      // the title compares byte for byte
        {"e.JPG", ""},      // "ps" is a folder of the user's
        {"x.jpg", ""},      // no copy at all
    };
    CFolderNames names(f.dir.Path());
    for (const auto& c : cases) {
        const QString picture = QString::fromUtf8(c.picture);
        const QString backup = QString::fromUtf8(c.backup);
        EXPECT_EQ(names.BackupOf(picture), backup) << c.picture;
        EXPECT_EQ(FindBackupFile(f.dir.File(picture)),
                  backup.isEmpty() ? QString() : f.dir.File(QStringLiteral("PS/") + backup))
            << c.picture;
    }
}

// F2, Ctrl+M and Shift+Del of "a.jpg" beside "a.JPG" leave a.JPG's copy
// "PS/a.JPG" where it is and put it in no other picture's place.
TEST(BackupCopy, CommandsOnAPictureLeaveAnotherPicturesCopyInAnotherCase)
{
    const std::map<const char*, std::function<void(Folder&)>> roads = {
        {"F2",
         [](Folder& f) {
             EXPECT_EQ(RenamePhotoFile(f.dir.File(QStringLiteral("a.jpg")),
                                       f.dir.File(QStringLiteral("z.jpg")), nullptr, nullptr),
                       kRenameDone);
         }},
        {"Ctrl+M",
         [](Folder& f) {
             const QString target = f.dir.File(QStringLiteral("moved"));
             QDir().mkpath(target);
             ConflictPolicy policy;
             const CopyMoveSummary summary = CopyOrMovePictures(
                 f.dir.Path(), {QStringLiteral("a.jpg")}, target, true, nullptr, policy, 2);
             EXPECT_EQ(summary.done, 1);
         }},
        {"Shift+Del",
         [](Folder& f) {
             CPhotoList list;
             list.SetPictureFilter();
             list.WatchFolder(f.dir.Path());
             ASSERT_TRUE(list.Load());
             ASSERT_TRUE(list.FindEntry(QStringLiteral("a"), QStringLiteral("jpg")));
             DeleteChoices choices;
             choices.deletePicture = true;
             EXPECT_TRUE(RunDeletion(list, 1, choices, nullptr, nullptr).failed.empty());
         }},
    };
    for (const auto& [road, run] : roads) {
        Folder f({"a.jpg", "a.JPG", "PS/a.JPG"});
        run(f);
        const auto after = f.Contents();
        EXPECT_EQ(after.count(QStringLiteral("a.jpg")), 0u) << road;
        for (const char* kept : {"a.JPG", "PS/a.JPG"}) {
            const auto found = after.find(QString::fromLatin1(kept));
            EXPECT_TRUE(found != after.end() && found->second == kept) << road << ": " << kept;
        }
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(name.toUtf8() == bytes || bytes == "a.jpg")
                << road << ": " << name.toStdString();
    }
}

// What the listing saw of a file is its identity on disk (a link as itself):
// a regular file's inode, a link's inode and no regular file; a name the job
// added or renamed since has none, so that its identity is taken anew.
TEST(FolderNames, TheListingGivesEachFilesOwnIdentity)
{
    Folder f({"a.jpg", "b.JPG"});
    ASSERT_EQ(
        ::symlink("a.jpg", QFile::encodeName(f.dir.File(QStringLiteral("l.jpg"))).constData()), 0);
    CFolderNames names(f.dir.Path());
    for (const char* name : {"a.jpg", "b.JPG", "l.jpg"}) {
        struct stat st
        {
        };
        ASSERT_EQ(
            ::lstat(QFile::encodeName(f.dir.File(QString::fromLatin1(name))).constData(), &st), 0);
        const CFolderNames::Listed listed = names.ListedAs(QString::fromLatin1(name));
        EXPECT_EQ(listed.device, quint64(st.st_dev)) << name;
        EXPECT_EQ(listed.inode, quint64(st.st_ino)) << name;
        EXPECT_EQ(listed.regular, S_ISREG(st.st_mode)) << name;
    }
    EXPECT_EQ(names.ListedAs(QStringLiteral("b.jpg")).inode, 0u); // the exact name only
    names.Add(QStringLiteral("c.jpg"));
    names.Rename(QStringLiteral("a.jpg"), QStringLiteral("z.jpg"));
    for (const char* name : {"c.jpg", "z.jpg", "a.jpg"})
        EXPECT_EQ(names.ListedAs(QString::fromLatin1(name)).inode, 0u) << name;
}

// Names added in order, out of order, and after the last one added went are
// all found where they belong, and nothing else is.
TEST(FolderNames, AddedNamesAreFoundWhateverTheirOrder)
{
    Folder f({"m.jpg"});
    CFolderNames names(f.dir.Path());
    const char* const added[] = {"n.jpg", "n.xmp", "o.jpg", "b.jpg", "B.xmp", "p.jpg", "z.jpg"};
    for (const char* name : added)
        names.Add(QString::fromLatin1(name));
    names.Remove(QStringLiteral("z.jpg")); // the last added
    names.Add(QStringLiteral("a.jpg"));
    names.Add(QStringLiteral("y.jpg"));
    names.Rename(QStringLiteral("y.jpg"), QStringLiteral("c.jpg"));
    EXPECT_EQ(names.Files(), (QStringList{"a.jpg", "b.jpg", "B.xmp", "c.jpg", "m.jpg", "n.jpg",
                                          "n.xmp", "o.jpg", "p.jpg"}));
    EXPECT_EQ(names.FilesWithTitle(QStringLiteral("n")), (QStringList{"n.jpg", "n.xmp"}));
    EXPECT_EQ(names.Find(QStringLiteral("b.JPG")), QStringLiteral("b.jpg"));
    EXPECT_FALSE(names.Contains(QStringLiteral("z.jpg")));
    EXPECT_FALSE(names.Contains(QStringLiteral("y.jpg")));
}

// Names that fold alike (a title in two cases, an extension in two) are
// found whichever of them went first and in whatever order they came, by
// their exact name, else by one whose extension differs in case only.
TEST(FolderNames, NamesThatFoldAlikeStayFoundAsTheyComeAndGo)
{
    const QStringList all = {"B.jpg", "b.jpg", "b.JPG"};
    const QStringList queries = {"B.jpg", "b.jpg", "b.JPG", "B.JPG", "b.Jpg", "c.jpg"};
    QStringList order = all;
    std::sort(order.begin(), order.end());
    do {
        // The first two listed, the third added by the job; then every name
        // goes in the order of the permutation.
        Folder f({});
        WriteFile(f.dir.File(order[0]), "x");
        WriteFile(f.dir.File(order[1]), "x");
        CFolderNames names(f.dir.Path());
        names.Add(order[2]);
        QStringList held = order;
        for (int gone = 0; gone <= int(order.size()); ++gone) {
            for (const QString& query : queries) {
                QStringList candidates;
                for (const QString& name : held) {
                    if (name == query)
                        candidates = {name};
                }
                if (candidates.isEmpty()) {
                    for (const QString& name : held) {
                        if (GetFileTitle(name) == GetFileTitle(query) &&
                            GetFileExt(name).compare(GetFileExt(query), Qt::CaseInsensitive) == 0)
                            candidates << name;
                    }
                }
                const QString found = names.Find(query);
                const std::string step =
                    QString(order.join(u' ') + QStringLiteral(", %1 gone, ").arg(gone) + query +
                            QStringLiteral(" -> ") + found)
                        .toStdString();
                if (candidates.isEmpty())
                    EXPECT_EQ(found, QString()) << step;
                else
                    EXPECT_TRUE(candidates.contains(found)) << step;
            }
            if (gone < int(order.size())) {
                names.Remove(order[gone]);
                held.removeOne(order[gone]);
            }
        }
        EXPECT_TRUE(names.Files().isEmpty());
    } while (std::next_permutation(order.begin(), order.end()));
}
