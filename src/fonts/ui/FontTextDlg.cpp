#include "fonts/ui/FontTextDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

CFontTextDlg::CFontTextDlg(QWidget* owner) : CSkinDialog(241, owner)
{
    SetTitle(QStringLiteral("设置显示字符"));
    m_edit = new QPlainTextEdit(this);
    SetDlgItemId(m_edit, kIdFontTextEdit, QStringLiteral("FontTextEdit"));
    m_edit->setPlainText(CProfile::GetString(QStringLiteral("FontEditInfo")));
    m_edit->setMinimumSize(360, 120);
    m_edit->setTabChangesFocus(true);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(ok, IDOK, QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CFontTextDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CFontTextDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 40, 14, 10);
    column->addWidget(m_edit);
    column->addLayout(buttons);
    m_edit->setFocus();
}

void CFontTextDlg::accept()
{
    CProfile::WriteString(QStringLiteral("FontEditInfo"), m_edit->toPlainText());
    done(IDOK);
}
