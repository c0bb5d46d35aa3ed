#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Conversions between text and GBK, the Chinese 8-bit code page that names,
// file contents and "ANSI" metadata texts use. Thread-safe.
namespace platform {

// Text to GBK. A character that GBK cannot hold becomes '?', as the system's
// default conversion does.
QByteArray ToGbk(QStringView text);

// GBK to text, strictly: no value when the bytes are not valid GBK (a stray
// lead byte, an undefined code or a sequence cut off at the end).
std::optional<QString> FromGbk(QByteArrayView bytes);

// GBK to text for display: each byte that does not decode becomes U+FFFD.
QString FromGbkLenient(QByteArrayView bytes);

} // namespace platform
