#include "base/ui/ResourceIcon.h"

#include "base/MessageBoxLayout.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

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
    if (QFile::exists(path))
        return QPixmap(path);

    QStyle::StandardPixmap standard;
    switch (id) {
    case kIconStop:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case kIconQuestion:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case kIconExclamation:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case kIconInformation:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return {};
    }
    const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    return QApplication::style()->standardIcon(standard).pixmap(size, size);
}

QIcon ProgramIcon()
{
    return QIcon(LoadResourceIcon(kIconProgram));
}
