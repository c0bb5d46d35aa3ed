/*
 * Edits the profile value FontEditInfo in a plain-text box. The value is read once on construction
 * and written only by accept, so ending the dialog another way stores nothing here.
 */
#include "fonts/ui/FontTextDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QPlainTextEdit>

CFontTextDlg::CFontTextDlg(QWidget* owner) : CSkinDialog(241, owner)
{
    SetTitle(QStringLiteral("设置显示字符"));
    m_edit = new QPlainTextEdit(this);
    SetDlgItemId(m_edit, kIdFontTextEdit, QStringLiteral("FontTextEdit"));
    m_edit->setPlainText(CProfile::GetString(QStringLiteral("FontEditInfo")));
    m_edit->setMinimumSize(360, 120);
    // Tab moves on to the next control instead of typing a tab character.
    m_edit->setTabChangesFocus(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 40, 14, 10);
    column->addWidget(m_edit);
    column->addLayout(CreateOkCancelRow(this));
    m_edit->setFocus();
}

void CFontTextDlg::accept()
{
    CProfile::WriteString(QStringLiteral("FontEditInfo"), m_edit->toPlainText());
    // The font window compares DoModal's result with IDOK before it reads the stored text again.
    done(IDOK);
}
