#include "viewer/ui/FileCommands.h"

#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/ui/DeleteDlg.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/FakeViewerContext.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/PhotoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// A folder of real pictures (and any other files), the viewer open on the
// first picture.
class Viewer : public testing_support::ViewerFixture
{
public:
    explicit Viewer(const QStringList& pictures, const QStringList& others = {})
        : ViewerFixture(testing_support::ViewerFolder()
                            .Pictures(pictures)
                            .Others(others)
                            .Name(QStringLiteral("shots"))
                            .Window(QSize(800, 600)))
    {}
};

// Presses the button of the program's message box that reads text.
void AnswerBox(const QString& text, QString* shownText = nullptr)
{
    WhenModal(
        [text, shownText](QWidget* modal) {
            ASSERT_NE(qobject_cast<CMessageDlg*>(modal), nullptr)
                << testing_support::DescribeWindow(modal);
            if (shownText)
                *shownText = GetDlgItemText(FindDlgItem(modal, kIdMessageText));
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->isVisible() && button->text().startsWith(text)) {
                    button->click();
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString();
        },
        "the message box");
}

} // namespace

TEST(FileCommands, ShiftDeleteOnAnUnmarkedPictureDeletesItWithoutADialog)
{
    Viewer v({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, {QStringLiteral("a.CR2")});
    v.Show(QStringLiteral("a.jpg"));
    v.Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(v.Has(QStringLiteral("a.jpg")));
    // RAW files are pictures of their own by default: the RAW file stays.
    EXPECT_TRUE(v.Has(QStringLiteral("a.CR2")));
    EXPECT_TRUE(AsContext(v.view).GetFileUndoStore().CanUndo());

    // Alt+Z puts it back and says that the picture itself came back.
    v.Key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(v.Has(QStringLiteral("a.jpg")));
    EXPECT_EQ(v.Message(), QStringLiteral("已恢复删除的原始图片格式"));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("a.jpg")));
    v.Key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("没有可以恢复的图片！"));

    // RAW files made companions in the options, the list not read again yet:
    // it shows a.CR2 as a picture of its own still, and Shift+Del leaves it.
    CProfile::WriteInt(QStringLiteral("FileTypeSupport"), 253 & ~0x80);
    v.Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(v.Has(QStringLiteral("a.jpg")));
    EXPECT_TRUE(v.Has(QStringLiteral("a.CR2")));
    // Alt+Z brings a.jpg back in a list read with the types set now: a.CR2
    // is its companion, and Shift+Del takes it along.
    v.Key(Qt::Key_Z, Qt::AltModifier);
    ASSERT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("a.jpg")));
    v.Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(v.Has(QStringLiteral("a.jpg")));
    EXPECT_FALSE(v.Has(QStringLiteral("a.CR2")));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("b.jpg")));
    CProfile::Remove(QStringLiteral("FileTypeSupport"));
}

TEST(FileCommands, ShiftDeleteOnOneOfSeveralMarkedAsksFirst)
{
    Viewer v({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    v.Show(QStringLiteral("b.jpg"));
    v.Mark({QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // No: nothing happens.
    QString question;
    AnswerBox(QStringLiteral("否"), &question);
    v.Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(question, QStringLiteral("当前目录下共有2张选中图片！\n你确认都将它们删除吗？"));
    EXPECT_EQ(v.Files().size(), 3);
    // Yes: the delete dialog deletes the marked ones by itself.
    AnswerBox(QStringLiteral("是"));
    v.Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(v.Files(), QStringList({QStringLiteral("a.jpg")}));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("a.jpg")));
    EXPECT_EQ(v.Message(), QStringLiteral("已删除，正在刷新……"));
}

TEST(FileCommands, DeletingTheLastPictureShowsTheBoxAndClosesTheViewer)
{
    Viewer v({QStringLiteral("only.jpg")});
    QString notice;
    WhenModal([](QWidget* modal) {
        ASSERT_NE(qobject_cast<CDeleteDlg*>(modal), nullptr);
        qobject_cast<QCheckBox*>(FindDlgItem(modal, kIdDeleteFile))->click();
        qobject_cast<QPushButton*>(FindDlgItem(modal, 1))->click();
        // The box that follows.
        AnswerBox(QStringLiteral("确定"));
    });
    v.Key(Qt::Key_Delete);
    EXPECT_FALSE(v.Has(QStringLiteral("only.jpg")));
    QTest::qWait(50);
    EXPECT_EQ(v.host.GetViewer(), nullptr);
}

TEST(FileCommands, AltDeleteTakesTheCompanionsAndAltZBringsThemBack)
{
    Viewer v(
        {QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg")},
        {QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.xmp"), QStringLiteral("IMG_1.psd")});
    const QByteArray raw = ReadFile(v.Path(QStringLiteral("IMG_1.CR2")));
    v.Show(QStringLiteral("IMG_1.jpg"));
    // The user's own file of the same title is asked about; No keeps it.
    QString question;
    AnswerBox(QStringLiteral("否"), &question);
    v.Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("IMG_1.psd")));
    EXPECT_EQ(v.Message(), QStringLiteral("已删除原始图片类型：CR2, xmp"));
    EXPECT_FALSE(v.Has(QStringLiteral("IMG_1.CR2")));
    EXPECT_FALSE(v.Has(QStringLiteral("IMG_1.xmp")));
    EXPECT_TRUE(v.Has(QStringLiteral("IMG_1.psd")));
    EXPECT_TRUE(v.Has(QStringLiteral("IMG_1.jpg")));

    // One undo brings both back and names them, without claiming the picture
    // came back.
    AsContext(v.view).ShowTransientMessage(QStringLiteral("-"), 5000, Qt::red);
    v.Key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(ReadFile(v.Path(QStringLiteral("IMG_1.CR2"))), raw);
    EXPECT_TRUE(v.Has(QStringLiteral("IMG_1.xmp")));
    EXPECT_EQ(v.Message(), QStringLiteral("已恢复：IMG_1.CR2, IMG_1.xmp"));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("IMG_1.jpg")));

    // Nothing of the title left to delete.
    v.Show(QStringLiteral("IMG_2.jpg"));
    v.Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("没有删除对应的原始图片"));
}

// Alt+Z whose files are back under their names but whose folder could not
// be synced after: the restore is done (its step is gone) and says so, with
// what went wrong.
TEST(FileCommands, AnAltZRestoreWhoseFolderCannotBeSyncedIsDoneAndSaysSo)
{
    TempDir dir;
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("canon-ixus.jpg")),
                            dir.File(QStringLiteral("IMG_1.jpg"))));
    WriteFile(dir.File(QStringLiteral("IMG_1.xmp")), "<xmp/>");
    testing_support::CFakeViewerHost host;
    host.SetOpensViewer(false);
    ASSERT_TRUE(host.OpenFolder(dir.Path(), QStringLiteral("IMG_1"), QStringLiteral("jpg"),
                                CViewerHost::kOpenAsIs));
    testing_support::CFakeViewerContext context(&host, dir.File(QStringLiteral("IMG_1.jpg")));
    ASSERT_TRUE(DeleteCompanionFiles(context));
    ASSERT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("IMG_1.xmp"))));

    platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    context.messages.clear();
    EXPECT_TRUE(UndoDelete(context));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("IMG_1.xmp"))), QByteArray("<xmp/>"));
    EXPECT_EQ(context.messages,
              (QStringList{QStringLiteral("已恢复：IMG_1.xmp"),
                           QStringLiteral("已完成，但未能同步到磁盘，断电可能使更改丢失")}));
    EXPECT_FALSE(context.GetFileUndoStore().CanUndo());

    // The next step's report is its own.
    ASSERT_TRUE(DeleteCompanionFiles(context));
    context.messages.clear();
    EXPECT_TRUE(UndoDelete(context));
    EXPECT_EQ(context.messages, QStringList{QStringLiteral("已恢复：IMG_1.xmp")});
}

TEST(FileCommands, AltDDuplicatesUnderTheNextNumber)
{
    Viewer v({QStringLiteral("IMG_0005.JPG"), QStringLiteral("IMG_0005-3.JPG")});
    const QByteArray original = ReadFile(v.Path(QStringLiteral("IMG_0005.JPG")));
    v.Show(QStringLiteral("IMG_0005.JPG"));
    v.Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(ReadFile(v.Path(QStringLiteral("IMG_0005-1.JPG"))), original);
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("IMG_0005-1.JPG")));
    v.Show(QStringLiteral("IMG_0005-3.JPG"));
    v.Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(v.Has(QStringLiteral("IMG_0005-4.JPG")));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("IMG_0005-4.JPG")));
}

TEST(FileCommands, InsertAndReplaceCopyTheChosenFile)
{
    Viewer v({QStringLiteral("a.jpg"), QStringLiteral("a-1.jpg")});
    TempDir elsewhere;
    const QString chosen =
        elsewhere.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("a.jpg"));
    QString asked;
    SetOpenFileChooser([&](QWidget*, const QString& start) {
        asked = start;
        return chosen;
    });
    v.Show(QStringLiteral("a.jpg"));
    v.Key(Qt::Key_Insert);
    EXPECT_EQ(ReadFile(v.Path(QStringLiteral("a-2.jpg"))), ReadFile(chosen));
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("a-2.jpg")));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("ViewCopyFromDir")), elsewhere.Path());

    // Replace: the shown picture takes the chosen file's bytes, with an
    // undo snapshot of what it was.
    v.Show(QStringLiteral("a-1.jpg"));
    v.Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(asked, elsewhere.Path());
    EXPECT_EQ(ReadFile(v.Path(QStringLiteral("a-1.jpg"))), ReadFile(chosen));
    EXPECT_TRUE(AsContext(v.view).GetUndoManager().CanUndo(v.Path(QStringLiteral("a-1.jpg"))));

    // Nothing chosen: nothing changes.
    SetOpenFileChooser([](QWidget*, const QString&) { return QString(); });
    const QStringList before = v.Files();
    v.Key(Qt::Key_Insert);
    EXPECT_EQ(v.Files(), before);
    SetOpenFileChooser({});
}

// Only a file that decodes as a picture replaces the shown one or joins the
// folder: a text file, whatever its name, leaves both as they were.
TEST(FileCommands, ReplaceAndInsertTakeOnlyPictures)
{
    Viewer v({QStringLiteral("a.jpg")});
    TempDir elsewhere;
    for (const char* name : {"notes.jpg", "notes.txt"}) {
        const QString chosen = elsewhere.File(QString::fromLatin1(name));
        ASSERT_TRUE(WriteFile(chosen, "not a picture\n"));
        SetOpenFileChooser([&](QWidget*, const QString&) { return chosen; });
        const QByteArray picture = ReadFile(v.Path(QStringLiteral("a.jpg")));
        const QStringList files = v.Files();
        const QString refusal =
            QStringLiteral("不支持的格式或图片被破坏：") + QString::fromLatin1(name);

        v.Key(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(ReadFile(v.Path(QStringLiteral("a.jpg"))), picture) << name;
        EXPECT_EQ(v.Message(), refusal);
        EXPECT_FALSE(AsContext(v.view).GetUndoManager().CanUndo(v.Path(QStringLiteral("a.jpg"))))
            << name;

        v.Key(Qt::Key_Insert);
        EXPECT_EQ(v.Files(), files) << name;
        EXPECT_EQ(v.Message(), refusal);
        EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path(QStringLiteral("a.jpg")));
    }
    SetOpenFileChooser({});
}

TEST(FileCommands, RepeatRenameWithAnUnformattedMarkedPictureRenamesNone)
{
    const QString a = QStringLiteral("2008-05-01+0001（西湖：断桥）.jpg");
    const QString b = QStringLiteral("2008-05-01+0002（西湖：断桥）.jpg");
    Viewer v({a, b, QStringLiteral("plain.jpg")});
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), QStringLiteral("黄山"));
    CProfile::WriteString(QStringLiteral("RenameLastDetail"), QStringLiteral("松"));
    v.Show(a);
    v.Mark({a, b, QStringLiteral("plain.jpg")});
    const QStringList before = v.Files();
    v.Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("选择列表中包含未格式化命名图片，操作无效"));
    EXPECT_EQ(v.Files(), before);

    // Without the unformatted one both take the last caption, and the viewer
    // says so.
    v.Mark({a, b});
    v.Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("已重命名2张图片"));
    EXPECT_TRUE(v.Has(QStringLiteral("2008-05-01+0001（黄山：松）.jpg")))
        << v.Files().join(u' ').toStdString();
    EXPECT_TRUE(v.Has(QStringLiteral("2008-05-01+0002（黄山：松）.jpg")));
    EXPECT_EQ(AsContext(v.view).GetFullPath(),
              v.Path(QStringLiteral("2008-05-01+0001（黄山：松）.jpg")));

    // A single picture: its new name.
    v.Mark({});
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), QStringLiteral("泰山"));
    v.Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("已重命名为：2008-05-01+0001（泰山：松）"));

    // A single unformatted picture is refused.
    v.Show(QStringLiteral("plain.jpg"));
    v.Mark({});
    v.Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(v.Message(), QStringLiteral("操作对未格式化命名图片无效"));
    CProfile::Remove(QStringLiteral("RenameLastSummary"));
    CProfile::Remove(QStringLiteral("RenameLastDetail"));
}

// The file commands need no viewer: run against a stand-in context over the
// host's list, they delete, back up, bring back and copy the files on disk,
// tell the user and ask the host to show what they made. A copy that cannot
// be made leaves the folder as it was and asks for nothing.
TEST(FileCommands, RunOverAStandInContextWithoutTheViewer)
{
    UnansweredModalGuard guard;
    TempDir dir;
    const QString folder = dir.Path();
    for (const QString& name : {QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg")})
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("canon-ixus.jpg")), dir.File(name)));
    WriteFile(dir.File(QStringLiteral("IMG_1.CR2")), "raw");
    WriteFile(dir.File(QStringLiteral("IMG_1.xmp")), "<xmp/>");
    const QByteArray picture = ReadFile(dir.File(QStringLiteral("IMG_1.jpg")));
    testing_support::CFakeViewerHost host;
    host.SetOpensViewer(false);
    ASSERT_TRUE(host.OpenFolder(folder, QStringLiteral("IMG_1"), QStringLiteral("jpg"),
                                CViewerHost::kOpenAsIs));
    testing_support::CFakeViewerContext context(&host, dir.File(QStringLiteral("IMG_1.jpg")));
    auto viewers = [] {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->objectName() == QStringLiteral("photoView");
        return count;
    };

    EXPECT_TRUE(DeleteCompanionFiles(context));
    EXPECT_EQ(context.Message(), QStringLiteral("已删除原始图片类型：CR2, xmp"));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("IMG_1.CR2"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("IMG_1.xmp"))));
    EXPECT_TRUE(context.GetFileUndoStore().CanUndo());

    EXPECT_TRUE(UndoDelete(context));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("IMG_1.CR2"))), QByteArray("raw"));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("IMG_1.xmp"))), QByteArray("<xmp/>"));
    EXPECT_EQ(context.Message(), QStringLiteral("已恢复：IMG_1.CR2, IMG_1.xmp"));
    EXPECT_EQ(host.GetPhotoList().GetCurrentPath(), dir.File(QStringLiteral("IMG_1.jpg")));

    EXPECT_TRUE(DuplicatePicture(context));
    EXPECT_EQ(ReadFile(dir.File(QStringLiteral("IMG_1-1.jpg"))), picture);
    EXPECT_EQ(host.GetPhotoList().GetCurrentPath(), dir.File(QStringLiteral("IMG_1-1.jpg")));

    // The shown picture gone from the disk: nothing is copied.
    ASSERT_TRUE(host.OpenFolder(folder, QStringLiteral("IMG_2"), QStringLiteral("jpg"),
                                CViewerHost::kOpenAsIs));
    testing_support::CFakeViewerContext gone(&host, dir.File(QStringLiteral("IMG_2.jpg")));
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("IMG_2.jpg"))));
    const QStringList before = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(DuplicatePicture(gone));
    EXPECT_EQ(gone.Message(), QStringLiteral("操作失败"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), before);
    EXPECT_EQ(host.GetPhotoList().GetCurrentPath(), dir.File(QStringLiteral("IMG_2.jpg")));
    EXPECT_EQ(context.panelsHidden, 0);
    EXPECT_EQ(viewers(), 0);
    EXPECT_EQ(host.GetViewer(), nullptr);
}
