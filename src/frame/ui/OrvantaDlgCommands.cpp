// The main dialog's buttons, context menu, keys and command handlers.
#include "frame/ui/OrvantaDlg.h"
#include "frame/ui/OrvantaDlgPrivate.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "frame/ui/ImageButton.h"
#include "frame/ui/OptionsCommands.h"
#include "options/OptionSettings.h"
#include "platform/NativePath.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/JumpDlg.h"
#include "viewer/ui/ViewerWindow.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimerEvent>

// Commands.

void COrvantaDlg::OnBrowse()
{
    if (OpenCurrentFolder(false))
        m_historyTree->AddFolder(GetCurrentFolder(), false);
}

// Each call ends one thing, in a fixed order: a running slideshow, then the photo view, then the
// font view, and last the dialog itself. Stopping a slideshow therefore leaves its picture view
// open, and a further call is needed to close that.
void COrvantaDlg::OnStopOrClose()
{
    if (IsSlideshowRunning()) {
        StopSlideshow();
        return;
    }
    if (m_photoView) {
        m_photoView->RequestClose();
        return;
    }
    if (m_fontView) {
        m_fontView->close();
        return;
    }
    // The close is queued so that it runs from the event loop, after the click or key handler that
    // asked for it has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void COrvantaDlg::OnSlideshow()
{
    StartSlideshow(QString());
}

void COrvantaDlg::StartSlideshow(const QString& message)
{
    // A failed PrepareList leaves everything as it was: no view is opened, no timer started and no
    // button disabled.
    if (!PrepareList(false))
        return;
    OpenPhotoView();
    if (!message.isEmpty() && m_photoView)
        m_photoView->ShowTransientMessage(message, kMessageMs, kMessageColour);
    const int seconds = GetSlideWaitTimeSetting();
    // A second start while the show runs replaces the timer. Without this the old one would go on
    // firing with its id lost.
    if (m_slideTimer != 0)
        killTimer(m_slideTimer);
    // The setting is in seconds and is raised to at least 1, so 5 gives 5000 ms and 0 gives 1000
    // ms. A zero interval would fire whenever the event loop is idle.
    m_slideTimer = startTimer(std::max(seconds, 1) * 1000);
    m_slideshowRunning = true;
    m_screenSaver.Hold(QStringLiteral("幻灯片放映"));
    // StopSlideshow enables these same four buttons again, so the two lists must stay alike. The
    // exit button is left out and stays usable during the show.
    for (QPushButton* button : {m_slideshowButton, m_browseButton, m_jumpButton, m_optionsButton})
        button->setEnabled(false);
    UpdateExitText();
    ShowDialog(SW_HIDE);
}

// Undoes the timer, flag, screen saver hold and button states set by StartSlideshow. It neither
// closes the photo view nor shows the hidden dialog again.
void COrvantaDlg::StopSlideshow()
{
    if (m_slideTimer != 0)
        killTimer(m_slideTimer);
    m_slideTimer = 0;
    m_slideshowRunning = false;
    m_screenSaver.Release();
    for (QPushButton* button : {m_slideshowButton, m_browseButton, m_jumpButton, m_optionsButton})
        button->setEnabled(true);
    m_exitButton->setText(QStringLiteral("关闭图片浏览"));
}

void COrvantaDlg::timerEvent(QTimerEvent* event)
{
    // Zero means that no slideshow timer exists, so it must not count as a match. Other timers go
    // on to the base class.
    if (event->timerId() == m_slideTimer && m_slideTimer != 0) {
        OnSlideTimer();
        return;
    }
    CSkinDialog::timerEvent(event);
}

void COrvantaDlg::OnSlideTimer()
{
    // A tick can arrive when the photo view is gone. It is then ignored, and the timer is left
    // running.
    if (!m_photoView || !IsSlideshowRunning())
        return;
    const auto openCurrent = [this] {
        m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
        m_photoView->Window()->update();
    };
    const bool random = GetSlideRandomSetting();
    const int result = random ? m_photoList.GoRandom() : m_photoList.GoNext();
    if (result == CPhotoList::kMoved) {
        openCurrent();
        return;
    }
    // Any result other than kMoved ends up here, in random order as well as in sequence. With
    // looping on, both start again from the first picture.
    if (GetSlideLoopSetting()) {
        m_photoList.GoFirst();
        openCurrent();
        return;
    }
    // A random pick that found no next picture left the list on one the
    // slideshow never showed: the list goes back to the picture on screen.
    if (!m_photoView->MakeShownFileCurrent())
        openCurrent();
    m_photoView->Window()->update();
    m_photoView->ShowTransientMessage(QStringLiteral("幻灯片放映结束"), kMessageMs, kMessageColour);
    StopSlideshow();
}

void COrvantaDlg::OnOptions()
{
    RunOptionsSheet();
    // Changed options can leave the list without a current picture, which position 0 stands for,
    // so the viewer has nothing left to show.
    if (m_photoView && m_photoList.GetCurrent() == 0)
        OnStopOrClose();
}

void COrvantaDlg::OnJump()
{
    if (PrepareList(false))
        RunJumpDialog();
}

void COrvantaDlg::RunOptionsSheet()
{
    RunOptionsSheetFor(*this);
}

void COrvantaDlg::RunJumpDialog()
{
    // The dialog works on a copy of the list, because the real one may change while it is open.
    // IndexNow turns a position in the copy into the present one, with 0 for a picture no longer
    // listed.
    const CPhotoList::Contents contents = m_photoList.GetContents();
    CJumpDlg dialog(this, contents.folder, contents.baseNames, contents.exts, contents.current,
                    nullptr, false);
    dialog.SetStillListed([&](int chosen) { return m_photoList.IndexNow(contents, chosen) != 0; });
    if (dialog.DoModal() != IDOK)
        return;
    // The position is looked up again after the dialog closes, since the list may have changed
    // since the last check.
    const int chosen = m_photoList.IndexNow(contents, dialog.GetChosen());
    if (chosen > 0)
        OpenPhotoViewAt(chosen);
}

void COrvantaDlg::RunAboutDialog(int page)
{
    CAboutDlg about(page, this);
    about.DoModal();
}

void COrvantaDlg::OnAbout()
{
    RunAboutDialog(0);
}

void COrvantaDlg::OnBack()
{
    // CanGoPrev is not checked here; the Alt+Left handler does that before it calls.
    GoToHistoryFolder(m_folderHistory.GoPrev());
}

void COrvantaDlg::OnForward()
{
    GoToHistoryFolder(m_folderHistory.GoNext());
}

void COrvantaDlg::OnUp()
{
    m_shellTree->SelectParent();
}

void COrvantaDlg::OnSwitchTree()
{
    ShowTree(!IsShellTreeShown());
    m_historyButton->update();
}

void COrvantaDlg::OnPin()
{
    m_pinned = !m_pinned;
    ApplyPin();
    FocusVisibleTree();
}

void COrvantaDlg::OnRefresh()
{
    if (!IsShellTreeShown()) {
        QString folder = GetCurrentFolder();
        // Climbs to the nearest folder that still exists: if b was deleted, /a/b/c becomes /a. The
        // walk also ends on an empty path, which is then stored as the current folder.
        while (!folder.isEmpty() && !platform::IsFolder(folder))
            folder = GetParentFolder(folder);
        SetCurrentFolderValue(folder);
        m_historyTree->SelectPath(folder);
        return;
    }
    m_shellTree->Refresh();
    // Rebuilding changes the tree's contents and selection. Its signals stay blocked until the
    // function returns, so listeners don't take that for a choice by the user.
    const QSignalBlocker blocker(m_historyTree);
    m_historyTree->Rebuild(GetCurrentFolder());
}

// Keys and mouse.

bool COrvantaDlg::PreTranslateMessage(QKeyEvent* event)
{
    // Other modifiers are masked out. The keypad's Enter carries a keypad modifier and would
    // otherwise miss the unmodified branch.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // During editing in a tree, Enter, Escape and Delete are reported as unhandled so that
            // the editor receives them.
            if (IsTreeEditing())
                return false;
            OnBrowse();
            return true;
        case Qt::Key_Escape:
            if (IsTreeEditing())
                return false;
            // Escape goes back to an open viewer or running show, and closes the dialog only when
            // there is none.
            if (m_photoView || IsSlideshowRunning() || m_fontView) {
                ReturnToViewer();
                if (m_photoView && m_photoView->Window()->isVisible())
                    m_photoView->Window()->activateWindow();
                else if (m_fontView)
                    m_fontView->activateWindow();
            } else {
                close();
            }
            return true;
        case Qt::Key_Delete:
            if (IsTreeEditing())
                return false;
            if (!IsShellTreeShown())
                m_historyTree->RemoveSelected();
            // Delete counts as handled with the shell tree shown too, although nothing is removed
            // there.
            return true;
        case Qt::Key_F5:
            OnRefresh();
            return true;
        case Qt::Key_F1:
            OnAbout();
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_G:
            OnJump();
            return true;
        case Qt::Key_H:
            OnSwitchTree();
            return true;
        case Qt::Key_O:
            OnOptions();
            return true;
        case Qt::Key_P:
            OnSlideshow();
            return true;
        case Qt::Key_Q:
            OnStopOrClose();
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Qt::AltModifier && key == Qt::Key_F4) {
        // Most desktops close the window on Alt+F4 themselves; where none
        // does, the dialog still ends as its menu says.
        close();
        return true;
    }
    if (modifiers == Qt::AltModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up)) {
        // The folder moves belong to the shell tree; with the history tree
        // shown they do nothing (and never move the tree's selection).
        if (IsShellTreeShown()) {
            if (key == Qt::Key_Left && m_folderHistory.CanGoPrev())
                OnBack();
            else if (key == Qt::Key_Right && m_folderHistory.CanGoNext())
                OnForward();
            else if (key == Qt::Key_Up)
                OnUp();
        }
        // The key is consumed even when no move was possible, so the tree never sees it.
        return true;
    }
    return false;
}

void COrvantaDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

void COrvantaDlg::ShowContextMenu(const QPoint& position)
{
    QMenu menu(this);
    // The key names in these labels are plain text. PreTranslateMessage does the real key
    // handling, so a changed key must be changed in both places.
    menu.addAction(QStringLiteral("关于       F1"), this, &COrvantaDlg::OnAbout);
    menu.addAction(QStringLiteral("刷新       F5"), this, &COrvantaDlg::OnRefresh);
    menu.addAction(QStringLiteral("退出       Alt+F4"), this, [this] { close(); });
    menu.exec(position);
}
