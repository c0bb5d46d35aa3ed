#pragma once

#include "batch/FileUndoStore.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "viewer/FolderCompanions.h"
#include "viewer/InfoText.h"
#include "viewer/ShownFile.h"
#include "viewer/ShownFileWatch.h"
#include "viewer/ViewerKeyMap.h"
#include "viewer/ui/CropMode.h"
#include "viewer/ui/PictureBox.h"
#include "viewer/ui/PixelReadout.h"
#include "viewer/ui/TransientMessage.h"
#include "viewer/ui/ViewerCanvas.h"
#include "viewer/ui/ViewerCommandTable.h"
#include "viewer/ui/ViewerWindow.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class CExifInfo;
class CHistogramWnd;
class CInfoOverlayWnd;
class CPhotoList;
class CViewerHost;
class QFontMetrics;
class QMenu;

// The full-screen picture viewer over the main dialog's photo list. It shows
// the current picture, keeps it fresh when the file changes on disk (a watch
// thread), draws the name line, status tags, transient messages and the
// pixel readout over it, owns the shooting-information band and the undo
// stores, and is driven almost entirely from the keyboard: a key map, the
// accelerator table and the command table (CommandRows). The main dialog
// reaches it as a CViewerWindow, its commands as a CViewerContext, the
// parts drawn over it as a CViewerCanvas.
class CPhotoView : public CPictureBox, public CViewerWindow, public CViewerCanvas
{
    Q_OBJECT

public:
    explicit CPhotoView(CViewerHost* host);
    ~CPhotoView() override;

    // The command table: one row per command, in the order of the context
    // menu (viewer/ui/PhotoViewCommands.cpp).
    static std::span<const ViewerCommandRow> CommandRows();
    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();

    // What the viewer shows now: the transient message (empty once it
    // expired), the status tags and name-line texts last painted ("[SEL]"
    // ...; empty when none), the name line's font and colour and whether it
    // is drawn, and whether the histogram window shows.
    QString GetTransientMessage() const { return m_message.GetText(); }
    QString GetTagText() const { return m_tagText; }
    QString GetNameLine() const { return m_nameSummary + u'\n' + m_nameDetail; }
    QFont GetNameFont() const { return m_nameFont; }
    QColor GetNameColour() const { return m_nameColour; }
    bool IsNameLineShown() const { return m_showNameLine; }
    bool IsHistogramShown() const;
    bool IsInactive() const { return m_inactive; }
    // Paints so far, what the last paints covered (gathered since the last
    // call), and the command whose handler ran last.
    int PaintCount() const { return m_paintCount; }
    QRegion TakePaintedRegion();
    int LastCommand() const { return m_lastCommand; }

    // The viewer's parts: the band, the histogram window, crop mode and the
    // pixel readout (Shift+I), the last two taking the mouse while they are on.
    CInfoOverlayWnd* GetOverlay() const { return m_overlay; }
    CHistogramWnd* GetHistogramWnd() const { return m_histogram; }
    CCropMode& Crop() { return m_crop; }
    CPixelReadout& Readout() { return m_readout; }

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

    QString FollowingPath() override;

private:
    // CViewerWindow, with the option pages' CConfigViewer.
    QWidget* Window() override { return this; }
    void SetNameFont(const QFont& font, const QColor& colour) override;
    void SetShowNameLine(bool show) override;
    void SetInfoFont(const QFont& font, const QColor& colour) override;
    void SetInfoMode(int mode) override;
    void SetHistogramShown(bool show) override;
    void ReapplyOpeningZoom() override { SetZoomMode(OpeningZoom()); }
    void Invalidate() override { update(); }
    bool OpenPicture(const QString& folder, const QString& name, const QString& ext,
                     bool force) override;
    bool ShowTransientMessage(const QString& text, int durationMs, const QColor& colour) override;
    QString GetFolder() const override { return GetShownFolder(); }
    QString GetFullPath() const override;
    bool IsShowingPicture() const override { return HasPicture(); }
    CUndoManager& GetUndoManager() override { return m_undo; }
    void OnHistogram() override;
    void RequestClose() override;
    bool MakeShownFileCurrent() override;
    void OnListRead() override;

    // CViewerContext.
    CViewerHost* GetHost() const override { return m_main; }
    CExifInfo* GetMetadata() const override { return m_metadata.get(); }
    CPicture* ShownPicture() override { return GetPicture(); }
    CPicture* FullPicture() override { return GetFullPicture(); }
    bool IsShowingBackup() const override { return m_showingBackup; }
    void SetShowingBackup(bool on) override { m_showingBackup = on; }
    CFileUndoStore& GetFileUndoStore() override { return m_fileUndo; }
    void ShowBandNotice(const QString& text) override;
    void EndBandNotice() override;
    void HidePanels() override;
    void RestorePanels() override;
    void RefreshAfterEdit() override;
    void OnFileRenamed(const QString& newName) override;
    // Runs a command of the command table: its guards, then its handler;
    // one that is not built yet says so.
    void OnCommand(int id) override;
    bool RunOptionsSheet(int editProgram) override;
    bool RefuseChangedFile(const CPicture* picture) override;
    bool IsFitMode() const override { return Layout().IsFitMode(); }
    platform::FileTime SuspendFileWatch() override;
    void ResumeFileWatch(platform::FileTime time) override;
    void ShowTurnedInPlace() override;

    // CViewerCanvas.
    QRect DisplayRect() const override { return GetDisplayRect(); }
    QSize PictureSize() const override { return Layout().GetPictureSize(); }
    bool CopyArea(const QRect& area) override { return CopyToClipboard(&area); }
    QFont MessageFont() const override { return GetMessageFont(); }
    int GetInfoMode() const override { return m_infoMode; }
    void SetInfoModeOnly(int mode) override { m_infoMode = mode; }
    void SetBandShown(bool shown) override;
    InfoTextInput GetInfoTextInput() const override;
    bool HideHistogramForMode() override;
    void RestoreHistogramAfterMode(bool wasVisible) override;
    void OnPanelActivated() override;

    // Runs the guards of a command (viewer_guard bits); false when one
    // refused, having said why. The guards of the picture commands each
    // show their own message.
    bool PassesGuards(unsigned guards);
    // Finds the shown file's entry in the photo list by its exact name, the
    // list taken back to the shown folder where the main dialog left it on
    // another. False when the shown file is no longer listed: the viewer
    // then shows the list's current picture, and the key or command that
    // asked acts on nothing this time.
    bool FollowShownFile();
    // Before a command writes, moves or deletes: false, having said so and
    // shown the file as it is now, when the file at the shown path is no
    // longer the one decoded.
    bool IsShownFileIntact();
    // The shown file's identity, taken from what was decoded.
    void RememberShownFile();
    bool CanModifyPicture(bool showMessage);
    bool IsEditablePicture(bool showMessage);
    bool EnsureCurrentFileExists();
    void RefuseDuringSlideshow();
    void ShowNotBuiltNotice();
    CPhotoList& List() const;
    // The host's list is there to read without waiting: its place of the
    // shown file can be told.
    bool IsListReady() const;
    // Asks the pre-loader for the picture after (1), before (2) the current
    // one, or for the next marked one (3); 0 is taken as 1.
    void PreloadNeighbour(int direction);
    // The picture after the current one in the direction (0 and 1 forward,
    // 2 backward, 3 the next selected one); empty when there is none.
    QString NeighbourPath(int direction);
    QString GetShownFolder() const { return CPictureBox::GetFolder(); }
    // Keys.
    bool PreTranslateMessage(QKeyEvent* event);
    // Whether an input event with the window system's time stamp waited in
    // the queue while the viewer was busy (a key held over pictures that take
    // longer to decode than the keys come). False for an event without one:
    // sent by code, which expects its result at once.
    bool InputWaited(quint64 timestamp);
    // Shows the step a paging key that waited left to show, if any.
    void ShowPendingStep();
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
    void OnCrop();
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
    // Alt+1 to Alt+4 from the menu: the backup first when the key asked for it.
    void OnEditor(int n);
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
    // A paging key that waited in the queue moves the list at once and shows
    // its picture once the input queued behind it is handled: keys held over
    // large pictures show where they stopped, not each picture they passed.
    bool m_stepShowPending = false;
    // The paging input being handled waited in the queue (InputWaited).
    bool m_pagingInputWaited = false;
    // The least seen difference between this process's clock and the input
    // time stamps: what an event that did not wait shows.
    QElapsedTimer m_inputClock;
    std::optional<qint64> m_inputClockOffset;
    // The range start of Ctrl+, by its folder and exact file name.
    QString m_rangeFolder;
    QString m_rangeFile;
    CShownFile m_shown;
    // Name line and tags, kept while the viewer is inactive.
    QString m_nameSummary;
    QString m_nameDetail;
    QString m_fileTags;
    CFolderCompanions m_companions;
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
