/*
 * Lets the user draw a crop rectangle on the canvas, adjust it, and then crop through a dialog or
 * copy the area. The first left press anchors a new rectangle, the release normalises it, and
 * later presses are handed to the tracker. The flags m_on, m_rectDrawn and m_drawingFirst hold the
 * stage reached, and Escape goes back one stage per call: a running drag, then the rectangle, then
 * the mode itself. The mouse handlers update the tracker and m_cursor and request a repaint, and
 * Paint draws from that state.
 */
#include "viewer/ui/CropMode.h"

#include "base/CursorHider.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/UiUtils.h"
#include "batch/ui/CropDlg.h"
#include "browser/PhotoList.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "viewer/ui/ViewerCanvas.h"
#include "viewer/ui/ViewerHost.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

// Only a filler for the tracker; whether there is a rectangle is decided by m_rectDrawn.
const CropRect kNoRect{-1, -1, -1, -1};
constexpr int kTrackerColours = 6;

QFont InfoBoxFont()
{
    QFont font;
    InitLogFont(&font, 12, QStringLiteral("宋体"), false, false, false, false);
    return font;
}

} // namespace

// The stored colour number is clamped to 0 to 5, so a setting outside the range still gives one of
// the six colours.
CCropMode::CCropMode(CViewerCanvas& view)
    : m_view(view), m_tracker(std::make_unique<CCropTracker>()),
      m_colour(
          std::clamp(CProfile::GetInt(QStringLiteral("TrackerRGB"), 0), 0, kTrackerColours - 1))
{
    m_tracker->m_nStyle = CCropTracker::kViewerStyle;
    m_tracker->m_rect = {-1, -2, -3, -4};
    m_tracker->SetColor(TrackerColour(m_colour));
}

CCropMode::~CCropMode() = default;

// Switching off goes through Escape, so with a rectangle drawn the command removes that and stays
// in the mode; it takes another call to leave.
void CCropMode::OnCommand()
{
    if (m_on) {
        Escape();
        return;
    }
    Enter();
}

void CCropMode::Enter()
{
    m_on = true;
    m_rectDrawn = false;
    m_started = false;
    m_drawingFirst = false;
    m_tracker->m_rect = kNoRect;
    m_view.Window()->setFocus();
    m_view.Window()->setCursor(Qt::CrossCursor);
    // The cursor stays visible while the user draws.
    CCursorHider::Instance().Show(true, true, false);
    // The earlier state is kept so that leaving the mode does not show a histogram the user had
    // turned off.
    m_histogramWasVisible = m_view.HideHistogramForMode();
    m_view.Window()->update();
}

void CCropMode::Escape()
{
    if (m_tracker->IsTracking()) {
        // Escape during a drag gives back the rectangle as it was before it.
        m_tracker->CancelTrack();
        m_started = false;
        m_view.Window()->update();
        return;
    }
    if (m_rectDrawn) {
        m_tracker->m_rect = kNoRect;
        m_rectDrawn = false;
        m_drawingFirst = false;
        m_started = false;
        m_view.Window()->setCursor(Qt::CrossCursor);
        // The colour is stored when the rectangle is dropped, not at each right click that changes
        // it.
        CProfile::WriteInt(QStringLiteral("TrackerRGB"), m_colour);
    } else {
        m_on = false;
        m_view.Window()->setCursor(Qt::ArrowCursor);
        CCursorHider::Instance().Show(false, false, false);
        m_view.RestoreHistogramAfterMode(m_histogramWasVisible);
    }
    // A left press hides the band; it comes back here when the information mode calls for it. A
    // cancelled drag returns earlier and leaves it hidden.
    if (m_view.GetInfoMode() == 1)
        m_view.SetBandShown(true);
    m_view.Window()->update();
}

void CCropMode::Leave()
{
    if (!m_on)
        return;
    // As Escape does, the rectangle first.
    if (m_rectDrawn)
        Escape();
    Escape();
}

void CCropMode::MoveRect(int dx, int dy)
{
    CropRect& r = m_tracker->m_rect;
    // Expects one of dx and dy to be 0, so the sum is the distance. The move is made whole or not
    // at all: with left at 3 and dx at -5, 3 < 5 blocks it and beeps. In a window 800 wide, right
    // at 795 may still move by 5 to reach 800.
    const int step = std::abs(dx) + std::abs(dy);
    bool blocked = false;
    if (dx < 0)
        blocked = r.left < step;
    else if (dx > 0)
        blocked = r.right > m_view.Window()->width() - step;
    else if (dy < 0)
        blocked = r.top < step;
    else
        blocked = r.bottom > m_view.Window()->height() - step;
    if (blocked) {
        platform::Beep();
        return;
    }
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    m_view.Window()->update();
}

bool CCropMode::MousePress(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (m_tracker->IsTracking()) {
            Escape();
            return true;
        }
        // The one case that returns false: a right click without a rectangle is left to the
        // caller.
        if (!m_rectDrawn)
            return false;
        m_colour = (m_colour + 1) % kTrackerColours;
        m_tracker->SetColor(TrackerColour(m_colour));
        m_view.Window()->update();
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return true;
    m_view.Window()->setFocus();
    m_view.SetBandShown(false);
    m_started = true;
    m_cursor = point;
    if (!m_rectDrawn) {
        m_drawingFirst = true;
        m_rectDrawn = true;
        m_anchor = point;
        // A click without movement keeps this 4 by 4 rectangle, and it counts as drawn.
        m_tracker->m_rect = {point.x(), point.y(), point.x() + 4, point.y() + 4};
        m_view.Window()->update();
        return true;
    }
    const QSize picture = m_view.PictureSize();
    // Height over width, so 1600 by 1200 gives 0.75. Without a picture the width is 0, and 1
    // avoids the division.
    const float aspect =
        picture.width() > 0 ? static_cast<float>(picture.height()) / picture.width() : 1.0f;
    m_tracker->BeginTrack(point, aspect, true);
    m_view.Window()->update();
    return true;
}

bool CCropMode::MouseMove(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    m_cursor = point;
    // Moves also arrive with no button down, hence the test of the buttons. The rectangle is
    // worked out from the fixed anchor each time, so it may run up or left until the release
    // normalises it.
    if (m_drawingFirst && (event->buttons() & Qt::LeftButton)) {
        m_tracker->m_rect = FirstCropRect(m_anchor, point, shift, ctrl, m_view.PictureSize());
        m_view.Window()->update();
        return true;
    }
    if (m_tracker->IsTracking()) {
        m_tracker->TrackTo(point, shift, ctrl);
        m_view.Window()->update();
        return true;
    }
    // The information box follows the cursor while the button is down.
    if (m_started)
        m_view.Window()->update();
    UpdateCursor(point);
    return true;
}

bool CCropMode::MouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return true;
    const QPoint point = event->position().toPoint();
    if (m_tracker->IsTracking()) {
        // The release position is applied too, so the result does not depend on a last move event
        // having arrived there.
        m_tracker->TrackTo(point, event->modifiers() & Qt::ShiftModifier,
                           event->modifiers() & Qt::ControlModifier);
        m_tracker->EndTrack();
    }
    // Handles and hits are worked out on the normalised rectangle.
    if (m_drawingFirst)
        m_tracker->m_rect = m_tracker->m_rect.Normalized();
    m_started = false;
    // Has to be cleared before UpdateCursor, which skips the hit test while the first rectangle is
    // being drawn.
    m_drawingFirst = false;
    m_view.Window()->update();
    UpdateCursor(point);
    return true;
}

void CCropMode::UpdateCursor(const QPoint& point)
{
    int hit = CCropTracker::kHitNothing;
    if (m_rectDrawn && !m_drawingFirst)
        hit = m_tracker->HitTest(point);
    m_view.Window()->setCursor(hit == CCropTracker::kHitNothing ? Qt::CrossCursor
                                                                : CCropTracker::CursorForHit(hit));
}

QRect CCropMode::InfoRect(const QFontMetrics& metrics) const
{
    const int w = metrics.horizontalAdvance(QStringLiteral(" 顶点位置  :1024*768 "));
    // Leaves room for the last line, which starts 4.1 lines down. With a line height of 15 the box
    // is 78 high and that line covers 63 to 78.
    const int h = static_cast<int>(5.2 * metrics.height());
    // Beside the cursor, above and to the right, unless that leaves the window.
    QRect box(m_cursor.x() + 3, m_cursor.y() - 3 - h, w, h);
    if (box.left() + box.width() > m_view.Window()->width())
        box.moveLeft(m_cursor.x() - 3 - w);
    if (box.top() < 0)
        box.moveTop(m_cursor.y() + 3);
    return box;
}

void CCropMode::Paint(QPainter& painter)
{
    if (m_trackerHidden)
        return;
    if (m_started) {
        const QFont font = InfoBoxFont();
        const QFontMetrics metrics(font);
        const QRect box = InfoRect(metrics);
        const QColor frame = m_tracker->GetColor();
        // Four fifths of the tracker's colour, so a channel of 255 becomes 204.
        const QColor colour(frame.red() * 8 / 10, frame.green() * 8 / 10, frame.blue() * 8 / 10);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // During the first drag the rectangle may be reversed; normalising a copy keeps the shown
        // corner at the top left and the size from going negative.
        const CropRect r = m_tracker->m_rect.Normalized();
        const int line = metrics.height();
        const struct
        {
            double at;
            QString text;
        } lines[] = {
            {0.0, QStringLiteral(" ·F1 帮助")},
            {1.0, QStringLiteral(" ·ESC退出")},
            {2.1, QStringLiteral(" 顶点位置:%1*%2").arg(r.left).arg(r.top)},
            {3.1, QStringLiteral(" 矩形大小:%1*%2").arg(r.Width()).arg(r.Height())},
            {4.1, QStringLiteral(" 光标坐标:%1*%2").arg(m_cursor.x()).arg(m_cursor.y())},
        };
        // drawText places the baseline at the point, so the ascent is added to the top of each
        // line.
        for (const auto& l : lines)
            painter.drawText(QPoint(box.left() + 2, box.top() + 2 + static_cast<int>(l.at * line) +
                                                        metrics.ascent()),
                             l.text);
        painter.restore();
    }
    m_tracker->Draw(&painter);
}

void CCropMode::OpenDialog()
{
    const QRect display = m_view.DisplayRect();
    // Only the part that lies on the displayed picture is handed on; a rectangle wholly beside it
    // ends in the message.
    const QRect selection = m_tracker->m_rect.ToQRect().intersected(display);
    if (selection.isEmpty()) {
        ShowNotice(m_view.Window(), QStringLiteral("剪切区域与图片没有重叠范围！"),
                   MB_ICONEXCLAMATION);
        return;
    }
    CropDlgContext context;
    // The picture the rectangle was drawn on.
    context.picturePath = m_view.GetFullPath();
    context.listFolder = m_view.GetHost()->GetPhotoList().GetFolder();
    context.upright = m_view.ShownPicture() && m_view.ShownPicture()->IsRotated();
    context.undo = &m_view.GetUndoManager();
    context.refresh = [this] { m_view.RefreshAfterEdit(); };
    context.recordFolder = [this](const QString& folder) {
        m_view.GetHost()->RecordOutputFolder(folder);
    };
    m_view.HidePanels();
    int result = IDCANCEL;
    {
        CCropDlg dialog(m_view.Window(), context, selection, display, m_view.PictureSize());
        result = dialog.DoModal();
    }
    m_view.RestorePanels();
    // After OK the rectangle is dropped but the mode stays on. Cancel keeps the rectangle for
    // another attempt.
    if (result == IDOK)
        Escape();
}

void CCropMode::CopyArea()
{
    const QRect area = m_tracker->m_rect.ToQRect();
    // The frame is not part of the copy.
    m_trackerHidden = true;
    // repaint draws at once, while update would only queue the drawing and CopyArea would run with
    // the frame still on screen.
    m_view.Window()->repaint();
    const bool copied = m_view.CopyArea(area);
    m_trackerHidden = false;
    Escape();
    if (copied)
        m_view.ShowTransientMessage(QStringLiteral("图像已拷贝至剪贴板！"),
                                    CViewerContext::kMessageMs, QColor(255, 0, 0));
    else
        platform::Beep();
}
