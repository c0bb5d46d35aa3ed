/*
 * Checks the complex selection dialog on folders of generated JPEGs: the mode it opens with, what
 * OK and Apply do, and the prompts they raise. Controls are looked up by object names that are
 * numbers. Handlers for modal prompts are set with WhenModal before the call that opens the
 * prompt, since that call waits for it. The steps of the second test build on each other: the
 * first save creates the name that the next one finds taken.
 */
#include "viewer/ui/ComplexSelectDlg.h"

#include "base/MessageBoxCodes.h"
#include "browser/PhotoList.h"
#include "support/ExifJpeg.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace complex_select;
using testing_support::WriteExifJpeg;

namespace {

// Picture i is taken at minute 2 * i after ten: IMG_01.jpg at 10:02, IMG_06.jpg at 10:12. Counts
// above 29 would give minutes past 59.
struct Folder : testing_support::PictureFolder
{
    explicit Folder(int count)
    {
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(WriteExifJpeg(
                Path(QStringLiteral("IMG_%1.jpg").arg(i, 2, 10, QChar(u'0'))),
                QStringLiteral("2008:05:01 10:%1:00").arg(i * 2, 2, 10, QChar(u'0')).toLatin1()));
        EXPECT_TRUE(Load());
    }
};

// Returns the first label that holds the needle, or an empty string, which fails the comparison in
// the caller.
QString LabelText(QWidget* window, const QString& needle)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains(needle))
            return label->text();
    return {};
}

} // namespace

TEST(ComplexSelectDlg, OpensWithTheModeTheMarksSuggest)
{
    Folder f(20);
    {
        CComplexSelectDlg dialog(nullptr, f.list, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 复杂选择"));
        EXPECT_EQ(dialog.GetMode(), kModeAll);
        EXPECT_EQ(dialog.GetRelation(), kRelationReselect);
    }
    // Entries count from 1. The mode is chosen when the dialog is built, so each state of the
    // marks gets a new dialog.
    for (int i = 1; i <= 10; ++i)
        f.list.SetMark(i, 1);
    {
        CComplexSelectDlg dialog(nullptr, f.list, nullptr);
        EXPECT_EQ(dialog.GetMode(), kModeInvert);
        EXPECT_EQ(LabelText(&dialog, QStringLiteral("文件夹中")),
                  QStringLiteral("文件夹中共有照片20张，已选中10张"));
    }
    f.list.SetAllMarks(1);
    CComplexSelectDlg dialog(nullptr, f.list, nullptr);
    EXPECT_EQ(dialog.GetMode(), kModeNone);
}

TEST(ComplexSelectDlg, AFailedRuleKeepsTheDialogOpenAndApplyReportsTheCount)
{
    Folder f(6);
    f.list.SetCurrent(3);
    CComplexSelectDlg dialog(nullptr, f.list, nullptr);
    dialog.show();
    dialog.SetMode(kModeByInfo);
    dialog.findChild<QLineEdit*>(QStringLiteral("1098"))->clear();
    QString notice;
    WhenModal(
        [&](QWidget* modal) {
            notice = LabelText(modal, QStringLiteral("请输入"));
            testing_support::CloseModal(modal);
        },
        "the prompt for a text");
    dialog.OnOK();
    EXPECT_EQ(notice, QStringLiteral("请输入待选中图片的关键信息！"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("1098"))->isEnabled());

    // Five shots two minutes apart: 15 minutes takes every one.
    dialog.SetMode(kModeByTime);
    // All six shots lie within 10 minutes, from 10:02 to 10:12, so none is out of reach.
    dialog.findChild<QPushButton*>(QStringLiteral("1139"))->click();
    EXPECT_EQ(f.list.GetSelectedCount(), 6);
    EXPECT_EQ(LabelText(&dialog, QStringLiteral("文件夹中")),
              QStringLiteral("文件夹中共有照片6张，已选中6张"));

    // Saving under a name that exists asks first.
    dialog.SetMode(kModeSave);
    dialog.findChild<QLineEdit*>(QStringLiteral("1099"))->setText(QStringLiteral("晨"));
    dialog.OnApply();
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("1216"))->currentText(),
              QStringLiteral("晨"));
    QString question;
    WhenModal(
        [&](QWidget* modal) {
            question = LabelText(modal, QStringLiteral("覆盖"));
            testing_support::CloseModal(modal);
        },
        "the overwrite question");
    dialog.OnApply();
    EXPECT_EQ(question, QStringLiteral("选择信息“晨”已经存在，需要覆盖吗？"));

    // Checks nothing: it saves a picture of the dialog when the variable names a folder.
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        QDir().mkpath(target);
        dialog.grab().save(QDir(target).filePath(QStringLiteral("complex-select.png")));
    }
}
