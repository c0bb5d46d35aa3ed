#include "viewer/ui/CombineCommand.h"

#include "base/MessageBoxCodes.h"
#include "batch/ui/CombineDlg.h"
#include "browser/PhotoList.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/ViewerHost.h"

#include <QPointer>

bool RunCombineDialog(CPhotoView& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    QPointer<CPhotoView> guard(&view);
    CombineDlgHost dialogHost;
    dialogHost.list = &host->GetPhotoList();
    dialogHost.fileUndo = &view.GetFileUndoStore();
    dialogHost.edits = &view.GetUndoManager();
    // PushUndoSnapshot answers true when no snapshot could be made.
    dialogHost.pushSnapshot = [guard](const QString& path) {
        return guard && !guard->PushUndoSnapshot(path);
    };
    dialogHost.dropSnapshot = [guard](const QString& path) {
        if (guard)
            guard->PopUndoSnapshot(path);
    };
    dialogHost.refresh = [host] {
        SendRegisteredMessage(host->GetHostWindow(), WM_VIEW_REFRESH, 1, 0);
    };
    dialogHost.showJpeg = [host](const QString& title) {
        host->OpenFolder(host->GetPhotoList().GetFolder(), title, QStringLiteral("jpg"),
                         CViewerHost::kOpenAsIs);
    };
    int result = 0;
    view.HidePanels();
    {
        CCombineDlg dialog(&view, dialogHost);
        result = dialog.DoModal();
    }
    if (guard)
        view.RestorePanels();
    return result == IDOK;
}
