/*
 * Runs folder renaming and the lazily filled folder tree model against real directories on disk. A
 * test takes a node from FindPath, calls Fill to read its sub-folders, and then compares rows,
 * names and expand arrows with what it created. The tree also draws on state outside any one
 * model: listed_subfolders holds names met by a photo list's read, and folder_read_ahead may be
 * listing a folder at the same moment. Changes made on disk reach the model through the event
 * loop, so those checks wait instead of reading once.
 */
#include "browser/FolderRename.h"
#include "browser/FolderTreeModel.h"
#include "browser/ListedSubfolders.h"
#include "browser/PhotoList.h"

#include "platform/NativePath.h"
#include "support/EventWait.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDir;

TEST(FolderRename, AcceptsOnlyOneNameComponent)
{
    // Dots are refused just when they are the whole name, so ".hidden" passes while "." and ".."
    // do not. The NUL case is joined from pieces because a NUL inside a plain literal would end
    // the string there and test "a" instead.
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {"新名字", true},  {"a b", true},
        {".hidden", true}, {"", false},
        {".", false},      {"..", false},
        {"a/b", false},    {"../x", false},
        {"/", false},      {QString("a") + QChar(0) + "b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidFolderName(c.name), c.valid) << c.name.toStdString();
}

TEST(FolderRename, RenamesInPlaceButNeverOverAnotherFolder)
{
    TempDir dir;
    QDir(dir.Path()).mkpath("old/inner");
    QDir(dir.Path()).mkpath("taken");
    // An empty result means the rename was refused. Both refusals must come before the successful
    // rename, which takes "old" away; the check on old/inner then shows they left the source
    // alone.
    EXPECT_EQ(RenameFolder(dir.File("old"), "taken"), QString());
    EXPECT_EQ(RenameFolder(dir.File("old"), "../escaped"), QString());
    EXPECT_TRUE(QDir(dir.File("old/inner")).exists());
    EXPECT_EQ(RenameFolder(dir.File("old"), "New"), dir.File("New"));
    EXPECT_TRUE(QDir(dir.File("New/inner")).exists());
    EXPECT_EQ(RenameFolder("/", "x"), QString());
}

TEST(FolderTreeModel, PlacesThenLazySubfoldersFoundByPath)
{
    const QString home = QDir::homePath();
    TempDir dir;
    // Created under the home folder but looked up below through PicturesLocation, so the test
    // holds only where that location resolves to Pictures in the home folder.
    QDir(home).mkpath("Pictures/trip/day10");
    QDir(home).mkpath("Pictures/trip/day9");
    QDir(home).mkpath("Pictures/trip/.hidden");
    CFolderTreeModel model;
    const QModelIndex root = model.RootIndex();
    EXPECT_EQ(model.PathOf(root), QString());
    // Rows under the root are places, not one directory's contents: the home folder comes first
    // and "/" is somewhere among them.
    QStringList places;
    for (int row = 0; row < model.rowCount(root); ++row)
        places << model.PathOf(model.index(row, 0, root));
    ASSERT_GE(places.size(), 2);
    EXPECT_EQ(places[0], home);
    EXPECT_TRUE(places.contains("/"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);

    bool exact = false;
    const QModelIndex trip = model.FindPath(pictures + "/trip", &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(model.PathOf(trip), pictures + "/trip");
    // Found under the picture folder's own node, the closest place.
    EXPECT_EQ(model.PathOf(trip.parent().parent()), QString());
    EXPECT_TRUE(model.canFetchMore(trip));
    model.Fill(trip);
    // Two rows although three folders were made, since .hidden is left out. Count before the
    // lookup of .hidden further down, which makes that folder show under the same node.
    ASSERT_EQ(model.rowCount(trip), 2);
    // Numbers in names compare by value: 9 comes before 10, where a character by character
    // comparison would put "day10" first.
    EXPECT_EQ(model.data(model.index(0, 0, trip)).toString(), QStringLiteral("day9"));
    EXPECT_EQ(model.data(model.index(1, 0, trip)).toString(), QStringLiteral("day10"));
    // A hidden folder is shown when asked for; a missing one stops the descent.
    EXPECT_EQ(model.PathOf(model.FindPath(pictures + "/trip/.hidden", &exact)),
              pictures + "/trip/.hidden");
    // With "gone" absent, the result is the deepest folder that does exist, trip, and exact turns
    // false. A caller that ignores exact would take the ancestor for the folder it asked for.
    EXPECT_EQ(model.PathOf(model.FindPath(pictures + "/trip/gone/x", &exact)), pictures + "/trip");
    EXPECT_FALSE(exact);
    // Editable here means the folder can be renamed in the tree: a place cannot, an ordinary
    // sub-folder can.
    EXPECT_FALSE(model.flags(model.index(0, 0, root)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(trip).testFlag(Qt::ItemIsEditable));
}

// A sub-folder named in GBK bytes is shown and tipped readable, while its
// path keeps the bytes that reach it.
TEST(FolderTreeModel, AFolderNamedInGbkIsShownReadableAndKeepsItsBytes)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString trip = pictures + QStringLiteral("/gbk-trip");
    ASSERT_TRUE(QDir().mkpath(trip));
    // The last component is appended after encodeName, as bytes. Put through a QString it would be
    // encoded again and a different folder name would reach mkdir.
    const QByteArray raw = QFile::encodeName(trip) + QByteArray("/\xd5\xd5\xc6\xac");
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    CFolderTreeModel model;
    bool exact = false;
    const QModelIndex parent = model.FindPath(trip, &exact);
    ASSERT_TRUE(exact);
    model.Fill(parent);
    ASSERT_EQ(model.rowCount(parent), 1);
    const QModelIndex child = model.index(0, 0, parent);
    EXPECT_EQ(model.data(child).toString(), QStringLiteral("照片"));
    EXPECT_EQ(model.data(child, Qt::ToolTipRole).toString(), trip + QStringLiteral("/照片"));
    // Display text and path differ on purpose: encoding the path must give back the exact bytes,
    // or the folder could be seen but not opened.
    EXPECT_EQ(platform::EncodePath(model.PathOf(child)), raw);
    // This folder is not in a TempDir, so it is removed by hand. Left behind, it would make mkdir
    // fail if the test ran again over the same home.
    EXPECT_EQ(::rmdir(raw.constData()), 0);
}

namespace {

// A folder changed within the last second is not trusted to a listing kept for later.
void AgeFolder(const QString& folder)
{
    // Call this after the last change to the folder, because adding or removing an entry renews
    // its modification time. A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(testing_support::AgeFile(folder, 60));
}

// Returns the names in row order, after filling the node. It uses EXPECT because gtest's ASSERT
// macros need a void function; if the folder is not found exactly, the names are those of the
// ancestor FindPath stopped at.
QStringList Children(CFolderTreeModel& model, const QString& folder)
{
    bool exact = false;
    const QModelIndex parent = model.FindPath(folder, &exact);
    EXPECT_TRUE(exact) << folder.toStdString();
    model.Fill(parent);
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.data(model.index(row, 0, parent)).toString();
    return names;
}

} // namespace

TEST(FolderTreeModel, AnExpandArrowOnlyWhereThereIsASubfolderToShow)
{
    TempDir dir;
    // The table serves twice: each name becomes a folder, and each row of the model is later
    // checked against its entry. A new case needs only its contents added below.
    const struct
    {
        const char* name;
        bool arrow;
    } cases[] = {{"empty", false},  {"pictures", false},      {"hidden-only", false},
                 {"folders", true}, {"link-to-folder", true}, {"link-to-file", false}};
    QDir root(dir.Path());
    for (const auto& c : cases)
        ASSERT_TRUE(root.mkdir(c.name));
    ASSERT_TRUE(testing_support::WriteFile(dir.File("pictures/a.jpg"), {}));
    ASSERT_TRUE(root.mkpath("hidden-only/.thumbnails"));
    ASSERT_TRUE(root.mkpath("folders/2019"));
    // A link to a folder counts as a sub-folder and earns an arrow; the link to a picture on the
    // next line does not.
    ASSERT_TRUE(QFile::link(dir.File("folders"), dir.File("link-to-folder/best")));
    ASSERT_TRUE(QFile::link(dir.File("pictures/a.jpg"), dir.File("link-to-file/a.jpg")));

    CFolderTreeModel model;
    bool exact = false;
    const QModelIndex parent = model.FindPath(dir.Path(), &exact);
    ASSERT_TRUE(exact);
    model.Fill(parent);
    ASSERT_EQ(model.rowCount(parent), int(std::size(cases)));
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        const QString name = model.data(child).toString();
        // Rows come in the model's order, not the table's, so each is matched by name. The ASSERT
        // after it keeps an unknown name from dereferencing the end iterator.
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& c) { return name == QLatin1String(c.name); });
        ASSERT_NE(c, std::end(cases)) << name.toStdString();
        // Asked before Fill, so the arrow has to be right for a folder that has not been opened
        // yet.
        EXPECT_EQ(model.hasChildren(child), c->arrow) << c->name;
        // Opened, the arrow agrees with what was found.
        model.Fill(child);
        EXPECT_EQ(model.hasChildren(child), c->arrow) << c->name << " opened";
    }
}

TEST(FolderTreeModel, TakesTheSubfoldersTheLastListingMetWhileTheFolderIsUnchanged)
{
    TempDir dir;
    for (const char* name : {"b", "a", ".h"})
        ASSERT_TRUE(QDir(dir.Path()).mkdir(name));
    ASSERT_TRUE(testing_support::WriteFile(dir.File("p.jpg"), {}));
    ASSERT_TRUE(QFile::link(dir.File("a"), dir.File("to-a")));
    AgeFolder(dir.Path());

    // The photo list's read keeps what it met.
    CPhotoList list;
    list.SetExtensionFilter({QStringLiteral("jpg")});
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    QStringList listed;
    // The store keeps names as met, hidden folders and links to folders included, but not the
    // picture. Their order is not relied on, hence the sort; leaving out ".h" is left to the tree.
    ASSERT_TRUE(listed_subfolders::Find(dir.Path(), listed));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{".h", "a", "b", "to-a"}));
    CFolderTreeModel model;
    EXPECT_EQ(Children(model, dir.Path()), (QStringList{"a", "b", "to-a"}));

    // Changed since: read again, never stale.
    ASSERT_TRUE(QDir(dir.Path()).mkdir("c"));
    EXPECT_FALSE(listed_subfolders::Find(dir.Path(), listed));
    // A new model, as the first one has already filled its node for this folder.
    CFolderTreeModel later;
    EXPECT_EQ(Children(later, dir.Path()), (QStringList{"a", "b", "c", "to-a"}));

    // A folder changed within the last second is not kept.
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(listed_subfolders::Find(dir.Path(), listed));

    // While the start's read-ahead lists the folder, the tree neither waits
    // nor reads it alongside: the sub-folders come in when it is done.
    AgeFolder(dir.Path());
    CFolderTreeModel atStart;
    bool exact = false;
    const QModelIndex folder = atStart.FindPath(dir.Path(), &exact);
    ASSERT_TRUE(exact);
    folder_read_ahead::Start(dir.Path(), {QStringLiteral("jpg")});
    atStart.Fill(folder);
    // Four rows are a, b, c and to-a; the store checked below has five names because it also
    // counts ".h".
    ASSERT_EQ_WITHIN(5000, atStart.rowCount(folder), 4);
    EXPECT_TRUE(atStart.hasChildren(folder));
    ASSERT_TRUE(listed_subfolders::Find(dir.Path(), listed));
    EXPECT_EQ(listed.size(), 5);
    folder_read_ahead::Drop();
}

TEST(FolderTreeModel, FollowsFoldersMadeRemovedAndRenamedElsewhereInItsOwnOrder)
{
    TempDir dir;
    QDir root(dir.Path());
    for (const char* name : {"a", "c"})
        ASSERT_TRUE(root.mkdir(name));
    CFolderTreeModel model;
    bool exact = false;
    // Persistent, because rows come and go while the event loop runs and Qt does not keep a plain
    // QModelIndex up to date across such changes.
    const QPersistentModelIndex folder = model.FindPath(dir.Path(), &exact);
    ASSERT_TRUE(exact);
    model.Fill(folder);
    const auto children = [&] {
        QStringList names;
        for (int row = 0; row < model.rowCount(folder); ++row)
            names << model.data(model.index(row, 0, folder)).toString();
        return names;
    };
    // Looks the row up afresh on each call. Use the returned index at once, since the next change
    // to the model may outdate it.
    const auto child = [&](const QString& name) {
        for (int row = 0; row < model.rowCount(folder); ++row) {
            const QModelIndex index = model.index(row, 0, folder);
            if (model.data(index).toString() == name)
                return index;
        }
        return QModelIndex();
    };
    ASSERT_EQ(children(), (QStringList{"a", "c"}));
    // Waits (the notices come through the event loop) until the folder shows the names.
    const auto shows = [&](const QStringList& names) {
        // Gives up after ten seconds and returns false; the failure message then prints the names
        // shown at that point.
        return QTest::qWaitFor([&] { return children() == names; }, 10000);
    };

    // Made elsewhere: in the order a fresh read gives, not at the end.
    for (const char* name : {"b", "a10", "a9"})
        ASSERT_TRUE(root.mkdir(name));
    EXPECT_TRUE(shows({"a", "a9", "a10", "b", "c"})) << children().join(u' ').toStdString();

    // A folder never opened gets its expand arrow with its first sub-folder.
    EXPECT_FALSE(model.hasChildren(child("c")));
    ASSERT_TRUE(root.mkdir("c/2024"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.hasChildren(child("c")); }, 10000));

    // Removed and renamed; a picture written beside them changes nothing.
    ASSERT_TRUE(root.rmdir("b"));
    // The new name must also move the row: "a10" stood after "a9", while "z" belongs at the end.
    ASSERT_TRUE(root.rename("a10", "z"));
    ASSERT_TRUE(testing_support::WriteFile(dir.File("p.jpg"), {}));
    EXPECT_TRUE(shows({"a", "a9", "c", "z"})) << children().join(u' ').toStdString();

    // The folder kept (the selected one) stays when it vanishes: its owner
    // tells the user when it is chosen.
    model.KeepPath(dir.File("a9"));
    ASSERT_TRUE(root.rmdir("a9"));
    // Removed after "a9" so there is a change to wait for: once "a" is gone from the rows, "a9"
    // still being there shows it was kept and not merely late to go.
    ASSERT_TRUE(root.rmdir("a"));
    EXPECT_TRUE(shows({"a9", "c", "z"})) << children().join(u' ').toStdString();
}
