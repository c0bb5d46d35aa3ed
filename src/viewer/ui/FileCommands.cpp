#include "viewer/ui/FileCommands.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/OvFileDialog.h"
#include "batch/CompanionFiles.h"
#include "batch/FileUndoEntry.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderRename.h"
#include "batch/PhotoFileOps.h"
#include "batch/RenameRules.h"
#include "batch/ui/BatchProgressDlg.h"
#include "batch/ui/DeleteDlg.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "options/ui/WallpaperDialogs.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/SafeWrite.h"
#include "viewer/FileCommandRules.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/RenameCommands.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <cerrno>

namespace {

const QColor kRed(255, 0, 0);

QString DefaultChooser(QWidget* parent, const QString& startFolder)
{
    // The BMP family is listed with ';' like the rest, so that its files show.
    CovFileDialog dialog(true, QStringLiteral("jpg"), QString(),
                         QStringLiteral("图片(*.jpg,*.jpe,*.jpeg,*.jfif,*.bmp,*.dib,*.rle)|"
                                        "*.jpg;*.jpe;*.jpeg;*.jfif;*.bmp;*.dib;*.rle|"
                                        "所有文件(*.*)|*.*||"),
                         parent, startFolder);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : QString();
}

OpenFileChooser& Chooser()
{
    static OpenFileChooser chooser = DefaultChooser;
    return chooser;
}

void Say(CViewerContext& view, const QString& text)
{
    view.ShowTransientMessage(text, CViewerContext::kMessageMs, kRed);
}

// The modal dialogs of the commands run with the band disabled and the
// cursor shown.
class PanelsHidden
{
public:
    explicit PanelsHidden(CViewerContext& view) : m_view(view) { m_view.HidePanels(); }
    ~PanelsHidden() { m_view.RestorePanels(); }
    PanelsHidden(const PanelsHidden&) = delete;
    PanelsHidden& operator=(const PanelsHidden&) = delete;

private:
    CViewerContext& m_view;
};

int Ask(CViewerContext& view, const QString& text, const QString& caption, unsigned style)
{
    PanelsHidden hidden(view);
    return ShowMessageDlg(view.Window(), text, caption, style);
}

CPhotoList& ListOf(CViewerContext& view)
{
    return view.GetHost()->GetPhotoList();
}

// The main window shows that file (a restored, duplicated or inserted one).
void OpenInHost(CViewerContext& view, const QString& path)
{
    QString title;
    QString ext;
    SplitTitleAndExt(GetFileName(path), title, ext);
    view.GetHost()->OpenFolder(GetFileFolder(path), title, ext, CViewerHost::kOpenAsIs);
}

bool IsDatedName(const QString& title)
{
    QString date;
    unsigned sequence = 0;
    QString summary;
    QString detail;
    return ParseFormattedName(title, date, sequence, summary, detail);
}

} // namespace

// Delete --------------------------------------------------------------------

bool OnDelete(CViewerContext& view)
{
    CPhotoList& list = ListOf(view);
    const QString oldPath = view.GetFullPath();
    const platform::CKnownFile shown = SeenFile(view);
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    const bool batch = list.GetMark(list.GetCurrent()) != 0 && list.GetSelectedCount() >= 2;
    int result = 0;
    DeleteRunResult run;
    if (shift && !batch) {
        // At once, without a dialog: the picture and, unless RAW files are
        // pictures of their own, its companions; every file backed up first.
        DeleteChoices choices;
        choices.deletePicture = true;
        choices.deleteSameTitle = DeletesSameTitle(list);
        run = RunDeletion(list, SCOPE_CURRENT, choices, &view.GetFileUndoStore(),
                          &view.GetUndoManager(), {}, &shown);
        if (!run.failed.empty()) {
            Say(view, DeleteFailureLines(run).front());
            return false;
        }
        result = run.result;
    } else {
        if (shift) {
            const QString question =
                QStringLiteral("当前目录下共有%1张选中图片！\n你确认都将它们删除吗？")
                    .arg(list.GetSelectedCount());
            if (Ask(view, question, QStringLiteral("请注意"), MB_YESNO | MB_ICONINFORMATION) !=
                IDYES)
                return false;
            list.GoNearestUnselected();
        }
        PanelsHidden hidden(view);
        CDeleteDlg dialog(view.Window(), &list, &view.GetFileUndoStore(), &view.GetUndoManager(),
                          batch, shift);
        dialog.SetShownFile(shown);
        if (dialog.DoModal() != IDOK)
            return false;
        result = dialog.GetResult();
        run = dialog.GetRun();
    }
    if (result == 2) {
        Ask(view, QStringLiteral("当前目录下没有可见图片！\n点击“确定”关闭视图窗口"),
            QStringLiteral("请注意"), MB_OK | MB_ICONINFORMATION);
        view.OnCommand(viewer_cmd::ID_EXIT_VIEW);
        return true;
    }
    // The message after the refresh: opening the next picture would wipe it.
    // A run that deleted nothing never says it did.
    SendRegisteredMessage(view.GetHost()->GetHostWindow(), WM_VIEW_REFRESH, 1, 0);
    if (run.done == 0 && !run.failed.empty()) {
        Say(view, DeleteFailureLines(run).front());
        view.Window()->update();
        return false;
    }
    // A picture deleted whose later step failed says what went wrong.
    Say(view, run.partly.empty() ? QStringLiteral("已删除，正在刷新……") : run.partly.front().line);
    // The edit history goes with its file: deleted, or its original put back
    // in its place (another file, which the history must never write over).
    const platform::CKnownFile edited = view.GetUndoManager().KnownFile(oldPath);
    if (!FileExists(oldPath) ||
        (edited.stamp.exists && platform::CheckKnownFile(edited) != platform::KnownFileState::Same))
        view.GetUndoManager().Remove(oldPath);
    view.Window()->update();
    return true;
}

bool DeleteCompanionFiles(CViewerContext& view)
{
    const QString path = view.GetFullPath();
    const QString folder = GetFileFolder(path);
    const CompanionFiles companions = FindCompanionFiles(path);
    QStringList names = companions.known;
    if (!companions.others.isEmpty()) {
        // Files of the same title that no camera writes (an edit, a film, a
        // note) are the user's own work: they go only when the user says so.
        const QString question =
            QStringLiteral("以下文件与当前图片同名，但不是原始图片、XMP或声音文件：\n%1\n\n"
                           "也要删除它们吗？")
                .arg(companions.others.join(u'\n'));
        if (Ask(view, question, QStringLiteral("请注意"),
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            names << companions.others;
    }
    if (names.isEmpty()) {
        Say(view, QStringLiteral("没有删除对应的原始图片"));
        return true;
    }
    // One undo step for all of them, written before anything is deleted.
    QStringList deleted;
    QStringList failed;
    if (!DeleteCompanions(folder, names, view.GetFileUndoStore(), &deleted, &failed, path)) {
        Say(view, QStringLiteral("无法备份原始图片，未删除任何文件"));
        return false;
    }
    if (!failed.isEmpty()) {
        Ask(view, QStringLiteral("以下文件未能删除：\n") + failed.join(u'\n'),
            QStringLiteral("请注意"), MB_OK | MB_ICONWARNING);
    }
    if (deleted.isEmpty())
        Say(view, QStringLiteral("没有删除对应的原始图片"));
    else
        Say(view, QStringLiteral("已删除原始图片类型：") + deleted.join(QStringLiteral(", ")));
    view.Window()->update();
    return !deleted.isEmpty();
}

bool UndoDelete(CViewerContext& view)
{
    CFileUndoStore& store = view.GetFileUndoStore();
    if (!store.CanUndo()) {
        Say(view, QStringLiteral("没有可以恢复的图片！"));
        return false;
    }
    // Whether the newest step holds the picture itself, not only companions
    // or a "PS" copy; and what it puts back, to say so.
    const CFileUndoEntry* step = store.NewestStep();
    // A picture deleted with its companions is one step with both.
    const bool picture = step && step->GetKind() != CFileUndoStore::kPsCopy;
    // The names the files came back under: a name another file took
    // meanwhile keeps it, and the companion came back beside it.
    QStringList cameBack;
    // What an earlier write left unsaid is not this restore's.
    platform::TakeUnsyncedWrite();
    const QString restored = store.Undo(&cameBack);
    // Files back under their names are back, though a power cut may still
    // take them: the restore is done, and says so.
    const bool unsynced = platform::TakeUnsyncedWrite();
    if (restored.isEmpty()) {
        Say(view, QStringLiteral("恢复操作失败！"));
        return false;
    }
    QStringList names;
    for (const QString& file : cameBack)
        names << platform::DisplayName(GetFileName(file));
    // Shown when the list lists its type; else the viewer stays where it is:
    // the list never moves to a folder whose picture it cannot show.
    QString title;
    QString ext;
    SplitTitleAndExt(GetFileName(restored), title, ext);
    if (ListOf(view).GetExtensionFilter().count(ext.toLower()))
        OpenInHost(view, restored);
    Say(view, picture ? QStringLiteral("已恢复删除的原始图片格式")
                      : QStringLiteral("已恢复：") + names.join(QStringLiteral(", ")));
    if (unsynced)
        Say(view, QStringLiteral("已完成，但未能同步到磁盘，断电可能使更改丢失"));
    return true;
}

// Duplicate, replace, insert ---------------------------------------------

bool DuplicatePicture(CViewerContext& view)
{
    const QString path = view.GetFullPath();
    const QString target = DuplicateTarget(path);
    if (!platform::CopyFile(path, target, true)) {
        Say(view, QStringLiteral("操作失败"));
        return false;
    }
    OpenInHost(view, target);
    return true;
}

bool ReplaceOrInsertPicture(CViewerContext& view, bool replace)
{
    // The picture replaced is the one shown when the command began, not
    // whatever holds its name once a file is chosen.
    const platform::CKnownFile seen = SeenFile(view);
    QString chosen;
    {
        PanelsHidden hidden(view);
        chosen = Chooser()(view.Window(), CProfile::GetString(QStringLiteral("ViewCopyFromDir")));
    }
    if (chosen.isEmpty())
        return false;
    if (!DecodesAsPicture(chosen)) {
        Say(view, QStringLiteral("不支持的格式或图片被破坏：") +
                      platform::DisplayName(GetFileName(chosen)));
        return false;
    }
    const QString path = seen.path;
    const QString folder = GetFileFolder(path);
    QString target;
    bool snapshot = false;
    if (replace) {
        target = path;
        // The picture replaced by itself: nothing to copy.
        if (platform::CanonicalPath(chosen) == platform::CanonicalPath(path)) {
            CProfile::WriteString(QStringLiteral("ViewCopyFromDir"), GetFileFolder(chosen));
            return true;
        }
        snapshot = view.GetUndoManager().Push(path) != CUndoManager::kFailed;
        if (!snapshot) {
            Say(view, QStringLiteral("操作失败"));
            return false;
        }
    } else {
        target = InsertTarget(folder, chosen);
    }
    // The copy is written beside the target and renamed into place, so a
    // failed copy leaves the picture as it was. It replaces only the picture
    // the user sees (a link's picture, the link staying a link).
    const bool copied = replace ? platform::CopyFileOver(chosen, path, seen.stamp)
                                : platform::CopyFile(chosen, target, true);
    if (!copied) {
        const bool changed = replace && errno == ESTALE;
        if (snapshot)
            view.GetUndoManager().DropLast(path);
        if (changed)
            RefuseOtherFile(view, path, platform::CheckKnownFile(seen));
        else
            Say(view, QStringLiteral("操作失败"));
        return false;
    }
    if (replace) {
        view.GetUndoManager().EndEdit(path, true);
        QString title;
        QString ext;
        SplitTitleAndExt(GetFileName(target), title, ext);
        view.OpenPicture(GetFileFolder(target), title, ext, true);
        view.Window()->update();
    } else {
        OpenInHost(view, target);
    }
    CProfile::WriteString(QStringLiteral("ViewCopyFromDir"), GetFileFolder(chosen));
    return true;
}

// Rename ----------------------------------------------------------------

bool OnRepeatRename(CViewerContext& view)
{
    CPhotoList& list = ListOf(view);
    const int current = list.GetCurrent();
    const bool batch = list.GetMark(current) != 0 && list.GetSelectedCount() >= 2;
    if (!batch) {
        const QString path = view.GetFullPath();
        if (!IsDatedName(GetFileTitle(path))) {
            Say(view, QStringLiteral("操作对未格式化命名图片无效"));
            return false;
        }
        QString newPath;
        const platform::CKnownFile seen = SeenFile(view);
        if (!RepeatRename(path, newPath, &seen.stamp)) {
            Say(view, QStringLiteral("操作失败"));
            return false;
        }
        if (newPath != path) {
            view.GetUndoManager().Rename(path, newPath);
            view.OnFileRenamed(GetFileTitle(newPath));
        }
        Say(view, QStringLiteral("已重命名为：") + platform::DisplayName(GetFileTitle(newPath)));
        return true;
    }
    std::vector<int> marked;
    for (int i = 1; i <= list.GetCount(); ++i) {
        if (list.GetMark(i) == 0)
            continue;
        if (!IsDatedName(list.GetBaseName(i))) {
            Say(view, QStringLiteral("选择列表中包含未格式化命名图片，操作无效"));
            return false;
        }
        marked.push_back(i);
    }
    bool all = true;
    int renamed = 0;
    for (int i : marked) {
        const QString path = list.GetFilePath(i);
        QString newPath;
        if (!RepeatRename(path, newPath)) {
            all = false;
            continue;
        }
        ++renamed;
        if (newPath == path)
            continue;
        list.SetBaseName(i, GetFileTitle(newPath));
        view.GetUndoManager().Rename(path, newPath);
        if (i == current)
            view.OnFileRenamed(GetFileTitle(newPath));
    }
    Say(view, all ? QStringLiteral("已重命名%1张图片").arg(renamed)
                  : QStringLiteral("部分图片重命名失败"));
    view.Window()->update();
    return all;
}

bool OnRename(CViewerContext& view)
{
    CPhotoList& list = ListOf(view);
    const int editFormat = CProfile::GetInt(QStringLiteral("EditFormat"), 1);
    if (editFormat != 0 && list.HasUnformattedNames()) {
        const int answer =
            Ask(view, QStringLiteral("本目录下所有图片尚未使用格式化名称，现在需要自动转换吗？"),
                QStringLiteral("请注意！"), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL || answer == -1)
            return false;
        if (answer == IDYES) {
            CRenameParams params;
            params.list = &list;
            params.useShootingTime = true;
            {
                PanelsHidden hidden(view);
                CBatchProgressDlg progress(view.Window(), &params);
                progress.DoModal();
            }
            CProfile::WriteInt(QStringLiteral("EditFormat"), 1);
            SendRegisteredMessage(view.GetHost()->GetHostWindow(), WM_VIEW_REFRESH, 1, 0);
            return true;
        }
        list.MarkFolderDeclined();
    }
    const QString oldPath = view.GetFullPath();
    bool renamed = false;
    {
        PanelsHidden hidden(view);
        renamed = RunRenameDialog(view, editFormat != 0);
    }
    const QString newPath = view.GetFullPath();
    if (newPath != oldPath) {
        view.GetUndoManager().Rename(oldPath, newPath);
        view.Window()->update();
    }
    return renamed;
}

// Wallpaper -------------------------------------------------------------

bool SetWallpaper(CViewerContext& view, int style)
{
    const QString question = style == 1 ? QStringLiteral("确认要将当前浏览的图片平铺设为桌面吗？")
                             : style == 2
                                 ? QStringLiteral("确认要将当前浏览的图片拉伸设为桌面吗？")
                                 : QStringLiteral("确认要将当前浏览的图片居中设为桌面吗？");
    int answer = 0;
    {
        PanelsHidden hidden(view);
        answer = ShowNotice(view.Window(), question, MB_YESNO | MB_ICONQUESTION);
    }
    if (answer != IDYES)
        return false;
    SetDesktopWallpaperAndTell(view.Window(), view.GetFullPath(), style);
    return true;
}

void SetOpenFileChooser(OpenFileChooser chooser)
{
    Chooser() = chooser ? std::move(chooser) : OpenFileChooser(DefaultChooser);
}
