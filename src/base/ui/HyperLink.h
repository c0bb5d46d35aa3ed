#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// A label that works as a web link: coloured and underlined, a hand cursor
// over it, its target as tooltip; a click (or Space while it has the focus)
// opens the target. A label with only a target shows the target as its text.
class CHyperLink : public QLabel
{
    Q_OBJECT

public:
    // Style bits.
    enum : unsigned
    {
        kUnderline = 1,
        kUseHover = 2,
        kAutoSize = 4,
        kDownClick = 8,
        kGetFocusOnClick = 16,
        kNoHandCursor = 32,
        kNoActiveColor = 64,
    };
    // The four colours every link shares.
    static const QColor kLinkColor;    // (0, 0, 255)
    static const QColor kVisitedColor; // (128, 0, 128)
    static const QColor kHoverColor;   // (255, 0, 0)
    static const QColor kActiveColor;  // (0, 128, 128), focused or pressed

    explicit CHyperLink(QWidget* parent = nullptr);
    CHyperLink(const QString& text, QWidget* parent = nullptr);

    void SetURL(const QString& url);
    const QString& GetURL() const { return m_url; }
    unsigned GetLinkStyle() const { return m_style; }
    void ModifyLinkStyle(unsigned remove, unsigned add);

    // Takes the target from the text (or the text from the target), underlines
    // the font, fits the label to its text and sets cursor and tooltip. Runs by
    // itself before the label is first shown.
    void PreSubclassWindow();
    // Hands the target to the desktop; beeps and reports the reason when it
    // cannot, at once for a missing local file, else once no handler answered.
    // Returns whether it was handed over; the link turns visited when the
    // handler took it.
    bool GotoURL();

    bool IsVisited() const { return m_visited; }
    bool IsHover() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColor();
    void FitToText();

    bool m_pressed = false;
    bool m_hover = false;
    bool m_visited = false;
    unsigned m_style = kUnderline | kAutoSize | kGetFocusOnClick;
    QString m_url;
    bool m_subclassed = false;
};
