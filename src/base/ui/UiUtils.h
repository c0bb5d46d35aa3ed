#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QMimeData;
class QWidget;

// The user-interface thread's odds and ends: its event loop inside long
// loops, and the font descriptions the program's windows draw with.

// Handles the events waiting for this thread, so windows repaint and buttons
// respond inside long loops of the user-interface thread.
void PumpMessages();

// Fills a font description: character height size pixels, weight bold (700)
// or normal (400), the styles as given, the face name (with its metric
// equivalent installed here as a fallback: "Arial" -> "Liberation Sans").
void InitLogFont(QFont* font, int size, const QString& face, bool bold, bool italic, bool underline,
                 bool strikeOut);

// The local files a drop carries, in their order.
QStringList DroppedLocalFiles(const QMimeData* data);

// Closes the window once control is back in the event loop, the caller being
// still inside a handler of a window that goes with it; nothing when the
// window is gone by then.
void CloseWindowLater(QWidget* window);
