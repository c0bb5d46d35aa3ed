/*
 * Paints a progress bar from a CProgressRange and asks for a repaint only when the bar's width in
 * pixels changes. SetPos stores the position, compares the new width with m_paintedWidth and, on a
 * change, schedules the paint and pumps messages. Painting goes through an off-screen context:
 * background and edge first, then the gradient, then the text.
 */
#include "base/ui/FlatProgressCtrl.h"

#include "base/GradientBitmap.h"
#include "base/OffscreenDC.h"
#include "base/ui/UiUtils.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kInnerMargin = 4;
constexpr COLORREF kBarFrom = MakeColorRef(19, 176, 185);
constexpr COLORREF kBarTo = MakeColorRef(117, 244, 238);

// A soft sunken edge: shadow over highlight outside, dark shadow over light inside.
void DrawSunkenEdge(QPainter* p, const QRect& r, const QPalette& palette)
{
    auto frame = [p](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        p->setPen(topLeft);
        p->drawLine(box.topLeft(), box.topRight());
        p->drawLine(box.topLeft(), box.bottomLeft());
        p->setPen(bottomRight);
        p->drawLine(box.bottomLeft(), box.bottomRight());
        p->drawLine(box.topRight(), box.bottomRight());
    };
    // The second frame lies one pixel further in, so the edge uses two of the four kInnerMargin
    // pixels and two remain as a gap around the bar.
    frame(r, palette.color(QPalette::Mid), palette.color(QPalette::Light));
    frame(r.adjusted(1, 1, -1, -1), palette.color(QPalette::Dark),
          palette.color(QPalette::Midlight));
}

} // namespace

CFlatProgressCtrl::CFlatProgressCtrl(QWidget* parent) : QWidget(parent)
{
    // These colours are copied once, at construction; the sunken edge reads the palette anew at
    // each paint.
    const QPalette& pal = palette();
    m_barColor = pal.color(QPalette::Highlight);
    m_background = pal.color(QPalette::Base);
    m_textOverEmpty = pal.color(QPalette::Highlight);
    m_textOverBar = pal.color(QPalette::Base);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize CFlatProgressCtrl::sizeHint() const
{
    // Text height, both margins and 4 spare pixels: a font 16 pixels high gives 16 + 8 + 4 = 28.
    return QSize(200, fontMetrics().height() + 2 * kInnerMargin + 4);
}

void CFlatProgressCtrl::SetRange(int lower, int upper)
{
    m_range.SetRange(lower, upper);
}

int CFlatProgressCtrl::SetScale(int factor)
{
    return m_range.SetScale(factor);
}

int CFlatProgressCtrl::SetPos(int pos)
{
    if (!testAttribute(Qt::WA_WState_Created))
        return -1;
    const int old = m_range.SetPos(pos);
    // Measured over the full width, 8 pixels more than the inner width paintEvent uses. The value
    // serves to detect a change and is not the width drawn.
    const int width = m_range.BarWidth(this->width());
    if (width == m_paintedWidth)
        return old;
    // Stored before messages are pumped, because a handler run there may call SetPos again and
    // must compare with the current width.
    m_paintedWidth = width;
    update();
    // Let the bar paint and the dialog answer while the caller keeps working.
    PumpMessages();
    return old;
}

int CFlatProgressCtrl::StepIt()
{
    return SetPos(m_range.GetPos() + 1);
}

void CFlatProgressCtrl::ShowText(bool show)
{
    const bool changed = show != m_showText;
    m_showText = show;
    // The flag is kept even before the window exists; only the repaint has to wait for it.
    if (changed && testAttribute(Qt::WA_WState_Created))
        update();
}

void CFlatProgressCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A width measured at the old size says nothing about the new one.
    m_paintedWidth = -1;
}

void CFlatProgressCtrl::paintEvent(QPaintEvent*)
{
    if (!m_range.IsPaintable())
        return;
    QPainter painter(this);
    COffscreenDC dc(&painter);
    QPainter* p = dc.painter();

    const QRect client = rect();
    p->fillRect(client, m_background);
    DrawSunkenEdge(p, client, palette());
    const QRect inner = client.adjusted(kInnerMargin, kInnerMargin, -kInnerMargin, -kInnerMargin);
    if (inner.isEmpty())
        return;

    // A position beyond the range must not paint over the frame.
    const int barWidth = std::clamp(m_range.BarWidth(inner.width()), 0, inner.width());
    if (barWidth > 0)
        p->drawImage(inner.topLeft(),
                     CreateGradientBitmap(kBarFrom, kBarTo, barWidth, inner.height(), 0, 256));

    if (!m_showText)
        return;
    const QString text = m_range.Text();
    p->setBackgroundMode(Qt::TransparentMode);
    const QRect bar(inner.left(), inner.top(), barWidth, inner.height());
    const QRect empty(inner.left() + barWidth, inner.top(), inner.width() - barWidth,
                      inner.height());
    // The same text is drawn twice at the same place, each time clipped to one side of the bar's
    // end. With an inner width of 100 and a bar of 40, the first pass shows in columns 0 to 39 and
    // the second in 40 to 99, so a letter across the border changes colour within itself.
    p->setClipRect(bar);
    p->setPen(m_textOverBar);
    p->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    p->setClipRect(empty);
    p->setPen(m_textOverEmpty);
    p->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    p->setClipping(false);
}
