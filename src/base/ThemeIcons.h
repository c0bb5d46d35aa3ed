#pragma once

#include <QIcon>
#include <QString>

// An icon of the desktop's icon theme by its freedesktop name; where the
// desktop has no theme, or its theme lacks the name, the program's own
// drawing of that kind of thing (":/icons/301.png" .. "306.png": folder,
// computer, home, drive, picture, font), so that trees and lists always show
// icons. A null icon only for a name of no known kind.
QIcon ThemeIcon(const QString& name, const QString& genericName = {});
