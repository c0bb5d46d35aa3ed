/*
 * Shows a prompt above a line edit with confirm and cancel buttons, and keeps the entered text
 * when the user confirms.
 */
#include "base/ui/InputDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

CInputDlg::CInputDlg(QWidget* owner, const QString& prompt)
    : CSkinDialog(233, owner), m_prompt(prompt)
{
    SetTitle(QStringLiteral("输入"));
    m_promptLabel = new QLabel(prompt, this);
    SetDlgItemId(m_promptLabel, kIdInputPrompt, QStringLiteral("InputPrompt"));
    m_edit = new QLineEdit(this);
    SetDlgItemId(m_edit, kIdInputEdit, QStringLiteral("InputEdit"));
    m_edit->setMinimumWidth(240);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 40, 14, 10);
    column->addWidget(m_promptLabel);
    column->addWidget(m_edit);
    column->addLayout(CreateOkCancelRow(this));
    m_edit->setFocus();
}

// The confirm button reaches this override through the virtual accept. The text is copied only
// here, so GetText stays empty after a cancel.
void CInputDlg::accept()
{
    m_text = m_edit->text();
    done(IDOK);
}
