#pragma once

#include "base/ColorRef.h"

#include <QImage>

// A gradient picture of width x height going from one colour to another in at
// most 256 bands. Direction 0: rows, the bottom row in the from colour and the
// top row nearly in the to colour; 1: columns from the left; 2: columns from
// the right; 3: a slanted band from the bottom-left corner. A null image when
// the size is empty.
QImage CreateGradientBitmap(COLORREF from, COLORREF to, int width, int height, int direction,
                            int steps);

// The colour of band i of steps bands: each channel from + (to - from) x i / (steps - 1).
COLORREF GradientStepColor(COLORREF from, COLORREF to, int i, int steps);
