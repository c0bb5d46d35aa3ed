/*
 * Runs two modal dialogs over the host's photo list, each between HidePanels and RestorePanels,
 * and returns false without a host. The jump works on a snapshot of the list and translates the
 * choice back afterwards. The complex selection hands its dialog the live list, and OK there ends
 * with the count notice.
 */
#include "viewer/ui/SelectionCommands.h"

#include "base/MessageBoxCodes.h"
#include "browser/PhotoList.h"
#include "viewer/ui/ComplexSelectDlg.h"
#include "viewer/ui/JumpDlg.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

bool RunJumpDialog(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    const CPhotoList::Contents contents = list.GetContents();
    if (contents.baseNames.isEmpty())
        return false;
    view.HidePanels();
    CJumpDlg dialog(view.Window(), contents.folder, contents.baseNames, contents.exts,
                    contents.current, nullptr, false);
    // The list may be read again while the dialog is open: the choice is the
    // picture of that name, wherever it stands now.
    dialog.SetStillListed([&](int chosen) { return list.IndexNow(contents, chosen) != 0; });
    const int result = dialog.DoModal();
    view.RestorePanels();
    // Positions count from 1. A cancelled dialog and a chosen picture that has since left the list
    // both give 0, so neither moves the current entry.
    const int chosen = result == IDOK ? list.IndexNow(contents, dialog.GetChosen()) : 0;
    if (chosen < 1)
        return false;
    list.SetCurrent(chosen);
    host->ShowNavigationResult(CPhotoList::kMoved, 0, false);
    return true;
}

bool RunComplexSelect(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    view.HidePanels();
    CComplexSelectDlg dialog(view.Window(), host->GetPhotoList(), view.GetMetadata());
    const int result = dialog.DoModal();
    view.RestorePanels();
    if (result != IDOK)
        return false;
    SelectionNotice(view);
    return true;
}
