#pragma once

#include <QPointF>

class QWidget;

// Moving a caption-less window with the mouse, from a left-button press until
// the button is let go, once the pointer has gone the drag distance (a click
// or a double click stays one). The window follows the pointer by its own
// moves, which a window manager carries out as asked, and a bare X server
// too: the window manager's own move (_NET_WM_MOVERESIZE) would hold the
// pointer from the press and take a double click's second press, and begun
// later, from a point the pointer has reached, Qt 6.4 hands it that point in
// the window's coordinates (the window jumps by its own position).
namespace window_drag {
// Watches the press of a widget of the window for a move; globalPress is the
// press's point on the screen.
void Begin(QWidget* pressed, const QPointF& globalPress);
} // namespace window_drag
