#pragma once

#include <QRect>

// Fits a picture's rectangle into a box keeping its proportions, centred and
// never enlarged. Returns the scale: 1.0 when the picture is not larger than
// the box, else the smaller of box width / picture width and box height /
// picture height. out receives the fitted rectangle.
float CalcShrinkFitRect(const QRect& box, const QRect& picture, QRect* out);

// The size part of CalcShrinkFitRect: the size a picture of the given size
// takes in the box.
QSize ShrinkFitSize(const QSize& box, const QSize& picture);
