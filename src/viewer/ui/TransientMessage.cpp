/*
 * Keeps one message and a single-shot timer for it. Show stores the text and requests a repaint,
 * Paint draws it and records the area it took, and expiry repaints that recorded area.
 */
#include "viewer/ui/TransientMessage.h"

#include "base/TextBlock.h"
#include "base/TextTrace.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

CTransientMessage::CTransientMessage(QWidget* owner) : m_owner(owner)
{
    m_expiry.setSingleShot(true);
    // It stays at least as long as asked: a coarse timer may end it early.
    m_expiry.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_expiry, &QTimer::timeout, owner, [this] { Expire(); });
}

void CTransientMessage::Show(const QString& text, int durationMs, const QColor& colour)
{
    TraceText(text);
    m_colour = colour;
    m_text = text;
    m_shown = true;
    const int height = m_owner->height();
    // The new text is not laid out yet, so its place is estimated: a window 800 high gives a band
    // from y 340, 120 high. Uniting it with m_rect also wipes an older, taller message.
    const QRect band(0, height / 2 - 60, m_owner->width(), 120);
    m_owner->update(band.united(m_rect));
    m_expiry.start(std::max(durationMs, 0));
}

void CTransientMessage::Clear()
{
    m_shown = false;
    m_expiry.stop();
}

void CTransientMessage::Paint(QPainter& painter, const QRect& client, const QFont& font)
{
    CTextBlock block(m_text);
    block.SetFont(font);
    block.SetColor(m_colour);
    block.Layout(&painter, client, 90, 0, 0);
    block.Draw(&painter, 5, Qt::AlignHCenter);
    m_rect = block.GetFrameRect();
}

void CTransientMessage::Expire()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_owner->update(m_rect);
}
