// The main dialog's browsing: folders, the photo list, the trees, the preview, drops and the
// messages from the viewer and from other instances.
#include "base/ui/DesktopLink.h"
#include "frame/ui/OrvantaDlg.h"
#include "frame/ui/OrvantaDlgPrivate.h"

#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/PathUtils.h"
#include "base/TextTrace.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/ResourceIcon.h"
#include "base/ui/UiUtils.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "frame/OpenTarget.h"
#include "frame/ui/ImageButton.h"
#include "options/AppState.h"
#include "options/OptionSettings.h"
#include "options/SupportedExtensions.h"
#include "options/VersionCheck.h"
#include "picture/PictureLoader.h"
#include "platform/Beep.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/PictureBox.h"
#include "viewer/ui/ViewerWindow.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QToolTip>
#include <QUrl>

#include <functional>
#include <utility>

namespace {

const QString kNothingToShow =
    QStringLiteral("您所选择的文件夹中没有发现可以显示的图形格式文件或字体文件！\n"
                   "请重新选择文件夹，或者更改“选项”对话框中过滤的文件类型！");
// OpenFolder and OnHistoryPrevNext both ask this and test the answer against IDCANCEL: any other
// answer asks the viewer, when there is one, to close.
const QString kHistoryEmptyQuestion = QStringLiteral(
    "历史文件夹中没有可以显示的图片！\r\n点击“确定”退出浏览模式，点击“取消”停留在本文件夹");
const QString kFolderGone = QStringLiteral("文件夹已经改变或删除，目录树将立即刷新！");

// Without an application state this gives kNoResult, so callers can compare with kNewer and need
// no null test. The status thread calls it as well as the dialog's own thread.
int UpdateResult()
{
    CAppState* app = CAppState::Current();
    return app ? app->GetUpdateResult() : CUpdateCheck::kNoResult;
}

// Empty when there is no application state; QToolTip shows no tip for an empty text.
QString UpdateText()
{
    CAppState* app = CAppState::Current();
    return app ? app->GetUpdateText() : QString();
}

// One folder however its path was spelt (a trailing slash, a "." step).
bool SameFolder(const QString& a, const QString& b)
{
    // The comparison is of the text alone: "/a/b/" and "/a/./b" both clean to "/a/b" and match,
    // while a link to the same folder does not. An empty path matches nothing, not even another
    // empty one.
    return !a.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

// Browsing.

void COrvantaDlg::RebuildPictureFilter()
{
    // The set is used beyond the list: drops, steps through the history and the look into a parent
    // folder go by it too. It is therefore refilled here and given to the list in the same call,
    // so that they agree.
    m_pictureFilter.clear();
    GetSupportedExtensions(m_pictureFilter);
    m_photoList.SetExtensionFilter(m_pictureFilter);
}

// The result speaks of pictures alone. A folder that holds just fonts gives false, and the caller
// has to look at m_folderHasFonts as well. With force the folder is watched afresh, and the filter
// and the font model are rebuilt even for the same folder; without it they are kept when they
// already belong to the folder. The list itself is read in both cases.
bool COrvantaDlg::LoadCurrentFolder(bool force)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = GetCurrentFolder();
    if (force || m_photoList.GetFolder() != folder) {
        m_photoList.WatchFolder(folder);
        RebuildPictureFilter();
    }
    // The font files of the folder come with the same listing.
    QStringList fonts;
    const bool pictures = m_photoList.Load(&fonts);
    KeepShownPictureCurrent();
    // The font files come from the listing just read, so the folder is not listed a second time
    // for them.
    if (force || m_fontFolder.GetFolder() != folder)
        LoadFontModel(folder, fonts);
    QGuiApplication::restoreOverrideCursor();
    return pictures;
}

// The three strings may already be written when the result is false, as with a name that turns out
// empty, so they count only after true. An empty extension does not make the result false.
bool COrvantaDlg::GetShownPicture(QString& folder, QString& name, QString& ext) const
{
    // The backup copy of the list's picture is no picture of the list.
    if (!m_photoView || m_photoView->IsShowingBackup())
        return false;
    folder = m_photoView->GetFolder();
    SplitTitleAndExt(GetFileName(m_photoView->GetFullPath()), name, ext);
    return !folder.isEmpty() && !name.isEmpty();
}

void COrvantaDlg::KeepShownPictureCurrent(const QString& shownFolder)
{
    // A load makes the first picture current. Over the folder the viewer
    // shows, that would leave the viewer on one picture and every command of
    // it on another: the shown picture stays current.
    QString folder;
    QString name;
    QString ext;
    // A folder is passed in only where the viewer and the list name the same folder differently,
    // as after a rename: the viewer still reports the old path while the list is on the new one.
    // Otherwise the list's own folder is compared.
    if (GetShownPicture(folder, name, ext) &&
        SameFolder(folder, shownFolder.isEmpty() ? m_photoList.GetFolder() : shownFolder))
        m_photoList.FindEntry(name, ext);
}

void COrvantaDlg::ReturnToViewer()
{
    QString folder;
    QString name;
    QString ext;
    // False also while the backup copy shows. The dialog then just hides, and the list is left as
    // it is.
    const bool shown = GetShownPicture(folder, name, ext);
    // The shown picture gone and the dialog on a folder without pictures:
    // that folder is read again, and one still empty is told as the viewer
    // closes, before the dialog would hide.
    if (shown && m_photoList.GetCurrent() == 0 &&
        !platform::IsRegularFile(m_photoView->GetFullPath())) {
        // The refresh can end with the viewer asked to close, so the viewer and its window are
        // tested again before the dialog hides. Hiding without that test could leave no window of
        // the program on the screen.
        OnViewRefresh(1, 0);
        if (!m_photoView || !m_photoView->Window()->isVisible())
            return;
    }
    ShowDialog(SW_HIDE);
    if (!shown)
        return;
    // The dialog may have gone to another folder meanwhile: the list goes
    // back to the picture the viewer shows. Where that picture is gone (its
    // folder renamed, the file removed), the viewer shows the list's current
    // one instead.
    if (SameFolder(folder, m_photoList.GetFolder()) && m_photoList.GetCurrent() != 0 &&
        m_photoList.GetCurrentFileName() == name + u'.' + ext)
        return;
    // The extension is admitted because the picture may have been opened on purpose although the
    // options hide its type; with the plain filter the list would not find it again.
    if (platform::IsRegularFile(m_photoView->GetFullPath()))
        OpenFolder(folder, name, ext, kOpenAdmitExtension);
    else if (m_photoList.GetCurrent() != 0)
        OpenPhotoView();
}

// For the user's font folder the file list passed in is not used, as the installed fonts are asked
// for instead. m_folderHasFonts is set from what the model really holds, and is atomic because the
// status thread reads it.
void COrvantaDlg::LoadFontModel(const QString& folder, const QStringList& fontFiles)
{
    m_fontFolder.SetFolder(folder);
    if (folder == GetFontsFolder())
        m_fontFolder.LoadInstalledFonts();
    else
        m_fontFolder.LoadFolder(fontFiles);
    m_folderHasFonts = m_fontFolder.HoldsFonts();
}

// Cheap to call repeatedly: the folder is listed only when the model stands on another one.
// Callers also use it just for this effect, before they show the font browser.
CFontFolder& COrvantaDlg::CurrentFontFolder()
{
    const QString folder = GetCurrentFolder();
    if (m_fontFolder.GetFolder() != folder)
        LoadFontModel(folder, CFontFolder::ListFontFiles(folder));
    return m_fontFolder;
}

// No picture is named to the reader, so the end of the reading neither picks a current picture nor
// tells the viewer anything.
void COrvantaDlg::LoadCurrentFolderInBackground()
{
    m_photoList.WatchFolder(GetCurrentFolder());
    RebuildPictureFilter();
    ReadListInBackground();
}

void COrvantaDlg::ReadListInBackground(const QString& shownName, const QString& shownExt)
{
    // Copied now, because the dialog may be on another folder by the time the reading ends; the
    // copy tells below whether the result is still wanted.
    const QString folder = m_photoList.GetFolder();
    // The font model belongs to this thread: the list read on the other one
    // is handed back here.
    m_photoList.LoadInBackground(
        [this, folder, shownName, shownExt](bool, const QStringList& fonts) {
            // Still held by this thread: no one sees the first picture current.
            if (!shownName.isEmpty())
                m_photoList.FindEntry(shownName, shownExt);
            // Set straight from the reading thread, ahead of the font model, so that the status
            // thread can already tell a folder of fonts from an empty one. LoadFontModel later
            // replaces it with what the model found.
            m_folderHasFonts = !fonts.isEmpty();
            QMetaObject::invokeMethod(
                this,
                [this, folder, fonts, shown = !shownName.isEmpty()] {
                    // A result for a folder the user has left is dropped. The model may also have
                    // been filled for this folder in the meantime, through CurrentFontFolder, and
                    // is then not loaded twice.
                    if (GetCurrentFolder() == folder && m_fontFolder.GetFolder() != folder)
                        LoadFontModel(folder, fonts);
                    // The folder's list is in the dialog's hands: a start on a
                    // folder is timed to here.
                    TraceText(QStringLiteral("listed ") + folder);
                    // This part runs whatever folder is current by now: the flag was raised for
                    // this reading and has to fall with it, or the viewer would go on taking the
                    // list as unread.
                    if (shown) {
                        m_listBeingRead = false;
                        if (m_photoView)
                            m_photoView->OnListRead();
                    }
                },
                Qt::QueuedConnection);
        });
}

// Asks the loader for the picture OpenCurrentFolder would probably show first: the one remembered
// for the folder, else the list's first entry, which has number 1. Nothing is asked for when the
// list belongs to another folder or is empty, or when there is no loader.
void COrvantaDlg::PreloadFirstPicture()
{
    const QString folder = GetCurrentFolder();
    QString path;
    const QString remembered = m_photoHistory.GetLastPhoto(folder);
    if (!remembered.isEmpty())
        path = JoinFolderPath(folder, remembered);
    else if (m_photoList.GetFolder() == folder && m_photoList.GetCount() > 0)
        path = m_photoList.GetFilePath(1);
    CAppState* app = CAppState::Current();
    CPictureLoader* loader = app ? app->GetPictureLoader() : nullptr;
    if (loader && !path.isEmpty())
        loader->Request(path, app->GetAutoUpright());
}

bool COrvantaDlg::PushHistory(const QString& folder, bool replace)
{
    bool recorded = m_folderHistory.Visit(folder);
    if (recorded && replace) {
        m_folderHistory.GoPrev();
        m_folderHistory.Visit(folder);
    }
    // Done whether or not the visit was recorded; the result tells the caller which it was.
    RefreshBackForward();
    return recorded;
}

// Back and forward work only beside the shell tree, so the history can allow a step and the button
// still be disabled. The tool tips follow the history in both cases; the Peek calls name the
// neighbours without stepping to them.
void COrvantaDlg::RefreshBackForward()
{
    const bool shell = IsShellTreeShown();
    m_backButton->setEnabled(shell && m_folderHistory.CanGoPrev());
    m_forwardButton->setEnabled(shell && m_folderHistory.CanGoNext());
    m_backButton->setToolTip(QStringLiteral("返回到 ") +
                             GetLastFolderName(m_folderHistory.PeekPrev()));
    m_forwardButton->setToolTip(QStringLiteral("前进到 ") +
                                GetLastFolderName(m_folderHistory.PeekNext()));
}

// Moves only the tree that shows; ShowTree brings the other one to the current folder when it
// takes over. The signals are blocked because the selection would otherwise set and load the
// folder through the tree's own handler, besides the load at the end. Nothing goes into the back
// and forward history here.
bool COrvantaDlg::SetCurrentFolder(const QString& folder)
{
    SetCurrentFolderValue(folder);
    if (IsShellTreeShown()) {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->SelectPath(folder);
    } else {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->AddFolder(folder, true);
    }
    return LoadCurrentFolder(true);
}

// Returns true once the viewer or the font browser shows the thing asked for. With a name and an
// extension it tries the pictures of the folder, then its fonts, and beeps when neither has the
// file. Without them it opens the folder itself through OpenCurrentFolder, which may come back
// here with the name of the picture it chose. The folder becomes current and enters the history
// before it is known whether the file is found.
bool COrvantaDlg::OpenFolder(const QString& folder, const QString& name, const QString& ext,
                             int flags)
{
    SetCurrentFolderValue(folder);
    PushHistory(folder, false);
    m_historyTree->AddFolder(folder, false);
    if (name.isEmpty() || ext.isEmpty()) {
        // Neither a folder nor a file: there is nothing to open, so the user is asked whether to
        // leave the viewer. The result is false for both answers.
        if (folder.isEmpty()) {
            if (ShowMessageDlg(m_photoView ? m_photoView->Window() : this, kHistoryEmptyQuestion,
                               QStringLiteral("请注意！"),
                               MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL &&
                m_photoView)
                m_photoView->RequestClose();
            return false;
        }
        SelectInTrees(folder);
        RefreshBackForward();
        return OpenCurrentFolder(false);
    }
    WatchFolderFor(folder, ext, flags);
    const bool found = m_photoList.Load() && m_photoList.FindEntry(name, ext);
    // The trees show the folder in use however the picture came (a second
    // start, a drop, the viewer's open command): a tree left on the folder
    // before would give it back at its next selection change. After the
    // load, which has listed the folder's sub-folders for the shell tree.
    SelectInTrees(folder);
    // FindEntry has made the picture the list's current one, and that is what OpenPhotoView shows.
    if (found) {
        OpenPhotoView();
        ShowDialog(SW_HIDE);
        return true;
    }
    // The load above asked for no font files. The forced one reads the folder again with them and
    // fills the font model, which has to be there before SelectFont looks for the name.
    LoadCurrentFolder(true);
    if (m_fontFolder.HoldsFonts() && m_fontFolder.SelectFont(name, ext)) {
        OpenFontView();
        ShowDialog(SW_HIDE);
        return true;
    }
    platform::Beep();
    return false;
}

// kOpenAsIs matches neither branch and leaves the list's filter alone, which suits a picture that
// was just taken from the list itself.
void COrvantaDlg::WatchFolderFor(const QString& folder, const QString& ext, int flags)
{
    m_photoList.WatchFolder(folder);
    m_photoList.StartWatching();
    if (flags == kOpenRebuildFilter) {
        RebuildPictureFilter();
    } else if (flags == kOpenAdmitExtension) {
        // Rebuilt first, so that the test below is against the present options. The extension is
        // looked up in lower case: "JPG" is found as "jpg" and not added again. A font's extension
        // is never admitted, so that OpenFolder goes on to the font model with it.
        RebuildPictureFilter();
        // A picture named on purpose is shown even when the options hide its type.
        if (!m_pictureFilter.count(ext.toLower()) && !IsFontExtension(ext))
            m_photoList.AddExtension(ext);
    }
}

bool COrvantaDlg::OpenPictureFirst(const QString& folder, const QString& name, const QString& ext)
{
    // Both tests come before anything is changed, which lets the caller fall back to the ordinary
    // way after a false.
    if (IsFontExtension(ext) || !platform::IsRegularFile(JoinFolderPath(folder, name + u'.' + ext)))
        return false;
    SetCurrentFolderValue(folder);
    PushHistory(folder, false);
    m_historyTree->AddFolder(folder, false);
    WatchFolderFor(folder, ext, kOpenAdmitExtension);
    SelectInTrees(folder);
    // Raised before the viewer opens, so that it can already learn from IsListBeingRead that the
    // list is not there yet. The reading starts last, after the picture is up, and its end lowers
    // the flag and calls OnListRead.
    m_listBeingRead = true;
    ShowInViewer(folder, name, ext);
    ShowDialog(SW_HIDE);
    ReadListInBackground(name, ext);
    return true;
}

// A path whose parts come out without a title or an extension is opened as a folder.
bool COrvantaDlg::OpenPath(const QString& path, int flags)
{
    QString folder;
    QString title;
    QString ext;
    SplitViewablePath(path, folder, title, ext);
    return OpenFolder(folder, title, ext, flags);
}

// Shows whatever entry is current in the list, so callers first pick one with FindEntry or
// SetCurrent.
void COrvantaDlg::OpenPhotoView()
{
    ShowInViewer(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                 m_photoList.GetCurrentExt());
}

// The viewer and the font browser do not show together: each one's opening drops the other. The
// viewer is made at the first picture and used again for later ones until it is dropped, so the
// geometry, title, info mode and histogram are set up just once for each viewer.
void COrvantaDlg::ShowInViewer(const QString& folder, const QString& name, const QString& ext)
{
    DropFontView();
    if (!m_photoView) {
        m_photoView = CreatePhotoView(this);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_photoView->Window()->setGeometry(screen->geometry());
        m_photoView->Window()->setWindowTitle(QStringLiteral("图片浏览"));
        m_photoView->SetInfoMode(ReadOptionInt("ShowFileInfo"));
        m_photoView->OpenPicture(folder, name, ext, false);
        if (GetShowHistogramSetting())
            m_photoView->OnHistogram();
    } else {
        m_photoView->OpenPicture(folder, name, ext, false);
    }
    m_photoList.StartWatching();
    m_photoView->Window()->show();
    m_photoView->Window()->update();
    m_photoView->Window()->raise();
    m_photoView->Window()->activateWindow();
    m_folderHistory.MarkViewed(folder);
    UpdateExitText();
}

// Positions in the list count from 1; a current position of 0 means that there is no current
// picture.
bool COrvantaDlg::OpenPhotoViewAt(int index)
{
    m_photoList.SetCurrent(index);
    OpenPhotoView();
    return true;
}

void COrvantaDlg::OpenFontView()
{
    DropPhotoView();
    // Called for its effect: the model has to hold the current folder before the browser is made
    // or painted over it.
    CurrentFontFolder();
    if (!m_fontView) {
        m_fontView = new CFontView(this);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_fontView->setGeometry(screen->geometry());
    }
    m_photoList.StartWatching();
    m_fontView->show();
    m_fontView->update();
    m_fontView->raise();
    m_fontView->activateWindow();
    UpdateExitText();
}

// Tests for fonts before anything is closed, so a false leaves the viewer as it was.
bool COrvantaDlg::OpenFontBrowser()
{
    if (!CurrentFontFolder().HoldsFonts())
        return false;
    OpenFontView();
    return true;
}

void COrvantaDlg::DropPhotoView()
{
    // The viewer may be the caller, still inside its own handler: it goes
    // once control is back in the event loop.
    if (m_photoView) {
        m_photoView->Window()->hide();
        // release() empties m_photoView at once, so code that runs from here on sees no viewer and
        // makes a new one when needed. The window itself lives until the event loop deletes it.
        m_photoView.release()->Window()->deleteLater();
    }
}

void COrvantaDlg::DropFontView()
{
    if (CFontView* view = m_fontView) {
        // Cleared before the window hides, so that whatever runs because of the hiding already
        // finds no font browser.
        m_fontView = nullptr;
        view->hide();
        view->deleteLater();
    }
}

// True means that the current folder has something to show, pictures or fonts; the caller then
// finds out which from the count of the list. Quiet suppresses the notices, not the checks.
bool COrvantaDlg::PrepareList(bool quiet)
{
    const QString folder = GetCurrentFolder();
    if (folder.isEmpty()) {
        if (!quiet)
            ShowNotice(this, QStringLiteral("这是Windows虚拟文件夹！不能从中获取图片信息！"),
                       MB_ICONINFORMATION);
        return false;
    }
    // The folder already open in the viewer or the font browser is not read again, which also
    // keeps the list's current entry where it is.
    if (m_photoView && m_photoView->GetFolder() == folder && m_photoList.GetCount() > 0)
        return true;
    if (m_fontView && m_fontFolder.GetFolder() == folder && m_fontFolder.HoldsFonts())
        return true;
    // The order counts: the load sets m_folderHasFonts, which is read after it. A folder with 0
    // pictures and 3 usable fonts gives false from the load but true for the flag, so this method
    // returns true and OpenCurrentFolder, seeing a count of 0, opens the font browser.
    if (!LoadCurrentFolder(false) && !m_folderHasFonts) {
        if (!quiet)
            ShowNotice(this, kNothingToShow, MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Chooses what to show in this order: the installed fonts for the font folder, the font browser
// for a folder without pictures, the picture remembered for the folder, and last the first picture
// of the list.
bool COrvantaDlg::OpenCurrentFolder(bool quiet)
{
    const QString folder = GetCurrentFolder();
    if (folder == GetFontsFolder()) {
        OpenFontView();
        ShowDialog(SW_HIDE);
        return true;
    }
    if (!PrepareList(quiet))
        return false;
    if (m_photoList.GetCount() == 0) {
        OpenFontView();
        ShowDialog(SW_HIDE);
        return true;
    }
    const QString remembered = m_photoHistory.GetLastPhoto(folder);
    if (!remembered.isEmpty()) {
        QString title;
        QString ext;
        SplitTitleAndExt(remembered, title, ext);
        // The remembered picture may have been removed or filtered out since; the first entry is
        // taken then.
        if (m_photoList.FindEntry(title, ext))
            return OpenFolder(folder, title, ext, kOpenAsIs);
    }
    return OpenFolder(folder, m_photoList.GetBaseName(1), m_photoList.GetExt(1), kOpenAsIs);
}

// end tells which end of the list stopped the step: 1 the first picture, 2 the last; another value
// shows no message. A result that is neither kNoMove nor kMoved is told only when notice is set.
// The return value is 0 in every case.
int COrvantaDlg::ShowNavigationResult(int result, int end, bool notice)
{
    if (!m_photoView)
        return 0;
    if (result == CPhotoList::kNoMove) {
        if (end == 1 || end == 2)
            m_photoView->ShowTransientMessage(end == 1 ? QStringLiteral("第一张")
                                                       : QStringLiteral("最后一张"),
                                              kMessageMs, kMessageColour);
    } else if (result == CPhotoList::kMoved) {
        m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
    } else if (notice) {
        m_photoView->ShowTransientMessage(QStringLiteral("不存在待发送的图片列表"), kMessageMs,
                                          kMessageColour);
    }
    m_photoView->Window()->update();
    return 0;
}

// The folder joins the back and forward history and the history tree, but does not become the
// current folder, and the photo list stays where it is.
void COrvantaDlg::RecordOutputFolder(const QString& folder)
{
    PushHistory(folder, false);
    m_historyTree->AddFolder(folder, false);
}

bool COrvantaDlg::OpenDroppedFiles(const QStringList& paths)
{
    // During a slideshow a drop is refused without a beep. Otherwise the first path that resolves
    // decides the result: if the second of three does, the third is not looked at, even when
    // opening the second fails.
    if (IsSlideshowRunning())
        return false;
    for (const QString& path : paths) {
        OpenTarget target;
        if (ResolveOpenTarget(path, m_pictureFilter, target))
            return OpenFolder(target.folder, target.name, target.ext, kOpenAdmitExtension);
    }
    platform::Beep();
    return false;
}

// Trees.

void COrvantaDlg::GoToHistoryFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    SetCurrentFolderValue(folder);
    // The shell tree's signals are left on here, unlike the history tree's below: its selection
    // notice leads to OnShellSelChanged, which loads the folder. This method loads nothing itself,
    // so with the notice blocked the list would stay on the folder before.
    m_shellTree->SelectPath(folder);
    {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->SelectPath(folder);
    }
    RefreshBackForward();
}

// The hidden tree is not kept in step with every change of folder, so the one taking over selects
// the current folder before it is shown, with its signals blocked because the folder is already
// loaded.
void COrvantaDlg::ShowTree(bool shell)
{
    const QString folder = GetCurrentFolder();
    if (!shell) {
        {
            const QSignalBlocker blocker(m_historyTree);
            m_historyTree->AddFolder(folder, true);
        }
        m_trees->setCurrentWidget(m_historyTree);
        m_backButton->setEnabled(false);
        m_forwardButton->setEnabled(false);
        m_upButton->setEnabled(false);
        m_historyButton->setToolTip(QStringLiteral("关闭历史面板"));
        m_historyTree->setFocus();
        return;
    }
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->SelectPath(folder);
    }
    m_trees->setCurrentWidget(m_shellTree);
    m_upButton->setEnabled(true);
    m_historyButton->setToolTip(QStringLiteral("打开历史面板"));
    // After the switch, as the state of the buttons depends on which tree shows.
    RefreshBackForward();
    m_shellTree->setFocus();
}

void COrvantaDlg::OnShellSelChanged(const QString& path)
{
    // An empty path, which a virtual folder gives, becomes the current folder too; PrepareList
    // explains it to the user if a command then needs pictures. The list is not touched for it.
    SetCurrentFolderValue(path);
    if (path.isEmpty())
        return;
    if (!platform::IsFolder(path)) {
        // A missing disc is the status thread's to tell.
        if (IsOnRemovableMedia(path))
            return;
        ShowNotice(this, kFolderGone, MB_ICONEXCLAMATION);
        OnRefresh();
        return;
    }
    PushHistory(path, false);
    LoadCurrentFolder(true);
    // After the load, because without a remembered picture the first entry of the fresh list is
    // the one asked for.
    PreloadFirstPicture();
}

// Notices from the history tree while it is hidden are ignored. A folder chosen here is loaded but
// not pushed on the back and forward history, whose buttons are disabled beside this tree.
void COrvantaDlg::OnHistorySelChanged(const QString& path)
{
    if (IsShellTreeShown())
        return;
    SetCurrentFolderValue(path);
    LoadCurrentFolder(true);
    PreloadFirstPicture();
}

void COrvantaDlg::OnFolderRenamed(const QString& path)
{
    // The renamed folder is the one selected, which is the current folder.
    const QString oldPath = GetCurrentFolder();
    SetCurrentFolderValue(path);
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->Refresh();
        m_shellTree->SelectPath(path);
    }
    {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->Rebuild(path);
    }
    PushHistory(path, false);
    // The load's own attempt to keep the picture fails here, since the viewer still names the old
    // folder and the list the new one. Hence the second attempt after it, with the old path.
    LoadCurrentFolder(true);
    // The viewer's picture went along with its folder: it stays current
    // under the folder's new name.
    KeepShownPictureCurrent(oldPath);
}

// Drops and the double click on the preview.

void COrvantaDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void COrvantaDlg::dropEvent(QDropEvent* event)
{
    const QStringList paths = DroppedLocalFiles(event->mimeData());
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}

void COrvantaDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && GetIconRect().contains(event->position().toPoint()) &&
        UpdateResult() == CUpdateCheck::kNewer) {
        // A newer version is known: the icon leads to the download page.
        OpenOrTell(this, QString::fromLatin1(kDownloadPageUrl));
        return;
    }
    // The event's position is in the dialog's coordinates, while rect() is in the placeholder's
    // own, so the point is mapped before the test. A status text in the preview does not react:
    // the kind has to be kPreviewPicture.
    const QPoint point = m_previewPlaceholder->mapFrom(this, event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_previewPlaceholder->rect().contains(point) &&
        m_previewKind == kPreviewPicture) {
        if (PrepareList(false)) {
            // A new random entry is drawn, which need not be the one in the preview.
            m_photoList.SetCurrent(m_photoList.GetRandomIndex());
            m_exitButton->setEnabled(true);
            OpenPhotoView();
        } else {
            platform::Beep();
        }
        return;
    }
    CSkinDialog::mouseDoubleClickEvent(event);
}

// Registered messages.

bool COrvantaDlg::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        // The icon tells the update status.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (GetIconRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), UpdateText(), this, GetIconRect());
            return true;
        }
    }
    // From here on the event is a registered message, which is what allows the cast to
    // CMessageEvent. One that matches no branch is accepted as well and does not reach the base
    // class.
    if (!IsRegisteredMessage(type))
        return CSkinDialog::event(event);
    const auto* message = static_cast<CMessageEvent*>(event);
    if (type == WM_VIEW_CLOSE) {
        OnViewClose();
    } else if (type == WM_VIEW_START) {
        StartSlideshow(QStringLiteral("启动幻灯片放映"));
    } else if (type == WM_VIEW_STOP) {
        OnViewStop();
    } else if (type == WM_VIEW_REFRESH) {
        OnViewRefresh(message->WParam(), message->LParam());
    } else if (type == WM_VIEW_CFG_CHANGE) {
        RebuildPictureFilter();
    } else if (type == WM_MAIN_HIDE) {
        ShowDialog(SW_HIDE);
    } else if (type == WM_MAIN_SHOW) {
        OnMainShow();
    } else if (type == WM_VIEW_HISTROY_PREV) {
        OnHistoryPrevNext(false);
    } else if (type == WM_VIEW_HISTROY_NEXT) {
        OnHistoryPrevNext(true);
    } else if (type == WM_VIEW_HISTROY_UP) {
        OnHistoryUp();
    }
    event->accept();
    return true;
}

void COrvantaDlg::OnViewClose()
{
    // The sender may be the very window that goes; both Drop methods only hide it now and put off
    // the deletion.
    DropPhotoView();
    DropFontView();
    m_exitButton->setText(QStringLiteral("退出(&Q)"));
    ShowDialog(SW_SHOW);
}

void COrvantaDlg::OnViewStop()
{
    // Without a viewer the message is ignored, and the slideshow state is not touched.
    if (!m_photoView)
        return;
    m_photoView->ShowTransientMessage(QStringLiteral("停止幻灯片放映"), kMessageMs, kMessageColour);
    StopSlideshow();
}

// Brings the font browser and the viewer up to date after a change in the folder. again is 1 when
// the picture is to be opened anew although it stays the same; index is the position to go to when
// the shown picture can no longer be followed, 0 for none.
void COrvantaDlg::OnViewRefresh(qintptr again, qintptr index)
{
    RebuildPictureFilter();
    if (m_fontView) {
        if (m_fontFolder.Refresh() == CFontFolder::kRefreshFailed) {
            m_folderHasFonts = false;
            ShowNotice(m_fontView, kNothingToShow, MB_ICONINFORMATION);
            DropFontView();
            m_exitButton->setText(QStringLiteral("退出(&Q)"));
            ShowDialog(SW_SHOW);
        } else if (m_fontView) {
            m_fontView->update();
        }
    }
    if (!m_photoView)
        return;
    const int result = m_photoList.Refresh();
    if (result == 0) {
        ShowNotice(m_photoView->Window(), kNothingToShow, MB_ICONINFORMATION);
        // Tested again, as the viewer may have gone while the notice was up.
        if (m_photoView)
            m_photoView->RequestClose();
        return;
    }
    // The list follows the picture on screen: found by its name, or under
    // the new name a rename gave it.
    const bool follows =
        m_photoView->IsShowingBackup() ? result == 1 : m_photoView->MakeShownFileCurrent();
    // The picture on screen is still in the list and is now its current one. It is opened anew
    // only when again is 1; otherwise a repaint is enough.
    if (follows) {
        if (again == 1)
            m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                     m_photoList.GetCurrentExt(), true);
        m_photoView->Window()->update();
        return;
    }
    // With index 5, entry 5 takes the place of the lost picture; with 0 the entry the refresh left
    // current is shown.
    if (index != 0)
        m_photoList.SetCurrent(static_cast<int>(index));
    m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                             m_photoList.GetCurrentExt(), again == 1);
    m_photoView->Window()->update();
}

void COrvantaDlg::OnMainShow()
{
    // A dialog open over the viewer acts on the picture it named: what a
    // second start hands over waits until the dialog has gone.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this) {
        // One connection for each dialog waited for: two hand-offs during the same dialog give one
        // WM_MAIN_SHOW when it is destroyed, and the path is read from the profile only then. The
        // pointer is a QPointer and clears itself with the dialog, so a later dialog at the same
        // address is not mistaken for it.
        if (m_handOffWait != modal) {
            m_handOffWait = modal;
            connect(modal, &QObject::destroyed, this,
                    [this] { PostRegisteredMessage(this, WM_MAIN_SHOW); });
        }
        return;
    }
    // The other instance wrote the value in its own process.
    CProfile::Sync();
    // The other instance made it absolute: quotes in it are the name's own.
    QString path = CProfile::GetString(QStringLiteral("AnotherPhoto"));
    // An empty value, a path that does not split and a file that cannot be opened all end in the
    // dialog being shown; only a successful open keeps it hidden.
    if (!path.isEmpty()) {
        if (IsSlideshowRunning())
            StopSlideshow();
        path = QFileInfo(path).absoluteFilePath();
        QString folder;
        QString title;
        QString ext;
        if (SplitViewablePath(path, folder, title, ext) &&
            OpenFolder(folder, title, ext, kOpenAdmitExtension)) {
            PostRegisteredMessage(this, WM_MAIN_HIDE);
            return;
        }
    }
    ShowDialog(SW_SHOW);
}

void COrvantaDlg::OnHistoryPrevNext(bool next)
{
    // At the end of the history nothing happens. The question below is for the other case, where a
    // step is possible but no folder that way has a picture the filter lets through.
    if (next ? !m_folderHistory.CanGoNext() : !m_folderHistory.CanGoPrev())
        return;
    const QString folder = next ? m_folderHistory.GoNextViewedFolder(m_pictureFilter)
                                : m_folderHistory.GoPrevViewedFolder(m_pictureFilter);
    if (folder.isEmpty()) {
        QWidget* owner = m_photoView ? m_photoView->Window() : this;
        if (ShowMessageDlg(owner, kHistoryEmptyQuestion, QStringLiteral("请注意！"),
                           MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL) {
            if (m_photoView)
                m_photoView->RequestClose();
        } else if (m_photoView) {
            m_photoView->Window()->activateWindow();
        }
        return;
    }
    OpenHistoryFolder(folder, true);
}

void COrvantaDlg::SelectInTrees(const QString& folder)
{
    // Both blockers hold until the method returns. A notice from the shell tree would push the
    // folder on the history and load it, in the middle of the caller's own work.
    const QSignalBlocker shellBlocker(m_shellTree);
    const QSignalBlocker historyBlocker(m_historyTree);
    m_shellTree->SelectPath(folder);
    m_historyTree->SelectPath(folder);
}

void COrvantaDlg::OpenHistoryFolder(const QString& folder, bool fromViewer)
{
    SetCurrentFolderValue(folder);
    SelectInTrees(folder);
    RefreshBackForward();
    // The viewer is tested after the open, not before: a folder with fonts alone opens the font
    // browser, and that drops the viewer.
    if (OpenCurrentFolder(false) && fromViewer && m_photoView) {
        m_photoView->ShowTransientMessage(folder, kMessageMs, kMessageColour);
        m_photoView->Window()->activateWindow();
    }
}

void COrvantaDlg::OnHistoryUp()
{
    const QString parent = GetParentFolder(GetCurrentFolder());
    // The parent is tried on a list of its own, so that the dialog's list, its current folder and
    // the viewer stay untouched when the parent turns out to have no pictures. Fonts do not count
    // here. At the top of a drive or tree the parent is empty and nothing is loaded.
    CPhotoList list;
    list.SetExtensionFilter(m_pictureFilter);
    list.WatchFolder(parent);
    if (parent.isEmpty() || !list.Load()) {
        platform::Beep();
        // The viewer stays where it was: it says why.
        if (m_photoView)
            m_photoView->ShowTransientMessage(QStringLiteral("没有发现上一级目录或其中没有图片！"),
                                              kMessageMs, kMessageColour);
        return;
    }
    PushHistory(parent, false);
    // With the list already on the parent, the unforced load that follows in PrepareList keeps the
    // filter instead of rebuilding it.
    m_photoList.WatchFolder(parent);
    OpenHistoryFolder(parent, true);
}

// The status thread.

void COrvantaDlg::StatusThreadProc(StatusSync& sync)
{
    // The dialog is touched only with sync.lock held and stop not set; the
    // lock is let go only for work on copies (a folder check, a decode), after
    // which stop says whether the dialog is still there.
    QString shownPath;
    std::unique_lock lock(sync.lock);
    const QString fontsFolder = GetFontsFolder();
    while (!sync.stop) {
        // The state is copied while the lock is held, and the choice, which may have to ask a slow
        // file system, works on the copy alone.
        MainStatusInput input;
        input.slideshowRunning = m_slideshowRunning;
        input.toolBusy = m_toolBusy;
        input.currentFolder = GetCurrentFolder();
        input.fontsFolder = fontsFolder;
        input.canBrowse = m_canBrowse;
        lock.unlock();
        const MainStatus status = ChooseMainStatus(input);
        lock.lock();
        if (sync.stop)
            return;
        if (status.kind == MainStatus::kText) {
            // Forgotten because the text replaces the picture in the preview: the same picture
            // chosen next has to be sent again.
            shownPath.clear();
            QMetaObject::invokeMethod(
                this, [this, status] { ApplyStatus(status); }, Qt::QueuedConnection);
        } else if (status.kind == MainStatus::kFolderGone) {
            // At most one notice is under way. The flag stays set until OnFolderGone has finished,
            // so the turns in between, about one a second, queue nothing more.
            if (!m_folderNoticePending.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this] { OnFolderGone(); }, Qt::QueuedConnection);
        } else if (status.kind == MainStatus::kRandomPicture) {
            QString folder;
            QString name;
            QString ext;
            if (!m_photoList.PickRandomEntry(folder, name, ext)) {
                shownPath.clear();
                const MainStatus none =
                    m_folderHasFonts
                        ? MainStatus{MainStatus::kText, kBrowsableFonts, kBrowsableFontsIcon}
                        : MainStatus{MainStatus::kText, kNoVisiblePictures, kNoVisiblePicturesIcon};
                QMetaObject::invokeMethod(
                    this, [this, none] { ApplyStatus(none); }, Qt::QueuedConnection);
            } else {
                const QString path = JoinFolderPath(folder, name + u'.' + ext);
                // A picture drawn twice in a row is not decoded again; in a folder with a single
                // picture this saves a decode every turn.
                if (path != shownPath) {
                    const QSize size(240, 180);
                    lock.unlock();
                    const QImage image = CPictureBox::DecodeFile(path, &size, true);
                    lock.lock();
                    if (sync.stop)
                        return;
                    shownPath = path;
                    // Widgets may be touched only on the dialog's thread, so the image and its
                    // path travel there as copies in a queued call.
                    QMetaObject::invokeMethod(
                        this, [this, image, path] { ApplyPreviewPicture(image, path); },
                        Qt::QueuedConnection);
                }
            }
        }
        // Two waits of 500 ms make a turn of about a second, with the icon toggled halfway through
        // when a newer version is known. The waits let go of the lock and end early once stop is
        // set.
        if (sync.wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return sync.stop; }))
            break;
        if (UpdateResult() == CUpdateCheck::kNewer)
            QMetaObject::invokeMethod(
                this, [this] { ToggleWindowIcon(); }, Qt::QueuedConnection);
        sync.wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return sync.stop; });
    }
}

void COrvantaDlg::StartStatusThread()
{
    m_status = std::make_shared<StatusSync>();
    // The thread holds its own reference to the sync state, so the lock and the flags stay valid
    // even when the dialog is gone.
    m_statusThread = std::thread([this, sync = m_status] {
        StatusThreadProc(*sync);
        // The lock taken inside StatusThreadProc has been released by its return; a std::mutex may
        // not be locked twice by one thread. done is set under the lock, so the waiter in
        // StopStatusThread cannot miss it.
        std::lock_guard lock(sync->lock);
        sync->done = true;
        sync->wake.notify_all();
    });
}

void COrvantaDlg::StopStatusThread()
{
    // Not joinable when the thread was never started or was already joined or detached, so a
    // second call does nothing.
    if (!m_statusThread.joinable())
        return;
    std::unique_lock lock(m_status->lock);
    m_status->stop = true;
    m_status->wake.notify_all();
    // The wait gives the lock back, which the thread needs to notice stop and to set done. It
    // lasts at most the 3 seconds of kStatusStopDeadline.
    const bool done =
        m_status->wake.wait_for(lock, kStatusStopDeadline, [this] { return m_status->done; });
    lock.unlock();
    if (done) {
        m_statusThread.join();
        return;
    }
    // Held in a call that does not return (a file system that no longer
    // answers): closing does not wait for it, and it touches nothing of ours
    // once it wakes, as stop is set.
    qWarning("The status thread did not stop; leaving it behind.");
    // A std::thread destroyed while still joinable ends the whole program, so the handle has to be
    // detached when the thread is not joined.
    m_statusThread.detach();
}

void COrvantaDlg::ApplyStatus(const MainStatus& status)
{
    // The status thread sends the same status turn after turn; the trace, the kind and the repaint
    // follow only when SetMessage returns true.
    if (m_previewBox->SetMessage(status.text, status.icon)) {
        TraceText(status.text);
        m_previewKind = kPreviewStatus;
        m_previewBox->update();
    }
}

void COrvantaDlg::ApplyPreviewPicture(const QImage& image, const QString& path)
{
    // The call was queued, and the dialog may have hidden since the picture was decoded.
    if (!isVisible())
        return;
    if (m_previewBox->ShowImage(image, path)) {
        m_previewKind = kPreviewPicture;
        m_previewBox->update();
    }
}

void COrvantaDlg::ToggleWindowIcon()
{
    // The flag flips even when the icon cannot be loaded; the icon shown then stays until the next
    // turn tries the other one.
    m_blinkIcon = !m_blinkIcon;
    const QPixmap icon = LoadResourceIcon(m_blinkIcon ? 285 : 128);
    if (icon.isNull())
        return;
    SetIcon(icon);
    update(GetIconRect());
}

void COrvantaDlg::OnFolderGone()
{
    // Checked again because the report was queued: the folder may be back, another one may be
    // current, or a name may be being edited in the tree, which the refresh would disturb.
    if (isVisible() && !IsTreeEditing() && !platform::IsFolder(GetCurrentFolder())) {
        ShowNotice(this, kFolderGone, MB_ICONEXCLAMATION);
        OnRefresh();
    }
    // Cleared last, after the notice has closed, so that the status thread cannot queue a second
    // one behind it. If the checks above failed and the folder is still missing, a later turn
    // reports it again.
    m_folderNoticePending = false;
}
