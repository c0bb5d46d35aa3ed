/*
 * Helpers for commands that see the viewer only through CViewerContext. Two read the host's marks
 * and treat a missing host as nothing marked. SeenFile and RefuseOtherFile belong to one check:
 * the first records which file the user saw, the second reports that the path no longer holds it.
 */
#include "viewer/ui/ViewerContext.h"

#include "browser/PhotoList.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>
#include <QWidget>

bool IsBatchSelection(CViewerContext& context)
{
    CViewerHost* host = context.GetHost();
    if (!host)
        return false;
    const CPhotoList& list = host->GetPhotoList();
    // Three marked pictures with an unmarked one on screen are no batch, and neither is the shown
    // picture marked alone.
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

platform::CKnownFile SeenFile(CViewerContext& context)
{
    const QString path = context.GetFullPath();
    const CPicture* shown = context.ShownPicture();
    // The stamp kept with the picture is preferred to a fresh one, which would describe a
    // replacement file instead of the bytes on screen.
    if (shown && shown->GetFileStamp().exists)
        return {path, shown->GetFileStamp()};
    return platform::CKnownFile::Of(path);
}

void RefuseOtherFile(CViewerContext& context, const QString& path, platform::KnownFileState state)
{
    platform::Beep();
    context.RefreshAfterEdit();
    const platform::KnownFileState told =
        state == platform::KnownFileState::Missing ? state : platform::KnownFileState::Changed;
    context.ShowTransientMessage(platform::KnownFileRefusal({path, {}}, told),
                                 CViewerContext::kMessageMs, QColor(255, 0, 0));
}
