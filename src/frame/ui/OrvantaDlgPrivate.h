// What the main dialog's browsing and its commands share: how their notes show in the viewer.
#pragma once

#include <QColor>

inline constexpr int kMessageMs = 1500;
inline const QColor kMessageColour(255, 0, 0);
