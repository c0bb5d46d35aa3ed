/*
 * Runs the combined-processing dialog and gives it callbacks for undo, refresh and showing the
 * JPEG files, so it needs no access to the view. Each path whose snapshot was pushed is collected
 * while the dialog runs, and those edits are ended together afterwards, whether it closed with OK
 * or not.
 */
#include "viewer/ui/CombineCommand.h"

#include "base/MessageBoxCodes.h"
#include "batch/ui/CombineDlg.h"
#include "browser/PhotoList.h"
#include "picture/UndoManager.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>

bool RunCombineDialog(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    // The viewer may go while the dialog runs; its undo store goes with it.
    QPointer<QWidget> guard(view.Window());
    CUndoManager* edits = &view.GetUndoManager();
    CombineDlgHost dialogHost;
    dialogHost.list = &host->GetPhotoList();
    dialogHost.fileUndo = &view.GetFileUndoStore();
    dialogHost.edits = edits;
    dialogHost.shown = SeenFile(view);
    // The files whose edits the history is told of once the dialog is done.
    auto pushed = std::make_shared<QStringList>();
    // A path is noted only when its push did not fail, so EndEdit is later called for files that
    // got a snapshot.
    dialogHost.pushSnapshot = [guard, edits, pushed](const QString& path) {
        if (!guard || edits->Push(path) == CUndoManager::kFailed)
            return false;
        *pushed << path;
        return true;
    };
    dialogHost.dropSnapshot = [guard, edits](const QString& path) {
        if (guard)
            edits->DropLast(path);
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
        // The inner scope destroys the dialog, and its copies of the callbacks, before the edits
        // are ended.
        CCombineDlg dialog(view.Window(), dialogHost);
        result = dialog.DoModal();
    }
    // The view and edits are both invalid once the window is gone, so neither is touched without
    // this test.
    if (guard) {
        for (const QString& path : *pushed)
            edits->EndEdit(path, true);
        view.RestorePanels();
    }
    return result == IDOK;
}
