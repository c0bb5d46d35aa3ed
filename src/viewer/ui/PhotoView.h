#pragma once

#include "batch/FileUndoStore.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "viewer/InfoText.h"
#include "viewer/ViewerKeyMap.h"
#include "viewer/ui/PictureBox.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

class CCropTracker;
class CExifInfo;
class CHistogramWnd;
class CInfoOverlayWnd;
class CPhotoList;
class CViewerHost;
struct ViewerCommandRow;
class QFontMetrics;
class QMenu;

// The full-screen picture viewer over the main dialog's photo list. It shows
// the current picture, keeps it fresh when the file changes on disk (a watch
// thread), draws the name line, status tags, transient messages and the
// pixel readout over it, owns the shooting-information band and the undo
// stores, and is driven almost entirely from the keyboard: a key map, the
// accelerator table and the command table (viewer/ui/ViewerCommandTable.cpp).
class CPhotoView : public CPictureBox
{
    Q_OBJECT

public:
    // The command that leaves the viewer (Esc).
    static constexpr int kCloseCommand = 133;
    static constexpr int kMessageMs = 1500;

    explicit CPhotoView(CViewerHost* host);
    ~CPhotoView() override;

    // Shows that picture; false when nothing new could be shown. A file that
    // is shown already and unchanged on disk is kept unless force is set.
    bool OpenPicture(const QString& folder, const QString& name, const QString& ext, bool force);
    // A short message in the middle of the screen that disappears after
    // durationMs (callers pass 1500 ms and red unless told otherwise).
    bool ShowTransientMessage(const QString& text, int durationMs, const QColor& colour);
    // The transient message on screen now; empty once it expired.
    QString GetTransientMessage() const;
    QString GetFolder() const { return GetShownFolder(); }
    QString GetFullPath() const;
    // 0 off, 1 shown, 2 shown when the mouse reaches the bottom.
    void SetInfoMode(int mode);
    // Mode 2 without touching the band (it stays until the mouse moves).
    void SetInfoModeOnly(int mode) { m_infoMode = mode; }
    int GetInfoMode() const { return m_infoMode; }
    void SetInfoFont(const QFont& font, const QColor& colour);
    // The name line's font and colour, and whether it is drawn.
    void SetNameFont(const QFont& font, const QColor& colour);
    void SetShowNameLine(bool show);
    bool IsNameLineShown() const { return m_showNameLine; }
    QFont GetNameFont() const { return m_nameFont; }
    QColor GetNameColour() const { return m_nameColour; }
    // The histogram window shown or hidden as the options want it.
    void SetHistogramShown(bool show);
    bool IsHistogramShown() const;
    // Shows the picture again at the opening zoom the options chose.
    void ReapplyOpeningZoom() { SetZoomMode(OpeningZoom()); }
    // Shows or hides the histogram window.
    void OnHistogram();
    // Runs a command of the command table (viewer/ui/ViewerCommandTable.cpp):
    // its guards, then its handler; one that is not built yet says so.
    void OnCommand(int id);
    // Whether the command does its work in this build.
    static bool HasCommandHandler(int id);
    // Runs the guards of a command (viewer_guard bits); false when one
    // refused, having said why.
    bool PassesGuards(unsigned guards);
    // Leaves the viewer whatever mode it is in: the main dialog closes it.
    void RequestClose();

    // Edit snapshots for the tools: true when the snapshot could not be made.
    bool PushUndoSnapshot(const QString& path);
    bool PopUndoSnapshot(const QString& path);
    // A backup before a file operation (the photo list's delete).
    bool BackupForUndo(const QString& folder, const QString& name, int kind);
    // The shown file was renamed; newName is the new base name.
    void OnFileRenamed(const QString& newName);
    // Asks the pre-loader for the picture after (1), before (2) the current
    // one, or for the next marked one (3); 0 is taken as 1.
    void PreloadNeighbour(int direction);
    // The picture after the current one in the direction (0 and 1 forward,
    // 2 backward, 3 the next selected one); empty when there is none.
    QString NeighbourPath(int direction);
    QString FollowingPath() override;

    // The guards of the picture commands; each shows its own message.
    bool CanModifyPicture(bool showMessage);
    bool IsEditablePicture(bool showMessage);
    bool EnsureCurrentFileExists();
    void RefuseDuringSlideshow();
    // Around modal dialogs: the band disabled and the cursor shown, then back.
    void HidePanels();
    void RestorePanels();

    // What the shooting-information band says.
    InfoTextInput GetInfoTextInput() const;
    // The band was clicked: the keys stay with the viewer.
    void OnOverlayActivated();

    // The picture commands' hooks: the window that opened the viewer, and
    // whether a command works on the marked pictures (the shown one is marked
    // and at least two are).
    CViewerHost* GetHost() const { return m_main; }
    CPhotoList& List() const;
    bool IsBatchSelection() const;
    // True when another program replaced or removed the picture's file since
    // it was decoded; the viewer then shows what is on disk and says that
    // nothing was saved.
    bool RefuseChangedFile(const CPicture* picture);
    // After an edit: the picture of the photo list is opened again.
    void RefreshAfterEdit();
    // After the shown picture was turned and saved in place (its image turned
    // in memory): it is laid out at its new size and the file is watched at
    // its new time, without decoding it again.
    void ShowTurnedInPlace();
    // While an edit writes the shown file: the watch does not take the
    // edit's own write for another program's (the viewer would decode the
    // file again). Resume with the time Suspend returned when nothing was
    // written; ShowTurnedInPlace and opening a picture resume it as well.
    platform::FileTime SuspendFileWatch();
    void ResumeFileWatch(platform::FileTime time);
    // The backup view's flag, and whether the external editor key asked for
    // the backup first (Ctrl held).
    void SetShowingBackup(bool on) { m_showingBackup = on; }
    bool IsEditorBackupFirst() const { return m_editorBackupFirst; }

    CExifInfo* GetMetadata() const { return m_metadata.get(); }
    CInfoOverlayWnd* GetOverlay() const { return m_overlay; }
    CHistogramWnd* GetHistogramWnd() const { return m_histogram; }
    // Crop mode: the tracker and whether a rectangle is drawn.
    bool IsCropMode() const { return m_cropMode; }
    bool IsCropRectDrawn() const { return m_cropRectDrawn; }
    bool IsCropStarted() const { return m_cropStarted; }
    CCropTracker& GetCropTracker() const { return *m_tracker; }
    int GetTrackerColourIndex() const { return m_trackerColour; }
    CUndoManager& GetUndoManager() { return m_undo; }
    CFileUndoStore& GetFileUndoStore() { return m_fileUndo; }
    bool IsPixelMode() const { return m_pixelMode; }
    bool IsShowingBackup() const { return m_showingBackup; }
    bool IsInactive() const { return m_inactive; }
    // The status tags last painted ("[SEL]" ...); empty when none.
    QString GetTagText() const { return m_tagText; }
    // The name-line texts last painted.
    QString GetNameLine() const { return m_nameSummary + u'\n' + m_nameDetail; }
    // Paints so far, and the command whose handler ran last.
    int PaintCount() const { return m_paintCount; }
    // What the last paints covered, gathered since the last call.
    QRegion TakePaintedRegion();
    int LastCommand() const { return m_lastCommand; }

    // The options sheet lives with the main dialog, above the viewer: the
    // application installs it here. It opens on its default page, or with
    // the chooser of external editor program 1 to 4 open.
    using OptionsSheet = std::function<void(CPhotoView& view, int editProgram)>;
    static void SetOptionsSheet(OptionsSheet sheet);
    // Runs it with the viewer's panels put aside; false when there is none.
    bool RunOptionsSheet(int editProgram);
    // The count message after the marks changed ("已选择%i张图片").
    void SelectionNotice();
    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void BeforeDecode(const QString& path) override;
    void OnPictureReplaced() override;
    void OnScrolled(int dx, int dy) override;

private:
    friend std::span<const ViewerCommandRow> ViewerCommandTable();

    void ShowNotBuiltNotice();
    QString GetShownFolder() const { return CPictureBox::GetFolder(); }
    // Keys.
    bool PreTranslateMessage(QKeyEvent* event);
    ViewerKeyState KeyState() const;
    void StepPictures(int count, bool backward);
    void JumpByInitial(char letter);
    // Navigation, view and marks.
    void Navigate(int result, int end, bool refreshWhenEmpty);
    void Jump(bool moved);
    void OnEscape();
    // Esc, then the whole program closes (its Alt+F4).
    void CloseProgram();
    void OnRefresh();
    void OnZoomStep(bool zoomIn);
    void SetZoomMode(float zoom);
    void OnToggleInfo();
    void OnPixelMode();
    void LeavePixelMode();
    void OnAutoRotate();
    void OnSlideshowStart();
    void OnSlideshowStop();
    void OnShowMain();
    void OnHelp();
    void OnOptions();
    void OnSwitchFonts();
    // Crop mode (PhotoViewCrop.cpp).
    void OnCropCommand();
    void EnterCropMode();
    // Escape in crop mode: a drawn rectangle goes, else crop mode ends.
    void OnCropEscape();
    void OnCropDialog();
    void OnCopyCropArea();
    void MoveCropRect(int dx, int dy);
    bool CropMousePress(QMouseEvent* event);
    bool CropMouseMove(QMouseEvent* event);
    bool CropMouseRelease(QMouseEvent* event);
    void UpdateCropCursor(const QPoint& point);
    void PaintCrop(QPainter& painter);
    QRect CropInfoRect(const QFontMetrics& metrics) const;
    // The histogram window hidden for a mode, and back afterwards.
    bool HideHistogramForMode();
    void RestoreHistogramAfterMode(bool wasVisible);
    void OnMark();
    void SetAllMarks(unsigned mark);
    void InvertMarks();
    void OnRangeStart();
    void OnRangeEnd();
    void OnExportNames();
    void OnHistory(bool next);
    void OnSiblingFolder(bool next);
    void OnFormatNames();
    void OnExifInfo();
    void OnCopyName();
    void OnCopy();
    void OnFileProperties();
    void ShowContextMenu(const QPoint& globalPos);
    void ScrollBy(Qt::Orientation orientation, ScrollCode code, int trackPos = 0);
    // Painting.
    void PaintNameLine(QPainter& painter);
    void PaintTags(QPainter& painter);
    void PaintMessage(QPainter& painter);
    void PaintPixelReadout(QPainter& painter);
    void ComputeNameTexts();
    void ComputeFileTags();
    void StartAnimation();
    QColor PixelColourAt(const QPoint& point) const;
    QRect ReadoutRect() const;
    // The watch thread and what it hands back.
    void WatchThreadProc();
    void StopWatchThread();
    void ExpireMessage(unsigned serial);
    void SetWatchedFile(const QString& path, platform::FileTime time);
    float OpeningZoom() const;
    void UpdateDisplaySizer();

    CViewerHost* m_main;
    QObject* m_mainObject; // its window, for posting from the watch thread
    CUndoManager m_undo;
    std::unique_ptr<CExifInfo> m_metadata;
    CInfoOverlayWnd* m_overlay = nullptr;
    QTimer m_animationTimer;
    QTimer m_cursorTimer;
    bool m_showNameLine = true;
    QFont m_nameFont;
    QColor m_nameColour;
    QFont m_infoFont;
    QColor m_infoColour;
    QFont m_tagFont;
    int m_infoMode = 2;
    // The transient message.
    bool m_messageShown = false;
    QColor m_messageColour;
    QString m_messageText;
    QRect m_messageRect;
    unsigned m_messageSerial = 0;
    bool m_inactive = false;
    bool m_showingBackup = false;
    bool m_editorBackupFirst = false;
    CFileUndoStore m_fileUndo;
    // Pixel readout.
    bool m_pixelMode = false;
    QRect m_readoutBox{0, 0, 156, 31};
    QPoint m_cursor;
    QColor m_pixelColour;
    bool m_histogramWasVisible = false;
    CHistogramWnd* m_histogram = nullptr;
    // Crop mode.
    bool m_cropMode = false;
    bool m_cropRectDrawn = false;
    bool m_cropStarted = false;
    bool m_drawingFirstRect = false;
    bool m_trackerHidden = false;
    bool m_histogramWasVisibleCrop = false;
    int m_trackerColour = 0;
    std::unique_ptr<CCropTracker> m_tracker;
    QPoint m_dragAnchor;
    QPoint m_lastMove;
    bool m_panning = false;
    bool m_backwards = false;
    int m_rangeStart = 0;
    // Name line and tags, kept while the viewer is inactive.
    QString m_nameSummary;
    QString m_nameDetail;
    QString m_fileTags;
    QString m_tagText;
    int m_paintCount = 0;
    QRegion m_painted;
    // Where the name line and the tags were last drawn.
    QRect m_nameRect;
    QRect m_tagRect;
    int m_lastCommand = 0;
    // Watch thread state (guarded by m_watchMutex).
    std::thread m_watchThread;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::atomic<int> m_watchState{0}; // 0 running, 1 stop asked, 2 stopped
    bool m_watchKick = false;
    QString m_watchPath;
    platform::FileTime m_watchTime;
    platform::FileTime m_notifiedTime;
    std::optional<std::chrono::steady_clock::time_point> m_messageDeadline;
    unsigned m_watchSerial = 0;
};
