#include "viewer/ui/RenameCommands.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ui/MessageDlg.h"
#include "batch/FolderRename.h"
#include "batch/RenameRules.h"
#include "batch/ui/BatchProgressDlg.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/RenameDlg.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>
#include <QPointer>

#include <optional>
#include <vector>

namespace {

const QColor kRed(255, 0, 0);

std::optional<COleDateTime> ShootingTimeOf(const CPhotoView& view)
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

QObject* MainWindow(const CPhotoView& view)
{
    return view.GetHost() ? view.GetHost()->GetHostWindow() : nullptr;
}

void TellMainToReload(const CPhotoView& view)
{
    if (QObject* main = MainWindow(view))
        SendRegisteredMessage(main, WM_VIEW_REFRESH, 1, 0);
}

// The automatic naming of the whole folder by shooting time, in the
// progress dialog.
void RunAutomaticNaming(CPhotoView& view, CPhotoList& list)
{
    CRenameParams params;
    params.list = &list;
    params.useShootingTime = true;
    params.manualTime = COleDateTime::GetCurrentTime();
    QPointer<CPhotoView> guard(&view);
    CRenameReport report;
    {
        CBatchProgressDlg progress(&view, &params);
        progress.DoModal();
        report = progress.GetRenameReport();
    }
    CProfile::WriteInt(QStringLiteral("EditFormat"), 1);
    if (!guard)
        return;
    if (!report.notice.isEmpty())
        ShowMessageDlg(&view, report.notice, QStringLiteral("请注意！"), MB_ICONINFORMATION);
    if (report.failed > 0) {
        ShowMessageDlg(&view,
                       QStringLiteral("%1张图片未能重命名：\n").arg(report.failed) +
                           report.failures.mid(0, 10).join(QLatin1Char('\n')),
                       QStringLiteral("重命名失败！"), MB_ICONINFORMATION);
    }
    TellMainToReload(view);
}

bool IsBatch(const CPhotoList& list)
{
    return list.GetMark(list.GetCurrent()) != 0 && list.GetSelectedCount() >= 2;
}

bool IsDatedName(const QString& title)
{
    QString key, summary, detail;
    unsigned sequence = 0;
    return ParseFormattedName(title, key, sequence, summary, detail);
}

} // namespace

bool RunRenameDialog(CPhotoView& view, bool formatted)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    const QString oldPath = view.GetFullPath();
    QPointer<CPhotoView> guard(&view);
    int result = 0;
    // The tools' dialogs open over the viewer without its band.
    view.HidePanels();
    {
        CRenameDlg dialog(&view, &list, formatted, view.GetFolder(), GetFileTitle(oldPath),
                          GetFileExt(oldPath).mid(1), ShootingTimeOf(view));
        dialog.SetRenamedHandler([guard](const QString& newTitle) {
            if (guard)
                guard->OnFileRenamed(newTitle);
        });
        dialog.SetRefreshHandler([guard] {
            if (guard)
                TellMainToReload(*guard);
        });
        result = dialog.DoModal();
    }
    if (guard)
        view.RestorePanels();
    return result == IDOK;
}

bool OnRename(CPhotoView& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    const bool formatted = CProfile::GetInt(QStringLiteral("EditFormat"), 1) != 0;
    if (formatted && list.HasUnformattedNames()) {
        const int answer = ShowNotice(
            &view, QStringLiteral("本目录下所有图片尚未使用格式化名称，现在需要自动转换吗？"),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            RunAutomaticNaming(view, list);
            return true;
        }
        if (answer != IDNO)
            return false;
        list.MarkFolderDeclined();
    }
    const QString oldPath = view.GetFullPath();
    QPointer<CPhotoView> guard(&view);
    const bool renamed = RunRenameDialog(view, formatted);
    // The edit snapshots follow the picture to its new name.
    if (guard && view.GetFullPath() != oldPath) {
        view.GetUndoManager().Rename(oldPath, view.GetFullPath());
        view.update();
    }
    return renamed;
}

bool OnRepeatRename(CPhotoView& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    CUndoManager& undo = view.GetUndoManager();
    if (!IsBatch(list)) {
        const QString oldPath = view.GetFullPath();
        if (!IsDatedName(GetFileTitle(oldPath))) {
            view.ShowTransientMessage(QStringLiteral("操作对未格式化命名图片无效"),
                                      CPhotoView::kMessageMs, kRed);
            return false;
        }
        QString newPath;
        if (!RepeatRename(oldPath, newPath)) {
            // A rename that failed is said, not passed over.
            view.ShowTransientMessage(QStringLiteral("重命名失败！"), CPhotoView::kMessageMs, kRed);
            return false;
        }
        if (newPath != oldPath) {
            undo.Rename(oldPath, newPath);
            view.OnFileRenamed(GetFileTitle(newPath));
        }
        return true;
    }
    std::vector<int> marked;
    for (int i = 1; i <= list.GetCount(); ++i) {
        if (list.GetMark(i) == 0)
            continue;
        if (!IsDatedName(list.GetBaseName(i))) {
            view.ShowTransientMessage(QStringLiteral("选择列表中包含未格式化命名图片，操作无效"),
                                      CPhotoView::kMessageMs, kRed);
            return false;
        }
        marked.push_back(i);
    }
    int failed = 0;
    const int current = list.GetCurrent();
    for (int i : marked) {
        const QString oldPath = list.GetFilePath(i);
        QString newPath;
        if (!RepeatRename(oldPath, newPath)) {
            ++failed;
            continue;
        }
        if (newPath == oldPath)
            continue;
        undo.Rename(oldPath, newPath);
        if (i == current)
            view.OnFileRenamed(GetFileTitle(newPath));
        else
            list.SetBaseName(i, GetFileTitle(newPath));
    }
    if (failed > 0)
        view.ShowTransientMessage(QStringLiteral("%1张图片重命名失败！").arg(failed),
                                  CPhotoView::kMessageMs, kRed);
    view.update();
    return failed == 0;
}

void RegisterRenameCommands()
{
    CPhotoView::SetToolHandler(viewer_cmd::ID_RENAME,
                               [](CPhotoView& view, int) { return OnRename(view); });
    CPhotoView::SetToolHandler(viewer_cmd::ID_REPEAT_RENAME,
                               [](CPhotoView& view, int) { return OnRepeatRename(view); });
}
