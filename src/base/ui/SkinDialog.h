#pragma once

#include "base/ColorRef.h"
#include "base/PhotoScope.h"
#include "base/ui/FlatProgressCtrl.h"
#include "base/ui/WindowDrag.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>

class QKeyEvent;
class QRadioButton;

// The base of every dialog of the program: no caption, a 27-pixel side
// banner with the title written upward in it, the program icon in the top-left
// corner, dragged by any free point, closed by a double click on the icon.
// A dialog that offers a job scope builds the radios 1186-1188 and the
// progress placeholder 1095 (CreateScopeRadios, CreateProgressPlaceholder)
// and calls InitScope; Ctrl+C, Ctrl+S and Ctrl+A then choose the scope,
// except that in a text field Ctrl+A selects the field's text (the one key
// that widens the job to every picture is never taken from a user typing).
// Modal runs return the Windows codes: IDOK for accept(), IDCANCEL for
// reject(), Escape and closing.
class CSkinDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSkinDialog(QWidget* parent = nullptr);
    // The template number has no meaning here beyond telling dialogs apart.
    CSkinDialog(int templateId, QWidget* parent);
    ~CSkinDialog() override;

    int DoModal();
    int GetTemplateId() const { return m_templateId; }

    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_title; }

    // Paints the banner strip and the icon; paintEvent calls it.
    void DrawBanner(QPainter* painter);
    COLORREF GetBannerColor() const { return m_bannerColor; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    // The icon drawn in the corner (the program icon unless changed) and where.
    void SetIcon(const QPixmap& icon);
    void SetIconPos(int x, int y);
    // The rectangle whose double click closes the dialog: (2, 2) and the icon's size.
    QRect GetIconRect() const { return m_iconRect; }

    // Labels and checks the scope radios from the main dialog's photo list
    // (the state the main dialog installs with SetScopeStateSource), turns
    // control 1095 into the dialog's progress bar and enables the scope keys.
    // checkId 0 lets the state choose.
    void InitScope(int checkId = 0);
    void InitScope(const ScopeState& state, int checkId = 0);
    // SCOPE_ALL when 1188 is checked, SCOPE_SELECTED when 1187 is, else SCOPE_CURRENT.
    PhotoScope GetScope() const;
    // Sets the bar's range to 0..n for the checked scope and repaints it at once.
    void ResetProgress();
    CFlatProgressCtrl* GetProgress() const { return m_progress; }
    bool AreScopeKeysEnabled() const { return m_scopeKeys; }

    // Disables every control of the dialog (while a job runs); containers
    // stay enabled so that one control (Cancel) can be enabled again.
    void DisableControls();
    // False when the control is enabled and its text holds a character that
    // is not a digit 0-9; true otherwise (empty text, disabled, missing).
    bool IsDigitsOnly(int id) const;
    QWidget* GetDlgItem(int id) const;

    // The scope radios 1186 (current), 1187 (selected; disabled until InitScope
    // finds selected pictures) and 1188 (all), for a derived dialog's layout.
    static std::array<QRadioButton*, 3> CreateScopeRadios(QWidget* parent);
    // Control 1095: InitScope puts the progress bar in its place.
    static QWidget* CreateProgressPlaceholder(QWidget* parent);

    // Placed over its owner's window before it first shows, and the place
    // handed to the window manager, which would otherwise put the dialog into
    // any free corner of the screen, away from the window that asked.
    void setVisible(bool visible) override;

public Q_SLOTS:
    void reject() override;

protected:
    // Sees every key pressed in the dialog before the control with the focus
    // does; true consumes it. The base handles the scope keys.
    virtual bool PreTranslateMessage(QKeyEvent* event);
    // The control the key PreTranslateMessage sees goes to (else the focus).
    QWidget* KeyReceiver() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceOverOwner();
    void CheckScopeRadio(int id);
    void AttachProgressBar();

    int m_templateId = 0;
    bool m_scopeKeys = false;
    QPixmap m_icon;
    COLORREF m_backgroundColor;
    COLORREF m_bannerColor;
    QString m_title;
    QRect m_iconRect;
    QPoint m_iconPos{2, 2};
    QPointer<CFlatProgressCtrl> m_progress;
    // The control a key press goes to, while PreTranslateMessage sees it.
    QPointer<QWidget> m_keyReceiver;
    ScopeState m_scopeState;
    // Any free point moves the dialog.
    CWindowDrag m_drag;
};
