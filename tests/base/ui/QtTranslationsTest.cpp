/*
 * Checks that after InstallQtTranslations() a colour dialog drawn by Qt itself labels its OK and
 * Cancel buttons in Chinese.
 */
#include "base/ui/QtTranslations.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>

TEST(QtTranslations, QtsOwnDialogsSpeakChinese)
{
    ASSERT_TRUE(InstallQtTranslations())
        << "Qt's translations are missing: install qt6-translations-l10n (scripts/setup.sh does)";
    QColorDialog dialog;
    // A platform dialog would offer no QDialogButtonBox for findChild to find.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}
