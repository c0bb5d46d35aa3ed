/*
 * Drives CResizeDlg through its own widgets, found by control id, and checks what they show, what
 * CollectOptions returns and what a run leaves on disk. A test builds a PictureFolder, opens a
 * dialog on its list, then clicks, types or sends keys. Choices pass from one dialog to the next
 * through CProfile, so a test that needs a stored value writes it before building the dialog. The
 * folder chooser is a static hook of the class, which ChooserGuard replaces for the length of one
 * test. Where OK leads to a message, ClickForNotice presses it and returns the text.
 */
#include "batch/ui/ResizeDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "browser/PhotoList.h"
#include "metadata/JpegCodec.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using testing_support::PictureFolder;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// T has to be the real class behind the id: qobject_cast gives null for another type, and callers
// use the result at once. The default serves checks such as isEnabled, which QWidget itself
// answers.
template <typename T = QWidget> T* Get(QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindDlgItem(dialog, id));
}

// The chooser belongs to the class, not to one dialog, so the destructor puts an empty function
// back. Otherwise later dialogs would call a lambda whose captured locals are gone.
struct ChooserGuard
{
    explicit ChooserGuard(CResizeDlg::FolderChooser chooser)
    {
        CResizeDlg::SetFolderChooser(std::move(chooser));
    }
    ~ChooserGuard() { CResizeDlg::SetFolderChooser({}); }
};

} // namespace

TEST(ResizeDlg, StartsFromTheStoredChoicesAndEnablesByMode)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    // Written before the dialog is built, because it reads them as it starts: 1024 appears in the
    // long-edge edit, and position 1 checks the overlay radio.
    CProfile::WriteInt(QStringLiteral("ResizeX"), 1024);
    CProfile::WriteInt(QStringLiteral("ResizeLogoPosition"), 1);
    CResizeDlg dialog(nullptr, &p.list, false);
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("Orvanta 批量缩放"));
    EXPECT_EQ(Get<QLineEdit>(&dialog, kIdResizeLongEdgeEdit)->text(), QStringLiteral("1024"));
    EXPECT_EQ(Get<QLineEdit>(&dialog, kIdResizeSizeEdit)->text(), QStringLiteral("200"));
    EXPECT_TRUE(Get<QRadioButton>(&dialog, kIdResizeLongEdge)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(&dialog, kIdResizeOnlyShrink)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(&dialog, kIdResizeKeepExif)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(&dialog, kIdResizeOverlay)->isChecked());
    EXPECT_FALSE(Get(&dialog, kIdResizeDirectory)->isEnabled()) << "no sub-folders";
    EXPECT_FALSE(Get(&dialog, kIdResizeRar)->isEnabled()) << "no archiver";
    EXPECT_FALSE(Get(&dialog, kIdResizeSizeEdit)->isEnabled());
    EXPECT_FALSE(Get(&dialog, kIdResizeSignatureCheck)->isEnabled()) << "strip off";
    EXPECT_FALSE(dialog.IsExpanded());

    // These six follow the mode radio as a group. The size edit and the signature controls are
    // left out, because they also depend on check boxes of their own.
    const int longEdgeControls[] = {kIdResizeLongEdgeEdit, kIdResizeOnlyShrink, kIdResizeStrip,
                                    kIdResizeSizeCheck,    kIdResizeQuality,    kIdResizePreset};
    Get<QRadioButton>(&dialog, kIdResizeMinimize)->click();
    for (int id : longEdgeControls)
        EXPECT_FALSE(Get(&dialog, id)->isEnabled()) << id;
    // Keeping Exif is no long-edge choice, so it stays available in the minimize mode.
    EXPECT_TRUE(Get(&dialog, kIdResizeKeepExif)->isEnabled());
    Get<QRadioButton>(&dialog, kIdResizeLongEdge)->click();
    for (int id : longEdgeControls)
        EXPECT_TRUE(Get(&dialog, id)->isEnabled()) << id;

    // The strip brings the signature box; the edit follows the box.
    Get<QCheckBox>(&dialog, kIdResizeStrip)->click();
    EXPECT_TRUE(Get(&dialog, kIdResizeSignatureCheck)->isEnabled());
    EXPECT_TRUE(Get(&dialog, kIdResizeBelow)->isEnabled());
    EXPECT_FALSE(Get(&dialog, kIdResizeSignatureEdit)->isEnabled());
    Get<QCheckBox>(&dialog, kIdResizeSignatureCheck)->click();
    EXPECT_TRUE(Get(&dialog, kIdResizeSignatureEdit)->isEnabled());
    // The strip made the "below" radio available but did not select it; the stored overlay
    // position still holds.
    EXPECT_EQ(dialog.CollectOptions().stripBelow, false);

    // A click on the disabled size edit turns the limit on.
    dialog.show();
    // A disabled QWidget does not handle mouse presses itself, so the reaction has to come from
    // the dialog around it.
    QTest::mouseClick(Get(&dialog, kIdResizeSizeEdit), Qt::LeftButton);
    EXPECT_TRUE(Get<QCheckBox>(&dialog, kIdResizeSizeCheck)->isChecked());
    EXPECT_TRUE(Get(&dialog, kIdResizeSizeEdit)->isEnabled());

    Get<QPushButton>(&dialog, kIdResizeMore)->click();
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_EQ(Get<QPushButton>(&dialog, kIdResizeMore)->text(), QStringLiteral("折叠..."));
}

TEST(ResizeDlg, OkRefusesBadNumbersAndLongSignatures)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    // The accepted case has to stay last. Its OK stores the strip box as checked, so in a case
    // after it the click on that box would turn the strip off.
    const struct
    {
        const char* label;
        std::function<void(CResizeDlg&)> set;
        const char* notice; // empty: accepted
    } cases[] = {
        {"long edge 0",
         [](CResizeDlg& d) { Get<QLineEdit>(&d, kIdResizeLongEdgeEdit)->setText("0"); },
         "非法参数！请检查象素是否已正确设置！"},
        {"long edge not digits",
         [](CResizeDlg& d) { Get<QLineEdit>(&d, kIdResizeLongEdgeEdit)->setText("8o0"); },
         "非法参数！请检查象素是否已正确设置！"},
        {"size limit 0",
         [](CResizeDlg& d) {
             // The box goes first, as it would for a user: the size edit is disabled until the
             // limit is on.
             Get<QCheckBox>(&d, kIdResizeSizeCheck)->click();
             Get<QLineEdit>(&d, kIdResizeSizeEdit)->setText("0");
         },
         "非法参数！请检查文件大小是否已正确设置！"},
        {"signature of 16",
         [](CResizeDlg& d) {
             // The order matters: the signature box is disabled until the strip is on, and click()
             // on a disabled button does nothing.
             Get<QCheckBox>(&d, kIdResizeStrip)->click();
             Get<QCheckBox>(&d, kIdResizeSignatureCheck)->click();
             // Eight pairs make 16 characters, which is refused; the next case has 15 and passes,
             // so the two hold the boundary from both sides.
             Get<QLineEdit>(&d, kIdResizeSignatureEdit)
                 ->setText(QStringLiteral("签名签名签名签名签名签名签名签名"));
         },
         "Logo签名请不要超出16个字符，否则会影响拍摄信息显示！"},
        {"signature of 15",
         [](CResizeDlg& d) {
             Get<QCheckBox>(&d, kIdResizeStrip)->click();
             Get<QCheckBox>(&d, kIdResizeSignatureCheck)->click();
             Get<QLineEdit>(&d, kIdResizeSignatureEdit)->setText(QStringLiteral("123456789012345"));
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new dialog for each case keeps the edits of one case out of the next; only what OK
        // stored in the profile carries over.
        CResizeDlg dialog(nullptr, &p.list, false);
        dialog.show();
        c.set(dialog);
        // An empty notice starts with the terminating zero, which selects the accepted branch.
        if (*c.notice) {
            const std::string notice = ClickForNotice(Get<QPushButton>(&dialog, IDOK));
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        } else {
            // The run takes place inside click(), so the result can be read on the next line.
            Get<QPushButton>(&dialog, IDOK)->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(CProfile::GetString(QStringLiteral("ResizeLogoInfo")),
                      QStringLiteral("123456789012345"));
        }
    }
    // Built after the accepted OK, so it shows what that OK stored.
    CResizeDlg dialog(nullptr, &p.list, false);
    EXPECT_TRUE(Get<QCheckBox>(&dialog, kIdResizeStrip)->isChecked()) << "stored on OK";
}

TEST(ResizeDlg, OutputChoicesRarAndTheFolderChooser)
{
    // The picture in "sub" is what makes the directory choice available; the flat folder of the
    // first test leaves it disabled.
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("sub/b.jpg")});
    TempDir target;
    int asked = 0;
    // The lambda holds target and asked by reference. Both are declared before the guard, so they
    // are destroyed only after it has removed the lambda.
    ChooserGuard guard([&](QWidget*, const QString&) {
        ++asked;
        return target.Path();
    });
    CResizeDlg dialog(nullptr, &p.list, true);
    EXPECT_EQ(asked, 0) << "not while the dialog starts";
    EXPECT_TRUE(Get(&dialog, kIdResizeDirectory)->isEnabled());
    // Keeping the folder structure can be chosen only in directory mode, which the click below
    // turns on.
    EXPECT_FALSE(Get(&dialog, kIdResizeStructure)->isEnabled());
    Get<QRadioButton>(&dialog, kIdResizeDirectory)->click();
    EXPECT_TRUE(Get(&dialog, kIdResizeStructure)->isEnabled());
    // Directory mode is reported as scope 3, whatever scope radio was on before.
    EXPECT_EQ(dialog.CollectOptions().scope, 3);

    auto* overwrite = Get<QRadioButton>(&dialog, kIdResizeOverwrite);
    auto* chosen = Get<QRadioButton>(&dialog, kIdResizeChosen);
    // Having neither output checked is a valid state: OkRunsTheResizeIntoTheDatedFolder starts a
    // run that way and gets a dated folder.
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_FALSE(chosen->isChecked());
    EXPECT_FALSE(Get(&dialog, kIdResizeFolderButton)->isEnabled());
    overwrite->click();
    EXPECT_TRUE(dialog.CollectOptions().overwrite);

    // "指定目录" without a folder asks for one at once and shows it.
    chosen->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_TRUE(Get(&dialog, kIdResizeFolderButton)->isEnabled());
    EXPECT_EQ(Get<QLabel>(&dialog, kIdResizeStatus)->toolTip(), target.Path());
    // The folder is stored as soon as it is chosen, without waiting for OK.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("ResizePath")), target.Path());

    // RAR takes writing over the pictures away.
    overwrite->click();
    // Overwrite was on when RAR disabled it, so the output has to move to the chosen folder.
    // ResizePath is known by now, so no question follows; KeysChooseTheOptions takes the same step
    // without a folder and is asked.
    Get<QCheckBox>(&dialog, kIdResizeRar)->click();
    EXPECT_FALSE(overwrite->isEnabled());
    EXPECT_FALSE(overwrite->isChecked());
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_EQ(asked, 1) << "the folder is known already";
    const ResizeRunOptions options = dialog.CollectOptions();
    EXPECT_TRUE(options.packRar);
    EXPECT_FALSE(options.overwrite);
}

TEST(ResizeDlg, KeysChooseTheOptions)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("sub/b.jpg")});
    TempDir target;
    int asked = 0;
    ChooserGuard guard([&](QWidget*, const QString&) {
        ++asked;
        return target.Path();
    });
    CResizeDlg dialog(nullptr, &p.list, true);
    dialog.show();
    // Each key acts on the state the previous one left, so the order of the keys is part of the
    // test.
    QTest::keyClick(&dialog, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(dialog.CollectOptions().minimize);
    QTest::keyClick(&dialog, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(dialog.CollectOptions().minimize);
    // Ctrl+E toggles: keeping Exif starts checked, so one press turns it off.
    QTest::keyClick(&dialog, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(dialog.CollectOptions().keepExif);
    QTest::keyClick(&dialog, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialog.CollectOptions().scope, 3);
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog.CollectOptions().scope, 0) << "a scope key leaves directory mode";
    // Overwrite is turned on first so that Ctrl+R has something to take away.
    QTest::keyClick(&dialog, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialog.CollectOptions().overwrite);
    QTest::keyClick(&dialog, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(dialog.CollectOptions().packRar);
    EXPECT_FALSE(dialog.CollectOptions().overwrite);
    EXPECT_EQ(asked, 1) << "RAR moved the output to a folder still to choose";
    // Ctrl+P asks even though a folder is known, unlike the click on the radio in the test above,
    // where the count stayed at 1.
    QTest::keyClick(&dialog, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(asked, 2) << "Ctrl+P again opens the chooser";
}

// The bar under the choices counts the pictures of the scope the user chose
// with a click, as it does for the scope keys.
TEST(ResizeDlg, TheBarCountsThePicturesOfTheChosenScope)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    CResizeDlg dialog(nullptr, &p.list, false);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The scope starts at the current picture, hence 1 although the list holds three.
    EXPECT_EQ(dialog.GetProgress()->Text(), QStringLiteral("0%, 0 of 1"));
    // A click on the radio's round indicator, at its left end.
    const auto clickRadio = [&](int id) {
        // A mouse event at a position has to hit the radio where a user would, which click() in
        // the other tests skips. The point is 6 pixels from the left edge, at half the height.
        QRadioButton* radio = Get<QRadioButton>(&dialog, id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        // A failed ASSERT leaves only this lambda; the test goes on to compare the bar.
        ASSERT_TRUE(radio->isChecked()) << id;
    };
    clickRadio(kIdScopeAll);
    EXPECT_EQ(dialog.GetProgress()->Text(), QStringLiteral("0%, 0 of 3"));
    // Going back must lower the total from 3 to 1, so the bar follows the scope in both
    // directions.
    clickRadio(kIdScopeCurrent);
    EXPECT_EQ(dialog.GetProgress()->Text(), QStringLiteral("0%, 0 of 1"));
}

// OK runs the job with the dialog as its progress: the bar ends full, the
// pictures are in the dated folder, and Escape before that only closes an
// idle dialog.
TEST(ResizeDlg, OkRunsTheResizeIntoTheDatedFolder)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    CResizeDlg dialog(nullptr, &p.list, false);
    dialog.show();
    // Without this only the current picture would be resized and the total would be 1.
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    Get<QLineEdit>(&dialog, kIdResizeLongEdgeEdit)->setText("320");
    Get<QPushButton>(&dialog, IDOK)->click();
    // The checks below need a finished run, so the test stops here if OK was refused.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const ResizeRunResult& result = dialog.GetResult();
    EXPECT_EQ(result.totals.done, 2);
    ASSERT_FALSE(result.outputFolder.isEmpty());
    EXPECT_TRUE(QFileInfo(result.outputFolder).fileName().startsWith(QStringLiteral("批量缩放 ")));
    // The long edge becomes the typed 320, and the short edge follows to 240.
    for (const char* name : {"a.jpg", "b.jpg"})
        EXPECT_EQ(
            jpeg_codec::ImageSize(ReadFile(result.outputFolder + u'/' + QString::fromLatin1(name))),
            QSize(320, 240));
    // The bar counts pictures, so position 2 is its end for two of them.
    EXPECT_EQ(dialog.GetProgress()->GetPos(), 2);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ResizeX"), 0), 320);
}

// Pictures written over, one whose folder could not be synced after: the
// run says success and names that picture with what went wrong.
TEST(ResizeDlg, ARunDoneButNotSyncedSaysSuccessWithTheWarning)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    CResizeDlg dialog(nullptr, &p.list, false);
    dialog.show();
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    Get<QRadioButton>(&dialog, kIdResizeOverwrite)->click();
    Get<QLineEdit>(&dialog, kIdResizeLongEdgeEdit)->setText("320");
    // The failure is armed only when the first exchange is about to happen, so it hits the folder
    // sync after that exchange. That write is the one of a.jpg; b.jpg goes through untouched.
    platform::ActBeforeNextWriteStep(platform::WriteStep::Exchange, [] {
        platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    });
    const std::string notice = ClickForNotice(Get<QPushButton>(&dialog, IDOK));
    EXPECT_NE(notice.find("(操作成功 |"), std::string::npos) << notice;
    // Both count as done: the new a.jpg was already in place when the sync failed, so it earns a
    // warning and not a failure.
    EXPECT_NE(notice.find("完成 2 张，失败 0 张"), std::string::npos) << notice;
    EXPECT_NE(notice.find("“a.jpg”：已完成，但未能同步到磁盘，断电可能使更改丢失"),
              std::string::npos)
        << notice;
    // Read from the source folder, since overwriting puts the results there; the picture with the
    // warning has its new size too.
    for (const char* name : {"a.jpg", "b.jpg"})
        EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(p.Path(QString::fromLatin1(name)))).width(), 320);
}

// A chosen folder that went away ends the run with the message; the dialog
// stays, usable again.
TEST(ResizeDlg, AMissingChosenFolderKeepsTheDialogOpen)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    TempDir gone;
    // The TempDir exists but "missing" is never created in it. A stored path counts as a known
    // folder, so the click on the radio needs no chooser, and the absence comes out only at OK.
    CProfile::WriteString(QStringLiteral("ResizePath"), gone.File(QStringLiteral("missing")));
    CResizeDlg dialog(nullptr, &p.list, false);
    dialog.show();
    Get<QRadioButton>(&dialog, kIdResizeChosen)->click();
    const std::string notice = ClickForNotice(Get<QPushButton>(&dialog, IDOK));
    EXPECT_NE(notice.find("您指定的图片生成目录不存在，请重新选择"), std::string::npos) << notice;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsRunning());
    // The cast gives the list a single element type, which the loop needs to deduce it.
    for (int id : {int(IDOK), kIdResizeLongEdgeEdit, kIdResizeFolderButton})
        EXPECT_TRUE(Get(&dialog, id)->isEnabled()) << id;
    // Ending the run must bring back each control's own state, not enable everything.
    EXPECT_FALSE(Get(&dialog, kIdScopeSelected)->isEnabled()) << "nothing is selected";
    // No sub-folder may appear beside the pictures, so the refused run left no dated folder
    // behind.
    EXPECT_EQ(QDir(p.dir.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}
