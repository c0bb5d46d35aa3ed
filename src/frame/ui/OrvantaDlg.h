#pragma once

#include "base/ui/SkinDialog.h"
#include "browser/FolderHistory.h"
#include "browser/PhotoHistory.h"
#include "browser/PhotoList.h"
#include "fonts/FontFolder.h"
#include "fonts/ui/FontView.h"
#include "fonts/ui/FontViewHost.h"
#include "frame/MainStatus.h"
#include "platform/ScreenSaverInhibit.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CHistoryTreeCtrl;
class CViewerWindow;
class CPictureBox;
class CShellTreeCtrl;
class QEventLoop;
class QPushButton;
class QStackedWidget;
class CImageButton;

// The main dialog: the folder trees, a preview of a random picture of the
// current folder, the navigation and command buttons; it owns the photo
// list of the current folder, the viewer, the font model of the current
// folder and the font browser. Its modal loop is the program's main loop; it
// hides while the viewer or the font browser shows.
class COrvantaDlg : public CSkinDialog, public CFontViewHost
{
    Q_OBJECT

public:
    // Control numbers (also the widgets' object names, see below).
    static constexpr int IDC_SHELL_TREE = 1001;
    static constexpr int IDC_EXIT = 1002;
    static constexpr int IDC_GROUP = 1010;
    static constexpr int IDC_BROWSE = 1011;
    static constexpr int IDC_SLIDESHOW = 1012;
    static constexpr int IDC_OPTIONS = 1013;
    static constexpr int IDC_JUMP = 1014;
    static constexpr int IDC_PREVIEW = 1060;
    static constexpr int IDC_UP = 1068;
    static constexpr int IDC_BACK = 1123;
    static constexpr int IDC_FORWARD = 1124;
    static constexpr int IDC_HISTORY = 1125;
    static constexpr int IDC_HISTORY_TREE = 1126;
    static constexpr int IDC_PIN = 1173;
    static constexpr int ID_APP_ABOUT = 32786;
    static constexpr int ID_REFRESH = 32772;
    static constexpr int ID_APP_EXIT = 32788;
    // Show commands.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;
    // OpenFolder flags.
    static constexpr int kOpenAsIs = 0;
    static constexpr int kOpenRebuildFilter = 1;
    static constexpr int kOpenAdmitExtension = 2;
    // Preview kinds.
    static constexpr int kPreviewNothing = 0;
    static constexpr int kPreviewPicture = 1;
    static constexpr int kPreviewStatus = 2;

    explicit COrvantaDlg(const QString& commandLine, QWidget* parent = nullptr);
    ~COrvantaDlg() override;

    // Starts reading the list of the folder a dialog made with this command
    // line opens on, on a thread of its own, so that a large folder is read
    // while the program starts.
    static void ReadOpeningFolderAhead(const QString& commandLine);

    // The main dialog of the running program (the application's main
    // window), through which the viewer, the tools and the options reach the
    // photo list; null when there is none.
    static COrvantaDlg* Instance();

    // Runs the dialog modally; its loop is the program's main loop.
    int DoModal();
    // The end of the user's session: a running slideshow is stopped, the
    // viewer closed and the dialog closed; true (the session may end).
    Q_INVOKABLE bool OnQueryEndSession();
    bool ShowDialog(int showCommand);
    QWidget* GetHostWindow() { return this; }
    void SetToolBusy(bool busy) { m_toolBusy = busy; }
    QString GetCurrentFolder() const;
    CPhotoList& GetPhotoList() { return m_photoList; }
    CViewerWindow* GetPhotoView() const { return m_photoView.get(); }
    CFontFolder& GetFontFolder() override { return m_fontFolder; }
    // The font model over the current folder, listed now when it holds another.
    CFontFolder& CurrentFontFolder();
    CFontView* GetFontView() const { return m_fontView; }
    bool IsSlideshowRunning() const { return m_slideTimer != 0; }
    CPhotoHistory& GetPhotoHistory() { return m_photoHistory; }
    CFolderHistory& GetFolderHistory() { return m_folderHistory; }
    CHistoryTreeCtrl* GetHistoryTree() const { return m_historyTree; }
    CShellTreeCtrl* GetShellTree() const { return m_shellTree; }
    const CExtensionSet& GetPictureFilter() const { return m_pictureFilter; }
    CPictureBox* GetPreviewBox() const { return m_previewBox; }
    int GetPreviewKind() const { return m_previewKind; }
    int GetShowState() const { return m_showState; }
    bool IsPinned() const { return m_pinned; }
    bool IsShellTreeShown() const;

    // Browsing.
    bool OpenFolder(const QString& folder, const QString& name, const QString& ext, int flags);
    bool OpenPath(const QString& path, int flags);
    void OpenPhotoView() override;
    bool OpenPhotoViewAt(int index);
    // Shows the current folder's fonts (the installed fonts for the user's
    // font folder) in the font browser, closing the viewer.
    void OpenFontView();
    bool OpenFontBrowser() override;
    bool OpenCurrentFolder(bool quiet);
    bool PrepareList(bool quiet);
    bool LoadCurrentFolder(bool force);
    // The current folder's list read on a thread; the list waits for it.
    void LoadCurrentFolderInBackground();
    bool IsListBeingRead() const override { return m_listBeingRead; }
    void PreloadFirstPicture();
    int ShowNavigationResult(int result, int end, bool notice);
    bool PushHistory(const QString& folder, bool replace);
    bool SetCurrentFolder(const QString& folder);
    // Opens the first usable dropped file; a beep when none is.
    bool OpenDroppedFiles(const QStringList& paths);
    void RecordOutputFolder(const QString& folder) override;

    // Commands.
    void OnBrowse();
    void OnStopOrClose();
    void OnSlideshow();
    void OnOptions();
    void OnJump();
    void OnBack();
    void OnForward();
    void OnUp();
    void OnSwitchTree();
    void OnPin();
    void OnAbout();
    void OnRefresh();
    // One tick of the slideshow timer.
    void OnSlideTimer();

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public Q_SLOTS:
    // Enter never ends the dialog.
    void accept() override {}
    void reject() override;

private:
    void BuildControls();
    void OnInitDialog();
    void StartSlideshow(const QString& message);
    void StopSlideshow();
    void RebuildPictureFilter();
    void RefreshBackForward();
    void GoToHistoryFolder(const QString& folder);
    void ShowTree(bool shell);
    void FocusVisibleTree();
    void UpdateExitText();
    void ApplyPin();
    void OnShellSelChanged(const QString& path);
    void OnHistorySelChanged(const QString& path);
    void OnFolderRenamed(const QString& path);
    // The picture the viewer shows, as the list names it; false when none
    // is (no viewer, or its backup copy shown).
    bool GetShownPicture(QString& folder, QString& name, QString& ext) const;
    // After a load: when the viewer shows a picture of shownFolder (the
    // list's folder when empty), that picture is the list's current one.
    void KeepShownPictureCurrent(const QString& shownFolder = {});
    // Escape: the dialog hides and the viewer goes on, its picture the
    // list's current one.
    void ReturnToViewer();
    void OpenHistoryFolder(const QString& folder, bool fromViewer);
    // Both trees select the folder, without their selection notices.
    void SelectInTrees(const QString& folder);
    // The list watches the folder, its filter rebuilt or the picture's
    // extension admitted as the OpenFolder flags say.
    void WatchFolderFor(const QString& folder, const QString& ext, int flags);
    // The start on a picture: the viewer shows it at once and the list is
    // read after, on a thread of its own. False, with nothing done, for a
    // file that is no picture of the list (a font, a folder named like a
    // picture), which the ordinary way opens.
    bool OpenPictureFirst(const QString& folder, const QString& name, const QString& ext);
    // The viewer shows that picture of the list's folder.
    void ShowInViewer(const QString& folder, const QString& name, const QString& ext);
    // Reads the watched folder's list on a thread of its own; the picture
    // named, when there is one, is made current before the list is let go,
    // and the viewer learns that the list is there.
    void ReadListInBackground(const QString& shownName = {}, const QString& shownExt = {});
    void ShowContextMenu(const QPoint& position);
    QWidget* VisibleTree() const;
    bool IsTreeEditing() const;
    void SetCurrentFolderValue(const QString& folder);
    // The font model takes the folder's font files (the installed fonts for
    // the user's font folder).
    void LoadFontModel(const QString& folder, const QStringList& fontFiles);
    // The viewer or the font browser goes, without the dialog showing.
    void DropPhotoView();
    void DropFontView();
    // Registered messages.
    void OnViewClose();
    void OnViewStop();
    void OnViewRefresh(qintptr again, qintptr index);
    void OnMainShow();
    void OnHistoryPrevNext(bool next);
    void OnHistoryUp();
    // The status thread and what it hands back to this thread.
    // The status thread's stop state; shared with the thread, so that it
    // outlives the dialog should the thread be left behind at shut-down.
    struct StatusSync
    {
        std::mutex lock;
        std::condition_variable wake;
        bool stop = false;
        bool done = false;
    };
    static constexpr std::chrono::milliseconds kStatusStopDeadline{3000};
    void StartStatusThread();
    void StatusThreadProc(StatusSync& sync);
    void StopStatusThread();
    void ApplyStatus(const MainStatus& status);
    void ApplyPreviewPicture(const QImage& image, const QString& path);
    void ToggleWindowIcon();
    void OnFolderGone();
    // Seams for the tools that come with their own issues.
    void RunOptionsSheet();
    void RunJumpDialog();
    void RunAboutDialog(int page);

    bool m_firstActivation = true;
    QEventLoop* m_mainLoop = nullptr;
    QString m_commandLine;
    CShellTreeCtrl* m_shellTree = nullptr;
    CHistoryTreeCtrl* m_historyTree = nullptr;
    CPhotoHistory m_photoHistory;
    CPhotoList m_photoList;
    CExtensionSet m_pictureFilter;
    std::unique_ptr<CViewerWindow> m_photoView;
    int m_slideTimer = 0;
    bool m_startHidden = false;
    // The viewer shows the start's picture while its list is read.
    bool m_listBeingRead = false;
    // The screen saver waits while a slideshow runs.
    platform::CScreenSaverInhibit m_screenSaver;
    CFontFolder m_fontFolder;
    std::atomic<bool> m_folderHasFonts{false};
    QPointer<CFontView> m_fontView;
    // The modal dialog a second start's hand-off waits for.
    QPointer<QWidget> m_handOffWait;
    CFolderHistory m_folderHistory;
    CImageButton* m_backButton = nullptr;
    CImageButton* m_forwardButton = nullptr;
    CImageButton* m_upButton = nullptr;
    CImageButton* m_historyButton = nullptr;
    CImageButton* m_pinButton = nullptr;
    bool m_pinned = false;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_slideshowButton = nullptr;
    QPushButton* m_jumpButton = nullptr;
    QStackedWidget* m_trees = nullptr;
    QWidget* m_previewPlaceholder = nullptr;
    CPictureBox* m_previewBox = nullptr;
    std::atomic<int> m_previewKind{kPreviewNothing};
    QRect m_previewRect;
    mutable std::mutex m_folderLock;
    QString m_currentFolder;
    std::atomic<bool> m_toolBusy{false};
    std::atomic<bool> m_slideshowRunning{false};
    std::atomic<bool> m_canBrowse{false};
    std::atomic<bool> m_folderNoticePending{false};
    int m_showState = SW_HIDE;
    // The status thread.
    std::thread m_statusThread;
    std::shared_ptr<StatusSync> m_status;
    bool m_blinkIcon = false;
};
