#include "viewer/ui/RenameCommands.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "browser/PhotoList.h"
#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/RenameDlg.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace {

std::optional<COleDateTime> ShootingTimeOf(const CViewerContext& view)
{
    const CExifInfo* info = view.GetMetadata();
    if (!info)
        return std::nullopt;
    QString text;
    info->GetDateTakenText(text, false);
    COleDateTime date;
    if (text.isEmpty() || !ParseDateTime(text, date) || date.GetStatus() != COleDateTime::valid)
        return std::nullopt;
    return date;
}

QObject* MainWindow(const CViewerContext& view)
{
    return view.GetHost() ? view.GetHost()->GetHostWindow() : nullptr;
}

// reopen: the shown picture is read again too.
void TellMainToReload(const CViewerContext& view, bool reopen = true)
{
    if (QObject* main = MainWindow(view))
        SendRegisteredMessage(main, WM_VIEW_REFRESH, reopen ? 1 : 0, 0);
}

} // namespace

bool RunRenameDialog(CViewerContext& view, bool formatted)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    const QString oldPath = view.GetFullPath();
    QPointer<QWidget> guard(view.Window());
    int result = 0;
    // The tools' dialogs open over the viewer without its band.
    view.HidePanels();
    {
        CRenameDlg dialog(view.Window(), &list, formatted, view.GetFolder(), GetFileTitle(oldPath),
                          GetFileExt(oldPath).mid(1), ShootingTimeOf(view));
        dialog.SetShownFile(SeenFile(view));
        dialog.SetRenamedHandler([guard, &view](const QString& newTitle) {
            if (!guard)
                return;
            view.OnFileRenamed(newTitle);
            // The new name sorts elsewhere, and other programs may have
            // changed the folder: the list is read again and finds the shown
            // file by its new name, so the band tells its place.
            TellMainToReload(view, false);
        });
        dialog.SetRefreshHandler([guard, &view] {
            if (guard)
                TellMainToReload(view);
        });
        result = dialog.DoModal();
    }
    if (guard)
        view.RestorePanels();
    return result == IDOK;
}
