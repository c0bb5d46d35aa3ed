#pragma once

#include <QImage>
#include <QString>

// The system clipboard. Each call reports whether the clipboard really holds
// what was put there afterwards, so a clipboard that another program keeps
// to itself shows as a failure instead of a silent success.
namespace platform {

bool SetClipboardImage(const QImage& image);
bool SetClipboardText(const QString& text);

} // namespace platform
