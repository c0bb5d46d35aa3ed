/*
 * Works out and draws a crop rectangle that the mouse can move and resize by eight handles.
 * GetHandleRect and TrueRect derive the handles and the outer bounds from m_rect and the style
 * bits, and both HitTest and Draw build on them, so what is painted matches what can be grabbed. A
 * drag runs from BeginTrack through TrackTo to EndTrack or CancelTrack; TrackTo does nothing
 * unless BeginTrack hit something. While a drag lasts m_rect may be turned over, with left beyond
 * right or top beyond bottom, so the geometry code normalises it first. FirstCropRect makes a new
 * rectangle from a mouse drag.
 */
#include "viewer/CropTracker.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace {

// How each handle sits on the (normalised, grown) rectangle: which edges it
// starts from, whether it is centred along the side, which way it steps in,
// and which handle it becomes when the rectangle turns over left-right or
// top-bottom.
struct HandleInfo
{
    bool fromRight;
    bool fromBottom;
    // A factor of 0 or 1: 1 adds half the free width, which puts the handle in the middle of the
    // side.
    int centerX;
    int centerY;
    // Counted in handle sizes: -1 pulls a handle that starts at the right edge back by its own
    // width, so that it ends on that edge.
    int handleX;
    int handleY;
    int invertX;
    int invertY;
};

// The order is that of the hit numbers: HitTest returns the index as the hit, and GetHandleMask
// uses it as the bit number.
constexpr HandleInfo kHandles[8] = {
    {false, false, 0, 0, 0, 0, 1, 3}, // top-left
    {true, false, 0, 0, -1, 0, 0, 2}, // top-right
    {true, true, 0, 0, -1, -1, 3, 1}, // bottom-right
    {false, true, 0, 0, 0, -1, 2, 0}, // bottom-left
    {false, false, 1, 0, 0, 0, 4, 6}, // top
    {true, false, 0, 1, -1, 0, 7, 5}, // right
    {false, true, 1, 0, 0, -1, 6, 4}, // bottom
    {false, false, 0, 1, 0, 0, 5, 7}, // left
};

// Right and bottom are exclusive: a rectangle from 0 to 10 holds 0 to 9.
bool Contains(const CropRect& r, const QPoint& p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

CropRect Grown(CropRect r, int by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

// Zero counts as positive, so a side of no extent still has a direction to grow in.
int Sign(int v)
{
    return v < 0 ? -1 : 1;
}

// The middle counts as moving left and top, so that a move of the whole rectangle is measured from
// its top-left corner.
bool MovesLeft(int handle)
{
    return handle == CCropTracker::kHitTopLeft || handle == CCropTracker::kHitBottomLeft ||
           handle == CCropTracker::kHitLeft || handle == CCropTracker::kHitMiddle;
}

bool MovesTop(int handle)
{
    return handle == CCropTracker::kHitTopLeft || handle == CCropTracker::kHitTopRight ||
           handle == CCropTracker::kHitTop || handle == CCropTracker::kHitMiddle;
}

bool MovesX(int handle)
{
    return handle != CCropTracker::kHitTop && handle != CCropTracker::kHitBottom;
}

bool MovesY(int handle)
{
    return handle != CCropTracker::kHitLeft && handle != CCropTracker::kHitRight;
}

} // namespace

CropRect CropRect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

QRect CropRect::ToQRect() const
{
    const CropRect n = Normalized();
    return QRect(n.left, n.top, n.Width(), n.Height());
}

CropRect CropRect::FromQRect(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the exclusive edges are built from the width and
    // height instead.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// At the minimum size two handles of the default size just fit along each side.
CCropTracker::CCropTracker() : m_sizeMin(2 * kDefaultHandleSize, 2 * kDefaultHandleSize) {}

int CCropTracker::GetHandleSize(const CropRect* rect) const
{
    const CropRect& r = rect ? *rect : m_rect;
    int size = m_nHandleSize;
    // Handles inside the rectangle take at most half its shorter side, so that opposite ones don't
    // overlap: size 8 on a 10 by 40 rectangle becomes 5. Handles outside keep their size.
    if (!(m_nStyle & kResizeOutside)) {
        const int most = std::min(std::abs(r.Width()), std::abs(r.Height()));
        if (size * 2 > most)
            size = most / 2;
    }
    return size;
}

unsigned CCropTracker::GetHandleMask() const
{
    // Bits 0 to 3 are the corners, which are there at any size. Top and bottom (0x50) need a width
    // of three handles plus 5 pixels, right and left (0xA0) the same in height: with size 8, at
    // least 29. The full handle size counts here, not the reduced one of GetHandleSize.
    unsigned mask = 0x0F;
    const int size = m_nHandleSize * 3;
    if (std::abs(m_rect.Width()) - size >= 5)
        mask |= 0x50;
    if (std::abs(m_rect.Height()) - size >= 5)
        mask |= 0xA0;
    return mask;
}

int CCropTracker::NormalizeHit(int hit) const
{
    if (hit < 0 || hit >= 8)
        return hit;
    // The two swaps build on each other: with both sides negative, top-left (0) becomes top-right
    // (1), then bottom-right (2).
    if (m_rect.Width() < 0)
        hit = kHandles[hit].invertX;
    if (m_rect.Height() < 0)
        hit = kHandles[hit].invertY;
    return hit;
}

CropRect CCropTracker::TrueRect() const
{
    CropRect r = m_rect.Normalized();
    // The margin outside the rectangle: with size 8 it is 7, or 3 when straddling, and the line
    // adds one more.
    int by = 0;
    if (m_nStyle & (kResizeOutside | kHatchedBorder)) {
        const int size = GetHandleSize();
        // Straddling handles stand out by about half their size.
        by += (m_nStyle & kStraddle) ? size - size / 2 - 1 : size - 1;
    }
    if (m_nStyle & (kSolidLine | kDottedLine))
        ++by;
    return Grown(r, by);
}

CropRect CCropTracker::GetHandleRect(int handle) const
{
    CropRect r = m_rect.Normalized();
    if (m_nStyle & (kSolidLine | kDottedLine))
        r = Grown(r, 1);
    const int size = GetHandleSize();
    // Grows by the same amount as TrueRect, so that HitTest, which tests TrueRect first, doesn't
    // shut out a handle.
    if (m_nStyle & kResizeOutside)
        r = Grown(r, (m_nStyle & kStraddle) ? size - size / 2 - 1 : size - 1);
    const HandleInfo& info = kHandles[std::clamp(handle, 0, 7)];
    CropRect out;
    // For a rectangle from 0 to 100 and size 8, the right handles span 92 to 100 and the centred
    // ones 46 to 54.
    out.left = (info.fromRight ? r.right : r.left) + size * info.handleX +
               info.centerX * (r.Width() - size) / 2;
    out.top = (info.fromBottom ? r.bottom : r.top) + size * info.handleY +
              info.centerY * (r.Height() - size) / 2;
    out.right = out.left + size;
    out.bottom = out.top + size;
    return out;
}

int CCropTracker::HitTest(const QPoint& point) const
{
    if (!Contains(TrueRect(), point))
        return kHitNothing;
    if (m_nStyle & (kResizeInside | kResizeOutside)) {
        const unsigned mask = GetHandleMask();
        // Corners come first in the numbering, so a corner wins where it overlaps a side handle.
        for (int i = 0; i < 8; ++i)
            if ((mask & (1u << i)) && Contains(GetHandleRect(i), point))
                return i;
    }
    // With a hatched border all the rest of TrueRect, the border included, moves the rectangle.
    if (m_nStyle & kHatchedBorder)
        return kHitMiddle;
    CropRect inside = m_rect.Normalized();
    if (m_nStyle & (kSolidLine | kDottedLine))
        inside = Grown(inside, 1);
    return Contains(inside, point) ? kHitMiddle : kHitNothing;
}

Qt::CursorShape CCropTracker::CursorForHit(int hit)
{
    switch (hit) {
    case kHitTopLeft:
    case kHitBottomRight:
        return Qt::SizeFDiagCursor;
    case kHitTopRight:
    case kHitBottomLeft:
        return Qt::SizeBDiagCursor;
    case kHitTop:
    case kHitBottom:
        return Qt::SizeVerCursor;
    case kHitLeft:
    case kHitRight:
        return Qt::SizeHorCursor;
    case kHitMiddle:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void CCropTracker::Draw(QPainter* painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const CropRect r = m_rect.Normalized();
    if (m_nStyle & (kSolidLine | kDottedLine)) {
        // The frame lies one pixel outside the rectangle.
        const CropRect frame = Grown(r, 1);
        painter->setPen(QPen(m_colour, 1, (m_nStyle & kDottedLine) ? Qt::DotLine : Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than the size given, hence
        // the -1.
        painter->drawRect(frame.left, frame.top, frame.Width() - 1, frame.Height() - 1);
    }
    const QBrush hatch(m_colour, Qt::BDiagPattern);
    if (m_nStyle & kHatchInside)
        painter->fillRect(QRect(r.left + 1, r.top + 1, r.Width() - 1, r.Height() - 1), hatch);
    if (m_nStyle & kHatchedBorder) {
        const CropRect t = TrueRect();
        // The top and bottom bands take the corners, so the side bands run only along the
        // rectangle's own height and no hatch is drawn twice.
        painter->fillRect(QRect(t.left, t.top, t.Width(), r.top - t.top), hatch);
        painter->fillRect(QRect(t.left, r.bottom, t.Width(), t.bottom - r.bottom), hatch);
        painter->fillRect(QRect(t.left, r.top, r.left - t.left, r.Height()), hatch);
        painter->fillRect(QRect(r.right, r.top, t.right - r.right, r.Height()), hatch);
    }
    if (m_nStyle & (kResizeInside | kResizeOutside)) {
        const unsigned mask = GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (!(mask & (1u << i)))
                continue;
            const CropRect h = GetHandleRect(i);
            painter->fillRect(QRect(h.left, h.top, h.Width(), h.Height()), m_colour);
        }
    }
    painter->restore();
}

bool CCropTracker::BeginTrack(const QPoint& start, float aspect, bool allowInvert)
{
    const int hit = HitTest(start);
    if (hit == kHitNothing)
        return false;
    m_fAspect = aspect;
    m_bAllowInvert = allowInvert;
    m_bFinalErase = false;
    m_trackHandle = hit;
    m_trackStart = m_rect;
    m_rectLast = m_rect;
    // The distance from the mouse to the grabbed edge is kept, so the edge doesn't jump on the
    // first move: pressed at 97 on an edge at 100, the offset is -3, and a move to 120 puts the
    // edge at 123.
    const int x = MovesLeft(hit) ? m_rect.left : m_rect.right;
    const int y = MovesTop(hit) ? m_rect.top : m_rect.bottom;
    m_trackOffset = QPoint(start.x() - x, start.y() - y);
    return true;
}

bool CCropTracker::TrackTo(const QPoint& point, bool shift, bool ctrl)
{
    if (!IsTracking())
        return false;
    const int handle = m_trackHandle;
    const CropRect before = m_rect;
    const int x = point.x() - m_trackOffset.x();
    const int y = point.y() - m_trackOffset.y();
    if (handle == kHitMiddle) {
        const int w = m_trackStart.Width();
        const int h = m_trackStart.Height();
        // The size comes from the start of the drag, so a move never changes it.
        m_rect = {x, y, x + w, y + h};
    } else {
        if (MovesX(handle))
            (MovesLeft(handle) ? m_rect.left : m_rect.right) = x;
        if (MovesY(handle))
            (MovesTop(handle) ? m_rect.top : m_rect.bottom) = y;
        if (shift || ctrl) {
            // The ratio is height over width; Shift wins over Ctrl, which makes a square.
            const float ratio = shift ? m_fAspect : 1.0f;
            const int w = std::abs(m_rect.Width());
            const int h = std::abs(m_rect.Height());
            const int signW = Sign(m_rect.Width());
            const int signH = Sign(m_rect.Height());
            // The edge opposite the dragged one stays put, and the sign keeps a turned-over
            // rectangle turned over.
            auto setHeight = [&](int height) {
                if (MovesY(handle) && MovesTop(handle))
                    m_rect.top = m_rect.bottom - signH * height;
                else
                    m_rect.bottom = m_rect.top + signH * height;
            };
            auto setWidth = [&](int width) {
                if (MovesX(handle) && MovesLeft(handle))
                    m_rect.left = m_rect.right - signW * width;
                else
                    m_rect.right = m_rect.left + signW * width;
            };
            // An aspect of zero or less leaves the drag free and keeps the divisions below from
            // dividing by zero.
            if (ratio > 0.0f) {
                // A side handle sets the side it drags and the other follows. At a corner the side
                // shorter in pixels leads: at ratio 0.75, 80 by 100 becomes 80 by 60, and 100 by
                // 90 becomes 120 by 90.
                if (!MovesX(handle))
                    setWidth(static_cast<int>(h / ratio));
                else if (!MovesY(handle))
                    setHeight(static_cast<int>(w * ratio));
                else if (w <= h)
                    setHeight(static_cast<int>(w * ratio));
                else
                    setWidth(static_cast<int>(h / ratio));
            }
        }
        // The minimum size is applied last, so it wins over the proportions.
        AdjustRect(handle);
    }
    return !(before == m_rect);
}

void CCropTracker::AdjustRect(int handle)
{
    if (handle == kHitMiddle)
        return;
    const int width = m_rect.Width();
    // Without inversion the signed width is compared, so an edge dragged past its opposite also
    // counts as too small. At width -30 the sign is -30 / -30 = 1, which puts the edge back on its
    // own side at the minimum; with inversion, width -5 gives sign -1 and the minimum on the far
    // side.
    const int absWidth = m_bAllowInvert ? std::abs(width) : width;
    if (MovesX(handle) && absWidth < m_sizeMin.width()) {
        const int sign = absWidth != 0 ? width / absWidth : 1;
        if (MovesLeft(handle))
            m_rect.left = m_rect.right - sign * m_sizeMin.width();
        else
            m_rect.right = m_rect.left + sign * m_sizeMin.width();
    }
    const int height = m_rect.Height();
    const int absHeight = m_bAllowInvert ? std::abs(height) : height;
    if (MovesY(handle) && absHeight < m_sizeMin.height()) {
        const int sign = absHeight != 0 ? height / absHeight : 1;
        if (MovesTop(handle))
            m_rect.top = m_rect.bottom - sign * m_sizeMin.height();
        else
            m_rect.bottom = m_rect.top + sign * m_sizeMin.height();
    }
}

bool CCropTracker::EndTrack()
{
    if (!IsTracking())
        return false;
    m_trackHandle = kHitNothing;
    m_bFinalErase = true;
    // Keeps the edges as they were dragged, before they are normalised.
    m_rectLast = m_rect;
    // Handles and hits are worked out on the normalised rectangle from here on.
    m_rect = m_rect.Normalized();
    // True only when the drag changed the rectangle; one that merely turned over onto the same
    // area doesn't count.
    return !(m_rect == m_trackStart.Normalized());
}

void CCropTracker::CancelTrack()
{
    if (!IsTracking())
        return;
    m_trackHandle = kHitNothing;
    m_rect = m_trackStart;
}

QColor TrackerColour(int index)
{
    static const QColor kColours[] = {
        QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0xA5, 0x00), QColor(0xFF, 0xFF, 0x00),
        QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0xFF, 0xFF),
    };
    // An index out of range takes the nearest end: -1 gives red, 9 gives white.
    return kColours[std::clamp(index, 0, 5)];
}

CropRect FirstCropRect(const QPoint& anchor, const QPoint& point, bool shift, bool ctrl,
                       const QSize& picture)
{
    int dx = point.x() - anchor.x();
    int dy = point.y() - anchor.y();
    // Ctrl wins over Shift here, and the shorter extent sets the square.
    if (ctrl) {
        const int side = std::min(std::abs(dx), std::abs(dy));
        dx = Sign(dx) * side;
        dy = Sign(dy) * side;
    } else if (shift && picture.width() > 0 && picture.height() > 0) {
        // 64 bits, as a picture side times a mouse distance may overflow an int. For a 4000 by
        // 3000 picture, an extent of 200 by -90 becomes 120 by -90, and 60 by 90 becomes 60 by 45.
        const qint64 pw = picture.width();
        const qint64 ph = picture.height();
        // The extent that is smaller for the picture's proportions leads.
        if (pw * std::abs(dy) < ph * std::abs(dx))
            dx = Sign(dx) * static_cast<int>(std::abs(dy) * pw / ph);
        else
            dy = Sign(dy) * static_cast<int>(std::abs(dx) * ph / pw);
    }
    // The result isn't normalised: dragging left or up, or less than 4 pixels, gives a negative
    // width or height.
    return {anchor.x() + 4, anchor.y() + 4, anchor.x() + dx, anchor.y() + dy};
}
