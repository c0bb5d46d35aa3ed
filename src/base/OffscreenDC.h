#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

// Paints into a memory picture of the area a painter may touch and copies it
// to that painter in one piece when it goes out of scope, so that a control
// built from several layers never shows a half-drawn state. It uses the same
// coordinates as the real painter. On a printer (or PDF writer) it draws
// straight through.
class COffscreenDC
{
public:
    // Covers the painter's clip box, or its whole device when it clips nothing.
    explicit COffscreenDC(QPainter* target);
    ~COffscreenDC();

    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    QPainter* painter() { return m_memory ? &m_painter : m_target; }
    QPainter* operator->() { return painter(); }
    // Whether drawing goes to the memory picture (false on a printer).
    bool IsMemory() const { return m_memory; }
    // The area covered, in the painter's coordinates.
    QRect Rect() const { return m_rect; }

private:
    QPainter* m_target;
    QRect m_rect;
    QImage m_image;
    QPainter m_painter;
    bool m_memory = false;
};
