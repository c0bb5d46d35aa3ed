/*
 * Tests the options sheet as opened from the viewer's commands and from the main dialog's button,
 * with a real dialog, viewer and profile behind it. Each test arms handlers for the modal windows
 * it expects and then gives the command, which blocks while the handlers work the sheet from
 * inside. Results are read from the open viewer, from the profile or from variables the handlers
 * filled in. When one window opens another, the handler for the inner one is armed before the step
 * that opens it.
 */
#include "frame/ui/OptionsCommands.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/ui/CopyMoveDlg.h"
#include "frame/ui/OrvantaDlg.h"
#include "options/OptionSettings.h"
#include "options/ui/ConfigDisplayPage.h"
#include "options/ui/ConfigSettingsPage.h"
#include "options/ui/ConfigSheet.h"
#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/PhotoView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using testing_support::DataPath;
using testing_support::TempDir;

namespace {

// The main dialog over a folder of two camera pictures, the viewer open on
// the first, and the options registered as the program registers them.
class OptionsCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterOptionsCommands();
        folder = dir.File(QStringLiteral("trip"));
        QDir().mkpath(folder);
        dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("trip/apple.jpg"));
        dir.Copy(DataPath(QStringLiteral("nikon-e950.jpg")), QStringLiteral("trip/banana.jpg"));
        // The dialog takes its start folder from the profile while it is being built, so the key
        // has to be written before the constructor runs.
        CProfile::WriteString(QStringLiteral("DirSelected"), folder);
        dialog = std::make_unique<COrvantaDlg>(QString(), nullptr);
        dialog->show();
        dialog->OpenPhotoView();
        view = ViewOf(dialog->GetPhotoView());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use view
        // without checking it again.
        ASSERT_NE(view, nullptr);
        view->setGeometry(0, 0, 800, 600);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    void TearDown() override
    {
        // The dialog goes before the sheet function is cleared. That function is set for the whole
        // process, so an empty one is put in its place for the tests that follow.
        dialog.reset();
        SetViewerOptionsSheet({});
    }

    // Declared first and so destroyed last, after the dialog and the temporary folder.
    UnansweredModalGuard guard;
    TempDir dir;
    QString folder;
    std::unique_ptr<COrvantaDlg> dialog;
    // Not owned here. It stops being valid when the viewer closes, so a test that opens another
    // viewer has to ask the dialog for it again.
    CPhotoView* view = nullptr;
};

TEST_F(OptionsCommandsTest, DisplayChangesReachTheOpenViewerAtOnce)
{
    const FontDescription chosen{QStringLiteral("Noto Sans CJK SC"), 48, 400, false};
    bool checked = false;
    WhenModalIs("CConfigSheet", [&](QWidget* modal) {
        auto* sheet = static_cast<CConfigSheet*>(modal);
        EXPECT_EQ(sheet->GetActiveIndex(), CConfigSheet::kDisplayPage);
        CConfigDisplayPage& page = sheet->DisplayPage();
        // Replaces the font dialog: it writes the choice through the pointers, calls taken and
        // returns true, like a user who accepts.
        page.SetFontChooser([&](QWidget*, FontDescription* font, COLORREF* colour,
                                const std::function<void()>& taken) {
            *font = chosen;
            *colour = MakeColorRef(0, 255, 0);
            taken();
            return true;
        });
        page.OnPhotoInfoFont();
        // The page holds one chooser at a time, so the second font needs its own set before
        // OnFileInfoFont asks for it.
        page.SetFontChooser([&](QWidget*, FontDescription* font, COLORREF* colour,
                                const std::function<void()>& taken) {
            *font = FontDescription{QStringLiteral("Noto Serif CJK SC"), 30, 700, true};
            *colour = MakeColorRef(255, 255, 0);
            taken();
            return true;
        });
        page.OnFileInfoFont();
        auto* mode = qobject_cast<QComboBox*>(FindDlgItem(&page, kIdFileInfoMode));
        mode->setCurrentIndex(1);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the
        // signal is raised by hand.
        Q_EMIT mode->activated(1);
        qobject_cast<QCheckBox*>(FindDlgItem(&page, kIdShowHistogram))->click();
        qobject_cast<QCheckBox*>(FindDlgItem(&page, kIdShowPhotoInfo))->click();
        // Apply: the viewer follows while the sheet is still open.
        EXPECT_TRUE(sheet->OnApply());
        EXPECT_EQ(view->GetNameFont().pixelSize(), 48);
        EXPECT_EQ(view->GetNameColour(), QColor(0, 255, 0));
        EXPECT_EQ(AsContext(view).GetInfoMode(), 1);
        EXPECT_TRUE(view->IsHistogramShown());
        EXPECT_FALSE(view->IsNameLineShown());
        // The expectations above live in a handler; this flag shows that it ran to its end and
        // that they were really checked.
        checked = true;
        // The sheet is cancelled after Apply, so the settings read below also show that Cancel
        // does not take back what was applied.
        sheet->reject();
    });
    AsContext(view).OnCommand(viewer_cmd::ID_OPTIONS);
    EXPECT_TRUE(checked);
    EXPECT_EQ(view->LastCommand(), viewer_cmd::ID_OPTIONS);

    FontDescription stored;
    COLORREF colour = 0;
    bool show = true;
    GetPhotoInfoFont(&show, &stored, &colour);
    EXPECT_EQ(stored, chosen);
    EXPECT_FALSE(show);
    int mode = 0;
    // Overwrites stored and colour from the first query, so the checks that follow are about the
    // file info font.
    GetFileInfoFont(&mode, &stored, &colour);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(stored.size, 30);
    EXPECT_EQ(colour, MakeColorRef(255, 255, 0));
    EXPECT_TRUE(GetShowHistogramSetting());

    // A viewer made afterwards starts with the stored fonts.
    dialog->OnStopOrClose();
    dialog->OpenPhotoView();
    EXPECT_EQ(ViewOf(dialog->GetPhotoView())->GetNameFont().pixelSize(), 48);
}

TEST_F(OptionsCommandsTest, TypeChangeWithAViewerAsksToRefresh)
{
    QString notice;
    WhenModalIs("CConfigSheet", [&](QWidget* modal) {
        auto* sheet = static_cast<CConfigSheet*>(modal);
        sheet->SetActivePage(CConfigSheet::kSettingsPage);
        qobject_cast<QCheckBox*>(FindDlgItem(&sheet->SettingsPage(), kIdTypeGif))->click();
        // OnOK blocks in the message box, so its handler has to be ready before OnOK is called.
        // Rejecting the box declines the refresh; the changed types must be stored all the same.
        WhenModalIs("CMessageDlg", [&](QWidget* box) {
            notice = GetDlgItemText(FindDlgItem(box, kIdMessageText));
            static_cast<QDialog*>(box)->reject();
        });
        EXPECT_TRUE(sheet->OnOK());
    });
    // From the main dialog's options button, with the viewer still open.
    dialog->OnOptions();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("图片过滤的配置发生改变！是否立即刷新？")));
    // Unticking GIF clears the bit of value 16: 253 becomes 237 and the other types keep their
    // bits.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("FileTypeSupport"), 0), 253 & ~16);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("activeconfigpage"), 0), CConfigSheet::kSettingsPage);
}

TEST_F(OptionsCommandsTest, TheDesktopFolderIsChosenInTheCopyAndMoveDialogsTrees)
{
    // Set before the sheet opens so that the chooser has a known folder to start in, which start
    // then records.
    CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
    const QString chosen = folder + QStringLiteral("/desk");
    QString start;
    QString shown;
    WhenModalIs("CConfigSheet", [&](QWidget* modal) {
        auto* sheet = static_cast<CConfigSheet*>(modal);
        sheet->SetActivePage(CConfigSheet::kSettingsPage);
        CConfigSettingsPage& page = sheet->SettingsPage();
        qobject_cast<QCheckBox*>(FindDlgItem(&page, kIdRandomDesktop))->click();
        WhenModalIs("CCopyMoveDlg", [&](QWidget* chooser) {
            auto* trees = static_cast<CCopyMoveDlg*>(chooser);
            EXPECT_EQ(trees->windowTitle(), QStringLiteral("Orvanta 选择目标文件夹"));
            start = trees->GetChosenFolder();
            // The folder is made on disk at once and becomes the chosen one, so it is still there
            // after the sheet itself is rejected.
            EXPECT_TRUE(trees->CreateFolder(QStringLiteral("desk")));
            trees->accept();
        });
        qobject_cast<QPushButton*>(FindDlgItem(&page, kIdFolderButton))->click();
        // The full path is taken from the label's tool tip.
        shown = FindDlgItem(&page, kIdFolderLabel)->toolTip();
        sheet->reject();
    });
    dialog->OnOptions();
    EXPECT_EQ(start, folder);
    EXPECT_EQ(shown, chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
}

TEST_F(OptionsCommandsTest, AnUnsetEditorsKeyOpensTheEditPageWithItsChooser)
{
    CProfile::Remove(QStringLiteral("file3"));
    bool asked = false;
    bool chooser = false;
    // Page -1 cannot come from the sheet, so it would show that no sheet was opened.
    int page = -1;
    WhenModalIs("CMessageDlg", [&](QWidget* box) {
        asked = true;
        // The chooser comes first, then the sheet it was opened for.
        WhenModalIs("CovFileDialog", [&](QWidget* files) {
            chooser = true;
            static_cast<QDialog*>(files)->reject();
            // Armed only once the chooser has been rejected, because the sheet's own turn comes
            // after it.
            WhenModalIs("CConfigSheet", [&](QWidget* modal) {
                page = static_cast<CConfigSheet*>(modal)->GetActiveIndex();
                static_cast<QDialog*>(modal)->reject();
            });
        });
        // The Return key answers the question with its default button; the key press does not
        // return until the windows that follow are closed too.
        QTest::keyClick(box, Qt::Key_Return);
    });
    AsContext(view).OnCommand(viewer_cmd::ID_EDITOR3);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(chooser);
    EXPECT_EQ(page, CConfigSheet::kEditPage);
}

} // namespace
