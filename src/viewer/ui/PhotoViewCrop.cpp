// The viewer's crop mode: the rectangle drawn, dragged and moved over the
// picture, its information box, and the crop dialog it leads to.
#include "viewer/ui/PhotoView.h"

#include "base/CursorHider.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/UiUtils.h"
#include "batch/ui/CropDlg.h"
#include "browser/PhotoList.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/CropTracker.h"
#include "viewer/ui/HistogramWnd.h"
#include "viewer/ui/InfoOverlayWnd.h"
#include "viewer/ui/ViewerHost.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

// The value m_rect takes when no rectangle exists. Whether one is drawn is told by
// m_cropRectDrawn, so the two are set together.
const CropRect kNoRect{-1, -1, -1, -1};
// Right clicks step the colour index through 0 to 5; from 5 the next is (5 + 1) % 6 = 0.
constexpr int kTrackerColours = 6;

QFont InfoBoxFont()
{
    QFont font;
    InitLogFont(&font, 12, QStringLiteral("宋体"), false, false, false, false);
    return font;
}

} // namespace

// Returns whether the histogram was visible, and the caller keeps that answer for
// RestoreHistogramAfterMode. A histogram that was hidden before the mode therefore stays hidden
// after it.
bool CPhotoView::HideHistogramForMode()
{
    const bool visible = m_histogram->isVisible();
    if (visible)
        m_histogram->hide();
    return visible;
}

void CPhotoView::RestoreHistogramAfterMode(bool wasVisible)
{
    if (wasVisible)
        m_histogram->show();
}

// Works as a toggle. In crop mode it takes the same single step back as Escape, so with a
// rectangle drawn the first call only drops the rectangle and the next one leaves the mode. The
// checks on the picture run on entry alone.
void CPhotoView::OnCropCommand()
{
    if (m_cropMode) {
        OnCropEscape();
        return;
    }
    if (!IsEditablePicture(true) || !CanModifyPicture(true) || !EnsureCurrentFileExists())
        return;
    EnterCropMode();
}

void CPhotoView::EnterCropMode()
{
    // Pixel mode ends before the histogram's visibility is read below, so the saved state is the
    // one left after that mode.
    if (m_pixelMode)
        LeavePixelMode();
    m_cropMode = true;
    m_cropRectDrawn = false;
    m_cropStarted = false;
    m_drawingFirstRect = false;
    m_tracker->m_rect = kNoRect;
    setFocus();
    setCursor(Qt::CrossCursor);
    // The cursor stays visible while the user draws.
    CCursorHider::Instance().Show(true, true, false);
    m_histogramWasVisibleCrop = HideHistogramForMode();
    update();
}

// Goes back one step per call: a running drag is cancelled, else a drawn rectangle is dropped,
// else the mode ends. Callers that have a rectangle and no drag, such as OnCopyCropArea, thus stay
// in crop mode, ready for a new rectangle.
void CPhotoView::OnCropEscape()
{
    if (m_tracker->IsTracking()) {
        // Escape during a drag gives back the rectangle as it was before it.
        m_tracker->CancelTrack();
        m_cropStarted = false;
        update();
        return;
    }
    if (m_cropRectDrawn) {
        m_tracker->m_rect = kNoRect;
        m_cropRectDrawn = false;
        // Drawing the first rectangle does not go through the tracker's BeginTrack, so Escape
        // lands here with the button still down. Without this reset the next mouse move would draw
        // the rectangle again.
        m_drawingFirstRect = false;
        m_cropStarted = false;
        setCursor(Qt::CrossCursor);
        // The colour is saved here, when the rectangle is dropped, and not at each right click
        // that changes it.
        CProfile::WriteInt(QStringLiteral("TrackerRGB"), m_trackerColour);
    } else {
        m_cropMode = false;
        setCursor(Qt::ArrowCursor);
        CCursorHider::Instance().Show(false, false, false);
        RestoreHistogramAfterMode(m_histogramWasVisibleCrop);
    }
    // CropMousePress hid the overlay. A cancelled drag returns earlier, so the overlay stays
    // hidden for as long as a rectangle stands.
    if (m_infoMode == 1)
        m_overlay->SetShowState(CInfoOverlayWnd::kShown);
    update();
}

// Moves the rectangle as a whole or not at all. Only the edge facing the move is checked, and dx
// is looked at before dy, so a call is expected to move along one axis. In a window 800 wide, a
// right edge at 795 and dx = 10 give 795 > 790: a beep, and no shorter move instead.
void CPhotoView::MoveCropRect(int dx, int dy)
{
    CropRect& r = m_tracker->m_rect;
    const int step = std::abs(dx) + std::abs(dy);
    bool blocked = false;
    if (dx < 0)
        blocked = r.left < step;
    else if (dx > 0)
        blocked = r.right > width() - step;
    else if (dy < 0)
        blocked = r.top < step;
    else
        blocked = r.bottom > height() - step;
    if (blocked) {
        platform::Beep();
        return;
    }
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    update();
}

// Returns false only for a right press with no drag and no rectangle; other presses count as
// handled, even those of buttons that do nothing here.
bool CPhotoView::CropMousePress(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // Tested before the colour change, so a right press during a drag cancels the drag and
        // leaves the colour alone.
        if (m_tracker->IsTracking()) {
            OnCropEscape();
            return true;
        }
        if (!m_cropRectDrawn)
            return false;
        m_trackerColour = (m_trackerColour + 1) % kTrackerColours;
        m_tracker->SetColor(TrackerColour(m_trackerColour));
        update();
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return true;
    setFocus();
    m_overlay->SetShowState(CInfoOverlayWnd::kHidden);
    // Turns on the information box in PaintCrop until the button is released or Escape resets it.
    m_cropStarted = true;
    m_cursor = point;
    if (!m_cropRectDrawn) {
        m_drawingFirstRect = true;
        m_cropRectDrawn = true;
        m_dragAnchor = point;
        // The first press already makes a small rectangle: at (100, 50) it is 100, 50, 104, 54. As
        // m_cropRectDrawn is set too, the next left press goes to the tracker instead of starting
        // over.
        m_tracker->m_rect = {point.x(), point.y(), point.x() + 4, point.y() + 4};
        update();
        return true;
    }
    const QSize picture = Layout().GetPictureSize();
    // Height over width of the picture, not of the rectangle: 4000 x 3000 gives 0.75. The cast
    // prevents an integer division that would give 0, and a width of zero falls back to 1.
    const float aspect =
        picture.width() > 0 ? static_cast<float>(picture.height()) / picture.width() : 1.0f;
    m_tracker->BeginTrack(point, aspect, true);
    update();
    return true;
}

bool CPhotoView::CropMouseMove(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    m_cursor = point;
    if (m_drawingFirstRect && (event->buttons() & Qt::LeftButton)) {
        m_tracker->m_rect =
            FirstCropRect(m_dragAnchor, point, shift, ctrl, Layout().GetPictureSize());
        update();
        return true;
    }
    if (m_tracker->IsTracking()) {
        m_tracker->TrackTo(point, shift, ctrl);
        update();
        return true;
    }
    // The information box follows the cursor while the button is down.
    if (m_cropStarted)
        update();
    UpdateCropCursor(point);
    return true;
}

bool CPhotoView::CropMouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return true;
    const QPoint point = event->position().toPoint();
    if (m_tracker->IsTracking()) {
        // The release point is tracked before the drag ends, so the rectangle finishes under the
        // cursor even if no move event came for that point.
        m_tracker->TrackTo(point, event->modifiers() & Qt::ShiftModifier,
                           event->modifiers() & Qt::ControlModifier);
        m_tracker->EndTrack();
    }
    // Handles and hits are worked out on the normalised rectangle.
    if (m_drawingFirstRect)
        m_tracker->m_rect = m_tracker->m_rect.Normalized();
    m_cropStarted = false;
    // Cleared before UpdateCropCursor, which skips the hit test while the first rectangle is being
    // drawn.
    m_drawingFirstRect = false;
    update();
    UpdateCropCursor(point);
    return true;
}

void CPhotoView::UpdateCropCursor(const QPoint& point)
{
    int hit = CCropTracker::kHitNothing;
    if (m_cropRectDrawn && !m_drawingFirstRect)
        hit = m_tracker->HitTest(point);
    setCursor(hit == CCropTracker::kHitNothing ? Qt::CrossCursor : CCropTracker::CursorForHit(hit));
}

QRect CPhotoView::CropInfoRect(const QFontMetrics& metrics) const
{
    const int w = metrics.horizontalAdvance(QStringLiteral(" 顶点位置  :1024*768 "));
    // The last text line starts at 4.1 line heights and needs one more, so 5.2 leaves a little
    // room below it.
    const int h = static_cast<int>(5.2 * metrics.height());
    // Beside the cursor, above and to the right, unless that leaves the window.
    QRect box(m_cursor.x() + 3, m_cursor.y() - 3 - h, w, h);
    if (box.left() + box.width() > width())
        box.moveLeft(m_cursor.x() - 3 - w);
    // With a line height of 16 the box is 83 high; at cursor y = 50 its top would be 50 - 3 - 83 =
    // -36, so it moves below the cursor to 53.
    if (box.top() < 0)
        box.moveTop(m_cursor.y() + 3);
    return box;
}

void CPhotoView::PaintCrop(QPainter& painter)
{
    if (m_trackerHidden)
        return;
    if (m_cropStarted) {
        const QFont font = InfoBoxFont();
        const QFontMetrics metrics(font);
        const QRect box = CropInfoRect(metrics);
        const QColor frame = m_tracker->GetColor();
        // The box uses the frame's colour at 80 percent, so 255 becomes 204.
        const QColor colour(frame.red() * 8 / 10, frame.green() * 8 / 10, frame.blue() * 8 / 10);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        // Qt draws the right and bottom lines one pixel outside the given size; shrinking by one
        // keeps them inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // A normalised copy, as the first rectangle is put in order only on release. The member
        // stays untouched so that the drawing can go on.
        const CropRect r = m_tracker->m_rect.Normalized();
        const int line = metrics.height();
        const struct
        {
            // Offset from the top in line heights. The step from 1.0 to 2.1 leaves a small gap
            // between the key hints and the values.
            double at;
            QString text;
        } lines[] = {
            {0.0, QStringLiteral(" ·F1 帮助")},
            {1.0, QStringLiteral(" ·ESC退出")},
            {2.1, QStringLiteral(" 顶点位置:%1*%2").arg(r.left).arg(r.top)},
            {3.1, QStringLiteral(" 矩形大小:%1*%2").arg(r.Width()).arg(r.Height())},
            {4.1, QStringLiteral(" 光标坐标:%1*%2").arg(m_cursor.x()).arg(m_cursor.y())},
        };
        // drawText takes the baseline, so the ascent is added to the top of each line.
        for (const auto& l : lines)
            painter.drawText(QPoint(box.left() + 2, box.top() + 2 + static_cast<int>(l.at * line) +
                                                        metrics.ascent()),
                             l.text);
        painter.restore();
    }
    m_tracker->Draw(&painter);
}

void CPhotoView::OnCropDialog()
{
    const QRect display = GetDisplayRect();
    // The part of the rectangle over the black bands is cut off; the dialog receives only what
    // lies on the picture.
    const QRect selection = m_tracker->m_rect.ToQRect().intersected(display);
    if (selection.isEmpty()) {
        ShowNotice(this, QStringLiteral("剪切区域与图片没有重叠范围！"), MB_ICONEXCLAMATION);
        return;
    }
    CropDlgContext context;
    // The picture the rectangle was drawn on.
    context.picturePath = GetFullPath();
    context.listFolder = m_main->GetPhotoList().GetFolder();
    context.upright = GetPicture() && GetPicture()->IsRotated();
    context.undo = &m_undo;
    context.refresh = [this] { SendRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0); };
    context.recordFolder = [this](const QString& folder) { m_main->RecordOutputFolder(folder); };
    HidePanels();
    int result = IDCANCEL;
    {
        CCropDlg dialog(this, context, selection, display, Layout().GetPictureSize());
        result = dialog.DoModal();
    }
    RestorePanels();
    // After OK the rectangle has served its purpose and is dropped; after a cancel it stays for
    // another try.
    if (result == IDOK)
        OnCropEscape();
}

void CPhotoView::OnCopyCropArea()
{
    // Copied out first, because OnCropEscape below resets the tracker's rectangle.
    const QRect area = m_tracker->m_rect.ToQRect();
    // The frame is not part of the copy.
    m_trackerHidden = true;
    // Paints at once, where update() would only queue it. The flag must stay set until
    // CopyToClipboard returns, since that renders the widget again to get the pixels.
    repaint();
    const bool copied = CopyToClipboard(&area);
    m_trackerHidden = false;
    OnCropEscape();
    if (copied)
        ShowTransientMessage(QStringLiteral("图像已拷贝至剪贴板！"), kMessageMs, QColor(255, 0, 0));
    else
        platform::Beep();
}
