#pragma once

#include "base/ui/SkinDialog.h"

class QPlainTextEdit;

inline constexpr int kIdFontTextEdit = 1098;

// The sample text of the user's: one edit filled from the profile value
// FontEditInfo, written back there on OK.
class CFontTextDlg : public CSkinDialog
{
    Q_OBJECT

public:
    explicit CFontTextDlg(QWidget* owner);

public Q_SLOTS:
    void accept() override;

private:
    QPlainTextEdit* m_edit;
};
