/*
 * Tests the delete dialog over a temporary folder of real pictures: which actions it offers for a
 * scope, when OK is available, and what deleting does to the files, the photo list and the undo
 * store. Some tests only look at the controls, while others run DoModal() and need their handler
 * arranged beforehand, since that call blocks until the dialog closes. The last two constructor
 * arguments are false for a dialog the user works and true for the direct mode, which deletes and
 * closes without a click.
 */
#include "batch/ui/DeleteDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "batch/FileUndoStore.h"
#include "browser/PhotoList.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::DataPath;

namespace {

// A folder of real pictures in a photo list, the first current, and the
// store of the deleted ones.
struct Pictures : testing_support::PictureFolder
{
    using PictureFolder::PictureFolder;
    CFileUndoStore undo;
};

QCheckBox* Box(QWidget* dialog, int id)
{
    return qobject_cast<QCheckBox*>(FindDlgItem(dialog, id));
}

QWidget* Ok(QWidget* dialog)
{
    return FindDlgItem(dialog, IDOK);
}

} // namespace

TEST(DeleteDlg, OkNeedsAnActionAndTheKeysToggleThem)
{
    Pictures p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    CDeleteDlg dialog(nullptr, &p.list, &p.undo, nullptr, false, false);
    dialog.show();
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("Orvanta 图片删除"));
    for (int id : {kIdDeleteFile, kIdDeleteRaw, kIdDeleteBackup, kIdDeleteExif, kIdDeleteXmp})
        EXPECT_FALSE(Box(&dialog, id)->isChecked()) << id;
    EXPECT_FALSE(Ok(&dialog)->isEnabled());
    const struct
    {
        Qt::Key key;
        int id;
    } keys[] = {{Qt::Key_F, kIdDeleteFile},
                {Qt::Key_R, kIdDeleteRaw},
                {Qt::Key_P, kIdDeleteBackup},
                {Qt::Key_E, kIdDeleteExif},
                {Qt::Key_X, kIdDeleteXmp}};
    for (const auto& k : keys) {
        // The first press checks the box and the second clears it, so each round starts with no
        // action chosen. A box left checked would keep OK enabled and fail the round's last check.
        QTest::keyClick(&dialog, k.key, Qt::ControlModifier);
        EXPECT_TRUE(Box(&dialog, k.id)->isChecked()) << k.id;
        EXPECT_TRUE(Ok(&dialog)->isEnabled());
        QTest::keyClick(&dialog, k.key, Qt::ControlModifier);
        EXPECT_FALSE(Ok(&dialog)->isEnabled());
    }
}

TEST(DeleteDlg, RawInTheScopeDisablesRawExifAndXmp)
{
    Pictures p({QStringLiteral("a.jpg"), QStringLiteral("b.CR2")});
    // The scope the dialog opens with must leave out b.CR2, or the three boxes would be disabled
    // before the scope is changed.
    ASSERT_TRUE(p.list.FindEntry(QStringLiteral("a"), QStringLiteral("jpg")));
    CDeleteDlg dialog(nullptr, &p.list, &p.undo, nullptr, false, false);
    for (int id : {kIdDeleteRaw, kIdDeleteExif, kIdDeleteXmp})
        EXPECT_TRUE(Box(&dialog, id)->isEnabled()) << id;
    qobject_cast<QRadioButton*>(FindDlgItem(&dialog, kIdScopeAll))->click();
    for (int id : {kIdDeleteRaw, kIdDeleteExif, kIdDeleteXmp})
        EXPECT_FALSE(Box(&dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(Box(&dialog, kIdDeleteFile)->isEnabled());
    EXPECT_TRUE(Box(&dialog, kIdDeleteBackup)->isEnabled());
}

TEST(DeleteDlg, DeletingAllGivesTwoAndEveryFileIsBackedUp)
{
    Pictures p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    CDeleteDlg dialog(nullptr, &p.list, &p.undo, nullptr, false, false);
    WhenModal([](QWidget* modal) {
        qobject_cast<QRadioButton*>(FindDlgItem(modal, kIdScopeAll))->click();
        // An action comes before OK: OK is disabled until a box is checked, and click() on a
        // disabled button does nothing.
        Box(modal, kIdDeleteFile)->click();
        qobject_cast<QPushButton*>(Ok(modal))->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Here 2 goes with an emptied list; the direct mode test gets 0 when the current picture
    // survives.
    EXPECT_EQ(dialog.GetResult(), 2);
    EXPECT_EQ(dialog.GetScopeCode(), 0);
    EXPECT_EQ(p.list.GetCount(), 0);
    // One undo step for each of the three files, not one for the whole run.
    EXPECT_EQ(p.undo.StepCount(), 3);
}

TEST(DeleteDlg, DirectModeDeletesTheMarkedOnesAndClosesItself)
{
    Pictures p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // Only b.jpg gets a backup copy in PS; c.jpg has none and must be deleted all the same.
    p.dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("PS/b.jpg"));
    // Positions count from 1, so 2 and 3 are b.jpg and c.jpg, and a.jpg stays unmarked.
    p.list.SetMark(2, 1);
    p.list.SetMark(3, 1);
    ASSERT_TRUE(p.list.FindEntry(QStringLiteral("a"), QStringLiteral("jpg")));
    CDeleteDlg dialog(nullptr, &p.list, &p.undo, nullptr, true, true);
    bool greyed = false;
    // Only looks and presses nothing, because the dialog has to close by itself. The flag starts
    // false, so a handler that never ran fails the test too.
    WhenModal([&greyed](QWidget* modal) {
        greyed = !Ok(modal)->isEnabled() && !Box(modal, kIdDeleteFile)->isEnabled() &&
                 Box(modal, kIdDeleteFile)->isChecked() && Box(modal, kIdDeleteBackup)->isChecked();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The clock covers the whole DoModal() call: the dialog must stay up for a moment even when
    // the deletion itself is quick.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(dialog.GetResult(), 0);
    EXPECT_EQ(p.list.GetCurrentBaseName(), QStringLiteral("a"));
    EXPECT_TRUE(p.Has(QStringLiteral("a.jpg")));
    EXPECT_FALSE(p.Has(QStringLiteral("b.jpg")));
    EXPECT_FALSE(p.Has(QStringLiteral("c.jpg")));
    // The backup copy went with its picture, and its folder with it.
    EXPECT_FALSE(p.Has(QStringLiteral("PS")));
}
