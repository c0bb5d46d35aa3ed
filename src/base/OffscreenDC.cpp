/*
 * Layers painted through the object collect in a transparent picture, which the destructor draws
 * onto the target in one call, so the target must stay alive and active until then. When the
 * constructor returns early, m_memory stays false and the destructor draws nothing.
 */
#include "base/OffscreenDC.h"

#include <QPaintDevice>

namespace {

bool IsPrinting(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    return device && device->devType() == QInternal::Printer;
}

QRect ClipBox(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    const QRect whole = device ? QRect(0, 0, device->width(), device->height()) : QRect();
    // Clip box and result are in the painter's own coordinates: with a translation of (10, 20), an
    // unclipped 100 by 50 device gives (-10, -20, 100, 50).
    if (!painter->hasClipping())
        return painter->transform().inverted().mapRect(whole);
    return painter->clipBoundingRect().toAlignedRect();
}

} // namespace

COffscreenDC::COffscreenDC(QPainter* target) : m_target(target)
{
    if (!target || !target->isActive() || IsPrinting(target))
        return;
    m_rect = ClipBox(target);
    if (m_rect.isEmpty())
        return;
    const qreal ratio = target->device()->devicePixelRatio();
    m_image = QImage(m_rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    // What the caller leaves unpainted keeps what the real painter shows there.
    m_image.fill(Qt::transparent);
    m_painter.begin(&m_image);
    m_painter.setFont(target->font());
    m_painter.setPen(target->pen());
    m_painter.setBrush(target->brush());
    m_painter.setLayoutDirection(target->layoutDirection());
    m_painter.translate(-m_rect.topLeft());
    m_memory = true;
}

COffscreenDC::~COffscreenDC()
{
    if (!m_memory)
        return;
    // The picture must have no painter open on it before it is drawn.
    m_painter.end();
    m_target->drawImage(m_rect.topLeft(), m_image);
}
