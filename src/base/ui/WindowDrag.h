#pragma once

#include <QPointF>

class QWidget;

// Moving a caption-less window with the mouse, from a left-button press until
// the button is let go. The window manager moves it where there is one; where
// none takes the request (a bare X server), the window follows the pointer
// here. Never both: a window manager that takes the move holds the pointer.
namespace window_drag {
// Starts moving the window that holds the pressed widget; globalPress is
// the press's point on the screen.
void Begin(QWidget* pressed, const QPointF& globalPress);
} // namespace window_drag
