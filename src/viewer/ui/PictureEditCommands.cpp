// The viewer's commands that change the shown picture's file, and their undo.
// Every in-place edit takes an undo copy first, goes ahead only when that
// copy is on disk, and drops the copy again when the edit fails, so that
// Ctrl+Z never offers a version that is the same as the file.
#include "viewer/ui/PictureEditCommands.h"

#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ui/MessageDlg.h"
#include "batch/BatchJobs.h"
#include "batch/PictureJobs.h"
#include "batch/ui/BatchProgressDlg.h"
#include "browser/PhotoList.h"
#include "options/AppState.h"
#include "picture/EditSnapshot.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/UndoManager.h"
#include "platform/Beep.h"
#include "platform/FileOps.h"
#include "platform/KnownFile.h"
#include "platform/NativePath.h"
#include "platform/OutsideProgram.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "viewer/PictureEdits.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/ViewerCommandTable.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <cerrno>

using namespace viewer_cmd;

namespace {

const QColor kRed(255, 0, 0);

void Say(CViewerContext& view, const QString& text)
{
    view.ShowTransientMessage(text, CViewerContext::kMessageMs, kRed);
}

const QString kSnapshotFailed = QStringLiteral("无法保存撤销备份，图片未修改");
// A save would have lost pages of a TIFF file, or their coding.
const QString kPagesNotKept = QStringLiteral("多页TIFF图片无法逐页按原编码保存，图片未修改");
// A save would have left the metadata pointing at bytes that are no longer its block.
const QString kBlocksNotKept =
    QStringLiteral("TIFF图片的元数据指向无法保留原位的数据块，图片未修改");

CPhotoList& ListOf(CViewerContext& view)
{
    return view.GetHost()->GetPhotoList();
}

// The batch case of the selection rule: a marked RAW file refuses the
// command (when it cannot handle RAW), then the user confirms the count.
bool ConfirmBatch(CViewerContext& view, const QString& rawRefusal, const QString& question)
{
    CPhotoList& list = ListOf(view);
    if (!rawRefusal.isEmpty()) {
        for (int i = 1; i <= list.GetCount(); ++i) {
            if (list.GetMark(i) != 0 && IsRawFileName(list.GetFileName(i))) {
                ShowNotice(view.Window(), rawRefusal, MB_ICONINFORMATION);
                return false;
            }
        }
    }
    const QString text =
        QStringLiteral("当前目录下共有%1张选中图片！\n").arg(list.GetSelectedCount()) + question;
    return ShowMessageDlg(view.Window(), text, QStringLiteral("请注意"),
                          MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

// Runs one of the progress dialog's jobs with the viewer's panels put
// aside; what the run did over the pictures (an empty result for the jobs
// that report otherwise).
template <class... Args> CBatchResult RunProgress(CViewerContext& view, Args... args)
{
    view.HidePanels();
    CBatchResult result;
    {
        CBatchProgressDlg dialog(view.Window(), args...);
        dialog.DoModal();
        result = dialog.GetRunResult();
    }
    view.RestorePanels();
    return result;
}

// A run over the marked pictures that left some as they were, or did some
// without syncing them, names them and says why; a clean run says nothing.
void ReportRun(CViewerContext& view, const CBatchResult& totals)
{
    if (totals.Clean())
        return;
    const QString caption = totals.NoneFailed() ? QStringLiteral("操作成功")
                            : totals.done == 0  ? QStringLiteral("操作失败")
                                                : QStringLiteral("部分图片操作失败");
    ShowMessageDlg(view.Window(), BatchResultText(totals), caption, MB_OK | MB_ICONWARNING);
}

bool AutoUprightOf(CViewerContext& view)
{
    if (const CPicture* picture = view.ShownPicture())
        return picture->GetAutoRotate();
    const CAppState* app = CAppState::Current();
    return app ? app->GetAutoUpright() : true;
}

// Rotation ----------------------------------------------------------------

// An edit goes ahead only when its undo copy was written; else the user is
// told and nothing changes.
bool SnapshotTaken(CViewerContext& view, const CEditSnapshot& snapshot)
{
    if (!snapshot.Failed())
        return true;
    Say(view, kSnapshotFailed);
    return false;
}

// The shown picture as an edit of it starts, and the writes made so far.
struct EditStart
{
    platform::CKnownFile seen;
    quint64 writes = 0;
};

EditStart StartEdit(CViewerContext& view)
{
    // What an earlier write left unsaid is not this edit's.
    platform::TakeUnsyncedWrite();
    platform::TakeDisplacedFile();
    return {SeenFile(view), platform::WritesSoFar()};
}

// An edit whose file took its name is done, with its undo: a mark on the
// picture now holds the file written, and what went wrong after it landed
// is said (a folder not synced, which a power cut may still undo; another
// program's file that held the name then, kept under a free name).
void EditLanded(CViewerContext& view, const EditStart& start)
{
    const QString& path = start.seen.path;
    ListOf(view).FollowOwnWrite(path, start.seen.stamp, platform::WrittenStamp(path, start.writes));
    if (platform::TakeUnsyncedWrite())
        Say(view, QStringLiteral("已完成，但未能同步到磁盘，断电可能使更改丢失"));
    const QString displaced = platform::TakeDisplacedFile();
    if (!displaced.isEmpty())
        Say(view, QStringLiteral("已完成，但其他程序同时写入的文件已另存为 %1")
                      .arg(platform::DisplayName(GetFileName(displaced))));
}

// The shown picture turns with its file when that is cheap: decoded at the
// screen's scale, small, or shown at full size anyway (zoomed in). A large
// full picture shown smaller is not turned whole: the file is turned and
// decoded anew at the screen's scale.
bool TurnsShownPicture(CViewerContext& view, const CPicture& shown)
{
    if (shown.IsReduced() || !view.IsFitMode())
        return true;
    const QSize size = shown.GetSize();
    const QWidget* window = view.Window();
    return qint64(size.width()) * size.height() <= 2 * qint64(window->width()) * window->height();
}

} // namespace

bool RotatePicture(CViewerContext& view, int angle)
{
    const QString path = view.GetFullPath();
    // The user turns what is shown: a file another program replaced since is
    // shown afresh first.
    if (view.RefuseChangedFile(view.ShownPicture()))
        return false;
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    const EditStart start = StartEdit(view);
    // The turn starts from the bytes the shown picture was decoded from (they
    // are checked to be the file's still), so the file is not read and
    // decoded once more; only a turn that cannot be lossless decodes it whole.
    CPicture* shown = view.ShownPicture();
    bool inPlace = shown && shown->GetStatus() == CPicture::kLoaded && shown->GetPath() == path &&
                   TurnsShownPicture(view, *shown);
    const platform::FileTime watched = view.SuspendFileWatch();
    EditOutcome out;
    out.result = EditOutcome::NotApplied;
    if (inPlace)
        out = RotateShownPicture(*shown, angle);
    if (out.result == EditOutcome::NotApplied) {
        inPlace = false;
        out = RotatePictureFile(path, angle, AutoUprightOf(view), SeenFile(view).stamp);
    }
    if (out.result == EditOutcome::Done) {
        if (inPlace)
            view.ShowTurnedInPlace();
        else
            view.RefreshAfterEdit();
        // The user expects a turn that loses nothing: say when it could not.
        if (out.reencoded)
            Say(view, QStringLiteral("无法无损翻转，已重新压缩保存"));
        EditLanded(view, start);
        return true;
    }
    view.ResumeFileWatch(watched);
    snapshot.Drop();
    if (out.status == StatusFileChanged) {
        view.RefuseChangedFile(view.ShownPicture());
        return false;
    }
    if (out.status == StatusPagesNotKept || out.status == StatusBlocksNotKept) {
        Say(view, out.status == StatusPagesNotKept ? kPagesNotKept : kBlocksNotKept);
        return false;
    }
    Say(view, QStringLiteral("旋转失败，GDI+错误码:%1").arg(out.status));
    return false;
}

bool SaveUprightCommand(CViewerContext& view)
{
    if (IsBatchSelection(view)) {
        if (!ConfirmBatch(
                view,
                QStringLiteral("所选择的图片处理列表中包含原始图片(RAW)，不支持自动翻转操作！"),
                QStringLiteral("你确认将它们全部进行自动翻转吗？")))
            return false;
        const CBatchResult totals = RunProgress(view, BatchJobKind::JobAutoRotate);
        view.RefreshAfterEdit();
        ReportRun(view, totals);
        return true;
    }
    const QString path = view.GetFullPath();
    // Before the whole picture is decoded for the save: that decode would
    // read the other program's file.
    if (view.RefuseChangedFile(view.ShownPicture()))
        return false;
    // No turn without its undo copy on disk first.
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    const EditStart start = StartEdit(view);
    // The picture as shown turns losslessly from the bytes it was decoded
    // from; the full picture is decoded only for a turn that re-encodes.
    CPicture* picture = view.ShownPicture();
    bool reencoded = false;
    const platform::FileTime watched = view.SuspendFileWatch();
    int result = picture ? picture->SaveUpright(&reencoded, picture->IsReduced()) : 1;
    const bool inPlace = result == 0;
    if (result == CPicture::kNotLossless) {
        picture = view.FullPicture();
        result = picture ? picture->SaveUpright(&reencoded) : 1;
    }
    if (result != 0)
        view.ResumeFileWatch(watched);
    if (result == 0) {
        // A new encoding is shown as decoded from the file.
        if (inPlace && !reencoded)
            view.ShowTurnedInPlace();
        else
            view.OnCommand(ID_REFRESH);
        // The turn could not keep the JPEG data as it was: say so, since the
        // user expects a turn that loses nothing.
        if (reencoded)
            Say(view, QStringLiteral("无法无损翻转，已重新压缩保存"));
        EditLanded(view, start);
        return true;
    }
    snapshot.Drop();
    if (result == CPicture::kFileChanged) {
        view.RefuseChangedFile(picture);
        return false;
    }
    Say(view, result == 1                          ? QStringLiteral("自动翻转失败")
              : result == CPicture::kPagesNotKept  ? kPagesNotKept
              : result == CPicture::kBlocksNotKept ? kBlocksNotKept
                                                   : QStringLiteral("无法自动翻转"));
    return false;
}

// Filters -----------------------------------------------------------------

bool ApplyFilter(CViewerContext& view, int effect)
{
    if (IsBatchSelection(view)) {
        if (!ConfirmBatch(
                view, QStringLiteral("所选择的图片处理列表中包含原始图片(RAW)，不支持滤镜操作！"),
                QStringLiteral("你确认将它们全部进行滤镜处理吗？")))
            return false;
        CFilterJobParams params;
        params.pList = &ListOf(view);
        params.nEffect = effect;
        const CBatchResult totals = RunProgress(view, &params);
        view.RefreshAfterEdit();
        ReportRun(view, totals);
        return true;
    }
    const QString path = view.GetFullPath();
    if (view.RefuseChangedFile(view.ShownPicture()))
        return false;
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    const EditStart start = StartEdit(view);
    view.ShowBandNotice(CImageFilter::GetFilterName(effect) + QStringLiteral("，请稍候……"));
    // The effect says itself when the picture's format cannot be filtered.
    QPointer<QWidget> guard(view.Window());
    CImageFilter::SetFailureNotifier([guard, &view](const QString& text, int ms, int) {
        if (guard)
            view.ShowTransientMessage(text, ms, kRed);
    });
    const EditOutcome out =
        ApplyFilterToFile(path, effect, view.GetMetadata(), true, SeenFile(view).stamp);
    CImageFilter::SetFailureNotifier({});
    if (out.result == EditOutcome::Done) {
        view.RefreshAfterEdit();
        EditLanded(view, start);
        return true;
    }
    snapshot.Drop();
    view.EndBandNotice();
    if (out.result == EditOutcome::SaveFailed)
        Say(view, out.status == StatusFileChanged
                      ? QStringLiteral("图片文件已被其他程序修改，未保存")
                  : out.status == StatusBlocksNotKept
                      ? kBlocksNotKept
                      : QStringLiteral("保存图片失败，图片未修改，错误码:%1").arg(out.status));
    else if (out.result == EditOutcome::LoadFailed)
        Say(view, QStringLiteral("无法读取图片，图片未修改"));
    return false;
}

// Minimising the file ------------------------------------------------------

bool MinimizeFileSize(CViewerContext& view)
{
    if (IsBatchSelection(view)) {
        if (!ConfirmBatch(
                view, QStringLiteral("所选择的图片处理列表中包含原始图片(RAW)，不支持最小化操作！"),
                QStringLiteral("你确认将它们全部最小化吗？")))
            return false;
        CMinimizeJobParams params;
        RunProgress(view, &params);
        view.RefreshAfterEdit();
        // A run with failures never says success: it names what it left.
        const CBatchResult& totals = params.result;
        const QString caption = totals.NoneFailed() ? QStringLiteral("操作成功")
                                : totals.done == 0  ? QStringLiteral("操作失败")
                                                    : QStringLiteral("部分图片操作失败");
        ShowMessageDlg(
            view.Window(),
            MinimizeReportText(
                {params.nDone, params.nSmaller, params.dBytesBefore, params.dBytesAfter}, totals),
            caption, MB_OK | (totals.Clean() ? MB_ICONINFORMATION : MB_ICONWARNING));
        return true;
    }
    const QString path = view.GetFullPath();
    if (view.RefuseChangedFile(view.ShownPicture()))
        return false;
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    const EditStart start = StartEdit(view);
    view.ShowBandNotice(QStringLiteral("图片压缩，请稍候……"));
    const EditOutcome out = MinimizePictureFile(path, view.GetMetadata(), SeenFile(view).stamp);
    if (out.result == EditOutcome::Done) {
        view.RefreshAfterEdit();
        Say(view, QString::asprintf("%.2fK -> %.2fK", out.oldSize / 1024.0, out.newSize / 1024.0));
        EditLanded(view, start);
        return true;
    }
    snapshot.Drop();
    view.EndBandNotice();
    if (out.result == EditOutcome::NotSmaller)
        Say(view, QStringLiteral("本图片尺寸已经最小"));
    else if (out.status == StatusFileChanged)
        Say(view, QStringLiteral("图片文件已被其他程序修改，未保存"));
    else if (out.status == StatusPagesNotKept)
        Say(view, kPagesNotKept);
    else if (out.status == StatusBlocksNotKept)
        Say(view, kBlocksNotKept);
    else
        Say(view, QStringLiteral("图片压缩失败，图片未修改，错误码:%1").arg(out.status));
    return false;
}

// Undo and redo -------------------------------------------------------------

bool UndoOrRedo(CViewerContext& view, bool redo)
{
    if (IsBatchSelection(view)) {
        if (!ConfirmBatch(view, {},
                          redo ? QStringLiteral("你确认将它们都重做吗？")
                               : QStringLiteral("你确认将它们的操作都撤消吗？")))
            return false;
        const CBatchResult totals =
            RunProgress(view, redo ? BatchJobKind::JobRedo : BatchJobKind::JobUndo);
        view.RefreshAfterEdit();
        ReportRun(view, totals);
        return true;
    }
    CUndoManager& undo = view.GetUndoManager();
    const QString path = view.GetFullPath();
    if (!(redo ? undo.CanRedo(path) : undo.CanUndo(path))) {
        Say(view,
            redo ? QStringLiteral("没有可以重做的操作！") : QStringLiteral("没有可以撤销的操作！"));
        return false;
    }
    // The store writes only over the file its last step left (after another
    // program's edit, the file shown), checked as the new file takes its place.
    const EditStart start = StartEdit(view);
    const platform::CFileStamp seen = start.seen.stamp;
    platform::KnownFileState refused = platform::KnownFileState::Same;
    if (!(redo ? undo.Redo(path, seen, &refused) : undo.Undo(path, seen, &refused))) {
        if (refused != platform::KnownFileState::Same) {
            RefuseOtherFile(view, path, refused);
            return false;
        }
        Say(view, redo ? QStringLiteral("重做操作失败！") : QStringLiteral("撤销操作失败！"));
        return false;
    }
    view.RefreshAfterEdit();
    EditLanded(view, start);
    return true;
}

// The backup view -----------------------------------------------------------

bool ToggleBackupView(CViewerContext& view)
{
    if (view.IsShowingBackup()) {
        view.SetShowingBackup(false);
        view.RefreshAfterEdit();
        view.Window()->update();
        return true;
    }
    const QString backup = FindBackupFile(view.GetFullPath());
    if (backup.isEmpty()) {
        Say(view, QStringLiteral("不存在原始图片！"));
        return false;
    }
    QString title, ext;
    SplitTitleAndExt(backup, title, ext);
    if (!view.OpenPicture(GetFileFolder(backup), title, ext, true)) {
        // Back to the picture, then say why the copy is not shown.
        view.RefreshAfterEdit();
        Say(view, QStringLiteral("无法原始图片！"));
        return false;
    }
    view.SetShowingBackup(true);
    view.Window()->update();
    return true;
}

// External editors ------------------------------------------------------------

namespace {

QString EditorProgram(int n)
{
    if (n < 1 || n > 4)
        return {};
    return CProfile::GetString(QStringLiteral("file%1").arg(n));
}

// The "PS" folder beside the picture (that exact name: a "ps" is the
// user's), made when missing; empty when it cannot be made.
QString EnsureBackupFolder(const QString& path)
{
    const QString made = JoinFolderPath(GetFileFolder(path), QStringLiteral("PS"));
    return platform::IsFolder(made) || platform::MakePath(made) ? made : QString();
}

} // namespace

bool EditWithExternalProgram(CViewerContext& view, int n, bool backupFirst)
{
    QString program = EditorProgram(n);
    if (program.isEmpty()) {
        if (ShowNotice(view.Window(), QStringLiteral("该快捷键尚未关联，需要现在就关联吗？"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // The editors are set on the options sheet's editor page.
        if (!view.RunOptionsSheet(n >= 1 && n <= 4 ? n : 0))
            Say(view, NotBuiltNotice());
        program = EditorProgram(n);
        if (program.isEmpty())
            return false;
    }
    const QFileInfo programInfo(program);
    if (!programInfo.isFile()) {
        platform::Beep();
        Say(view, QStringLiteral("错误：未找到可执行程序 ") + GetPathLastPart(program));
        return false;
    }
    const QString path = view.GetFullPath();
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    bool restored = false;
    if (backupFirst) {
        const QString folder = EnsureBackupFolder(path);
        if (folder.isEmpty()) {
            snapshot.Drop();
            Say(view, QStringLiteral("不能创建备份原图片的文件夹！"));
            return false;
        }
        const QString found = FindBackupFile(path);
        if (found.isEmpty()) {
            if (!platform::CopyFile(path, JoinFolderPath(folder, GetFileName(path)), true)) {
                snapshot.Drop();
                Say(view, QStringLiteral("备份原图片失败！"));
                return false;
            }
        } else {
            if (ShowNotice(view.Window(),
                           QStringLiteral("此图片已经备份，本命令将使用备份图片编辑并覆盖当前图"
                                          "片，确认吗？"),
                           MB_YESNO | MB_ICONQUESTION) != IDYES) {
                snapshot.Drop();
                return false;
            }
            // The editor starts again from the unedited copy, written only
            // over the picture the user sees.
            CPictureLoader::WaitIdleShared(path);
            if (!platform::CopyFileOver(found, path, SeenFile(view).stamp)) {
                const bool changed = errno == ESTALE;
                snapshot.Drop();
                if (changed)
                    RefuseOtherFile(view, path, platform::CheckKnownFile(SeenFile(view)));
                else
                    Say(view, QStringLiteral("恢复备份图片失败！"));
                return false;
            }
            restored = true;
        }
    }
    // The path is one argument, whatever it holds, as its name's bytes: no
    // shell reads it. The viewer does not wait; its watch thread sees the
    // file change.
    if (!platform::StartProgramDetached(programInfo.absoluteFilePath(), {path})) {
        if (!restored)
            snapshot.Drop();
        platform::Beep();
        Say(view, QStringLiteral("错误：无法启动程序 ") + GetPathLastPart(program));
        return false;
    }
    // The editor writes the file later: its undo meets the file then shown.
    snapshot.LeaveOpen();
    return true;
}

// The RAW original ------------------------------------------------------------

namespace {

bool OpenWithDesktop(CViewerContext& view, const QString& path)
{
    if (QDesktopServices::openUrl(platform::FileUrl(path)))
        return true;
    Say(view, QStringLiteral("无法打开文件 ") + platform::DisplayName(GetFileName(path)));
    return false;
}

} // namespace

bool EditRawFile(CViewerContext& view)
{
    const QString path = view.GetFullPath();
    QString target = path;
    if (!IsRawFileName(path)) {
        target = FindRawOriginal(path);
        if (target.isEmpty()) {
            Say(view, QStringLiteral("没有发现图片的原始数据格式"));
            return false;
        }
    }
    // What the RAW program writes back may land on the picture.
    CEditSnapshot snapshot(&view.GetUndoManager(), path);
    if (!SnapshotTaken(view, snapshot))
        return false;
    if (!OpenWithDesktop(view, target)) {
        snapshot.Drop();
        return false;
    }
    snapshot.LeaveOpen();
    return true;
}
