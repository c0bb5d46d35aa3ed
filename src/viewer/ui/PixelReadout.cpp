/*
 * Shows the colour of the picture pixel under the mouse in a small box that follows the cursor,
 * and copies it as hex text on a left click. Toggle and Leave switch the mode and swap the cursor
 * shape and the histogram. While it is on, mouse moves only store the position and ask for
 * repaints; Paint does the sampling and keeps the colour and box that the other handlers then use.
 */
#include "viewer/ui/PixelReadout.h"

#include "base/CursorHider.h"
#include "base/ui/UiUtils.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Clipboard.h"
#include "viewer/ui/ViewerCanvas.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

void CPixelReadout::Toggle()
{
    if (m_on) {
        Leave();
        return;
    }
    m_view.Window()->setFocus();
    m_view.Window()->setCursor(Qt::CrossCursor);
    CCursorHider::Instance().Show(true, true, false);
    m_histogramWasVisible = m_view.HideHistogramForMode();
    m_on = true;
    m_cursor = m_view.Window()->mapFromGlobal(QCursor::pos());
    m_view.Window()->update(BoxAtCursor());
}

void CPixelReadout::Leave()
{
    // A repeated call stops here, so the histogram is restored only once for each time the mode
    // was entered.
    if (!m_on)
        return;
    m_on = false;
    m_view.Window()->setCursor(Qt::ArrowCursor);
    CCursorHider::Instance().Show(false, false, false);
    m_view.Window()->update(Area(20));
    m_view.RestoreHistogramAfterMode(m_histogramWasVisible);
}

bool CPixelReadout::MousePress(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Copies the colour sampled by the last Paint, without reading the picture again, so the
        // text matches what the box shows.
        platform::SetClipboardText(
            QString::asprintf("#%02X%02X%02X", m_colour.red(), m_colour.green(), m_colour.blue()));
        platform::Beep();
    }
    return true;
}

bool CPixelReadout::MouseMove(QMouseEvent* event)
{
    m_view.Window()->update(Area(20));
    m_cursor = event->position().toPoint();
    m_view.Window()->update(BoxAtCursor().adjusted(-20, -20, 20, 20));
    return true;
}

bool CPixelReadout::MouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_view.Window()->setCursor(Qt::CrossCursor);
    return true;
}

QRect CPixelReadout::BoxAtCursor() const
{
    // Only the size of m_box is used; the place is worked out afresh from the cursor.
    QRect box(QPoint(m_cursor.x() + 10, m_cursor.y() - m_box.height()), m_box.size());
    if (box.right() > m_view.Window()->rect().right())
        box.moveTopLeft(QPoint(m_cursor.x() - box.width() - 8, box.top() - 10));
    // Tested after the flip to the left, which lifts the box 10 pixels more: a top of 5 becomes -5
    // there, and the box then goes below the cursor.
    if (box.top() < 0)
        box.moveTop(m_cursor.y() + 10);
    return box;
}

QColor CPixelReadout::ColourAt(const QPoint& point) const
{
    const CPicture* picture = m_view.ShownPicture();
    const QRect dest = m_view.DisplayRect();
    if (!picture || !picture->GetImage() || !dest.contains(point) || dest.isEmpty())
        return Qt::black;
    const QImage& image = *picture->GetImage();
    // Scales from the displayed size to the image's own: 250 pixels into a 1000 wide display of a
    // 4000 wide image reads column 1000. The product is 64-bit so that large sizes cannot
    // overflow.
    const int x = static_cast<int>(static_cast<qint64>(point.x() - dest.left()) * image.width() /
                                   dest.width());
    const int y = static_cast<int>(static_cast<qint64>(point.y() - dest.top()) * image.height() /
                                   dest.height());
    return image.pixelColor(std::clamp(x, 0, image.width() - 1),
                            std::clamp(y, 0, image.height() - 1));
}

void CPixelReadout::Paint(QPainter& painter)
{
    m_colour = ColourAt(m_cursor);
    m_box = BoxAtCursor();
    const int r = m_colour.red();
    const int g = m_colour.green();
    const int b = m_colour.blue();
    // The weighted sum is cut, not rounded: pure red gives 76.245, shown as 76.
    const int grey = static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
    painter.save();
    painter.fillRect(m_box, QColor(0x64, 0x64, 0x64, 0x80));
    painter.setPen(Qt::black);
    // The outline is drawn one pixel beyond a rectangle's width and height, so it is shrunk to
    // stay inside the box.
    painter.drawRect(m_box.adjusted(0, 0, -1, -1));
    const int side = m_box.height() - 12;
    painter.fillRect(QRect(m_box.left() + 6, m_box.top() + 6, side, side), m_colour);
    QFont font;
    InitLogFont(&font, 12, QStringLiteral("宋体"), false, false, false, false);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect text = m_box.adjusted(side + 10, 2, -2, -2);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                     QString::asprintf("Gray:%i,#%02X%02X%02X", grey, r, g, b));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                     QString::asprintf("R(%i),G(%i),B(%i)", r, g, b));
    painter.restore();
}
