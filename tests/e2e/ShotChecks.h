#pragma once

#include "e2e/OrvantaSession.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdlib>

// What the tests read off a screenshot of the main dialog and its kin.
namespace shot_checks {

// A shown picture, a dialog: anything but one flat colour.
inline bool ShowsSomething(const QImage& shot)
{
    return OrvantaSession::DistinctColours(shot) >= 64;
}

// Where the selection's highlight lies inside the area of the screenshot.
inline QRect HighlightedRow(const QImage& shot, const QRect& area)
{
    QRect row;
    // The highlight of Qt's own style, which the program has on a bare X server.
    const QColor highlight(0x30, 0x8c, 0xc6);
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (std::abs(pixel.red() - highlight.red()) +
                    std::abs(pixel.green() - highlight.green()) +
                    std::abs(pixel.blue() - highlight.blue()) <
                24)
                row |= QRect(x, y, 1, 1);
        }
    }
    return row;
}

// A part of the main dialog's preview, on the screen: it sits at the top of
// the right-hand column and shows a picture once the status thread has drawn one.
inline QRect PreviewArea(const QRect& dialog)
{
    return QRect(dialog.left() + dialog.width() * 7 / 10, dialog.top() + dialog.height() / 5,
                 dialog.width() / 5, dialog.height() / 5);
}

// The pin, in the dialog's own coordinates: the last button of the row above
// the tree, found from the empty end of that row leftwards.
inline QPoint PinButton(const QImage& shot, const QRect& dialog)
{
    const int y = dialog.top() + 55;
    const int empty = dialog.left() + 350;
    if (y >= shot.height() || empty >= shot.width())
        return {};
    const QRgb background = shot.pixel(empty, y);
    for (int x = empty; x > dialog.left() + 100; --x) {
        if (shot.pixel(x, y) != background)
            return QPoint(x - 8 - dialog.left(), y - dialog.top());
    }
    return {};
}

// The side banner of a dialog seen on top, in the colour of an active window
// (a strong blue; inactive it is pale, and under another window it is not
// there at all). Read below the icon, near the banner's top.
inline bool ShowsActiveBanner(const QImage& shot, const QRect& dialog)
{
    const QPoint point = dialog.topLeft() + QPoint(6, 44);
    if (!shot.rect().contains(point))
        return false;
    const QColor pixel = shot.pixelColor(point);
    return pixel.blue() > 180 && pixel.red() < 90 && pixel.green() < 150;
}

} // namespace shot_checks
