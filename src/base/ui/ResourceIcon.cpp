/*
 * Loads PNG icons by number from resources registered on the first request.
 */
#include "base/ui/ResourceIcon.h"

#include "base/MessageBoxLayout.h"

#include <QFile>

// Kept at file scope, since Q_INIT_RESOURCE must not be used inside a namespace.
static void InitFrameResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(frame_ui);
        return true;
    }();
    Q_UNUSED(done);
}

QPixmap LoadResourceIcon(int id)
{
    InitFrameResources();
    const QString path = QStringLiteral(":/icons/%1.png").arg(id);
    return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

QIcon ProgramIcon()
{
    return QIcon(LoadResourceIcon(kIconProgram));
}
