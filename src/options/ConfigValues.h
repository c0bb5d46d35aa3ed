#pragma once

#include <QString>

// The checks and conversions of the option pages, without their windows.

// The slideshow wait in seconds: the refusal text, empty when it is accepted.
inline constexpr int kSlideWaitMin = 1;
inline constexpr int kSlideWaitMax = 60;
QString SlideWaitTimeError(int seconds);

// `ProxyServerPort` "server:port", split at its first ":"; without one the
// whole value is the server.
void SplitProxyServerPort(const QString& value, QString* server, QString* port);
QString JoinProxyServerPort(const QString& server, const QString& port);

// The quality presets of the edit page ("默认", "低", "中", "高", "最佳").
inline constexpr int kQualityPresets[] = {0, 30, 60, 80, 92};
