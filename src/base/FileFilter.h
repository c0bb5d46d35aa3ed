#pragma once

#include <QString>
#include <QStringList>

// The file-type filters of the program's file dialogs are written as the
// common dialog takes them: "description|patterns|description|patterns||",
// patterns separated by ';'. This gives the name filters of a Qt file dialog:
// "description (*.jpg *.jpeg)", with "*.*" as "*".
QStringList NameFiltersFromPairs(const QString& filter);
