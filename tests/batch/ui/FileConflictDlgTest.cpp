/*
 * Tests the dialog that asks what to do when a copied picture meets a file of the same name, and
 * the two ways to it: AskConflict() of the dialog owner and CopyPhotoFile(). A ConflictPolicy
 * carries decisions from one clash of a run to the next, so a test that needs a fresh run makes a
 * fresh policy. The dialog comes in three forms, with previews, for a RAW source without them, and
 * for automatic renaming with fewer buttons. Handlers that press a button are arranged before the
 * blocking call that shows the dialog.
 */
#include "batch/ui/FileConflictDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::TempDir;

namespace {

// A source folder and a target folder that both hold the picture name.
struct Clash
{
    explicit Clash(const QString& name = QStringLiteral("IMG_1234.jpg"),
                   const QString& sample = QStringLiteral("canon-ixus.jpg"))
    {
        QDir().mkpath(source.Path());
        sourcePath = source.Copy(DataPath(sample), name);
        // The target's bytes differ from the source's in both samples used here, so comparing
        // contents tells which file ended up where. They are JPEG data even when the name ends in
        // CR2.
        targetPath = target.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), name);
    }
    TempDir source;
    TempDir target;
    QString sourcePath;
    QString targetPath;
};

QPushButton* Button(QWidget* dialog, int id)
{
    return qobject_cast<QPushButton*>(FindDlgItem(dialog, id));
}

// Answers the next conflict dialog by pressing the button, "总是" as given.
void Press(int id, bool always)
{
    // The check box is set before the button is clicked, because the click ends the dialog and the
    // choice has to be in place by then.
    WhenModal(
        [id, always](QWidget* modal) {
            auto* box = qobject_cast<QCheckBox*>(FindDlgItem(modal, kIdConflictAlways));
            ASSERT_NE(box, nullptr);
            box->setChecked(always);
            Button(modal, id)->click();
        },
        "the conflict dialog");
}

} // namespace

TEST(FileConflictDlg, AlwaysHoldsForOverwriteAndRenameNotForSkip)
{
    Clash c;
    CDialogFileOpsOwner owner(nullptr);
    struct Case
    {
        int button;
        ConflictAnswer answer;
        // Whether a second clash under the same policy shows the dialog again although "总是" was
        // checked the first time.
        bool asksAgain;
    };
    for (const Case& k : {Case{kIdConflictOverwrite, kConflictOverwrite, false},
                          Case{kIdConflictRename, kConflictRename, false},
                          Case{kIdConflictSkip, kConflictSkip, true}}) {
        // A new policy for each case, or an earlier "always" would answer this case's first
        // question.
        ConflictPolicy policy;
        Press(k.button, true);
        QString newPath;
        EXPECT_EQ(owner.AskConflict(c.sourcePath, c.targetPath, &policy, false, &newPath),
                  k.answer);
        QTest::qWait(20);
        // The next clash of the run: answered without a dialog, or asked again.
        bool shown = false;
        // A handler is arranged only for Skip. After Overwrite and Rename no one would press a
        // button, so the second call has to answer from the policy alone.
        if (k.asksAgain) {
            WhenModal([&shown](QWidget* modal) {
                shown = true;
                Button(modal, kIdConflictSkip)->click();
            });
        }
        EXPECT_EQ(owner.AskConflict(c.sourcePath, c.targetPath, &policy, false, &newPath),
                  k.answer);
        EXPECT_EQ(shown, k.asksAgain);
        if (k.answer == kConflictRename) {
            // The number goes before the extension. AskConflict() only proposes the name and
            // creates no file, so the second call finds -1 still free.
            EXPECT_EQ(newPath, c.target.File(QStringLiteral("IMG_1234-1.jpg")));
        }
        QTest::qWait(20);
    }
}

TEST(FileConflictDlg, CancelEndsTheRunAndTheMessageNamesTheTarget)
{
    Clash c;
    ConflictPolicy policy;
    CFileConflictDlg dialog(nullptr, c.sourcePath, c.targetPath, &policy, false);
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("图片覆盖"));
    EXPECT_EQ(GetDlgItemText(FindDlgItem(&dialog, kIdConflictMessage)),
              QStringLiteral("目录“") + c.target.Path() +
                  QStringLiteral("”中已存在图片：“IMG_1234.jpg”"));
    EXPECT_TRUE(dialog.HasPreviews());
    WhenModal([](QWidget* modal) {
        // A key press goes to the widget that has the focus; the dialog itself gets it when none
        // has.
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetAnswer(), kConflictCancel);
    // Cancelling reaches past this one file: the flag in the policy ends the whole run.
    EXPECT_TRUE(policy.cancelAll);
}

TEST(FileConflictDlg, RawSourceHasNoPreviewsAndASmallerDialog)
{
    Clash jpeg;
    CFileConflictDlg withPreviews(nullptr, jpeg.sourcePath, jpeg.targetPath, nullptr, false);
    Clash raw(QStringLiteral("IMG_1.CR2"), QStringLiteral("CanonRaw.cr2"));
    CFileConflictDlg rawDialog(nullptr, raw.sourcePath, raw.targetPath, nullptr, false);
    EXPECT_FALSE(rawDialog.HasPreviews());
    // This dialog is never shown, so isVisible() would be false for all its controls; isHidden()
    // tells those that were hidden on purpose.
    EXPECT_TRUE(FindDlgItem(&rawDialog, kIdConflictArrow)->isHidden());
    EXPECT_LT(rawDialog.height(), withPreviews.height());
    // The buttons move up into the room the previews leave, so the dialog is not merely cut off at
    // the bottom.
    EXPECT_LT(Button(&rawDialog, kIdConflictRename)->y(),
              Button(&withPreviews, kIdConflictRename)->y());
}

TEST(FileConflictDlg, AutomaticRenameModeOffersRenameOrNot)
{
    Clash c;
    CFileConflictDlg dialog(nullptr, c.sourcePath, c.targetPath, nullptr, true);
    EXPECT_TRUE(Button(&dialog, kIdConflictSkip)->isHidden());
    EXPECT_TRUE(Button(&dialog, kIdConflictCancel)->isHidden());
    EXPECT_FALSE(FindDlgItem(&dialog, kIdConflictAlways)->isEnabled());
    EXPECT_EQ(Button(&dialog, kIdConflictRename)->text(), QStringLiteral("自动重命名"));
    // In this mode the button with the Overwrite id reads "取消" and the real Cancel button is
    // hidden, so the id alone does not tell what the user sees.
    EXPECT_EQ(Button(&dialog, kIdConflictOverwrite)->text(), QStringLiteral("取消"));
    WhenModal([](QWidget* modal) { Button(modal, kIdConflictRename)->click(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetAnswer(), kConflictRename);
    // The caller makes the name in this mode.
    EXPECT_TRUE(dialog.GetNewPath().isEmpty());
}

// Through the copy primitive: a rename copies under the free name and
// leaves the existing target alone.
TEST(FileConflictDlg, CopyRenamedLeavesTheTargetAsItWas)
{
    Clash c;
    const QByteArray before = testing_support::ReadFile(c.targetPath);
    CDialogFileOpsOwner owner(nullptr);
    ConflictPolicy policy;
    // "总是" stays unchecked: the answer is for this one copy.
    Press(kIdConflictRename, false);
    EXPECT_TRUE(CopyPhotoFile(c.sourcePath, c.targetPath, true, &owner, true, &policy));
    EXPECT_EQ(testing_support::ReadFile(c.targetPath), before);
    EXPECT_EQ(testing_support::ReadFile(c.target.File(QStringLiteral("IMG_1234-1.jpg"))),
              testing_support::ReadFile(c.sourcePath));
}

// A click lands on the topmost control under the pointer: every button and
// "总是" must be that control over its whole face, with nothing (the frame
// around them least of all) lying over it, in each form of the dialog.
TEST(FileConflictDlg, EveryControlTakesTheClicksOnItsFace)
{
    Clash jpeg;
    Clash raw(QStringLiteral("IMG_1.CR2"), QStringLiteral("CanonRaw.cr2"));
    struct Form
    {
        const char* name;
        const Clash* clash;
        bool autoRename;
    };
    for (const Form& form : {Form{"previews", &jpeg, false}, Form{"raw", &raw, false},
                             Form{"automatic rename", &jpeg, true}}) {
        SCOPED_TRACE(form.name);
        CFileConflictDlg dialog(nullptr, form.clash->sourcePath, form.clash->targetPath, nullptr,
                                form.autoRename);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        std::vector<QWidget*> controls;
        for (int id : {kIdConflictOverwrite, kIdConflictSkip, kIdConflictRename, kIdConflictCancel,
                       kIdConflictAlways}) {
            QWidget* control = FindDlgItem(&dialog, id);
            // The dialog is on screen by now, so isVisible() leaves out just the controls this
            // form hides.
            if (control->isVisible())
                controls.push_back(control);
        }
        // Automatic renaming hides Skip and Cancel, which leaves three of the five.
        EXPECT_EQ(controls.size(), form.autoRename ? 3u : 5u);
        for (QWidget* control : controls) {
            // geometry() is in the parent's coordinates, while rect() and childAt() use the
            // dialog's. The checks therefore count on the controls being direct children of the
            // dialog.
            const QRect face = control->geometry();
            EXPECT_TRUE(dialog.rect().contains(face)) << GetDlgItemId(control);
            // The corner points lie 3 pixels inside the face, clear of its outermost edge.
            for (const QPoint& point :
                 {face.center(), face.topLeft() + QPoint(3, 3), face.bottomRight() - QPoint(3, 3)})
                EXPECT_EQ(dialog.childAt(point), control) << GetDlgItemId(control);
            for (QWidget* other : controls)
                if (other != control) {
                    EXPECT_FALSE(face.intersects(other->geometry()))
                        << GetDlgItemId(control) << " and " << GetDlgItemId(other);
                }
        }
    }
}
