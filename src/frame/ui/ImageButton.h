#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

#include <array>

class QMenu;

// A flat push button that shows an icon beside or above its caption, lights
// up while the mouse is over it, can work as a check box, and can pop up a
// menu or open a web address when clicked. A double click counts as two clicks.
class CImageButton : public QPushButton
{
    Q_OBJECT

public:
    // Colour slots, in order.
    enum ColorSlot
    {
        kColorBackgroundIn = 0, // mouse over or pressed
        kColorTextIn = 1,
        kColorBackgroundOut = 2,
        kColorTextOut = 3,
        kColorBackgroundFocus = 4,
        kColorTextFocus = 5,
    };
    // Image position relative to the caption.
    enum Alignment
    {
        kImageLeft = 0,
        kImageTop = 1,
        kImageRight = 2,
    };
    // SetIconIds: a grey copy of the idle icon for the disabled state.
    static constexpr int kGreyIcon = -2;

    explicit CImageButton(QWidget* parent = nullptr);
    explicit CImageButton(const QString& text, QWidget* parent = nullptr);
    ~CImageButton() override;

    // Loads the idle, disabled and hover icons from the program's resources
    // (0: none for disabled and hover; kGreyIcon: grey copy of the idle one).
    // Returns 0, or 1 when an icon cannot be loaded (then no icon is kept).
    int SetIconIds(int idIdle, int idDisabled, int idHover);
    // The same with pictures made by code; a null disabled or hover picture is none.
    void SetIcons(const QPixmap& idle, const QPixmap& disabled = {}, const QPixmap& hover = {});
    // Which icon a paint shows now (for the current state); null when none.
    QPixmap CurrentIcon() const;

    // Adds shade to the three channels of a colour slot (see ShadeColorRef).
    // Returns 0, 3 when the slot is >= 6, 5 when shade is outside -255..255.
    int ShadeColor(int slot, int shade, bool repaint);
    // Returns 0, or 3 for a slot >= 6.
    int SetColor(int slot, const QColor& color, bool repaint = true);
    QColor GetColor(int slot) const;

    void SetFlat(bool flat);
    void SetAlign(int alignment);
    void SetDrawBorder(bool draw);
    void SetFocusRect(bool draw);
    void SetAlwaysTrack(bool always);
    // Paint the parent's background under the button instead of a colour.
    void SetTransparent(bool transparent);
    // An extra pressed state beside the button's own.
    void SetPushed(bool pushed);

    // Check-box mode: every click toggles the check state.
    void SetCheckBox(bool checkBox);
    bool IsCheckBox() const { return m_checkBox; }
    int GetCheck() const;
    // 1 or 2 check, 0 clears; only in check-box mode.
    void SetCheck(int check);

    // Pops the menu up below the button on a click; its chosen action triggers.
    // The button owns the menu.
    void SetMenu(QMenu* menu);
    // Opens the address on a click.
    void SetURL(const QString& url);
    void SetBtnCursor(const QCursor& cursor);

    bool IsMouseOver() const { return m_mouseOver; }
    QSize sizeHint() const override;

protected:
    virtual void DrawBackground(QPainter* painter, const QRect& rect);
    virtual void DrawFrame(QPainter* painter, const QRect& rect, bool pressed);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnClicked();
    void TrackHover();
    void ClearMouseOver();
    bool IsPressed() const;

    bool m_flat = true;
    bool m_mouseOver = false;
    bool m_transparent = false;
    bool m_pushed = false;
    bool m_checkBox = false;
    int m_align = kImageLeft;
    bool m_drawBorder = true;
    bool m_focusRect = false;
    std::array<QColor, 6> m_colors;
    QMenu* m_menu = nullptr;
    bool m_menuTracking = false;
    bool m_alwaysTrack = false;
    QString m_url;
    std::array<QPixmap, 3> m_icons; // idle, disabled, hover
};
