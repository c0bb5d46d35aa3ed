#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icons by their resource number: ":/icons/<id>.png" in the
// program's resources, drawn for the program at the size it shows them (16
// for buttons and list rows, 32 for the dialogs' corner, 48 for status texts).
// They never come from the desktop's icon theme, so the program looks the
// same everywhere. A null pixmap when there is no such icon.
QPixmap LoadResourceIcon(int id);

// Icon 128, the program's own.
QIcon ProgramIcon();
