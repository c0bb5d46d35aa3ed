#pragma once

#include "base/ui/SkinDialog.h"

class QLabel;
class QLineEdit;

inline constexpr int kIdInputPrompt = 1128;
inline constexpr int kIdInputEdit = 1098;

// Asks for one line of text under a prompt. A modal run returns IDOK when the
// user confirmed (the text is then read with GetText) or IDCANCEL.
class CInputDlg : public CSkinDialog
{
    Q_OBJECT

public:
    CInputDlg(QWidget* owner, const QString& prompt);

    const QString& GetText() const { return m_text; }

public Q_SLOTS:
    void accept() override;

private:
    QLabel* m_promptLabel;
    QLineEdit* m_edit;
    QString m_prompt;
    QString m_text;
};
