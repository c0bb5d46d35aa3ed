#include "viewer/ui/ResizeCommand.h"

#include "base/MessageBoxCodes.h"
#include "batch/RarArchiver.h"
#include "batch/ui/ResizeDlg.h"
#include "browser/PhotoList.h"
#include "picture/EditSnapshot.h"
#include "platform/FileStamp.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>

#include <algorithm>

namespace {

constexpr int kResultMs = 3000;

} // namespace

bool RunResizeCommand(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    // The shown picture may be written over: its undo copy comes first.
    const QString shown = view.GetFullPath();
    const platform::CFileStamp before = platform::CFileStamp::Of(shown);
    CEditSnapshot snapshot(&view.GetUndoManager(), shown);
    if (snapshot.Failed()) {
        view.ShowTransientMessage(QStringLiteral("无法保存撤销备份，图片未修改"),
                                  CViewerContext::kMessageMs, QColor(255, 0, 0));
        return false;
    }
    view.HidePanels();
    CResizeDlg dialog(view.Window(), &host->GetPhotoList(), CRarArchiver().IsInstalled());
    // "当前图片" is the picture shown now, not whatever holds its name at OK.
    dialog.SetShownFile(SeenFile(view));
    const int answer = dialog.DoModal();
    view.RestorePanels();
    // Only a picture that is as it was has nothing to undo, whatever the
    // run reported; and one the run left alone because another program put
    // its own file there has nothing either: its undo would write over that file.
    const bool shownChanged = !(platform::CFileStamp::Of(shown) == before);
    const ResizeRunResult& result = dialog.GetResult();
    const auto& problems = result.totals.problems;
    const bool leftAlone =
        answer == IDOK && std::any_of(problems.begin(), problems.end(), [&](const auto& problem) {
            return problem.path == shown && problem.result == BatchItemResult::Changed;
        });
    if (!shownChanged || leftAlone)
        snapshot.Drop();
    if (shownChanged)
        view.RefreshAfterEdit();
    if (answer != IDOK)
        return false;
    // The folder of the results goes into the folder history and the recent
    // folders, where the user finds it.
    if (!result.outputFolder.isEmpty())
        host->RecordOutputFolder(result.outputFolder);
    const bool clean = result.totals.Clean();
    view.ShowTransientMessage(ResizeSummaryText(result), kResultMs,
                              clean ? QColor(0, 160, 0) : QColor(255, 0, 0));
    return true;
}
