#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opens a web address, file or folder with the desktop's handler. When no
// handler answers, the user hears the beep and reads "Can't open link:" with
// the reason, in a message box over owner (or over nothing once owner is
// gone); opened runs after a success.
void OpenOrTell(QWidget* owner, const QString& target, std::function<void()> opened = {});
