#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a caption-less window with the mouse from any free point. A press
// only arms the drag: once the pointer has moved the drag distance with the
// button held, the window manager moves the window (startSystemMove), or,
// where none does, the window follows the pointer. A press that does not move
// leaves clicks and double clicks to the window: a window manager that took
// the pointer at the press would swallow the second click of a double click.
class CWindowDrag
{
public:
    void Press(const QMouseEvent* event);
    // True while the press drags the window (the caller takes the event).
    bool Move(QWidget* window, const QMouseEvent* event);
    void Release();

private:
    enum class State
    {
        Idle,
        Armed,
        Following,
    };
    State m_state = State::Idle;
    QPoint m_pressAt;
    QPoint m_offset;
};
