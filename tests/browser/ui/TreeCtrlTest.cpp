#include "browser/FolderTreeModel.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"

#include "platform/Beep.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using testing_support::TempDir;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// Answers the next modal dialog and hands back the texts it showed.
class CModalWatcher
{
public:
    CModalWatcher()
    {
        QTimer::singleShot(0, [this] { Poll(); });
    }
    QStringList Texts() const { return m_texts; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++m_tries < 200)
                QTimer::singleShot(5, [this] { Poll(); });
            return;
        }
        for (const QLabel* label : modal->findChildren<QLabel*>())
            m_texts << label->text();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
        else
            modal->close();
    }

    QStringList m_texts;
    int m_tries = 0;
};

QStringList MakeFolders(const TempDir& dir, int count)
{
    QStringList folders;
    for (int i = 0; i < count; ++i) {
        folders << dir.File(QStringLiteral("h%1").arg(i));
        QDir().mkpath(folders.back());
    }
    return folders;
}

QString Selected(const CFolderTreeCtrl& tree)
{
    QString path;
    tree.GetSelectedPath(path);
    return path;
}

// The path of the one highlighted row, which must be the current one.
std::string Highlighted(const CFolderTreeCtrl& tree)
{
    const QModelIndexList rows = tree.selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.front() != tree.currentIndex())
        return "(" + rows.value(0).data().toString().toStdString() + " highlighted, not " +
               Selected(tree).toStdString() + ")";
    return Selected(tree).toStdString();
}

} // namespace

TEST(HistoryTreeCtrl, ArrowKeysSkipMyComputerAndCollapsingIsRefused)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 2);
    CHistoryTreeCtrl tree;
    tree.Init();
    tree.show();
    tree.AddFolder(folders[0], false);
    tree.AddFolder(folders[1], true);
    ASSERT_TRUE(tree.SelectPath(folders[0]));
    tree.setFocus();
    // The highlight goes where the selection goes, never onto "我的电脑".
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(Highlighted(tree), CHistoryTreeCtrl::FontFolder().toStdString());
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(Highlighted(tree), folders[0].toStdString());
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(Highlighted(tree), folders[1].toStdString());
    const QModelIndex myComputer = tree.currentIndex().parent();
    // Left goes up to "我的电脑", which is never selected, and does not collapse it.
    QTest::keyClick(&tree, Qt::Key_Left);
    EXPECT_EQ(Highlighted(tree), CHistoryTreeCtrl::FontFolder().toStdString());
    EXPECT_TRUE(tree.isExpanded(myComputer));
    // A click on it changes nothing.
    const QPoint onMyComputer = tree.visualRect(myComputer).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, onMyComputer);
    EXPECT_EQ(Highlighted(tree), CHistoryTreeCtrl::FontFolder().toStdString());
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, onMyComputer);
    EXPECT_EQ(Highlighted(tree), CHistoryTreeCtrl::FontFolder().toStdString());

    // A copy has no font node: Up from its first folder stays there.
    CHistoryTreeCtrl copy;
    copy.Init(&tree);
    copy.show();
    ASSERT_TRUE(copy.SelectPath(folders[0]));
    copy.setFocus();
    QTest::keyClick(&copy, Qt::Key_Up);
    EXPECT_EQ(Highlighted(copy), folders[0].toStdString());
    QTest::keyClick(&copy, Qt::Key_Down);
    EXPECT_EQ(Highlighted(copy), folders[1].toStdString());
}

// A folder a tool wrote into joins the tree while the viewer shows a picture:
// the rows are sorted anew, the selection stays, and no selection notice
// makes the main dialog read folders on the way.
TEST(HistoryTreeCtrl, AFolderJoiningKeepsTheSelectionWithoutANotice)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 3);
    CHistoryTreeCtrl tree;
    tree.Init();
    tree.show();
    tree.AddFolder(folders[0], false);
    tree.AddFolder(folders[2], true);
    QSignalSpy notices(&tree, &CFolderTreeCtrl::SelectedPathChanged);
    // It sorts above the selection.
    tree.AddFolder(folders[1], false);
    EXPECT_EQ(Highlighted(tree), folders[2].toStdString());
    EXPECT_EQ(notices.count(), 0);
}

TEST(HistoryTreeCtrl, FavouriteNoticesAndLimit)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 20);
    CHistoryTreeCtrl tree;
    tree.Init();
    tree.show(); // the notices need an owner with a window
    for (const QString& folder : folders)
        tree.AddFolder(folder, false);
    for (int i = 0; i < 19; ++i) {
        tree.SelectPath(folders[i]);
        tree.ToggleFavourite();
    }
    tree.SelectPath(folders[0]);
    EXPECT_TRUE(tree.currentIndex().data().toString().startsWith(QStringLiteral("[收藏] ")));
    {
        CModalWatcher watcher;
        tree.SelectPath(folders[19]);
        tree.ToggleFavourite();
        EXPECT_TRUE(watcher.Texts().contains(QStringLiteral("收藏夹已经全部使用！")));
    }
    {
        CModalWatcher watcher;
        tree.SelectPath(folders[3]);
        tree.RemoveSelected();
        EXPECT_TRUE(watcher.Texts().contains(
            QStringLiteral("被收藏的文件夹不能直接删除！请点击右键先取消收藏")));
        EXPECT_TRUE(tree.Lists().IsKnown(folders[3]));
    }
    tree.SelectPath(folders[19]);
    tree.RemoveSelected();
    EXPECT_FALSE(tree.Lists().IsKnown(folders[19]));
}

TEST(HistoryTreeCtrl, RemovingAFolderSelectsItsNeighbourButNeverMyComputer)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 3);
    CHistoryTreeCtrl tree;
    tree.Init();
    tree.show();
    for (const QString& folder : folders)
        tree.AddFolder(folder, false);
    const QModelIndex myComputer = tree.model()->index(1, 0);
    ASSERT_EQ(myComputer.data().toString(), QStringLiteral("我的电脑"));
    // Removed: h1 (the next one below follows), h2 (the last: the one above
    // follows), then h0, the only one left: the move passes "我的电脑" by.
    const struct
    {
        int removed;
        QString selected;
    } rows[] = {{1, folders[2]}, {2, folders[0]}, {0, CHistoryTreeCtrl::FontFolder()}};
    for (const auto& row : rows) {
        ASSERT_TRUE(tree.SelectPath(folders[row.removed]));
        tree.RemoveSelected();
        EXPECT_FALSE(tree.Lists().IsKnown(folders[row.removed]));
        EXPECT_NE(tree.currentIndex(), myComputer) << row.removed;
        EXPECT_EQ(Selected(tree), row.selected) << row.removed;
    }
}

TEST(HistoryTreeCtrl, RebuildKeepsTheFoldersRecordedSinceStartUp)
{
    TempDir dir;
    const QStringList folders = MakeFolders(dir, 3);
    CHistoryTreeCtrl tree;
    tree.Init();
    tree.AddFolder(folders[0], false);
    tree.AddFolder(folders[1], false);
    tree.Rebuild(folders[2]);
    EXPECT_TRUE(tree.Lists().IsKnown(folders[0]));
    EXPECT_TRUE(tree.Lists().IsKnown(folders[1]));
    EXPECT_EQ(Selected(tree), folders[2]);

    CHistoryTreeCtrl copy;
    copy.Init(&tree);
    EXPECT_EQ(copy.Lists().Recent(), tree.Lists().Recent());
    ASSERT_TRUE(copy.model()->rowCount() == 1); // no font node
}

TEST(ShellTreeCtrl, F2RenamesTheFolderAndRefusesAPath)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir(pictures).mkpath("rename/old");
    QDir(pictures).mkpath("rename/other");
    CShellTreeCtrl tree;
    tree.Init();
    tree.show();
    QString renamed;
    QObject::connect(&tree, &CFolderTreeCtrl::FolderRenamed,
                     [&](const QString& path) { renamed = path; });
    ASSERT_TRUE(tree.SelectPath(pictures + "/rename/old"));
    tree.setFocus();

    const auto typeName = [&](const QString& name) {
        QTest::keyClick(&tree, Qt::Key_F2);
        auto* editor = tree.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Typed as an input method would hand it over (key clicks are ASCII only).
        editor->insert(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the typed name from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(tree.IsEditingLabel());
    };
    platform::ResetBeepCount();
    typeName("../escape");
    EXPECT_EQ(platform::BeepCount(), 1);
    typeName("other");
    EXPECT_EQ(platform::BeepCount(), 2);
    EXPECT_TRUE(renamed.isEmpty());
    QSignalSpy renamedSpy(&tree, &CFolderTreeCtrl::FolderRenamed);
    typeName(QStringLiteral("新的"));
    ASSERT_TRUE(renamedSpy.count() == 1 || renamedSpy.wait(5000));
    EXPECT_EQ(renamed, pictures + QStringLiteral("/rename/新的"));
    EXPECT_EQ(Selected(tree), renamed);
    EXPECT_TRUE(QDir(renamed).exists());

    // F5 rebuilds and keeps the selection; F2 on the root does nothing.
    tree.Refresh();
    tree.SelectPath(renamed);
    QTest::keyClick(&tree, Qt::Key_F5);
    EXPECT_EQ(Selected(tree), renamed);
    tree.setCurrentIndex(tree.Model()->RootIndex());
    QTest::keyClick(&tree, Qt::Key_F2);
    EXPECT_FALSE(tree.IsEditingLabel());
    ASSERT_TRUE(tree.SelectPath(renamed));
    EXPECT_TRUE(tree.SelectParent());
    EXPECT_EQ(Selected(tree), pictures + "/rename");
}
