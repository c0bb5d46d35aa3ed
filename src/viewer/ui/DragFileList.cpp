#include "viewer/ui/DragFileList.h"

#include "platform/NativePath.h"

#include <QDrag>
#include <QMimeData>
#include <QUrl>

std::unique_ptr<QMimeData> MakeFileDragData(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), platform::FileUri(path) + "\r\n");
    return data;
}

bool DragFileList(const QString& path, QObject* source)
{
    // The drag owns its data and is deleted with its source's children.
    auto* drag = new QDrag(source);
    drag->setMimeData(MakeFileDragData(path).release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    drag->deleteLater();
    return true;
}
