#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icons by their resource number: ":/icons/<id>.png" in the
// program's resources. The message-box icons 191 (stop), 192 (question), 187
// (exclamation) and 186 (information) fall back to the style's own when the
// resources have none. A null pixmap when there is no such icon.
QPixmap LoadResourceIcon(int id);

// Icon 128, the program's own.
QIcon ProgramIcon();
