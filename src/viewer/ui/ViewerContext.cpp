#include "viewer/ui/ViewerContext.h"

#include "browser/PhotoList.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>
#include <QWidget>

bool IsBatchSelection(CViewerContext& context)
{
    CViewerHost* host = context.GetHost();
    if (!host)
        return false;
    const CPhotoList& list = host->GetPhotoList();
    return list.GetMark(list.GetCurrent()) != 0 && list.GetSelectedCount() >= 2;
}

void SelectionNotice(CViewerContext& context)
{
    context.Window()->update();
    CViewerHost* host = context.GetHost();
    const int marked = host ? host->GetPhotoList().GetSelectedCount() : 0;
    context.ShowTransientMessage(marked > 0 ? QStringLiteral("已选择%1张图片").arg(marked)
                                            : QStringLiteral("没有选择任何图片"),
                                 CViewerContext::kMessageMs, QColor(255, 0, 0));
}
