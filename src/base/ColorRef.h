#pragma once

#include <QColor>

#include <cstdint>

// Colours that the program writes as Windows COLORREF values keep that byte
// order, 0x00BBGGRR: red is the LOW byte. Convert at the edge, never by hand.
using COLORREF = std::uint32_t;

constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr int ColorRefRed(COLORREF c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int ColorRefGreen(COLORREF c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ColorRefBlue(COLORREF c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

inline QColor ColorFromColorRef(COLORREF c)
{
    return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

inline COLORREF ColorRefFromColor(const QColor& color)
{
    return MakeColorRef(color.red(), color.green(), color.blue());
}
