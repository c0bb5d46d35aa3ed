/*
 * Computes where a picture lands in a box; the size-only function runs the rectangle one with both
 * origins at zero and keeps the size.
 */
#include "picture/ShrinkFit.h"

#include <algorithm>
#include <cmath>

float CalcShrinkFitRect(const QRect& box, const QRect& picture, QRect* out)
{
    const int pw = picture.width();
    const int ph = picture.height();
    float scale = 1.0f;
    if (pw > box.width() || ph > box.height()) {
        if (pw > 0 && ph > 0)
            scale = std::min(static_cast<float>(box.width()) / static_cast<float>(pw),
                             static_cast<float>(box.height()) / static_cast<float>(ph));
    }
    if (out) {
        // A side never rounds to zero: 1000 x 1 in a 100 x 100 box has scale 0.1 and becomes 100 x
        // 1.
        const int w = std::max(1, static_cast<int>(std::lround(pw * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(ph * scale)));
        *out = QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h);
    }
    return scale;
}

QSize ShrinkFitSize(const QSize& box, const QSize& picture)
{
    QRect out;
    CalcShrinkFitRect(QRect(QPoint(0, 0), box), QRect(QPoint(0, 0), picture), &out);
    return out.size();
}
