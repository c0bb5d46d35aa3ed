#pragma once

#include "base/ColorRef.h"

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The look every dialog of the program shares: a strip along the left side
// painted as a vertical gradient, with the dialog's title written upward in it.
inline constexpr int kBannerWidth = 27;
inline constexpr COLORREF kDialogBackground = 0xE1E1E1;
inline constexpr COLORREF kBannerActive = 0xD56604;
inline constexpr COLORREF kBannerInactive = 0xD5AE7B;

// Paints the strip as a gradient from the from colour (bottom) to the to
// colour (top) and writes the title upward in white, bold "Arial" of cell
// height 16, starting 2 pixels from the strip's left and 4 above its bottom.
void DrawSideBanner(QPainter* painter, COLORREF from, COLORREF to, const QString& title,
                    const QRect& strip);

// The banner's title font: bold "Arial" whose cell (ascent + descent) is 16
// pixels high, falling back to the CJK face for Chinese titles.
QFont SideBannerFont();
