/*
 * Works out where the picture lies in the client area and how far it can be scrolled, without
 * painting anything. A new zoom is set first and then folded by ApplyZoom, which settles the
 * display size; UpdateScrollBars derives the scroll ranges from that size, and CalcDestRect turns
 * mode, size and scroll positions into the rectangle to draw. CalcDestRect also stores the scale
 * that GetZoomPercent reports in the fit modes, so that figure is as fresh as the last call.
 */
#include "viewer/PictureLayout.h"

#include <algorithm>

namespace {

// Rectangles here are edges: right and bottom lie one past the last pixel.
QRect FromEdges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

// QRect::right() is left + width - 1, hence the sum instead.
int RightEdge(const QRect& r)
{
    return r.left() + r.width();
}

int BottomEdge(const QRect& r)
{
    return r.top() + r.height();
}

// Also the slack in each range: the furthest position Scroll accepts is max - kScrollPage.
constexpr int kScrollPage = 50;
constexpr int kScrollLine = 20;

} // namespace

float CalcFitRect(const QRect& box, const QRect& picture, QRect* out, bool enlarge)
{
    const int pw = picture.width();
    const int ph = picture.height();
    const int bw = box.width();
    const int bh = box.height();
    const int cx = (box.left() + RightEdge(box)) / 2;
    const int cy = (box.top() + BottomEdge(box)) / 2;
    QRect result;
    float scale = 1.0f;
    // A zero side must not reach the divisions below. Adding the full size to the halved start
    // keeps odd sizes whole: a width of 5 runs from cx - 2 to cx + 3.
    if (pw == 0 || ph == 0 || (!enlarge && pw <= bw && ph <= bh)) {
        result = FromEdges(cx - pw / 2, cy - ph / 2, cx - pw / 2 + pw, cy - ph / 2 + ph);
    } else {
        const float sx = static_cast<float>(bw) / static_cast<float>(pw);
        const float sy = static_cast<float>(bh) / static_cast<float>(ph);
        // The smaller ratio wins, so the other side cannot overflow: 4000 x 3000 in a box of 1000
        // x 600 gives 0.25 and 0.2, so the scale is 0.2 and the result 800 x 600.
        if (sx >= sy) {
            const float w = static_cast<float>(pw) * sy;
            // The casts truncate toward zero, so both halves are equal and the rectangle stays
            // symmetric about cx.
            result = FromEdges(cx - static_cast<int>(w / 2), box.top(),
                               cx - static_cast<int>(w / -2), BottomEdge(box));
            scale = sy;
        } else {
            const float h = static_cast<float>(ph) * sx;
            result = FromEdges(box.left(), cy - static_cast<int>(h / 2), RightEdge(box),
                               cy - static_cast<int>(h / -2));
            scale = sx;
        }
    }
    if (out)
        *out = result;
    return scale;
}

bool CPictureLayout::IsFitMode() const
{
    // Exact float comparison works because the modes are assigned constants, not computed values.
    return m_zoom == zoom_mode::kBestFit || m_zoom == zoom_mode::kFitEnlarge;
}

void CPictureLayout::SetPictureSize(const QSize& size)
{
    m_pictureSize = size;
    m_displaySize = size;
}

QRect CPictureLayout::CalcDestRect()
{
    const QRect display(QPoint(0, 0), m_displaySize);
    QRect out;
    if (IsFitMode()) {
        m_scale = CalcFitRect(m_client, display, &out, m_zoom == zoom_mode::kFitEnlarge);
        return out;
    }
    const int w = static_cast<int>(static_cast<float>(m_displaySize.width()) * m_zoom);
    const int h = static_cast<int>(static_cast<float>(m_displaySize.height()) * m_zoom);
    const int cx = (m_client.left() + RightEdge(m_client)) / 2;
    const int cy = (m_client.top() + BottomEdge(m_client)) / 2;
    // Each axis decides for itself: one that overflows starts at the client edge less its scroll
    // position, one that fits is centred and ignores the position.
    const int left = w > m_client.width() ? m_client.left() - m_horizontal.pos : cx - w / 2;
    const int top = h > m_client.height() ? m_client.top() - m_vertical.pos : cy - h / 2;
    m_scale = m_zoom;
    return QRect(left, top, w, h);
}

void CPictureLayout::ApplyZoom()
{
    if (m_zoom == zoom_mode::kBestFit || m_zoom == zoom_mode::kFitEnlarge ||
        m_zoom == zoom_mode::kDisplaySize) {
        m_displaySize = m_pictureSize;
    } else {
        // Any other value is a factor on the present display size, so steps accumulate: 1000 x 800
        // with 1.25 becomes 1250 x 1000. The zoom then returns to 1.0, or CalcDestRect would apply
        // the factor a second time.
        m_displaySize =
            QSize(static_cast<int>(static_cast<float>(m_displaySize.width()) * m_zoom),
                  static_cast<int>(static_cast<float>(m_displaySize.height()) * m_zoom));
        m_zoom = zoom_mode::kDisplaySize;
    }
    // The next zoom step multiplies the scale the picture is now shown at,
    // even before it has been painted.
    CalcDestRect();
}

bool CPictureLayout::UpdateScrollBars()
{
    QSize laid;
    if (m_zoom == zoom_mode::kBestFit)
        laid = m_client.size();
    else
        laid = QSize(static_cast<int>(static_cast<float>(m_displaySize.width()) * m_zoom),
                     static_cast<int>(static_cast<float>(m_displaySize.height()) * m_zoom));
    auto update = [](ScrollInfo& info, int laidOut, int client) {
        const int range = info.max - info.min;
        // The position keeps its share of the range: 100 of 250 becomes 420 of 1050. A share of 0,
        // as on first use, goes to the middle.
        const double ratio = range > 0 ? static_cast<double>(info.pos) / range : 0.0;
        info.min = 0;
        info.max = std::max(0, laidOut - client + kScrollPage);
        info.page = kScrollPage;
        info.pos = ratio == 0.0 ? info.max / 2 : static_cast<int>(info.max * ratio);
    };
    update(m_horizontal, laid.width(), m_client.width());
    update(m_vertical, laid.height(), m_client.height());
    return laid.width() >= m_client.width() || laid.height() >= m_client.height();
}

bool CPictureLayout::IsWholePictureVisible() const
{
    if (IsFitMode())
        return true;
    return m_displaySize.width() <= m_client.width() && m_displaySize.height() <= m_client.height();
}

int CPictureLayout::Scroll(Qt::Orientation orientation, ScrollCode code, int trackPos)
{
    ScrollInfo& info = orientation == Qt::Horizontal ? m_horizontal : m_vertical;
    // Refuses when the laid-out size does not exceed the client area, or when UpdateScrollBars has
    // not yet set the page.
    if (info.max - info.min <= info.page || info.page != kScrollPage)
        return 0;
    int pos = info.pos;
    switch (code) {
    case ScrollCode::LineUp:
        pos -= kScrollLine;
        break;
    case ScrollCode::LineDown:
        pos += kScrollLine;
        break;
    case ScrollCode::PageUp:
        pos -= kScrollPage;
        break;
    case ScrollCode::PageDown:
        pos += kScrollPage;
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        pos = trackPos;
        break;
    case ScrollCode::Other:
        break;
    }
    // A step past either end is refused whole, not shortened: with a limit of 200, a line down
    // from 190 moves nothing.
    if (pos < info.min || pos > info.max - kScrollPage)
        return 0;
    const int moved = pos - info.pos;
    info.pos = pos;
    return moved;
}

const ScrollInfo& CPictureLayout::GetScroll(Qt::Orientation orientation) const
{
    return orientation == Qt::Horizontal ? m_horizontal : m_vertical;
}

bool CPictureLayout::CanZoomTo(float z, bool zoomIn) const
{
    const double shown = static_cast<double>(m_displaySize.height()) * z;
    if (zoomIn)
        return shown < 8.0 * m_client.width();
    return shown > m_client.width() / 16;
}

float CPictureLayout::GetZoomPercent() const
{
    if (IsFitMode())
        return m_scale * 100.0f;
    // No valid size, as while loading, reads as 100 and avoids dividing by zero.
    if (m_pictureSize.height() <= 0)
        return 100.0f;
    return static_cast<float>(m_displaySize.height()) * 100.0f /
           static_cast<float>(m_pictureSize.height());
}
