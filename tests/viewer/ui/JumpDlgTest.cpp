/*
 * Drives the jump dialog over a folder of generated pictures: the list that fills after the dialog
 * is shown, the ways of closing it, the preview and the status line. Each test creates its
 * pictures, hands their names to the dialog, shows it and waits for the fill before it selects or
 * checks rows. Rows count from 1 while the name list and the marks count from 0, so row 12 is
 * names[11]. What the user did is read back from the dialog's result, the chosen row and the
 * caller's marks.
 */
#include "viewer/ui/JumpDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/ElidedLabel.h"
#include "base/ui/MessageDlg.h"
#include "browser/ui/CheckListCtrl.h"
#include "support/EventWait.h"
#include "support/ExifJpeg.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/PictureBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using testing_support::TempDir;
using testing_support::WriteExifJpeg;

namespace {

// Pictures of distinct colours, so that the preview tells them apart.
struct Pictures
{
    // The tests declare Pictures before the dialog, so the folder is destroyed after it and the
    // preview keeps its files.
    TempDir dir;
    // Names carry no extension; entry i of names and entry i of exts describe one file, so a test
    // that adds a file appends to both.
    QStringList names;
    QStringList exts;

    explicit Pictures(int count)
    {
        for (int i = 1; i <= count; ++i) {
            // The number is padded to four digits in the first place only: 3 gives +0003 and 景3.
            const QString name =
                QStringLiteral("2008-05-01+%1（西湖：景%2）").arg(i, 4, 10, QChar(u'0')).arg(i);
            // The hue moves on by 37 degrees, so pictures 1 and 2 get 37 and 74, and 10 wraps to
            // 10. As 37 and 360 share no factor, no hue returns within 360 pictures.
            EXPECT_TRUE(WriteExifJpeg(dir.File(name + QStringLiteral(".jpg")), {}, {}, {},
                                      QColor::fromHsv((i * 37) % 360, 200, 220)));
            names << name;
            exts << QStringLiteral("jpg");
        }
    }
};

// Finds the message by its full-width exclamation mark, passing over other labels. The last match
// wins; without one the text is empty.
QString NoticeText(QWidget* modal)
{
    QString text;
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (label->text().contains(u'！'))
            text = label->text();
    return text;
}

void WaitFilled(const CJumpDlg& dialog)
{
    ASSERT_TRUE_WITHIN(10000, dialog.IsFilled());
}

} // namespace

TEST(JumpDlg, OkWaitsForTheFillAndNeedsASelectedRow)
{
    Pictures p(30);
    // Position 0 leaves no row selected after the fill, which the notice below depends on. Without
    // marks the title is 转到, with them 选择.
    CJumpDlg dialog(nullptr, p.dir.Path(), p.names, p.exts, 0, nullptr, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 转到"));
    dialog.show();
    // The fill has not handed over its rows yet: OK does nothing.
    dialog.OnOK();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetChosen(), 0);
    WaitFilled(dialog);

    QString notice;
    // Set up before OnOK, because the notice is modal and has to be closed while that call is
    // still running.
    WhenModal(
        [&](QWidget* modal) {
            notice = NoticeText(modal);
            testing_support::CloseModal(modal);
        },
        "the no-selection notice");
    dialog.OnOK();
    EXPECT_EQ(notice, QStringLiteral("您还没有选中图片！"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.GetList()->SelectRow(7);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetChosen(), 7);
}

// Both ways out end in IDCANCEL, so only the caller's marks tell them apart.
TEST(JumpDlg, EscKeepsTheChecksTheCancelButtonDropsThem)
{
    Pictures p(4);
    for (const bool byEscape : {true, false}) {
        std::vector<unsigned> marks(4, 0);
        // Opens on row 2, so Space checks that row and Esc leaves the mark in entry 1.
        CJumpDlg dialog(nullptr, p.dir.Path(), p.names, p.exts, 2, &marks, false);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 选择"));
        dialog.show();
        WaitFilled(dialog);
        CCheckListCtrl* list = dialog.GetList();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        ASSERT_EQ(list->GetCheckedCount(), 1);
        // Ctrl+F switches the columns and keeps the check.
        const bool formatted = list->IsFormatted();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        EXPECT_NE(list->IsFormatted(), formatted);
        EXPECT_EQ(list->GetCheckedCount(), 1);
        if (byEscape)
            QTest::keyClick(list, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton*>(QStringLiteral("IDCANCEL"))->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(marks, byEscape ? (std::vector<unsigned>{0, 1, 0, 0})
                                  : (std::vector<unsigned>{0, 0, 0, 0}))
            << (byEscape ? "Esc" : "Cancel");
    }
}

TEST(JumpDlg, ThePreviewEndsOnTheLastSelectedPicture)
{
    Pictures p(12);
    CJumpDlg dialog(nullptr, p.dir.Path(), p.names, p.exts, 1, nullptr, false);
    dialog.show();
    WaitFilled(dialog);
    ASSERT_EQ_WITHIN(5000, dialog.GetShownIndex(), 1);
    // Running down the list faster than the preview decodes.
    for (int i = 2; i <= 12; ++i)
        dialog.GetList()->SelectRow(i);
    ASSERT_EQ_WITHIN(5000, dialog.GetShownIndex(), 12);
    // Lets events run on, so that a late decode of an earlier picture would show up and fail the
    // next check.
    QTest::qWait(100);
    EXPECT_EQ(dialog.GetShownIndex(), 12);
    EXPECT_TRUE(dialog.GetPreview()->HasPicture());
    EXPECT_TRUE(dialog.GetPreview()->GetShownPath().endsWith(p.names[11] + ".jpg"));

    // Writes a screenshot only when the variable names a folder.
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        QDir().mkpath(target);
        dialog.grab().save(QDir(target).filePath(QStringLiteral("jump-dialog.png")));
    }
    dialog.OnCancel();
}

// A name longer than the dialog is wide: the status line keeps the counts at
// its start and the name's end, shortened between them, inside the dialog.
TEST(JumpDlg, TheStatusLineShortensALongNameInsideTheDialog)
{
    Pictures p(1);
    // 190 characters, 194 with the extension: too wide for the dialog, yet within the usual
    // 255-byte limit of a file name. The distinct ends show which part was cut.
    const QString longName = QStringLiteral("start-") + QString(180, u'x') + QStringLiteral("-end");
    ASSERT_TRUE(WriteExifJpeg(p.dir.File(longName + QStringLiteral(".jpg")), {}, {}, {}, Qt::red));
    p.names << longName;
    p.exts << QStringLiteral("jpg");
    CJumpDlg dialog(nullptr, p.dir.Path(), p.names, p.exts, 2, nullptr, false);
    dialog.show();
    WaitFilled(dialog);
    dialog.GetList()->SelectRow(2);
    auto* status = qobject_cast<CElidedLabel*>(FindDlgItem(&dialog, CJumpDlg::IDC_STATUS));
    ASSERT_NE(status, nullptr) << "the status line is a plain label, cut at the dialog's edge";
    // text() keeps the whole line while ShownText() gives the shortened one that is drawn.
    ASSERT_TRUE_WITHIN(5000, status->text().contains(longName));
    EXPECT_LE(status->geometry().right(), dialog.rect().right());
    const QString shown = status->ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("总共2张"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-end"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
    // Measured in the label's own font, so the shortened line must really fit its width.
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
    // The whole line is the tooltip once the line is drawn shortened.
    ASSERT_EQ_WITHIN(5000, status->toolTip(), status->text());
    dialog.OnCancel();
}
