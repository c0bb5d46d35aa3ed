/*
 * Runs the copy/move dialog and then settles what the viewer shows. If all pictures were moved
 * away, the user can jump to the destination folder; otherwise a list position that still exists
 * after the move is chosen and the host is asked to refresh at it. The panels are back before the
 * result is looked at, so each way out leaves them restored.
 */
#include "viewer/ui/CopyMoveCommand.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/MessageDlg.h"
#include "batch/ui/CopyMoveDlg.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QApplication>
#include <QColor>

#include <algorithm>

namespace {

constexpr int kResultMs = 2000;

} // namespace

bool CopyOrMove(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    const bool backup = view.IsShowingBackup();
    const QString pictureFolder = list.GetFolder();
    const QString backupFolder = JoinFolderPath(pictureFolder, QStringLiteral("PS"));
    // A remembered folder wins over the one being shown.
    QString start = CProfile::GetString(QStringLiteral("CopyPhotoDir"));
    if (start.isEmpty())
        start = backup ? backupFolder : pictureFolder;

    view.HidePanels();
    CCopyMoveDlg dialog(view.Window(), start, false);
    if (backup)
        dialog.SetSourceFolder(backupFolder);
    dialog.SetSeenFile(SeenFile(view));
    dialog.SetFileUndo(&view.GetFileUndoStore());
    const int result = dialog.DoModal();
    view.RestorePanels();
    if (result != IDOK || QCoreApplication::closingDown())
        return false;

    if (dialog.IsAllMoved()) {
        // Answering no falls through to the refresh below.
        const int answer = ShowNotice(
            view.Window(),
            QStringLiteral("当前目录下没有可见图片！\r\n您需要跳转到刚才转移的目的目录吗？"),
            MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            host->OpenFolder(dialog.GetChosenFolder(), QString(), QString(),
                             CViewerHost::kOpenAsIs);
            view.ShowTransientMessage(dialog.GetResultText(), kResultMs, QColor(Qt::red));
            return true;
        }
    }
    // The list still holds the moved pictures until it is read again.
    int count = list.GetCount();
    if (!dialog.IsCopy())
        count -= dialog.GetSummary().done;
    // With 10 pictures, the 9th current and 3 moved, count is 7 and the index becomes 7. With all
    // 10 moved, count is 0 and the outer max still gives 1.
    const int index = std::max(1, std::min(list.GetCurrent(), count));
    list.SetCurrent(index);
    SendRegisteredMessage(host->GetHostWindow(), WM_VIEW_REFRESH, 1, index);
    return true;
}
