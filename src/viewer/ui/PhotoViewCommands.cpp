// The viewer's keys, commands, mouse handling and context menu.
#include "viewer/ui/PhotoView.h"

#include "base/CursorHider.h"
#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "base/ui/DesktopLink.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/UiUtils.h"
#include "browser/FolderHistory.h"
#include "browser/FolderWalk.h"
#include "browser/PhotoHistory.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "options/AppState.h"
#include "options/OptionSettings.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Clipboard.h"
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/ArchiveCommand.h"
#include "viewer/ui/CombineCommand.h"
#include "viewer/ui/CopyMoveCommand.h"
#include "viewer/ui/DragFileList.h"
#include "viewer/ui/ExifDlg.h"
#include "viewer/ui/FileCommands.h"
#include "viewer/ui/HistogramWnd.h"
#include "viewer/ui/InfoOverlayWnd.h"
#include "viewer/ui/MailCommand.h"
#include "viewer/ui/PictureEditCommands.h"
#include "viewer/ui/ResizeCommand.h"
#include "viewer/ui/SelectionCommands.h"
#include "viewer/ui/ViewerCommandTable.h"
#include "viewer/ui/ViewerHost.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <map>

using namespace viewer_cmd;

namespace {

// Turns keys, mouse input and menu choices into actions on the shown picture and the photo list
// behind it. Keys arrive in event, are decided by the key map in PreTranslateMessage, and mostly
// end in OnCommand, where menu entries and wheel steps also arrive; OnCommand looks up a table
// row, checks its guards and runs its handler. Before acting, FollowShownFile brings the list's
// current entry back in line with the picture on screen, as the two can drift apart. Paging that
// lags behind the input moves the list at once and leaves m_stepShowPending set, so other input
// first calls ShowPendingStep. Larger changes of state, such as refresh, close and slideshow, go
// to the main dialog as registered messages.
const QColor kRed(255, 0, 0);
constexpr int kMessageMs = CViewerContext::kMessageMs;

// A function-local static, so it exists from the first call whatever the order of static
// initialisation. It is returned by reference because SetViewerOptionsSheet assigns through it;
// until then it holds an empty function, which RunOptionsSheet tests for.
ViewerOptionsSheet& TheOptionsSheet()
{
    static ViewerOptionsSheet sheet;
    return sheet;
}

// Gives 0 for a number outside 1 to 4. PreTranslateMessage uses that 0 as the sign that the number
// has no command of its own.
int EditorCommand(int n)
{
    switch (n) {
    case 1:
        return ID_EDITOR1;
    case 2:
        return ID_EDITOR2;
    case 3:
        return ID_EDITOR3;
    case 4:
        return ID_EDITOR4;
    default:
        return 0;
    }
}

} // namespace

// Keys -------------------------------------------------------------------

bool CPhotoView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key is the viewer's own.
        event->accept();
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress to this
        // widget instead of firing a matching shortcut. Without it, keys also bound elsewhere in
        // the window would not reach PreTranslateMessage.
        return true;
    case QEvent::KeyPress:
        if (PreTranslateMessage(static_cast<QKeyEvent*>(event)))
            return true;
        // A key that PreTranslateMessage did not use up goes on to the base class with the other
        // events.
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click acts on the picture the paging keys before it went to.
        ShowPendingStep();
        // The click itself is still to be handled: the base class dispatches it to mousePressEvent
        // or mouseDoubleClickEvent, which now see the picture the list stands on.
        break;
    case QEvent::Wheel:
        // During a slideshow the wheel does nothing.
        if (m_main && m_main->IsSlideshowRunning() && !m_watch->IsStopped()) {
            // Accepted as well as swallowed, so that Qt does not offer the wheel event to a parent
            // widget.
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return CPictureBox::event(event);
}

// A snapshot of the viewer state that changes what a key means. The stopped file watch doubles as
// the sign that the viewer is going away, and a crop rectangle counts only while crop mode is on.
// It is taken afresh for each key, since the handling of one key can change it for the next.
ViewerKeyState CPhotoView::KeyState() const
{
    ViewerKeyState state;
    state.closing = m_watch->IsStopped();
    state.slideshow = m_main && m_main->IsSlideshowRunning();
    state.cropRect = m_crop.IsOn() && m_crop.IsRectDrawn();
    state.fits = IsWholePictureVisible();
    return state;
}

// Returns true when the key is used up and false when it should go on to the base class. The
// decision comes from DecideViewerKey, fed with the key, the state and the table's key lookup;
// this method settles pending paging first and then carries the decision out.
bool CPhotoView::PreTranslateMessage(QKeyEvent* event)
{
    const ViewerKeyInput input = ViewerKeyInputFromQt(event->key(), event->modifiers());
    if (!m_main)
        return false;
    // Set further down by a decision that steps back, and kept while the following keys have Alt
    // held; the first key without Alt clears it.
    if (!input.alt)
        m_backwards = false;
    const ViewerKeyDecision d = DecideViewerKey(input, KeyState(), &FindViewerCommandByKey);
    // Next and previous reach here as table commands while the page-wise step is an action of its
    // own, so both forms have to be tested. The ten-at-a-time style of StepPictures is not counted
    // as paging, so its picture is shown at once.
    const bool paging =
        d.action == ViewerKeyAction::PagePictures ||
        (d.action == ViewerKeyAction::Command && (d.command == ID_NEXT || d.command == ID_PREV));
    const bool waited = InputWaited(event->timestamp());
    // Any other key acts on the picture the paging keys before it went to.
    if (!paging)
        ShowPendingStep();
    // Tells Navigate, several calls further down, whether it may put off showing the picture. It
    // is a member because the table handlers in between take nothing but the view.
    m_pagingInputWaited = paging && waited;
    // Clears the flag on every way out of the switch. Left set, it would make a later step from
    // the context menu be put off as if it had waited in the queue.
    const auto handled = qScopeGuard([this] { m_pagingInputWaited = false; });
    if (d.stepsBack)
        m_backwards = true;
    CPhotoList& list = m_main->GetPhotoList();
    switch (d.action) {
    case ViewerKeyAction::PassOn:
        return false;
    case ViewerKeyAction::Consume:
        return true;
    case ViewerKeyAction::Command:
        OnCommand(d.command);
        return true;
    case ViewerKeyAction::RefuseSlideshow:
        RefuseDuringSlideshow();
        return true;
    case ViewerKeyAction::ExternalEditor: {
        // Editors 1 to 4 can be set; any other number asks to set one, past
        // the same guards.
        m_editorBackupFirst = d.backupFirst;
        // Alt+2 gives ID_EDITOR2, whose row calls OnEditor(2), and OnEditor reads
        // m_editorBackupFirst because a table handler has no other argument. A number such as 7
        // gives 0: no row exists to bring guards, so those of editor 1 are borrowed and the number
        // goes straight to EditWithExternalProgram.
        if (const int id = EditorCommand(d.value))
            OnCommand(id);
        else if (PassesGuards(FindViewerCommand(ID_EDITOR1)->guards))
            EditWithExternalProgram(*this, d.value, d.backupFirst);
        // Cleared straight after, so that the same editor chosen from the menu does not inherit
        // the request for a backup.
        m_editorBackupFirst = false;
        return true;
    }
    case ViewerKeyAction::ParentFolder:
        SendRegisteredMessage(m_mainObject, WM_VIEW_HISTROY_UP);
        return true;
    case ViewerKeyAction::CloseProgram:
        CloseProgram();
        return true;
    case ViewerKeyAction::StepPictures:
        // These list moves do not pass through OnCommand, so they have to line the list up with
        // the shown file themselves. Stepping first would count from wherever the main dialog left
        // the list.
        if (FollowShownFile())
            StepPictures(d.value, d.backward);
        return true;
    case ViewerKeyAction::PagePictures:
        if (FollowShownFile())
            Navigate(d.backward ? list.PagePrev() : list.PageNext(), d.backward ? 1 : 2, true);
        return true;
    case ViewerKeyAction::JumpInitial:
        if (FollowShownFile())
            JumpByInitial(static_cast<char>(d.value));
        return true;
    case ViewerKeyAction::MoveCrop:
        m_crop.MoveRect(d.dx, d.dy);
        return true;
    case ViewerKeyAction::Scroll:
        ScrollBy(d.orientation, d.scroll);
        return true;
    case ViewerKeyAction::ContextMenu:
        ShowContextMenu(QCursor::pos());
        return true;
    case ViewerKeyAction::Undefined:
        // The message is shown but the key is still passed on, unlike the refusals above, which
        // use it up.
        ShowTransientMessage(QStringLiteral("错误：未定义该快捷键！"), kMessageMs, kRed);
        return false;
    }
    return false;
}

// Compares two clocks with unrelated starting points by their smallest difference so far. Say an
// event stamped 105000 is handled at 5000: the offset is -100000 and becomes the base. One stamped
// 105200 and handled at 5205 has offset -99995, 5 more than the base, so it did not wait; handled
// at 5250 it is 50 more, above 10, and did.
bool CPhotoView::InputWaited(quint64 timestamp)
{
    // An event that waited longer than this behind a busy viewer came while
    // it was working: more may have come behind it.
    constexpr qint64 kWaitedMs = 10;
    // The time stamps run on the window system's clock: an event's wait is
    // how much further apart the two clocks are at its handling than they
    // were at the least seen (an event handled as it came). A minute more is
    // a clock that wrapped or jumped: the offset is taken anew.
    constexpr qint64 kClockJumpMs = 60000;
    if (timestamp == 0)
        return false;
    if (!m_inputClock.isValid())
        m_inputClock.start();
    // Signed arithmetic is needed here: the time stamp is unsigned and usually larger than the
    // time elapsed since this clock was started.
    const qint64 offset = m_inputClock.elapsed() - qint64(timestamp);
    // The first event, a new minimum and a jump of over a minute each set the base to the current
    // offset, so the difference below is 0 and the event counts as not having waited.
    if (!m_inputClockOffset || offset < *m_inputClockOffset ||
        offset - *m_inputClockOffset > kClockJumpMs)
        m_inputClockOffset = offset;
    return offset - *m_inputClockOffset > kWaitedMs;
}

void CPhotoView::ShowPendingStep()
{
    if (!m_stepShowPending)
        return;
    // Cleared before the picture is shown, so that a call arriving during the showing finds
    // nothing to do. The same test makes the call queued by Navigate harmless when a click or
    // another key has already shown the step.
    m_stepShowPending = false;
    if (m_main && isVisible())
        m_main->ShowNavigationResult(CPhotoList::kMoved, 0, false);
}

// Moves the list one entry at a time and shows a picture only at the end. With a count of 10 and 3
// pictures left, three steps move and the fourth reports the end: the third picture is shown
// first, then the end is told. If the first step already fails, the end alone is told; if all
// succeed, the single last call shows the picture.
void CPhotoView::StepPictures(int count, bool backward)
{
    CPhotoList& list = m_main->GetPhotoList();
    int result = CPhotoList::kMoved;
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        result = backward ? list.GoPrev() : list.GoNext();
        if (result != CPhotoList::kMoved)
            break;
        moved = true;
    }
    const int end = backward ? 1 : 2;
    // Steps that reached an end after moving still show where they got to.
    if (moved && result != CPhotoList::kMoved)
        m_main->ShowNavigationResult(CPhotoList::kMoved, end, false);
    m_main->ShowNavigationResult(result, end, false);
}

// Nothing found leaves the shown picture alone and is told by a beep without a message.
void CPhotoView::JumpByInitial(char letter)
{
    if (m_main->GetPhotoList().FindNextByInitial(letter) == CPhotoList::kMoved)
        m_main->ShowNavigationResult(CPhotoList::kMoved, 0, false);
    else
        platform::Beep();
}

// Commands ---------------------------------------------------------------

CPhotoList& CPhotoView::List() const
{
    // Needs m_main to be set, as the list belongs to the host. OnCommand and PreTranslateMessage
    // test m_main before anything that leads here.
    return m_main->GetPhotoList();
}

// The way in for table commands, whether from a key, the menu or the wheel. An unknown number does
// nothing, a row without a handler shows a notice, and a command whose guards refuse leaves
// m_lastCommand as it was.
void CPhotoView::OnCommand(int id)
{
    const ViewerCommandRow* row = FindViewerCommand(id);
    if (!m_main || !row)
        return;
    // Next and previous are exempt because they add to the pending step. Showing it here would
    // decode each picture that a held key passes, which the delay exists to avoid.
    if (id != ID_NEXT && id != ID_PREV)
        ShowPendingStep();
    if (!row->run) {
        ShowNotBuiltNotice();
        return;
    }
    // Leaving the viewer, the main dialog, help and the options act on no picture.
    const bool framing =
        id == ID_EXIT_VIEW || id == ID_SHOW_MAIN || id == ID_HELP || id == ID_OPTIONS;
    // Skipping the guards also skips FollowShownFile, so these four commands still work when the
    // shown file has gone or the list is empty, where a guard would swallow the request to leave.
    if (!framing && !PassesGuards(row->guards))
        return;
    m_lastCommand = id;
    row->run(*this);
}

// FollowShownFile runs even for a row with no guard bits, so a handler starts with a list that has
// been matched to the screen. The bits are then tested in a fixed order and the first refusal ends
// the check, so the user is told one reason and not several. Existence comes before identity,
// since a deleted file gets its own question.
bool CPhotoView::PassesGuards(unsigned guards)
{
    if (!FollowShownFile())
        return false;
    if ((guards & viewer_guard::kRaw) && !IsEditablePicture(true))
        return false;
    if ((guards & viewer_guard::kModify) && !CanModifyPicture(true))
        return false;
    if ((guards & viewer_guard::kFile) && !EnsureCurrentFileExists())
        return false;
    if ((guards & viewer_guard::kShown) && !IsShownFileIntact())
        return false;
    return true;
}

// Tries ever more costly ways to find the shown file in the list: by exact name, by name after
// reading the folder again, and last as an entry that was renamed. It does not change folders;
// with the list on another folder, or a backup on screen, it returns false at once.
// FollowShownFile handles the folder change.
bool CPhotoView::MakeShownFileCurrent()
{
    if (!m_main || m_shown.IsEmpty() || m_showingBackup)
        return false;
    CPhotoList& list = List();
    if (!IsSameFolder(list.GetFolder(), m_shown.folder))
        return false;
    if (list.FindEntry(m_shown.name, m_shown.ext))
        return true;
    // A list read before the file came there, its change not noticed yet, is
    // read again.
    if (m_shown.IsStillOnDisk() && list.Load() && list.FindEntry(m_shown.name, m_shown.ext))
        return true;
    const int renamed = FindRenamedEntry(list, m_shown);
    // List positions start at 1, so 0 stands for no entry.
    if (renamed == 0)
        return false;
    // The list is moved to the new entry before the viewer is told its new name, so that the two
    // agree when OnFileRenamed runs.
    list.SetCurrent(renamed);
    OnFileRenamed(list.GetBaseName(renamed));
    return true;
}

// True lets the caller go on; false means that another picture has been put up or a refresh asked
// for, and the caller must drop its action, as it was meant for the old one. While a step is
// pending, m_shown still names the picture before the step: without that early return, the next
// held key would pull the list back and paging would not advance.
bool CPhotoView::FollowShownFile()
{
    // The list's picture is the one about to be shown.
    if (m_shown.IsEmpty() || m_showingBackup || m_stepShowPending)
        return true;
    CPhotoList& list = List();
    if (MakeShownFileCurrent())
        return true;
    // The main dialog went to another folder and the picture is still there:
    // the list goes back to it.
    if (!IsSameFolder(list.GetFolder(), m_shown.folder) &&
        platform::IsRegularFile(m_shown.Path()) &&
        m_main->OpenFolder(m_shown.folder, m_shown.name, m_shown.ext, CViewerHost::kOpenAsIs) &&
        IsSameFolder(list.GetFolder(), m_shown.folder) &&
        list.GetCurrentFileName() == m_shown.FileName())
        return true;
    // An empty list of the shown folder has nothing else to show: the
    // command's own guards tell the user that the file went. Another folder
    // is read again, and one still without pictures is told as the viewer
    // closes.
    if (list.GetCurrent() == 0) {
        // Going on here is what lets EnsureCurrentFileExists ask its question for commands that
        // carry the file guard.
        if (IsSameFolder(list.GetFolder(), m_shown.folder))
            return true;
        SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
        return false;
    }
    // Here the shown file is gone from the list but the list still has a current picture, so the
    // viewer moves to that one. The answer stays false although a picture is shown: a delete meant
    // for the old file must not hit its successor.
    OpenPicture(list.GetFolder(), list.GetCurrentBaseName(), list.GetCurrentExt(), false);
    update();
    return false;
}

// Compares the file at the path with the identity remembered at decoding, so a file replaced under
// the same name is noticed even though it exists. With no identity remembered there is nothing to
// compare and the command goes on.
bool CPhotoView::IsShownFileIntact()
{
    if (m_shown.IsEmpty() || m_shown.IsStillOnDisk())
        return true;
    platform::Beep();
    // Taken before the refresh below, which gives m_shown a new identity and possibly another
    // name.
    const QString name = platform::DisplayName(m_shown.FileName());
    // What the path holds now is shown, with its own identity; the message
    // after it, as opening a picture clears it.
    SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
    ShowTransientMessage(QStringLiteral("%1 已被其他程序更改，未执行任何操作").arg(name),
                         kMessageMs, kRed);
    return false;
}

void CPhotoView::ShowNotBuiltNotice()
{
    ShowTransientMessage(NotBuiltNotice(), kMessageMs, kRed);
}

// Acts on a list move that the caller has already made. The end value is 1 for backward, 2 for
// forward and 0 where there is no direction. A plain move is shown at once or put off; any other
// result is told by the host or, when the list has nothing, answered with a refresh.
void CPhotoView::Navigate(int result, int end, bool refreshWhenEmpty)
{
    // A key that waited while the viewer was busy: the keys queued behind it
    // move the list first, and only the picture they stop on is decoded.
    if (result == CPhotoList::kMoved && m_pagingInputWaited) {
        // One call is queued for a whole burst. Three Page Down keys waiting in line move the list
        // three times, but the flag is set from the first on, so a single ShowPendingStep follows
        // and decodes the third picture alone.
        if (!m_stepShowPending)
            QMetaObject::invokeMethod(this, &CPhotoView::ShowPendingStep, Qt::QueuedConnection);
        m_stepShowPending = true;
        return;
    }
    // A result that is not put off can follow steps that were. With three pictures left and five
    // keys held up, the fourth key reports the end, so the third picture has to be shown before
    // the end is told.
    ShowPendingStep();
    // The rows for marked pictures pass false for refreshWhenEmpty, so for them the empty result
    // goes to the host to be told instead of causing a refresh.
    if (result == CPhotoList::kNothing && refreshWhenEmpty) {
        OnRefresh();
        return;
    }
    m_main->ShowNavigationResult(result, end, false);
}

// The list has already moved by the time this runs, since the table rows make the move while
// building the argument. The target is therefore simply the list's current entry, opened with
// force set.
void CPhotoView::Jump(bool moved)
{
    if (!moved) {
        platform::Beep();
        return;
    }
    CPhotoList& list = m_main->GetPhotoList();
    OpenPicture(list.GetFolder(), list.GetCurrentBaseName(), list.GetCurrentExt(), true);
    update();
}

// Each press ends one thing, the innermost first: the slideshow, then crop mode, then the pixel
// readout, and last the viewer itself. Callers that want the viewer closed get that only when none
// of the first three is running.
void CPhotoView::OnEscape()
{
    if (m_main->IsSlideshowRunning()) {
        SendRegisteredMessage(m_mainObject, WM_VIEW_STOP);
        return;
    }
    if (m_crop.IsOn()) {
        m_crop.Escape();
        return;
    }
    if (m_readout.IsOn()) {
        m_readout.Leave();
        return;
    }
    // Posted where the slideshow stop is sent, so the close is handled after the key or command
    // that asked for it has returned and no longer uses the viewer.
    PostRegisteredMessage(m_mainObject, WM_VIEW_CLOSE);
}

// Goes back to the opening zoom before asking for the refresh. RefreshAfterEdit sends the same
// message without touching the zoom, which keeps the user's view of an edited picture.
void CPhotoView::OnRefresh()
{
    Layout().SetZoom(OpeningZoom());
    ApplyZoom();
    update();
    SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
}

// Scales from what is on screen now, so it works from a fit mode too. From 0.8, zooming in gives
// 0.8 * 1.25 = 1.0, and zooming out from there gives 0.75: the two factors are not inverses, so in
// and out do not return to the start.
void CPhotoView::OnZoomStep(bool zoomIn)
{
    const float scale = Layout().GetEffectiveScale();
    const float z = std::fabs(scale * (zoomIn ? 1.25f : 0.75f));
    if (!Layout().CanZoomTo(z, zoomIn)) {
        // A refused step still replaces a fit mode by the equal fixed factor, so the layout's zoom
        // is a plain number afterwards.
        Layout().SetZoom(std::fabs(scale));
        platform::Beep();
        return;
    }
    Layout().SetZoom(z);
    ApplyZoom();
    UpdateScrollBars();
    update();
    m_overlay->RequestRebuild();
}

// Accepts one of the zoom_mode constants as well as a factor. The layout must hold the new value
// before ApplyZoom works from it, and the scroll bars are updated after that.
void CPhotoView::SetZoomMode(float zoom)
{
    Layout().SetZoom(zoom);
    ApplyZoom();
    UpdateScrollBars();
    update();
    m_overlay->RequestRebuild();
}

// Works from the stored options, not from the members, and writes both back, so the cycle
// continues where it stopped in an earlier session. With mode 2 the band follows the mouse
// (mouseMoveEvent), and the key then switches the name line alone and leaves that mode in place.
void CPhotoView::OnToggleInfo()
{
    bool line = ReadOptionInt("ShowPhotoInfo") != 0;
    int mode = ReadOptionInt("ShowFileInfo");
    if (mode == 2) {
        line = !line;
    } else if (line) {
        // (on, shown) -> (on, off) -> (off, off) -> (off, shown) -> (on, shown)
        if (mode == 1)
            mode = 0;
        else
            line = false;
    } else {
        if (mode == 0)
            mode = 1;
        else
            line = true;
    }
    m_showNameLine = line;
    if (mode != 2)
        SetInfoMode(mode);
    CProfile::WriteInt(QStringLiteral("ShowPhotoInfo"), line ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ShowFileInfo"), mode);
    update();
}

void CPhotoView::OnAutoRotate()
{
    // Without an application state there is no setting to turn, and the key amounts to a plain
    // refresh.
    if (CAppState* app = CAppState::Current())
        app->SetAutoUpright(!app->GetAutoUpright());
    OnRefresh();
}

void CPhotoView::OnSlideshowStart()
{
    // Both modes take the mouse for themselves, so they are ended before the slideshow is asked
    // for. This happens even when one is already running and the request is answered with a beep.
    m_readout.Leave();
    m_crop.Leave();
    if (m_main->IsSlideshowRunning()) {
        platform::Beep();
        return;
    }
    SendRegisteredMessage(m_mainObject, WM_VIEW_START);
}

void CPhotoView::OnSlideshowStop()
{
    SendRegisteredMessage(m_mainObject, WM_VIEW_STOP);
}

// Enter means three things in order: with a crop rectangle drawn it opens the crop dialog, with a
// backup on screen it goes back to the processed picture, and otherwise it brings up the main
// dialog.
void CPhotoView::OnShowMain()
{
    if (m_crop.IsOn() && m_crop.IsRectDrawn()) {
        m_crop.OpenDialog();
        return;
    }
    if (m_showingBackup) {
        ToggleBackupView(*this);
        return;
    }
    // Shown already: hidden and shown again, which brings it to the front.
    if (m_main->GetShowState() == CViewerHost::SW_SHOW)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
    m_main->ShowDialog(CViewerHost::SW_SHOW);
}

void CPhotoView::OnHelp()
{
    HidePanels();
    CAboutDlg dialog(m_crop.IsOn() ? 4 : 1, this);
    dialog.DoModal();
    RestorePanels();
}

void CPhotoView::OnOptions()
{
    if (m_showingBackup)
        ShowTransientMessage(QStringLiteral("对不起，您不能修改原始图片"), kMessageMs, kRed);
    if (!RunOptionsSheet(0))
        ShowNotBuiltNotice();
    // The sheet can leave the list without a current picture, and the viewer then has nothing to
    // show, so it takes the same way out as Esc.
    if (m_main->GetPhotoList().GetCurrent() == 0)
        OnEscape();
}

void CPhotoView::OnCrop()
{
    // Crop mode takes the mouse from the pixel readout.
    if (!m_crop.IsOn())
        m_readout.Leave();
    m_crop.OnCommand();
}

// From the menu the member is false; it is true for the moment in which PreTranslateMessage runs
// an editor key that asked for a backup.
void CPhotoView::OnEditor(int n)
{
    EditWithExternalProgram(*this, n, m_editorBackupFirst);
}

void CPhotoView::OnSwitchFonts()
{
    if (!m_main->OpenFontBrowser())
        ShowTransientMessage(QStringLiteral("本目录中没有可以显示的字体"), kMessageMs, kRed);
}

// Installs the one sheet shared by all viewers, replacing an earlier one. Installing an empty
// function makes the options command show the not-built notice.
void SetViewerOptionsSheet(ViewerOptionsSheet sheet)
{
    TheOptionsSheet() = std::move(sheet);
}

// The result tells whether a sheet was installed and run, not what the user chose in it.
bool CPhotoView::RunOptionsSheet(int editProgram)
{
    // A copy: the sheet may install another one.
    const ViewerOptionsSheet sheet = TheOptionsSheet();
    if (!sheet)
        return false;
    HidePanels();
    // The viewer can be destroyed while the sheet is open. The guarded pointer turns null then,
    // and the panels, which are members of the viewer, are left alone.
    QPointer<CPhotoView> self(this);
    sheet(*this, editProgram);
    if (self)
        RestorePanels();
    return true;
}

void CPhotoView::RefreshAfterEdit()
{
    SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
}

// Returns true to stop a save: the file on disk no longer matches the decoded picture, and writing
// would overwrite someone else's change. A null picture is not refused.
bool CPhotoView::RefuseChangedFile(const CPicture* picture)
{
    if (!picture || picture->IsFileUnchanged())
        return false;
    // Found out before OnRefresh, because the refresh may replace the picture that the pointer
    // refers to. The message waits until after it, as opening a picture clears messages.
    const bool removed = !platform::PathExists(picture->GetPath());
    OnRefresh();
    ShowTransientMessage(removed ? QStringLiteral("图片文件已被其他程序删除，未保存")
                                 : QStringLiteral("图片文件已被其他程序修改，已重新载入，未保存"),
                         kMessageMs, kRed);
    return true;
}

void CPhotoView::OnMark()
{
    CPhotoList& list = m_main->GetPhotoList();
    const int current = list.GetCurrent();
    // The mark holds the picture as it is shown, not whatever holds its name later.
    const platform::CKnownFile seen = SeenFile(*this);
    // A toggle: a mark of any value other than 0 becomes 0, and 0 becomes 1.
    list.SetMark(current, list.GetMark(current) != 0 ? 0 : 1, &seen);
    // Repaints just the top right corner, not the picture. In a window 1920 wide this is the strip
    // from x 1720 to the right edge, 60 high.
    update(QRect(width() - 200, 0, 200, 60));
}

void CPhotoView::SetAllMarks(unsigned mark)
{
    List().SetAllMarks(mark);
    SelectionNotice(*this);
}

void CPhotoView::InvertMarks()
{
    List().InvertMarks();
    SelectionNotice(*this);
}

// Keeps the name and folder of the file on screen and not a list position, so the start survives a
// re-read that shifts the entries.
void CPhotoView::OnRangeStart()
{
    m_rangeFolder = m_shown.folder;
    m_rangeFile = m_shown.FileName();
    ShowTransientMessage(QStringLiteral("已设置首张快速选中图片"), kMessageMs, kRed);
}

void CPhotoView::OnRangeEnd()
{
    CPhotoList& list = m_main->GetPhotoList();
    // The start belongs to its folder and is found again by name after a re-read.
    const int start =
        IsSameFolder(m_rangeFolder, list.GetFolder()) ? list.FindIndex(m_rangeFile) : 0;
    if (start == 0) {
        ShowTransientMessage(QStringLiteral("请先设置首张快速选中图片"), kMessageMs, kRed);
        return;
    }
    const int current = list.GetCurrent();
    // The range replaces the selection rather than adding to it. The ends may come in either
    // order: with the start at 8 and the current picture at 5, the loop marks 5, 6, 7 and 8 and
    // the message tells 4.
    list.SetAllMarks(0);
    for (int i = std::min(start, current); i <= std::max(start, current); ++i)
        list.SetMark(i, 1);
    update(QRect(width() - 200, 0, 200, 60));
    ShowTransientMessage(QStringLiteral("已选择%1张图片").arg(list.GetSelectedCount()), kMessageMs,
                         kRed);
    m_rangeFile.clear();
}

void CPhotoView::OnExportNames()
{
    CPhotoList& list = m_main->GetPhotoList();
    if (list.GetSelectedCount() < 1)
        return;
    QString text;
    // Positions run from 1 to the count inclusive. Each name ends with a carriage return and line
    // feed, the last one too, so the text can be saved as a list with one name per line.
    for (int i = 1; i <= list.GetCount(); ++i)
        if (list.GetMark(i) != 0)
            text += list.GetBaseName(i) + QStringLiteral("\r\n");
    if (!platform::SetClipboardText(text))
        return;
    ShowNotice(this,
               QStringLiteral("所有选择文件信息已拷贝到剪贴板，您可以将其保存为文本文件，"
                              "并在需要时通过选择对话框(Ctrl+S)恢复选择。"),
               MB_ICONINFORMATION);
}

// Asks the history before sending the message, so that a step with no folder to go to is answered
// here with a notice. The main dialog does the actual change of folder.
void CPhotoView::OnHistory(bool next)
{
    CFolderHistory& history = m_main->GetFolderHistory();
    if (next ? history.CanGoNext() : history.CanGoPrev()) {
        SendRegisteredMessage(m_mainObject, next ? WM_VIEW_HISTROY_NEXT : WM_VIEW_HISTROY_PREV);
        return;
    }
    ShowTransientMessage(next ? QStringLiteral("尚未记录下一级历史目录")
                              : QStringLiteral("尚未记录上一级历史目录"),
                         kMessageMs, kRed);
    platform::Beep();
}

void CPhotoView::OnSiblingFolder(bool next)
{
    const QString current = m_main->GetPhotoList().GetFolder();
    const QString folder = next ? GetNextPictureFolder(current) : GetPrevPictureFolder(current);
    if (folder.isEmpty()) {
        ShowTransientMessage(next ? QStringLiteral("没有发现下一个目录或其中没有图片！")
                                  : QStringLiteral("没有发现上一个目录或其中没有图片！"),
                             kMessageMs, kRed);
        return;
    }
    // Opening another folder can end in the viewer being closed, so the message is shown only if
    // it still exists. It has to come after the opening, which clears earlier messages.
    QPointer<CPhotoView> self(this);
    m_main->OpenFolder(folder, QString(), QString(), CViewerHost::kOpenAsIs);
    if (self)
        ShowTransientMessage(folder, 2000, kRed);
}

void CPhotoView::OnFormatNames()
{
    // The value before the switch, which is why the notice for switching off belongs to true.
    const bool on = GetEditFormatSetting();
    SetEditFormatSetting(!on);
    ShowTransientMessage(on ? QStringLiteral("关闭格式化图片名称")
                            : QStringLiteral("启用格式化图片名称"),
                         kMessageMs, kRed);
    update();
}

void CPhotoView::OnExifInfo()
{
    if (!m_metadata || m_metadata->IsEmpty()) {
        ShowTransientMessage(QStringLiteral("此图片没有EXIF信息！"), kMessageMs, kRed);
        return;
    }
    HidePanels();
    {
        // The dialog borrows the metadata, which stays owned by the viewer. The inner block
        // destroys the dialog before the panels are enabled again.
        CExifDlg dialog(this, m_metadata.get(), GetPicture());
        dialog.DoModal();
    }
    RestorePanels();
}

void CPhotoView::OnCopyName()
{
    platform::SetClipboardText(platform::DisplayName(GetName() + u'.' + GetExt()));
}

void CPhotoView::OnCopy()
{
    // With a crop rectangle drawn, the copy command means that area. Otherwise the null argument
    // asks CopyToClipboard for the whole picture, where CopyArea passes it a rectangle.
    if (m_crop.IsOn() && m_crop.IsRectDrawn()) {
        m_crop.CopyArea();
        return;
    }
    if (CopyToClipboard(nullptr))
        ShowTransientMessage(QStringLiteral("图像已拷贝至剪贴板！"), kMessageMs, kRed);
    else
        platform::Beep();
}

// OnEscape ends just the innermost state, such as a running slideshow, so it alone would not be
// enough to leave. The close of the host window follows in every case.
void CPhotoView::CloseProgram()
{
    OnEscape();
    CloseWindowLater(m_main->GetHostWindow());
}

void CPhotoView::closeEvent(QCloseEvent* event)
{
    // The window manager's close (its button, its Alt+F4) is the viewer's
    // Alt+F4: the program ends, its profile written. The program's own
    // closing of the viewer goes on as before.
    if (event->spontaneous() && m_main) {
        // A spontaneous event comes from the window system. It is ignored so that this window is
        // not closed by itself, and the closing runs through CloseProgram instead.
        event->ignore();
        CloseProgram();
        return;
    }
    CPictureBox::closeEvent(event);
}

void CPhotoView::OnFileProperties()
{
    // The file manager's properties of the file, or its folder with the file
    // selected; without such a file manager the folder opens as the desktop
    // opens folders, and a desktop that opens nothing is told.
    const QString folder = GetShownFolder();
    // The answer may come after this method has returned, so the callback holds a guarded pointer
    // to the viewer and its own copy of the folder, which may no longer be the shown one by then.
    QPointer<CPhotoView> self(this);
    platform::ShowFileProperties(GetFullPath(), this, [self, folder](bool shown) {
        if (!shown && self)
            OpenOrTell(self, folder);
    });
}

// Guards and tools --------------------------------------------------------

bool CPhotoView::CanModifyPicture(bool showMessage)
{
    // Both reasons can hold at once, so they are collected and joined into one message instead of
    // being shown as two in a row. BuildContextMenu passes false to get the answer without a
    // message.
    QStringList refusals;
    if (m_showingBackup)
        refusals << QStringLiteral("对不起，您不能修改原始图片");
    if (!GetCanDelSetting())
        refusals << QStringLiteral("对不起，您不能修改图片");
    if (refusals.isEmpty())
        return true;
    if (showMessage)
        ShowTransientMessage(refusals.join(QString()), kMessageMs, kRed);
    return false;
}

bool CPhotoView::IsEditablePicture(bool showMessage)
{
    // Judged by the extension alone; the contents are not looked at.
    if (!IsRawExtension(GetExt()))
        return true;
    if (showMessage)
        ShowTransientMessage(QStringLiteral("对不起，您不能修改RAW格式图片"), kMessageMs, kRed);
    return false;
}

bool CPhotoView::EnsureCurrentFileExists()
{
    if (FileExists(GetFullPath()))
        return true;
    if (ShowMessageDlg(
            this,
            QStringLiteral("您所选择操作的图片已经被删除！\n请刷新(F5)当前目录中的图片文件"
                           "后再操作！\n\n\t现在立即刷新视图吗？"),
            QStringLiteral("提醒"), MB_OKCANCEL | MB_ICONSTOP) == IDOK)
        SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 0, 0);
    // False even when the user agreed to the refresh: what the viewer shows after it may be
    // another picture, and the command was not meant for that one.
    return false;
}

void CPhotoView::RefuseDuringSlideshow()
{
    platform::Beep();
    ShowTransientMessage(QStringLiteral("错误：正在放映幻灯片！"), 400, kRed);
}

// Disables the band and the histogram window while a dialog is up; it does not hide them. Each
// call needs a RestorePanels after the dialog. The calls are not counted, so with nested pairs the
// first RestorePanels already enables both.
void CPhotoView::HidePanels()
{
    if (m_readout.IsOn())
        update(m_readout.Area(10));
    m_overlay->setEnabled(false);
    m_histogram->setEnabled(false);
    CCursorHider::Instance().Show(true, true, false);
}

void CPhotoView::RestorePanels()
{
    m_overlay->setEnabled(true);
    m_histogram->setEnabled(true);
}

// Mouse -----------------------------------------------------------------

void CPhotoView::ScrollBy(Qt::Orientation orientation, ScrollCode code, int trackPos)
{
    // The readout is drawn over the picture, so the place it covers is marked for repainting, with
    // a margin, before the picture moves underneath it.
    if (m_readout.IsOn())
        update(m_readout.Area(10));
    OnScroll(orientation, code, trackPos);
}

// Crop mode and then the readout get the press first and may use it up. What is left is the
// context menu on the right button and, on the left, either dragging the file out or the start of
// a pan.
void CPhotoView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    CCursorHider& cursor = CCursorHider::Instance();
    if (m_crop.IsOn() && m_crop.MousePress(event))
        return;
    if (m_readout.IsOn() && m_readout.MousePress(event))
        return;
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    m_dragAnchor = point;
    // With Ctrl held and nothing to pan, the left button drags the file itself into another
    // program.
    if ((event->modifiers() & Qt::ControlModifier) && IsWholePictureVisible()) {
        cursor.Show(true, true, false);
        const QString path = GetFullPath();
        DragFileList(path, this);
        // The target of the drop may have moved the file instead of copying it. The path was taken
        // before the drag, so the check concerns the file that was handed over, and a refresh
        // follows when it is gone.
        if (!FileExists(path))
            OnRefresh();
        cursor.Show(false, false, false);
        return;
    }
    m_panning = true;
    setCursor(Qt::ClosedHandCursor);
    cursor.Show(true, true, false);
}

void CPhotoView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_crop.IsOn() && m_crop.MouseMove(event))
        return;
    const QPoint point = event->position().toPoint();
    // Needs the button to be down as well as the flag, so a pan whose release went elsewhere does
    // not continue under a free mouse. In a fit mode there is nothing to scroll.
    if (m_panning && (event->buttons() & Qt::LeftButton) && !Layout().IsFitMode()) {
        setCursor(Qt::ClosedHandCursor);
        const ScrollInfo& v = Layout().GetScroll(Qt::Vertical);
        const ScrollInfo& h = Layout().GetScroll(Qt::Horizontal);
        // The picture follows the hand, so the scroll position moves against the mouse. At
        // position 300, with the anchor at y 400 and the mouse now at 380, the new position is 300
        // + 20 = 320.
        const int vertical = v.pos + (m_dragAnchor.y() - point.y());
        const int horizontal = h.pos - (point.x() - m_dragAnchor.x());
        OnScroll(Qt::Vertical, ScrollCode::ThumbPosition, vertical);
        OnScroll(Qt::Horizontal, ScrollCode::ThumbPosition, horizontal);
        // The anchor follows the mouse, so each move scrolls by the distance since the last one
        // and not since the press.
        m_dragAnchor = point;
    }
    if (m_readout.IsOn() && m_readout.MouseMove(event))
        return;
    // Qt can deliver a move event without a change of place. Dropping it keeps the band and the
    // hidden cursor from reacting while the mouse lies still.
    if (point == m_lastMove)
        return;
    m_lastMove = point;
    if (m_infoMode == 2)
        m_overlay->AutoShow(point);
    CCursorHider::Instance().AutoHide(false);
}

// Ends the pan started in mousePressEvent and gives back the arrow in place of the closed hand.
void CPhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_crop.IsOn() && m_crop.MouseRelease(event))
        return;
    if (m_readout.IsOn() && m_readout.MouseRelease(event))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    m_panning = false;
    setCursor(Qt::ArrowCursor);
    CCursorHider::Instance().Show(false, false, false);
}

void CPhotoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (Layout().GetZoom() == zoom_mode::kBestFit) {
        const QSize picture = Layout().GetPictureSize();
        // Larger means larger in both directions. In a window of 1920 by 1080, a picture of 4000
        // by 3000 goes to its display size, while one of 4000 by 1000 fills the window, since its
        // height already fits. From any zoom other than best fit, the double click returns to best
        // fit.
        const bool larger = picture.width() > width() && picture.height() > height();
        SetZoomMode(larger ? zoom_mode::kDisplaySize : zoom_mode::kFitEnlarge);
    } else {
        SetZoomMode(zoom_mode::kBestFit);
    }
}

// Chooses among zooming with Ctrl, paging when the whole picture is visible, and scrolling
// otherwise, sideways with Shift. Wheel up zooms out or goes to the previous picture, and down
// does the opposite.
void CPhotoView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0) {
        // A sideways scroll (a tilted wheel, a touchpad) is no step through
        // the pictures, either way: it moves a picture wider than the window.
        if (delta.x() != 0 && !IsWholePictureVisible())
            ScrollBy(Qt::Horizontal, delta.x() > 0 ? ScrollCode::LineUp : ScrollCode::LineDown);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const Qt::Orientation orientation = shift ? Qt::Horizontal : Qt::Vertical;
    const bool waited = InputWaited(event->timestamp());
    // Steps run as commands so that the guards apply to them too. The flag is up for this one
    // command, as it is for a paging key, so that Navigate may put off a wheel step that waited.
    const auto step = [this, waited](int id) {
        m_pagingInputWaited = waited;
        OnCommand(id);
        m_pagingInputWaited = false;
    };
    // The visibility is asked again below because this call may put up another picture: the choice
    // between scrolling and paging is then made for that one. With Ctrl, OnCommand shows the
    // pending step itself.
    if (!ctrl && !IsWholePictureVisible())
        ShowPendingStep();
    if (delta.y() > 0) {
        if (ctrl)
            OnCommand(ID_ZOOM_OUT);
        else if (IsWholePictureVisible())
            step(ID_PREV);
        else
            ScrollBy(orientation, ScrollCode::LineUp);
    } else {
        if (ctrl)
            OnCommand(ID_ZOOM_IN);
        else if (IsWholePictureVisible())
            step(ID_NEXT);
        else
            ScrollBy(orientation, ScrollCode::LineDown);
    }
}

void CPhotoView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CPhotoView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Addresses that are not local files are skipped, so the host may be given an empty list.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    if (m_main)
        m_main->OpenDroppedFiles(paths);
}

// Hands the screen over between the viewer and the main dialog. Losing activation shows the cursor
// and sets m_inactive; regaining it sets up the cursor again and, after a real absence, checks the
// list against the shown file and hides the main dialog.
void CPhotoView::changeEvent(QEvent* event)
{
    CPictureBox::changeEvent(event);
    // A viewer on its way out leaves the main dialog alone.
    if (event->type() != QEvent::ActivationChange || !m_main || !isVisible() ||
        m_watch->IsStopped())
        return;
    CCursorHider& cursor = CCursorHider::Instance();
    if (!isActiveWindow()) {
        cursor.Show(true, true, false);
        m_inactive = true;
        return;
    }
    if (m_readout.IsOn() || m_crop.IsOn()) {
        setCursor(Qt::CrossCursor);
    } else {
        setCursor(Qt::ArrowCursor);
        cursor.Show(false, false, false);
    }
    // Copied and cleared before the list is checked, since that check can open a picture, and it
    // should do so with the viewer counted as active.
    const bool wasInactive = m_inactive;
    m_inactive = false;
    if (!wasInactive)
        return;
    // Back from elsewhere: the main dialog may have gone to another folder
    // or read the shown one again. A viewer closed for want of pictures
    // leaves the main dialog shown.
    FollowShownFile();
    // FollowShownFile can close the viewer. Hiding the main dialog after that would leave the user
    // with no window at all.
    if (!isVisible())
        return;
    if (m_main && m_main->GetShowState() != CViewerHost::SW_HIDE)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
}

// Clicking the band or the histogram takes activation away from the viewer without the user having
// left it. Clearing m_inactive makes the next activation skip the check of the list, and the focus
// goes back so that keys keep reaching the viewer.
void CPhotoView::OnPanelActivated()
{
    if (m_main && m_main->GetShowState() == CViewerHost::SW_SHOW)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
    if (!m_crop.IsOn() && m_infoMode != 2)
        CCursorHider::Instance().Show(false, false, false);
    m_inactive = false;
    setFocus();
}

// Context menu -----------------------------------------------------------

QMenu* CPhotoView::BuildContextMenu()
{
    // The viewer is the parent, yet the caller deletes the menu. Entries follow the table: a null
    // menu name marks a command without an entry, an empty one puts it at the top level, and any
    // other name puts it in that submenu. The rules further down then adjust the finished entries.
    auto* menu = new QMenu(this);
    std::map<QString, QMenu*> subMenus;
    std::map<int, QAction*> actions;
    for (const ViewerCommandRow& command : ViewerCommandTable()) {
        if (!command.menu)
            continue;
        QMenu* target = menu;
        const QString name = QString::fromUtf8(command.menu);
        if (!name.isEmpty()) {
            // A reference into the map, so the submenu made on first use is stored there at once.
            // Submenus therefore appear in the order in which their first rows stand in the table.
            QMenu*& sub = subMenus[name];
            if (!sub)
                sub = menu->addMenu(name);
            target = sub;
        }
        QAction* action = target->addAction(ViewerMenuText(command));
        action->setData(command.id);
        // The number is copied into the lambda, which outlives the loop and its reference to the
        // row.
        connect(action, &QAction::triggered, this, [this, id = command.id] { OnCommand(id); });
        actions[command.id] = action;
    }
    auto enable = [&](int id, bool on) {
        if (actions.count(id))
            actions[id]->setEnabled(on);
    };
    auto enableMenu = [&](const char* name, bool on) {
        // Looking up a name that no row uses leaves a null entry in the map, which this test
        // passes over.
        if (QMenu* sub = subMenus[QString::fromUtf8(name)])
            sub->setEnabled(on);
    };
    auto remove = [&](int id) {
        if (actions.count(id)) {
            // Deleting an action takes it out of its menu. It must leave the map as well, or the
            // later rules would use a deleted object.
            delete actions[id];
            actions.erase(id);
        }
    };

    if (m_main->IsSlideshowRunning()) {
        // During a slideshow most entries are turned off and the menu is returned at once, without
        // the later rules. What stays usable is mainly the stepping through pictures and the
        // command that stops the show.
        for (int id : {ID_EXIF_INFO, ID_FILE_PROPERTIES, ID_HELP, ID_EXIT_VIEW, ID_SLIDE_START,
                       ID_OPTIONS, ID_REFRESH, ID_SWITCH_FONTS, ID_SHOW_BACKUP})
            enable(id, false);
        for (const char* name :
             {"重命名", "编辑", "旋转", "显示", "邮件", "选择", "设为桌面", "文件", "跳转", "滤镜"})
            enableMenu(name, false);
        return menu;
    }

    // Both questions are asked silently: opening a menu should not put up a refusal.
    const bool canModify = CanModifyPicture(false);
    const bool editable = IsEditablePicture(false);
    for (const char* name : {"重命名", "文件", "编辑"})
        enableMenu(name, canModify);
    for (const char* name : {"旋转", "设为桌面", "滤镜"})
        enableMenu(name, canModify && editable);
    enable(ID_SLIDE_STOP, false);
    if (m_showingBackup) {
        enableMenu("邮件", false);
        enableMenu("选择", false);
        enable(ID_OPTIONS, false);
        if (actions.count(ID_SHOW_BACKUP))
            actions[ID_SHOW_BACKUP]->setText(QStringLiteral("显示已处理图片\tCtrl+Enter"));
    }
    const CPhotoList& list = m_main->GetPhotoList();
    // The entry is a toggle like OnMark, so its text names what it would do to the current
    // picture.
    if (list.GetMark(list.GetCurrent()) != 0 && actions.count(ID_MARK))
        actions[ID_MARK]->setText(QStringLiteral("取消选择本张图片\tSPACE"));
    const int marked = list.GetSelectedCount();
    for (int id : {ID_PREV_MARKED, ID_NEXT_MARKED, ID_FIRST_MARKED, ID_LAST_MARKED, ID_ARCHIVE,
                   ID_EXPORT_NAMES})
        enable(id, marked > 0);
    // With a single mark the entry for the current picture does the job, so the one that clears
    // all marks appears from two on.
    if (marked < 2)
        remove(ID_UNMARK_ALL);
    enable(ID_HISTORY_PREV, m_main->GetFolderHistory().CanGoPrev());
    enable(ID_HISTORY_NEXT, m_main->GetFolderHistory().CanGoNext());
    // While the backup is on screen the entry stays enabled without a check, because it is then
    // the way back to the processed picture.
    if (!m_showingBackup)
        enable(ID_SHOW_BACKUP, !FindBackupFile(GetFullPath()).isEmpty());
    if (actions.count(ID_HISTOGRAM)) {
        actions[ID_HISTOGRAM]->setCheckable(true);
        actions[ID_HISTOGRAM]->setChecked(m_histogram->isVisible());
    }
    if (actions.count(ID_AUTO_ROTATE)) {
        actions[ID_AUTO_ROTATE]->setCheckable(true);
        const CAppState* app = CAppState::Current();
        actions[ID_AUTO_ROTATE]->setChecked(app ? app->GetAutoUpright() : true);
    }
    if (IsRawFileName(GetExt()))
        remove(ID_DELETE_COMPANIONS);
    // The external editors by their names, as the options set them.
    for (int n = 1; n <= 4; ++n) {
        const int id = EditorCommand(n);
        const QString program = GetEditorProgramPath(unsigned(n));
        // An editor slot with no program set loses its entry. A set one replaces the text from the
        // table: for slot 2, the program's file title followed by Alt+2.
        if (program.isEmpty())
            remove(id);
        else if (actions.count(id))
            actions[id]->setText(GetFileTitle(program) + QStringLiteral("\tAlt+%1").arg(n));
    }
    const QString path = GetFullPath();
    enable(ID_UNDO, m_undo.CanUndo(path));
    enable(ID_REDO, m_undo.CanRedo(path));
    enable(ID_UNDO_DELETE, m_fileUndo.CanUndo());
    // Last, so that no rule above turns on a command that would do nothing
    // or that its guards refuse, as they refuse its key.
    for (const auto& [id, action] : actions) {
        // The number came from a table row, so the lookup finds it. For a RAW file this turns off
        // the entry that minimizes the file size, which carries kRaw, while undo, with kModify
        // alone, is left as set above. The guards that look at the file on disk are left to
        // PassesGuards when the command runs.
        const unsigned guards = FindViewerCommand(id)->guards;
        if (!HasViewerCommandHandler(id) || ((guards & viewer_guard::kModify) && !canModify) ||
            ((guards & viewer_guard::kRaw) && !editable))
            action->setEnabled(false);
    }
    return menu;
}

void CPhotoView::ShowContextMenu(const QPoint& globalPos)
{
    // Destroyed when this method returns, so a new menu is built for each opening and reflects the
    // state at that moment.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    CCursorHider& cursor = CCursorHider::Instance();
    cursor.Show(true, true, false);
    menu->exec(globalPos);
    cursor.Show(false, false, false);
}

// The command table ---------------------------------------------------------
//
// One row per command, in the order of the context menu. To add a command,
// give it a number (viewer/ViewerCommands.h), a row here and a handler: a
// member of the viewer for what the viewer does itself, else a function of
// its own file over a CViewerContext. The viewer runs a command's guards
// before its handler whether a key, the menu or another window asks for it
// (OnCommand). Keys whose meaning depends on the viewer's state (the arrows,
// Page Up and Down, Space, + and -, Shift+I, Shift+R, F1 and the Alt digits)
// are the key map's (viewer/ViewerKeyMap.cpp); the rest are the keys column
// here.

namespace {

using V = CPhotoView;
using namespace viewer_guard;

// Short names for the modifier bits, to keep each table row on one line; they are combined with |,
// as in C | S for Ctrl+Shift.
constexpr unsigned C = accel::kCtrl;
constexpr unsigned S = accel::kShift;
constexpr unsigned A = accel::kAlt;

// Makes the chord for a function key: F(3, S) is Shift+F3 and F(5) is F5 with no modifier.
constexpr ViewerKeyChord F(int n, unsigned modifiers = 0)
{
    return {vk::Fn(n), modifiers};
}

// Handlers that differ only by a number.
template <int angle> void Rotate(V& view)
{
    RotatePicture(view, angle);
}

// The table stores plain handlers that take the view and nothing else, so the number has to be
// part of the type. Each instantiation, such as Filter<7>, is a function of its own whose address
// fits into a row.
template <int effect> void Filter(V& view)
{
    ApplyFilter(view, effect);
}

template <int style> void Wallpaper(V& view)
{
    SetWallpaper(view, style);
}

} // namespace

// A member of the class so that the lambdas in the rows may call its private methods; they capture
// nothing, as a constexpr table needs. The rows are static, so the returned span stays valid. Each
// starts with the number, submenu, text, key label, key chords, guards and handler. Empty chords
// mean that a key, if there is one, is decided by the key map. Rows such as the one for the next
// picture move the list inside the handler, and so after the guards have matched it to the shown
// file.
std::span<const ViewerCommandRow> CPhotoView::CommandRows()
{
    // clang-format off
    static constexpr ViewerCommandRow kRows[] = {
        {ID_EXIF_INFO, "", "EXIF/XMP属性", "F12", {F(12)}, kNone, [](V& v) { v.OnExifInfo(); }},
        {ID_FILE_PROPERTIES, "", "文件属性", "F11", {F(11)}, kNone, [](V& v) { v.OnFileProperties(); }},
        // Browse.
        {ID_PREV, "浏览", "上一张", "PgUp", {}, kNone, [](V& v) { v.Navigate(v.List().GoPrev(), 1, true); }, "PageUp,UP,LEFT"},
        {ID_NEXT, "浏览", "下一张", "PgDn", {}, kNone, [](V& v) { v.Navigate(v.List().GoNext(), 2, true); }, "PageDown,DOWN,RIGHT"},
        {ID_FIRST, "浏览", "首页", "Home", {{vk::kHome}}, kNone, [](V& v) { v.Navigate(v.List().GoFirst(), 0, true); }},
        {ID_LAST, "浏览", "末页", "End", {{vk::kEnd}}, kNone, [](V& v) { v.Navigate(v.List().GoLast(), 0, true); }},
        {ID_SLIDE_START, "浏览", "启动幻灯片播放", "Ctrl+P", {{'P', C}}, kNone, [](V& v) { v.OnSlideshowStart(); }},
        // Ctrl+S is the selection dialog; during a slideshow 'S', Esc and Pause stop it (the key map).
        {ID_SLIDE_STOP, "浏览", "停止幻灯片播放", "Ctrl+S", {}, kNone, [](V& v) { v.OnSlideshowStop(); }, "Ctrl+S 或 ESC"},
        {ID_SHOW_BACKUP, "浏览", "显示备份图片", "Ctrl+Enter", {{vk::kReturn, C}}, kNone, [](V& v) { ToggleBackupView(v); }},
        {ID_SWITCH_FONTS, "浏览", "切换到字体", "Ctrl+Tab", {{vk::kTab, C}}, kNone, [](V& v) { v.OnSwitchFonts(); }, "Ctrl+TAB"},
        // Jump.
        {ID_JUMP_DIALOG, "跳转", "跳转对话框...", "Ctrl+G", {{'G', C}}, kNone, [](V& v) { RunJumpDialog(v); }},
        {ID_PREV_DAY, "跳转", "前一天的照片", "Shift+Ctrl+D", {{'D', C | S}}, kNone, [](V& v) { v.Jump(v.List().GoPrevDay(v.GetMetadata())); }},
        {ID_NEXT_DAY, "跳转", "后一天的照片", "Ctrl+D", {{'D', C}}, kNone, [](V& v) { v.Jump(v.List().GoNextDay(v.GetMetadata())); }},
        {ID_PREV_SUMMARY, "跳转", "概要信息不同处（向上）", "Shift+F3", {F(3, S)}, kNone, [](V& v) { v.Jump(v.List().GoPrevDifferentSummary()); }},
        {ID_NEXT_SUMMARY, "跳转", "概要信息不同处（向下）", "Ctrl+F3", {F(3, C)}, kNone, [](V& v) { v.Jump(v.List().GoNextDifferentSummary()); }},
        {ID_PREV_DETAIL, "跳转", "详细信息不同处（向上）", "Shift+F4", {F(4, S)}, kNone, [](V& v) { v.Jump(v.List().GoPrevDifferentDetail()); }},
        {ID_NEXT_DETAIL, "跳转", "详细信息不同处（向下）", "Ctrl+F4", {F(4, C)}, kNone, [](V& v) { v.Jump(v.List().GoNextDifferentDetail()); }},
        {ID_HISTORY_PREV, "跳转", "历史目录 向前", "Alt+Left", {{vk::kLeft, A}}, kNone, [](V& v) { v.OnHistory(false); }},
        {ID_HISTORY_NEXT, "跳转", "历史目录 向后", "Alt+Right", {{vk::kRight, A}}, kNone, [](V& v) { v.OnHistory(true); }},
        {ID_PREV_FOLDER, "跳转", "前一个文件夹", "Shift+PgUp", {}, kNone, [](V& v) { v.OnSiblingFolder(false); }, "Shift+PageUp"},
        {ID_NEXT_FOLDER, "跳转", "后一个文件夹", "Shift+PgDn", {}, kNone, [](V& v) { v.OnSiblingFolder(true); }, "Shift+PageDown"},
        // Display.
        {ID_FORMAT_NAMES, "显示", "格式化图片名称", "Ctrl+F", {{'F', C}}, kNone, [](V& v) { v.OnFormatNames(); }, "Ctrl+F "},
        {ID_TOGGLE_INFO, "显示", "切换信息显示", "Ctrl+I", {{'I', C}}, kNone, [](V& v) { v.OnToggleInfo(); }},
        {ID_HISTOGRAM, "显示", "直方图", "Alt+I", {{'I', A}}, kNone, [](V& v) { v.OnHistogram(); }},
        {ID_HISTOGRAM_RGB, nullptr, "显示RGB直方曲线", "Ctrl+Alt+I", {{'I', C | A}}, kNone, [](V& v) { v.GetHistogramWnd()->ToggleRgb(); }},
        {ID_PIXEL_COLOUR, "显示", "像素颜色", "Shift+I", {}, kNone, [](V& v) { v.Readout().Toggle(); }},
        {ID_REFRESH, "显示", "刷新", "F5", {F(5)}, kNone, [](V& v) { v.OnRefresh(); }},
        {ID_AUTO_ROTATE, "显示", "自动翻转", "Shift+R", {}, kNone, [](V& v) { v.OnAutoRotate(); }},
        {ID_ZOOM_FIT_ENLARGE, "显示", "全屏显示", "Ctrl+H", {{'H', C}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kFitEnlarge); }},
        {ID_ZOOM_IN, "显示", "放大", "+", {}, kNone, [](V& v) { v.OnZoomStep(true); }, "Ctrl++"},
        {ID_ZOOM_OUT, "显示", "缩小", "-", {}, kNone, [](V& v) { v.OnZoomStep(false); }, "Ctrl+-"},
        {ID_ZOOM_BEST_FIT, "显示", "最适合", "Back", {{vk::kBack}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kBestFit); }, "BackSpace"},
        {ID_ZOOM_ACTUAL, "显示", "原始尺寸", "Tab", {{vk::kTab}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kDisplaySize); }, "TAB"},
        // Select.
        {ID_MARK, "选择", "选择本张图片", "SPACE", {}, kNone, [](V& v) { v.OnMark(); }},
        {ID_MARK_ALL, nullptr, "选择所有图片", "Ctrl+A", {{'A', C}}, kNone, [](V& v) { v.SetAllMarks(1); }},
        {ID_UNMARK_ALL, "选择", "取消所有选择图片", "Ctrl+Shift+A", {{'A', C | S}}, kNone, [](V& v) { v.SetAllMarks(0); }},
        {ID_INVERT_MARKS, nullptr, "反选所有图片", "Ctrl+Shift+Alt+A", {{'A', C | S | A}}, kNone, [](V& v) { v.InvertMarks(); }},
        {ID_COMPLEX_SELECT, "选择", "复杂选择对话框...", "Ctrl+S", {{'S', C}}, kNone, [](V& v) { RunComplexSelect(v); }},
        {ID_RANGE_START, "选择", "设定批量选择(首张)", "Ctrl+,", {{vk::kOemComma, C}}, kNone, [](V& v) { v.OnRangeStart(); }},
        {ID_RANGE_END, "选择", "设定批量选择(末张)", "Ctrl+Shift+,", {{vk::kOemComma, C | S}}, kNone, [](V& v) { v.OnRangeEnd(); }},
        {ID_ARCHIVE, "选择", "压缩为RAR文件", "Ctrl+Alt+R", {{'R', C | A}}, kNone, [](V& v) { ArchiveMarkedPictures(v); }},
        {ID_EXPORT_NAMES, "选择", "导出文件信息到剪贴板", "", {}, kNone, [](V& v) { v.OnExportNames(); }},
        {ID_PREV_MARKED, "选择", "上一张选中图片", "Alt+PgUp", {{vk::kPrior, A}}, kNone, [](V& v) { v.Navigate(v.List().GoPrevSelected(), 1, false); }, "Alt+PageUp"},
        {ID_NEXT_MARKED, "选择", "下一张选中图片", "Alt+PgDn", {{vk::kNext, A}}, kNone, [](V& v) { v.Navigate(v.List().GoNextSelected(), 2, false); }, "Alt+PageDown"},
        {ID_FIRST_MARKED, "选择", "第一张选中图片", "Alt+Home", {{vk::kHome, A}}, kNone, [](V& v) { v.Navigate(v.List().GoFirstSelected(), 0, false); }},
        {ID_LAST_MARKED, "选择", "最后一张选中图片", "Alt+End", {{vk::kEnd, A}}, kNone, [](V& v) { v.Navigate(v.List().GoLastSelected(), 0, false); }},
        // Rename.
        {ID_RENAME, "重命名", "重命名...", "F2", {F(2)}, kChange, [](V& v) { OnRename(v); }},
        {ID_REPEAT_RENAME, "重命名", "重复命名", "Alt+R", {{'R', A}}, kChange, [](V& v) { OnRepeatRename(v); }},
        {ID_NEXT_UNFORMATTED, "重命名", "下一张未格式化图片", "F3", {F(3)}, kNone, [](V& v) { v.Jump(v.List().GoNextUnformatted(v.GetMetadata())); }},
        // Edit.
        {ID_RESIZE, "编辑", "缩放...", "Ctrl+R", {{'R', C}}, kEdit | kShown, [](V& v) { RunResizeCommand(v); }},
        {ID_CROP, "编辑", "截图", "Ctrl+T", {{'T', C}}, kEdit, [](V& v) { v.OnCrop(); }},
        {ID_COPY, "编辑", "拷贝至剪贴板", "Ctrl+C", {{'C', C}}, kNone, [](V& v) { v.OnCopy(); }},
        {ID_COPY_NAME, nullptr, "拷贝文件名", "Ctrl+Shift+C", {{'C', C | S}}, kNone, [](V& v) { v.OnCopyName(); }},
        {ID_COMBINED, "编辑", "图片综合处理...", "Ctrl+E", {{'E', C}}, kChange, [](V& v) { RunCombineDialog(v); }},
        {ID_MINIMIZE, "编辑", "图片尺寸最小化", "Alt+SPACE", {{vk::kSpace, A}}, kRaw | kModify, [](V& v) { MinimizeFileSize(v); }},
        {ID_UNDO, "编辑", "撤销", "Ctrl+Z", {{'Z', C}}, kModify, [](V& v) { UndoOrRedo(v, false); }},
        {ID_REDO, "编辑", "重做", "Ctrl+Y", {{'Y', C}}, kModify, [](V& v) { UndoOrRedo(v, true); }},
        {ID_EDIT_RAW, "编辑", "编辑原始图片", "Alt+E", {{'E', A}}, kModify | kFile, [](V& v) { EditRawFile(v); }},
        {ID_EDITOR1, "编辑", "edit1", "Alt+1", {}, kModify | kFile, [](V& v) { v.OnEditor(1); }},
        {ID_EDITOR2, "编辑", "edit2", "Alt+2", {}, kModify | kFile, [](V& v) { v.OnEditor(2); }},
        {ID_EDITOR3, "编辑", "edit3", "Alt+3", {}, kModify | kFile, [](V& v) { v.OnEditor(3); }},
        {ID_EDITOR4, "编辑", "edit4", "Alt+4", {}, kModify | kFile, [](V& v) { v.OnEditor(4); }},
        // Rotate: the angles are clockwise.
        {ID_ROTATE90, "旋转", "90°", "Shift+Right", {}, kEdit, &Rotate<90>},
        {ID_ROTATE180, "旋转", "180°", "Shift+UP", {}, kEdit, &Rotate<180>, "Shift+Up"},
        {ID_ROTATE270, "旋转", "270°", "Shift+Left", {}, kEdit, &Rotate<270>},
        {ID_SAVE_UPRIGHT, "旋转", "自动翻转并保存", "Shift+Down", {}, kRaw | kModify, [](V& v) { SaveUprightCommand(v); }},
        // Filters.
        {ID_MORE_CONTRAST, "滤镜", "增强对比", "Alt+C", {{'C', A}}, kEdit, &Filter<1>},
        {ID_LESS_CONTRAST, "滤镜", "减少对比", "Ctrl+Alt+C", {{'C', C | A}}, kEdit, &Filter<2>},
        {ID_MORE_BRIGHTNESS, "滤镜", "增强亮度", "Alt+L", {{'L', A}}, kEdit, &Filter<3>},
        {ID_LESS_BRIGHTNESS, "滤镜", "减少亮度", "Ctrl+Alt+L", {{'L', C | A}}, kEdit, &Filter<4>},
        {ID_MORE_SATURATION, "滤镜", "增加饱和度", "Alt+S", {{'S', A}}, kEdit, &Filter<5>},
        {ID_LESS_SATURATION, "滤镜", "减少饱和度", "Ctrl+Alt+S", {{'S', C | A}}, kEdit, &Filter<6>},
        {ID_EQUALIZE, "滤镜", "亮度均衡(色阶均衡)", "Shift+Ctrl+E", {{'E', C | S}}, kEdit, &Filter<7>, "Ctrl+Shift+E"},
        {ID_AUTO_CONTRAST, "滤镜", "自动对比(色阶拉伸)", "Shift+Ctrl+L", {{'L', C | S}}, kEdit, &Filter<8>, "Ctrl+Shift+L"},
        {ID_AUTO_COLOUR, "滤镜", "自动颜色(色阶拉伸)", "Shift+Ctrl+B", {{'B', C | S}}, kEdit, &Filter<9>, "Ctrl+Shift+B"},
        {ID_NORMALIZE, "滤镜", "色彩增强(色阶标准化)", "Shift+Ctrl+N", {{'N', C | S}}, kEdit, &Filter<10>, "Ctrl+Shift+N"},
        {ID_SOFTEN, "滤镜", "柔化", "Shift+Alt+S", {{'S', S | A}}, kEdit, &Filter<11>},
        {ID_SHARPEN, "滤镜", "锐化", "Shift+Alt+H", {{'H', S | A}}, kEdit, &Filter<12>},
        {ID_BLUR, "滤镜", "模糊", "Shift+Alt+B", {{'B', S | A}}, kEdit, &Filter<13>},
        {ID_EMBOSS, "滤镜", "浮雕", "Shift+Alt+M", {{'M', S | A}}, kEdit, &Filter<14>},
        {ID_ENGRAVE, "滤镜", "雕刻", "Shift+Alt+I", {{'I', S | A}}, kEdit, &Filter<15>},
        {ID_EDGES, "滤镜", "边缘", "Shift+Alt+E", {{'E', S | A}}, kEdit, &Filter<16>},
        {ID_DOTS, "滤镜", "点阵", "Shift+Alt+D", {{'D', S | A}}, kEdit, &Filter<17>},
        {ID_RIPPLE, "滤镜", "水纹", "Shift+Alt+A", {{'A', S | A}}, kEdit, &Filter<18>},
        {ID_GREY, "滤镜", "灰度", "Shift+Alt+W", {{'W', S | A}}, kEdit, &Filter<19>},
        // Mail.
        {ID_MAIL, "邮件", "通过邮件发送...", "F8", {F(8)}, kNone, [](V& v) { SendByMail(v); }},
        // Wallpaper.
        {ID_WALLPAPER_CENTER, "设为桌面", "居中", "", {}, kModify, &Wallpaper<0>},
        {ID_WALLPAPER_TILE, "设为桌面", "平铺", "", {}, kModify, &Wallpaper<1>},
        {ID_WALLPAPER_STRETCH, "设为桌面", "拉伸", "", {}, kModify, &Wallpaper<2>},
        // File.
        {ID_COPY_MOVE, "文件", "拷贝转移...", "Ctrl+M", {{'M', C}}, kModify | kShown, [](V& v) { CopyOrMove(v); }},
        {ID_DELETE, "文件", "删除...", "Del", {{vk::kDelete}, {vk::kDelete, S}}, kChange, [](V& v) { OnDelete(v); }, "DEL"},
        // The help page and the options' hint name Ctrl+Del for it.
        {ID_DELETE_COMPANIONS, "文件", "删除原始图片", "Alt+Del", {{vk::kDelete, A}, {vk::kDelete, C}}, kChange, [](V& v) { DeleteCompanionFiles(v); }, "Ctrl+DEL"},
        {ID_UNDO_DELETE, "文件", "撤销最后一次删除", "Alt+Z", {{'Z', A}}, kModify, [](V& v) { UndoDelete(v); }},
        {ID_DUPLICATE, "文件", "复制图片", "Alt+D", {{'D', A}}, kChange, [](V& v) { DuplicatePicture(v); }},
        {ID_REPLACE, "文件", "选择图片替换...", "Ctrl+W", {{'W', C}}, kModify | kShown, [](V& v) { ReplaceOrInsertPicture(v, true); }},
        {ID_INSERT, "文件", "选择图片插入...", "Ins", {{vk::kInsert}}, kModify, [](V& v) { ReplaceOrInsertPicture(v, false); }},
        // Frame commands at the end of the menu.
        {ID_SHOW_MAIN, "", "显示主界面", "Enter", {{vk::kReturn}}, kNone, [](V& v) { v.OnShowMain(); }, "Enter "},
        {ID_OPTIONS, "", "选项...", "Ctrl+O", {{'O', C}}, kNone, [](V& v) { v.OnOptions(); }, "Ctrl+O "},
        {ID_HELP, "", "帮助", "F1", {}, kNone, [](V& v) { v.OnHelp(); }, "F1 "},
        {ID_EXIT_VIEW, "", "退出图片浏览", "Esc", {{vk::kEscape}}, kNone, [](V& v) { v.OnEscape(); }, "ESC "},
    };
    // clang-format on
    return kRows;
}

// Lets code that knows nothing of the viewer class read the same rows, so that there is one table
// and not a second copy to keep in step.
std::span<const ViewerCommandRow> ViewerCommandTable()
{
    return CPhotoView::CommandRows();
}
