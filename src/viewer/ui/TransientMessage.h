#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTimer>

class QPainter;
class QWidget;

// The viewer's short message in the middle of the screen: shown for a while
// in large letters, then the area it covered is painted again without it.
// A newer message replaces it and runs for its own time.
class CTransientMessage
{
public:
    // owner: the window it is drawn in.
    explicit CTransientMessage(QWidget* owner);

    void Show(const QString& text, int durationMs, const QColor& colour);
    // Gone at once, without a repaint (a new picture is drawn anyway).
    void Clear();
    bool IsShown() const { return m_shown; }
    // The text on screen now; empty once it expired.
    QString GetText() const { return m_shown ? m_text : QString(); }
    // Where it was last drawn (the owner's coordinates).
    QRect GetRect() const { return m_rect; }
    // Draws it centred in the client area at 90 percent of its width.
    void Paint(QPainter& painter, const QRect& client, const QFont& font);

private:
    void Expire();

    QWidget* m_owner;
    QTimer m_expiry;
    bool m_shown = false;
    QString m_text;
    QColor m_colour;
    QRect m_rect;
};
