/*
 * Gathers the marked pictures in a new time-stamped folder inside the list's folder, has the
 * archiver pack that folder into a .rar next to it, and opens the list's folder on the desktop.
 * Nothing is written to disk until there is a host, at least one selected picture and an installed
 * archiver. An empty selection is reported by a passing message, the later failures by a modal
 * box, and a view without a host just gives false.
 */
#include "viewer/ui/ArchiveCommand.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/MessageDlg.h"
#include "batch/RarArchiver.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>

namespace {

void Say(CViewerContext& view, const QString& text)
{
    view.ShowTransientMessage(text, CViewerContext::kMessageMs, QColor(255, 0, 0));
}

int Notice(CViewerContext& view, const QString& text, unsigned style)
{
    view.HidePanels();
    const int answer = ShowNotice(view.Window(), text, style);
    view.RestorePanels();
    return answer;
}

} // namespace

QString ArchiverMissingText()
{
    return QStringLiteral("没有找到RAR压缩程序，请先安装rar！");
}

QString ArchiveFailedText()
{
    return QStringLiteral("压缩RAR文件失败！");
}

bool ArchiveMarkedPictures(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CPhotoList& list = host->GetPhotoList();
    if (list.GetSelectedCount() == 0) {
        Say(view, QStringLiteral("目前尚未选中任何图片！"));
        return false;
    }
    const CRarArchiver archiver;
    if (!archiver.IsInstalled()) {
        Notice(view, ArchiverMissingText(), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString folder = list.GetFolder();
    // One stamp names both the folder and the archive, so the two stay paired. It counts in whole
    // seconds: a second run within the same second asks for the same folder, and mkdir refuses it.
    const QString stamp = QStringLiteral("批量缩放") +
                          QDateTime::currentDateTime().toString(QStringLiteral(" yyyyMMdd HHmmss"));
    const QString work = JoinFolderPath(folder, stamp);
    // A folder of that name left from an earlier run would mix its files in.
    if (!QDir().mkdir(work)) {
        Notice(view, QStringLiteral("不能创建用于保存缩放图片文件夹！"),
               MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const int count = list.GetCount();
    // Pictures are numbered from 1, so the last one is count itself.
    for (int i = 1; i <= count; ++i) {
        if (list.GetMark(i) == 0)
            continue;
        platform::CopyFile(list.GetFilePath(i), JoinFolderPath(work, list.GetFileName(i)), false);
    }
    const QString archive = JoinFolderPath(folder, stamp + QStringLiteral(".rar"));
    if (!archiver.ArchiveFolder(work, archive, true)) {
        Notice(view, ArchiveFailedText(), MB_OK | MB_ICONERROR);
        return false;
    }
    QDesktopServices::openUrl(platform::FileUrl(folder));
    return true;
}
