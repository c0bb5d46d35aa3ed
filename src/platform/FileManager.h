#pragma once

#include <QString>

#include <functional>

class QObject;

// The desktop's file manager through the freedesktop interface on the session
// bus (org.freedesktop.FileManager1).
namespace platform {

// Shows the properties of a file (ShowItemProperties), or else its folder with
// the file selected (ShowItems). done(true) once the file manager took one of
// them, done(false) when there is no bus or neither call was taken; called
// on context's thread, not at all once context is gone.
void ShowFileProperties(const QString& path, QObject* context, std::function<void(bool)> done);

} // namespace platform
