/*
 * Runs the text prompt modally and checks the result code together with the text handed back.
 * Confirming returns what was typed, even when that is empty, while Escape returns IDCANCEL and an
 * empty text. DoModal holds the test until the dialog closes, so the typing is set up beforehand
 * through WhenModal.
 */
#include "base/ui/InputDlg.h"
#include "base/MessageBoxCodes.h"
#include "support/ModalHelper.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TEST(InputDlg, ConfirmedTextOrNothing)
{
    struct Case
    {
        const char* typed;
        Qt::Key key; // Qt::Key_unknown: click OK
        int expected;
        const char* text;
    };
    const Case cases[] = {
        {"", Qt::Key_Return, IDOK, ""},
        {"新建文件夹 2", Qt::Key_unknown, IDOK, "新建文件夹 2"},
        {"abc", Qt::Key_Return, IDOK, "abc"},
        {"abc", Qt::Key_Escape, IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that text typed in the last one cannot leak into the
        // next.
        CInputDlg dlg(nullptr, QStringLiteral("新文件夹的名称："));
        WhenModal([&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
            // Chinese text arrives through the input method, not as key presses.
            edit->insert(QString::fromUtf8(c.typed));
            if (c.key == Qt::Key_unknown)
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("IDOK")),
                                  Qt::LeftButton);
            else
                QTest::keyClick(edit, c.key);
        });
        // The handler's captures by reference stay valid, since it runs inside this call.
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.typed;
        EXPECT_EQ(dlg.GetText(), QString::fromUtf8(c.text));
    }
}

TEST(InputDlg, ShowsPromptUnderItsTitle)
{
    CInputDlg dlg(nullptr, QStringLiteral("名称："));
    EXPECT_EQ(dlg.GetTitle(), QStringLiteral("输入"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("InputPrompt"))->text(),
              QStringLiteral("名称："));
}
