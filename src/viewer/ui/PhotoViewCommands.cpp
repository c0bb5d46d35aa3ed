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
#include "viewer/ui/DragFileList.h"
#include "viewer/ui/ExifDlg.h"
#include "viewer/ui/HistogramWnd.h"
#include "viewer/ui/InfoOverlayWnd.h"
#include "viewer/ui/PictureEditCommands.h"
#include "viewer/ui/ViewerCommandTable.h"
#include "viewer/ui/ViewerHost.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <map>

using namespace viewer_cmd;

namespace {

const QColor kRed(255, 0, 0);
constexpr int kMessageMs = CPhotoView::kMessageMs;

CPhotoView::OptionsSheet& TheOptionsSheet()
{
    static CPhotoView::OptionsSheet sheet;
    return sheet;
}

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
        return true;
    case QEvent::KeyPress:
        if (PreTranslateMessage(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Wheel:
        // During a slideshow the wheel does nothing.
        if (m_main && m_main->IsSlideshowRunning() && !m_watch->IsStopped()) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return CPictureBox::event(event);
}

ViewerKeyState CPhotoView::KeyState() const
{
    ViewerKeyState state;
    state.closing = m_watch->IsStopped();
    state.slideshow = m_main && m_main->IsSlideshowRunning();
    state.cropRect = m_crop.IsOn() && m_crop.IsRectDrawn();
    state.fits = IsWholePictureVisible();
    return state;
}

bool CPhotoView::PreTranslateMessage(QKeyEvent* event)
{
    const ViewerKeyInput input = ViewerKeyInputFromQt(event->key(), event->modifiers());
    if (!m_main)
        return false;
    if (!input.alt)
        m_backwards = false;
    const ViewerKeyDecision d = DecideViewerKey(input, KeyState(), &FindViewerCommandByKey);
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
        if (const int id = EditorCommand(d.value))
            OnCommand(id);
        else if (PassesGuards(FindViewerCommand(ID_EDITOR1)->guards))
            EditWithExternalProgram(*this, d.value, d.backupFirst);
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
        StepPictures(d.value, d.backward);
        return true;
    case ViewerKeyAction::PagePictures:
        Navigate(d.backward ? list.PagePrev() : list.PageNext(), d.backward ? 1 : 2, true);
        return true;
    case ViewerKeyAction::JumpInitial:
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
        ShowTransientMessage(QStringLiteral("错误：未定义该快捷键！"), kMessageMs, kRed);
        return false;
    }
    return false;
}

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
    return m_main->GetPhotoList();
}

bool CPhotoView::HasCommandHandler(int id)
{
    const ViewerCommandRow* row = FindViewerCommand(id);
    return row && row->run;
}

void CPhotoView::OnCommand(int id)
{
    const ViewerCommandRow* row = FindViewerCommand(id);
    if (!m_main || !row)
        return;
    if (!row->run) {
        ShowNotBuiltNotice();
        return;
    }
    if (!PassesGuards(row->guards))
        return;
    m_lastCommand = id;
    row->run(*this);
}

bool CPhotoView::PassesGuards(unsigned guards)
{
    if ((guards & viewer_guard::kRaw) && !IsEditablePicture(true))
        return false;
    if ((guards & viewer_guard::kModify) && !CanModifyPicture(true))
        return false;
    if ((guards & viewer_guard::kFile) && !EnsureCurrentFileExists())
        return false;
    return true;
}

void CPhotoView::ShowNotBuiltNotice()
{
    ShowTransientMessage(NotBuiltNotice(), kMessageMs, kRed);
}

void CPhotoView::Navigate(int result, int end, bool refreshWhenEmpty)
{
    if (result == CPhotoList::kNothing && refreshWhenEmpty) {
        OnRefresh();
        return;
    }
    m_main->ShowNavigationResult(result, end, false);
}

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
    PostRegisteredMessage(m_mainObject, WM_VIEW_CLOSE);
}

void CPhotoView::OnRefresh()
{
    Layout().SetZoom(OpeningZoom());
    ApplyZoom();
    update();
    SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
}

void CPhotoView::OnZoomStep(bool zoomIn)
{
    const float scale = Layout().GetEffectiveScale();
    const float z = std::fabs(scale * (zoomIn ? 1.25f : 0.75f));
    if (!Layout().CanZoomTo(z, zoomIn)) {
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

void CPhotoView::SetZoomMode(float zoom)
{
    Layout().SetZoom(zoom);
    ApplyZoom();
    UpdateScrollBars();
    update();
    m_overlay->RequestRebuild();
}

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
    if (CAppState* app = CAppState::Current())
        app->SetAutoUpright(!app->GetAutoUpright());
    OnRefresh();
}

void CPhotoView::OnSlideshowStart()
{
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
    if (m_main->GetPhotoList().GetCurrent() == 0)
        OnEscape();
}

void CPhotoView::OnSwitchFonts()
{
    if (!m_main->OpenFontBrowser())
        ShowTransientMessage(QStringLiteral("本目录中没有可以显示的字体"), kMessageMs, kRed);
}

void CPhotoView::SetOptionsSheet(OptionsSheet sheet)
{
    TheOptionsSheet() = std::move(sheet);
}

bool CPhotoView::RunOptionsSheet(int editProgram)
{
    // A copy: the sheet may install another one.
    const OptionsSheet sheet = TheOptionsSheet();
    if (!sheet)
        return false;
    HidePanels();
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

bool CPhotoView::RefuseChangedFile(const CPicture* picture)
{
    if (!picture || picture->IsFileUnchanged())
        return false;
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
    list.SetMark(current, list.GetMark(current) != 0 ? 0 : 1);
    update(QRect(width() - 200, 0, 200, 60));
}

void CPhotoView::SetAllMarks(unsigned mark)
{
    List().SetAllMarks(mark);
    SelectionNotice();
}

void CPhotoView::InvertMarks()
{
    List().InvertMarks();
    SelectionNotice();
}

void CPhotoView::OnRangeStart()
{
    m_rangeStart = List().GetCurrent();
    ShowTransientMessage(QStringLiteral("已设置首张快速选中图片"), kMessageMs, kRed);
}

void CPhotoView::SelectionNotice()
{
    update();
    const int marked = m_main->GetPhotoList().GetSelectedCount();
    ShowTransientMessage(marked > 0 ? QStringLiteral("已选择%1张图片").arg(marked)
                                    : QStringLiteral("没有选择任何图片"),
                         kMessageMs, kRed);
}

void CPhotoView::OnRangeEnd()
{
    if (m_rangeStart == 0) {
        ShowTransientMessage(QStringLiteral("请先设置首张快速选中图片"), kMessageMs, kRed);
        return;
    }
    CPhotoList& list = m_main->GetPhotoList();
    const int current = list.GetCurrent();
    list.SetAllMarks(0);
    for (int i = std::min(m_rangeStart, current); i <= std::max(m_rangeStart, current); ++i)
        list.SetMark(i, 1);
    update(QRect(width() - 200, 0, 200, 60));
    ShowTransientMessage(QStringLiteral("已选择%1张图片").arg(list.GetSelectedCount()), kMessageMs,
                         kRed);
    m_rangeStart = 0;
}

void CPhotoView::OnExportNames()
{
    CPhotoList& list = m_main->GetPhotoList();
    if (list.GetSelectedCount() < 1)
        return;
    QString text;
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
    QPointer<CPhotoView> self(this);
    m_main->OpenFolder(folder, QString(), QString(), CViewerHost::kOpenAsIs);
    if (self)
        ShowTransientMessage(folder, 2000, kRed);
}

void CPhotoView::OnFormatNames()
{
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
    if (m_crop.IsOn() && m_crop.IsRectDrawn()) {
        m_crop.CopyArea();
        return;
    }
    if (CopyToClipboard(nullptr))
        ShowTransientMessage(QStringLiteral("图像已拷贝至剪贴板！"), kMessageMs, kRed);
    else
        platform::Beep();
}

void CPhotoView::CloseProgram()
{
    OnEscape();
    QPointer<QWidget> main(m_main->GetHostWindow());
    QMetaObject::invokeMethod(
        m_mainObject,
        [main] {
            if (main)
                main->close();
        },
        Qt::QueuedConnection);
}

void CPhotoView::closeEvent(QCloseEvent* event)
{
    // The window manager's close (its button, its Alt+F4) is the viewer's
    // Alt+F4: the program ends, its profile written. The program's own
    // closing of the viewer goes on as before.
    if (event->spontaneous() && m_main) {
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
    QPointer<CPhotoView> self(this);
    platform::ShowFileProperties(GetFullPath(), this, [self, folder](bool shown) {
        if (!shown && self)
            OpenOrTell(self, folder);
    });
}

// Guards and tools --------------------------------------------------------

bool CPhotoView::CanModifyPicture(bool showMessage)
{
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
    if (!IsRawExtension(GetExt()))
        return true;
    if (showMessage)
        ShowTransientMessage(QStringLiteral("对不起，您不能修改RAW格式图片"), kMessageMs, kRed);
    return false;
}

bool CPhotoView::EnsureCurrentFileExists()
{
    if (FileExists(m_main->GetPhotoList().GetCurrentPath()))
        return true;
    if (ShowMessageDlg(
            this,
            QStringLiteral("您所选择操作的图片已经被删除！\n请刷新(F5)当前目录中的图片文件"
                           "后再操作！\n\n\t现在立即刷新视图吗？"),
            QStringLiteral("提醒"), MB_OKCANCEL | MB_ICONSTOP) == IDOK)
        SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 0, 0);
    return false;
}

void CPhotoView::RefuseDuringSlideshow()
{
    platform::Beep();
    ShowTransientMessage(QStringLiteral("错误：正在放映幻灯片！"), 400, kRed);
}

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

bool CPhotoView::IsBatchSelection() const
{
    const CPhotoList& list = m_main->GetPhotoList();
    return list.GetMark(list.GetCurrent()) != 0 && list.GetSelectedCount() >= 2;
}

// Mouse -----------------------------------------------------------------

void CPhotoView::ScrollBy(Qt::Orientation orientation, ScrollCode code, int trackPos)
{
    if (m_readout.IsOn())
        update(m_readout.Area(10));
    OnScroll(orientation, code, trackPos);
}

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
    if ((event->modifiers() & Qt::ControlModifier) && IsWholePictureVisible()) {
        cursor.Show(true, true, false);
        const QString path = GetFullPath();
        DragFileList(path, this);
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
    if (m_panning && (event->buttons() & Qt::LeftButton) && !Layout().IsFitMode()) {
        setCursor(Qt::ClosedHandCursor);
        const ScrollInfo& v = Layout().GetScroll(Qt::Vertical);
        const ScrollInfo& h = Layout().GetScroll(Qt::Horizontal);
        const int vertical = v.pos + (m_dragAnchor.y() - point.y());
        const int horizontal = h.pos - (point.x() - m_dragAnchor.x());
        OnScroll(Qt::Vertical, ScrollCode::ThumbPosition, vertical);
        OnScroll(Qt::Horizontal, ScrollCode::ThumbPosition, horizontal);
        m_dragAnchor = point;
    }
    if (m_readout.IsOn() && m_readout.MouseMove(event))
        return;
    if (point == m_lastMove)
        return;
    m_lastMove = point;
    if (m_infoMode == 2)
        m_overlay->AutoShow(point);
    CCursorHider::Instance().AutoHide(false);
}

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
        const bool larger = picture.width() > width() && picture.height() > height();
        SetZoomMode(larger ? zoom_mode::kDisplaySize : zoom_mode::kFitEnlarge);
    } else {
        SetZoomMode(zoom_mode::kBestFit);
    }
}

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
    if (delta.y() > 0) {
        if (ctrl)
            OnCommand(ID_ZOOM_OUT);
        else if (IsWholePictureVisible())
            OnCommand(ID_PREV);
        else
            ScrollBy(orientation, ScrollCode::LineUp);
    } else {
        if (ctrl)
            OnCommand(ID_ZOOM_IN);
        else if (IsWholePictureVisible())
            OnCommand(ID_NEXT);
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
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    if (m_main)
        m_main->OpenDroppedFiles(paths);
}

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
    const bool wasInactive = m_inactive;
    m_inactive = false;
    if (!wasInactive || !FileExists(GetFullPath()))
        return;
    // Back from elsewhere: the main dialog may have gone to another folder.
    if (!m_showingBackup && m_main->GetPhotoList().GetFolder() != GetShownFolder())
        m_main->OpenFolder(GetShownFolder(), GetName(), GetExt(), CViewerHost::kOpenAsIs);
    else if (m_main->GetShowState() != CViewerHost::SW_HIDE)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
}

void CPhotoView::OnOverlayActivated()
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
    auto* menu = new QMenu(this);
    std::map<QString, QMenu*> subMenus;
    std::map<int, QAction*> actions;
    for (const ViewerCommandRow& command : ViewerCommandTable()) {
        if (!command.menu)
            continue;
        QMenu* target = menu;
        const QString name = QString::fromUtf8(command.menu);
        if (!name.isEmpty()) {
            QMenu*& sub = subMenus[name];
            if (!sub)
                sub = menu->addMenu(name);
            target = sub;
        }
        QAction* action = target->addAction(ViewerMenuText(command));
        action->setData(command.id);
        connect(action, &QAction::triggered, this, [this, id = command.id] { OnCommand(id); });
        actions[command.id] = action;
    }
    auto enable = [&](int id, bool on) {
        if (actions.count(id))
            actions[id]->setEnabled(on);
    };
    auto enableMenu = [&](const char* name, bool on) {
        if (QMenu* sub = subMenus[QString::fromUtf8(name)])
            sub->setEnabled(on);
    };
    auto remove = [&](int id) {
        if (actions.count(id)) {
            delete actions[id];
            actions.erase(id);
        }
    };

    if (m_main->IsSlideshowRunning()) {
        for (int id : {ID_EXIF_INFO, ID_FILE_PROPERTIES, ID_HELP, ID_EXIT_VIEW, ID_SLIDE_START,
                       ID_OPTIONS, ID_REFRESH, ID_SWITCH_FONTS, ID_SHOW_BACKUP})
            enable(id, false);
        for (const char* name :
             {"重命名", "编辑", "旋转", "显示", "邮件", "选择", "设为桌面", "文件", "跳转", "滤镜"})
            enableMenu(name, false);
        return menu;
    }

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
    if (list.GetMark(list.GetCurrent()) != 0 && actions.count(ID_MARK))
        actions[ID_MARK]->setText(QStringLiteral("取消选择本张图片\tSPACE"));
    const int marked = list.GetSelectedCount();
    for (int id : {ID_PREV_MARKED, ID_NEXT_MARKED, ID_FIRST_MARKED, ID_LAST_MARKED, ID_ARCHIVE,
                   ID_EXPORT_NAMES})
        enable(id, marked > 0);
    if (marked < 2)
        remove(ID_UNMARK_ALL);
    enable(ID_HISTORY_PREV, m_main->GetFolderHistory().CanGoPrev());
    enable(ID_HISTORY_NEXT, m_main->GetFolderHistory().CanGoNext());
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
        const unsigned guards = FindViewerCommand(id)->guards;
        if (!HasCommandHandler(id) || ((guards & viewer_guard::kModify) && !canModify) ||
            ((guards & viewer_guard::kRaw) && !editable))
            action->setEnabled(false);
    }
    return menu;
}

void CPhotoView::ShowContextMenu(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    CCursorHider& cursor = CCursorHider::Instance();
    cursor.Show(true, true, false);
    menu->exec(globalPos);
    cursor.Show(false, false, false);
}
