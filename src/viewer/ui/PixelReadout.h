#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

class CViewerCanvas;
class QMouseEvent;
class QPainter;

// The viewer's pixel readout (Shift+I): a small box beside the cursor with
// the colour under it as a swatch, grey value, hexadecimal and decimal
// channels; a left click puts the "#RRGGBB" text on the clipboard. While it
// is on, the viewer hands it the mouse.
class CPixelReadout
{
public:
    explicit CPixelReadout(CViewerCanvas& view) : m_view(view) {}

    bool IsOn() const { return m_on; }
    // On, or off when it is on.
    void Toggle();
    void Leave();
    // Where the box was last drawn, grown by margin: what a scroll or a
    // dialog has to paint again.
    QRect Area(int margin) const { return m_box.adjusted(-margin, -margin, margin, margin); }

    // The mouse while the readout is on: all of it is the readout's.
    bool MousePress(QMouseEvent* event);
    bool MouseMove(QMouseEvent* event);
    bool MouseRelease(QMouseEvent* event);
    void Paint(QPainter& painter);

private:
    // The box beside the cursor, inside the window.
    QRect BoxAtCursor() const;
    QColor ColourAt(const QPoint& point) const;

    CViewerCanvas& m_view;
    bool m_on = false;
    QRect m_box{0, 0, 156, 31};
    QPoint m_cursor;
    QColor m_colour;
    bool m_histogramWasVisible = false;
};
