#pragma once

#include <QRgb>

struct CHistogram;
class QImage;
class QPainter;
class QRect;

// The histogram plot shared by the viewer's histogram window and the metadata
// dialog: the grey counts as vertical bars in lumaColour and, with bRgb, the
// red, green and blue counts as polylines, inside a 5-pixel margin. Framed:
// on white inside a black frame; unframed: over what is there, with a dark
// blue baseline. A histogram whose largest grey count is 0 is first computed
// from picture when one is given; one that stays empty (or none) plots
// nothing. The plot is built off screen and drawn at the rectangle's top-left.
// Returns 0; a rectangle too small to hold an image returns 1 and draws nothing.
int DrawHistogram(QPainter* painter, const QRect& rect, CHistogram* pHist, bool bRgb, bool bFramed,
                  QRgb lumaColour, const QImage* picture = nullptr);

// The same plot as an image of the rectangle's size (ARGB, transparent where
// nothing is drawn); a null image when the size is empty.
QImage RenderHistogram(int width, int height, CHistogram* pHist, bool bRgb, bool bFramed,
                       QRgb lumaColour, const QImage* picture = nullptr);
