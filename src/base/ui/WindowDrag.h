#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a caption-less window with the mouse from any free point. A press
// only arms the drag: once the pointer has moved the drag distance with the
// button held, the window follows the pointer by its own moves, which a
// window manager carries out as asked, and a bare X server too. A press that
// does not move leaves clicks and double clicks to the window: a window
// manager that took the pointer at the press would swallow the second click
// of a double click. The window manager's own move is not asked for: begun
// from a point the pointer has reached, Qt 6.4 hands it that point in the
// window's coordinates, and the window jumps by its own position.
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
