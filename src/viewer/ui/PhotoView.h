#pragma once

#include "batch/FileUndoStore.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "viewer/InfoText.h"
#include "viewer/ShownFileWatch.h"
#include "viewer/ViewerKeyMap.h"
#include "viewer/ui/CropMode.h"
#include "viewer/ui/PictureBox.h"
#include "viewer/ui/PixelReadout.h"
#include "viewer/ui/TransientMessage.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <span>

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
    QString GetTransientMessage() const { return m_message.GetText(); }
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
    // Crop mode, which takes the mouse while it is on.
    CCropMode& Crop() { return m_crop; }
    CUndoManager& GetUndoManager() { return m_undo; }
    CFileUndoStore& GetFileUndoStore() { return m_fileUndo; }
    // The pixel readout (Shift+I), which takes the mouse while it is on.
    CPixelReadout& Readout() { return m_readout; }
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
    friend class CCropMode;
    friend class CPixelReadout;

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
    void OnAutoRotate();
    void OnSlideshowStart();
    void OnSlideshowStop();
    void OnShowMain();
    void OnHelp();
    void OnOptions();
    void OnSwitchFonts();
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
    void ComputeNameTexts();
    void ComputeFileTags();
    void StartAnimation();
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
    CTransientMessage m_message{this};
    bool m_inactive = false;
    bool m_showingBackup = false;
    bool m_editorBackupFirst = false;
    CFileUndoStore m_fileUndo;
    // Pixel readout.
    CPixelReadout m_readout{*this};
    CHistogramWnd* m_histogram = nullptr;
    CCropMode m_crop{*this};
    // Where a pan with the mouse was last.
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
    // The list position (current, count) the band was last asked to tell.
    QPoint m_bandPlace;
    // Where the name line and the tags were last drawn.
    QRect m_nameRect;
    QRect m_tagRect;
    int m_lastCommand = 0;
    // The watch of the shown file; stopped once the viewer is going away.
    std::unique_ptr<CShownFileWatch> m_watch;
};
