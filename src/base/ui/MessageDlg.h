#pragma once

#include "base/MessageBoxLayout.h"
#include "base/ui/SkinDialog.h"

class QLabel;
class QPushButton;

// Control numbers of the message box.
inline constexpr int kIdMessageLeft = 1164;
inline constexpr int kIdMessageMiddle = 1165;
inline constexpr int kIdMessageRight = 1168;
inline constexpr int kIdMessageText = 1166;
inline constexpr int kIdMessageCaption = 1167;

// The program's own message box. The style word chooses the buttons, the icon
// and the default button as the system's message box would (MB_YESNO |
// MB_ICONQUESTION ...); the result is the system's button code (IDYES ...),
// or -1 when the box was closed without a button (double click on its icon).
// Enter presses the focused button or else the default one; Escape presses
// the right-hand one (Cancel, No, or OK in an OK box).
class CMessageDlg : public CSkinDialog
{
    Q_OBJECT

public:
    CMessageDlg(QWidget* owner, const QString& caption, const QString& text, unsigned style);

    int GetResult() const { return m_result; }
    unsigned GetStyle() const { return m_style; }
    // 1 left, 2 middle, 3 right.
    int GetDefaultButton() const { return m_defaultButton; }

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;

private:
    void Press(int which);
    QPushButton* Button(int which) const;

    QPushButton* m_right;
    QPushButton* m_middle;
    QPushButton* m_left;
    QLabel* m_textLabel;
    QLabel* m_captionLabel;
    QString m_text;
    QString m_caption;
    int m_result = -1;
    unsigned m_style;
    int m_defaultButton = 3;
    MessageBoxLayout m_layout;
};

// Shows the program's message box with the caller's caption and returns the
// button code. An owner that has no window yet (never shown) gets IDOK at
// once and nothing is shown. From another thread the call waits while the
// user-interface thread shows the box.
int ShowMessageDlg(QWidget* owner, const QString& text, const QString& caption, unsigned style);
// The same with the caption "请注意！".
int ShowNotice(QWidget* owner, const QString& text, unsigned style);
// Shows the text of the calling thread's last system error with the
// information icon.
void ShowLastErrorMessage(QWidget* owner, const QString& caption);
