#include "viewer/ui/ResizeCommand.h"

#include "base/MessageBoxCodes.h"
#include "batch/RarArchiver.h"
#include "batch/ui/ResizeDlg.h"
#include "browser/PhotoList.h"
#include "picture/EditSnapshot.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>
#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QString&)>& Opener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

void OpenResultFolder(const QString& folder)
{
    if (Opener())
        Opener()(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

bool RunResizeCommand(CPhotoView& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    // The shown picture may be written over: its undo copy comes first.
    CEditSnapshot snapshot(&view.GetUndoManager(), view.GetFullPath());
    if (snapshot.Failed()) {
        view.ShowTransientMessage(QStringLiteral("无法保存撤销备份，图片未修改"),
                                  CPhotoView::kMessageMs, QColor(255, 0, 0));
        return false;
    }
    view.HidePanels();
    CResizeDlg dialog(&view, &host->GetPhotoList(), CRarArchiver().IsInstalled());
    const int answer = dialog.DoModal();
    view.RestorePanels();
    if (answer != IDOK) {
        snapshot.Drop();
        return false;
    }
    const ResizeRunResult& result = dialog.GetResult();
    // Results written elsewhere leave nothing of the shown picture to undo.
    if (!result.changedInPlace)
        snapshot.Drop();
    else
        view.RefreshAfterEdit();
    if (!result.outputFolder.isEmpty())
        OpenResultFolder(result.outputFolder);
    return true;
}

void SetResultFolderOpener(std::function<void(const QString&)> opener)
{
    Opener() = std::move(opener);
}
