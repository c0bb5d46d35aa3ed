/*
 * Works the copy and move dialog by clicks and shortcuts on a small folder tree, then compares
 * file listings of the source and the target. The fixture installs static hooks that give the
 * dialog its photo list, scope state and a record of the folders it reports, and takes them away
 * again at the end. The third constructor argument separates plain folder choosing from a real
 * file operation. Operations run inside the click on OK, so conflict answers are set up before it
 * and the results are read after it.
 */
#include "batch/ui/CopyMoveDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testing_support;

// Readable QString values in failures (this test program's own).
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// A folder of three pictures (one with a "PS" copy and a sidecar), a target
// folder, and the photo list over the first, installed as the main
// dialog's.
struct Fixture
{
    // Declared first and therefore destroyed last, after the list and the folders.
    UnansweredModalGuard guard;
    TempDir dir;
    QString source = dir.File(QStringLiteral("trip"));
    QString target = dir.File(QStringLiteral("keep"));
    CPhotoList list;
    // Collects each folder the dialog hands to the host's callback. It stays empty as long as no
    // operation has run.
    QStringList pushed;

    // Lays out the files before the list loads them. Five files make three pictures: a.xmp and
    // PS/a.jpg belong to a.jpg and travel with it. The stored CopyPhotoDir is removed so that a
    // test can tell whether its own dialog wrote it.
    Fixture()
    {
        QDir().mkpath(source + QStringLiteral("/PS"));
        QDir().mkpath(target);
        // Each file's content is its own relative name, so it differs from the "theirs" that some
        // tests put in the target.
        for (const char* name : {"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg", "c.jpg"})
            WriteFile(source + u'/' + QString::fromLatin1(name), name);
        list.SetPictureFilter();
        list.WatchFolder(source);
        EXPECT_TRUE(list.Load());
        CProfile::Remove(QStringLiteral("CopyPhotoDir"));
        // Both hooks are static and capture this fixture, so only one Fixture can be in use at a
        // time and the destructor has to clear them.
        CCopyMoveDlg::SetHost([this] {
            return CopyMoveHost{&list, nullptr, [this](const QString& f) { pushed << f; }, source};
        });
        // Reads the list at each call, so the scope choices follow the current counts and marks,
        // not those at the time of installation.
        SetScopeStateSource([this] {
            ScopeState state;
            state.pictureCount = list.GetCount();
            state.selectedCount = list.GetSelectedCount();
            state.currentFileName = list.GetCurrentFileName();
            state.currentMarked = list.GetMark(list.GetCurrent()) != 0;
            return state;
        });
    }
    ~Fixture()
    {
        CCopyMoveDlg::SetHost({});
        SetScopeStateSource({});
    }
    // Lists files at any depth, hidden ones too, as sorted paths relative to the folder. Two
    // folders with the same contents thus give equal lists, whatever order the disk returns.
    static QStringList Files(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

// Gives null for a missing id or another widget class, and callers use the result unchecked.
template <typename T> T* Item(const QWidget& dialog, int id)
{
    return qobject_cast<T*>(FindDlgItem(&dialog, id));
}

} // namespace

TEST(CopyMoveDlg, TheFolderChooserReturnsTheFolderAndTouchesNoFile)
{
    Fixture f;
    const QStringList before = Fixture::Files(f.source);
    // With true the dialog only chooses a folder, so the copy, move and scope controls must be
    // hidden and OK must leave the files alone.
    CCopyMoveDlg dialog(nullptr, f.target, true);
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("Orvanta 选择目标文件夹"));
    dialog.show();
    for (int id : {CCopyMoveDlg::IDC_COPY, CCopyMoveDlg::IDC_MOVE, kIdScopeAll,
                   CCopyMoveDlg::IDC_SCOPE_GROUP})
        EXPECT_FALSE(FindDlgItem(&dialog, id)->isVisible()) << id;
    EXPECT_EQ(dialog.GetChosenFolder(), f.target);
    Item<QPushButton>(dialog, IDOK)->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetChosenFolder(), f.target);
    EXPECT_EQ(Fixture::Files(f.source), before);
    EXPECT_TRUE(Fixture::Files(f.target).isEmpty());
    EXPECT_TRUE(f.pushed.isEmpty());
    // Choosing a folder does not store it as the last copy target. Only the copy run in the next
    // test is shown to do so.
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("CopyPhotoDir")));

    // A start folder that is gone gives way to the documents folder (or home).
    CCopyMoveDlg other(nullptr, f.dir.File(QStringLiteral("gone")), true);
    EXPECT_TRUE(QFileInfo(other.GetChosenFolder()).isDir());
    EXPECT_NE(other.GetChosenFolder(), f.dir.File(QStringLiteral("gone")));
}

// The first dialog offers a move; after a copy run the next one offers a
// copy, and after a move a move again.
TEST(CopyMoveDlg, MovesAllPicturesAndRemembersTheChoice)
{
    Fixture f;
    {
        // Each dialog has its own block, so it is destroyed before the next is built and the
        // choice can only come from what was remembered.
        CCopyMoveDlg dialog(nullptr, f.target, false);
        EXPECT_EQ(dialog.GetTitle(), QStringLiteral("Orvanta 文件操作"));
        EXPECT_FALSE(dialog.IsCopy());
        EXPECT_TRUE(Item<QRadioButton>(dialog, CCopyMoveDlg::IDC_MOVE)->isChecked());
        dialog.show();
        // The shortcuts choose the operation and the scope: Ctrl+K for copy here, Ctrl+M for move
        // below, and Ctrl+A for all pictures.
        QTest::keyClick(&dialog, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(dialog.IsCopy());
        QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetScope(), SCOPE_ALL);
        Item<QPushButton>(dialog, IDOK)->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_FALSE(dialog.IsAllMoved());
        // The summary counts pictures, not files: 3 here, though five files arrive in the target.
        EXPECT_EQ(dialog.GetSummary().done, 3);
    }
    EXPECT_EQ(Fixture::Files(f.target),
              (QStringList{"PS/a.jpg", "a.jpg", "a.xmp", "b.jpg", "c.jpg"}));
    // After a copy the source still holds everything, so both listings have to be equal.
    EXPECT_EQ(Fixture::Files(f.source), Fixture::Files(f.target));
    EXPECT_EQ(f.pushed, QStringList{f.target});
    EXPECT_EQ(CProfile::GetString(QStringLiteral("CopyPhotoDir")), f.target);

    // Next: a copy is offered; a move of all into a fresh folder empties the
    // source and says so.
    const QString fresh = f.dir.File(QStringLiteral("fresh"));
    // The first target already holds these names. An empty folder keeps conflict questions out of
    // the move.
    QDir().mkpath(fresh);
    {
        CCopyMoveDlg dialog(nullptr, fresh, false);
        EXPECT_TRUE(dialog.IsCopy());
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_M, Qt::ControlModifier);
        QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
        Item<QPushButton>(dialog, IDOK)->click();
        EXPECT_TRUE(dialog.IsAllMoved());
        EXPECT_TRUE(dialog.GetResultText().contains(QStringLiteral("已转移3张图片")));
    }
    EXPECT_TRUE(Fixture::Files(f.source).isEmpty());
    EXPECT_EQ(Fixture::Files(fresh).size(), 5);
    // Constructing the dialog is enough to read the remembered choice, which the move has turned
    // back from copy.
    CCopyMoveDlg next(nullptr, fresh, false);
    EXPECT_FALSE(next.IsCopy());
}

// With the current picture only and its name taken in the target, the
// conflict question decides; a skip keeps the picture and all moved is off.
TEST(CopyMoveDlg, TheConflictQuestionDecidesAClash)
{
    Fixture f;
    WriteFile(f.target + QStringLiteral("/a.jpg"), "theirs");
    QStringList asked;
    CCopyMoveDlg::SetConflictAsker(
        [&](QWidget*, const QString&, const QString& target, ConflictPolicy*, QString*) {
            asked << QFileInfo(target).fileName();
            return kConflictSkip;
        });
    CCopyMoveDlg dialog(nullptr, f.target, false);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    Item<QPushButton>(dialog, IDOK)->click();
    // The hook is static and refers to a local of this test, so it is cleared before that local
    // goes out of scope.
    CCopyMoveDlg::SetConflictAsker({});
    EXPECT_EQ(asked, QStringList{"a.jpg"});
    EXPECT_FALSE(dialog.IsAllMoved());
    // The skipped picture keeps its sidecar and its PS copy beside it, while b.jpg and c.jpg,
    // which clash with nothing, have moved.
    EXPECT_EQ(Fixture::Files(f.source), (QStringList{"PS/a.jpg", "a.jpg", "a.xmp"}));
    EXPECT_EQ(Fixture::Files(f.target), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(ReadFile(f.target + QStringLiteral("/a.jpg")), "theirs");
}

TEST(CopyMoveDlg, NewFolderAndRecentFolders)
{
    Fixture f;
    CCopyMoveDlg dialog(nullptr, f.target, true);
    dialog.show();
    EXPECT_TRUE(dialog.CreateFolder(QStringLiteral("新建")));
    EXPECT_TRUE(QFileInfo(f.target + QStringLiteral("/新建")).isDir());
    // The new folder becomes the chosen one straight away, without a click in the tree.
    EXPECT_EQ(dialog.GetChosenFolder(), f.target + QStringLiteral("/新建"));

    // A name that would leave the chosen folder is refused with the message.
    QString message;
    // Registered before the call, because CreateFolder does not return until the message it shows
    // is closed.
    WhenModal([&](QWidget* modal) {
        message = GetDlgItemText(FindDlgItem(modal, kIdMessageText));
        qobject_cast<QDialog*>(modal)->done(IDOK);
    });
    EXPECT_FALSE(dialog.CreateFolder(QStringLiteral("../escape")));
    EXPECT_EQ(message, QStringLiteral("创建目录“../escape”失败，请检查！"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.File(QStringLiteral("escape"))));

    auto* history = Item<QToolButton>(dialog, CCopyMoveDlg::IDC_HISTORY_BUTTON);
    EXPECT_EQ(history->toolTip(), QStringLiteral("打开历史面板"));
    QTest::keyClick(&dialog, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(dialog.IsHistoryShown());
    EXPECT_TRUE(FindDlgItem(&dialog, CCopyMoveDlg::IDC_HISTORY_TREE)->isVisible());
    EXPECT_FALSE(FindDlgItem(&dialog, CCopyMoveDlg::IDC_SHELL_TREE)->isVisible());
    // A new folder is made inside the one chosen in the tree, so the button is off while the
    // history panel takes the tree's place.
    EXPECT_FALSE(FindDlgItem(&dialog, CCopyMoveDlg::IDC_NEW_FOLDER)->isEnabled());
    EXPECT_EQ(history->toolTip(), QStringLiteral("关闭历史面板"));
    history->click();
    EXPECT_FALSE(dialog.IsHistoryShown());
    EXPECT_TRUE(FindDlgItem(&dialog, CCopyMoveDlg::IDC_NEW_FOLDER)->isEnabled());
}

// Without a stand-in the file-conflict dialog asks; its rename gives the
// picture and what belongs to it the next free title.
TEST(CopyMoveDlg, TheFileConflictDialogSettlesAClash)
{
    Fixture f;
    WriteFile(f.target + QStringLiteral("/a.jpg"), "theirs");
    CCopyMoveDlg dialog(nullptr, f.target, false);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
    bool asked = false;
    // No asker is installed here, so the real dialog opens during the click on OK and has to be
    // answered from this callback.
    WhenModal(
        [&](QWidget* modal) {
            asked = true;
            qobject_cast<QPushButton*>(FindDlgItem(modal, 3))->click();
        },
        "the file-conflict dialog");
    Item<QPushButton>(dialog, IDOK)->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadFile(f.target + QStringLiteral("/a.jpg")), "theirs");
    // One free title serves the whole group: a.jpg, its sidecar and its PS copy all become a-1, so
    // they still belong together, and the file that was there keeps its name and content.
    EXPECT_EQ(Fixture::Files(f.target), (QStringList{"PS/a-1.jpg", "a-1.jpg", "a-1.xmp", "a.jpg"}));
    EXPECT_EQ(Fixture::Files(f.source), (QStringList{"b.jpg", "c.jpg"}));
}
