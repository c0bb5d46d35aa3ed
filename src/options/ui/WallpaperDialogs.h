#pragma once

#include <QString>

#include <functional>

class QWidget;

// Sets the picture as the desktop wallpaper (style 0 centred, 1 tiled,
// 2 stretched) and tells the user in a message box owned by parent whether
// the desktop took it.
void SetDesktopWallpaperAndTell(QWidget* parent, const QString& path, int style);

// Gives the random wallpaper its dialogs: the question about another
// picture folder, the given folder chooser (empty when cancelled) and the
// failure message.
void InstallWallpaperDialogs(
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder);
