#include "browser/FolderRename.h"
#include "browser/FolderTreeModel.h"

#include "platform/NativePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDir;

TEST(FolderRename, AcceptsOnlyOneNameComponent)
{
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
    QDir(home).mkpath("Pictures/trip/day10");
    QDir(home).mkpath("Pictures/trip/day9");
    QDir(home).mkpath("Pictures/trip/.hidden");
    CFolderTreeModel model;
    const QModelIndex root = model.RootIndex();
    EXPECT_EQ(model.PathOf(root), QString());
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
    ASSERT_EQ(model.rowCount(trip), 2);
    EXPECT_EQ(model.data(model.index(0, 0, trip)).toString(), QStringLiteral("day9"));
    EXPECT_EQ(model.data(model.index(1, 0, trip)).toString(), QStringLiteral("day10"));
    // A hidden folder is shown when asked for; a missing one stops the descent.
    EXPECT_EQ(model.PathOf(model.FindPath(pictures + "/trip/.hidden", &exact)),
              pictures + "/trip/.hidden");
    EXPECT_EQ(model.PathOf(model.FindPath(pictures + "/trip/gone/x", &exact)), pictures + "/trip");
    EXPECT_FALSE(exact);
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
    EXPECT_EQ(platform::EncodePath(model.PathOf(child)), raw);
    EXPECT_EQ(::rmdir(raw.constData()), 0);
}
