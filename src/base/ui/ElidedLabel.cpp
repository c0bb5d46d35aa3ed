/*
 * Draws a label's text shortened to its present width while asking the layout for no width. Each
 * paint works out the shortened text again, but touches the tooltip and the trace only when that
 * text changed.
 */
#include "base/ui/ElidedLabel.h"

#include "base/TextTrace.h"

#include <QPainter>
#include <QStyle>

CElidedLabel::CElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString CElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

QSize CElidedLabel::minimumSizeHint() const
{
    // A width of 0 lets the layout shrink the label below its text; QLabel's own hint could hold
    // it wider.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize CElidedLabel::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

void CElidedLabel::paintEvent(QPaintEvent*)
{
    const QString shown = ShownText();
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
    if (shown == m_lastShown)
        return;
    m_lastShown = shown;
    setToolTip(shown == text() ? QString() : text());
    if (m_traced)
        TraceText(shown);
}
