#pragma once

#include "base/ColorRef.h"

#include <QImage>

// Adds shade (-255..255) to red, green and blue alike, the amount reduced so
// that no channel leaves 0..255: (250, 120, 10) + 20 gives (255, 125, 15).
COLORREF ShadeColorRef(COLORREF color, int shade);

// A grey copy of an icon picture: every pixel that is not black becomes its
// grey value 0.299 R + 0.587 G + 0.114 B (truncated) in all three channels;
// black pixels and the transparency stay as they are.
QImage GreyCopy(const QImage& icon);
