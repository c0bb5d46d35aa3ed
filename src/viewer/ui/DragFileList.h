#pragma once

#include <QString>

#include <memory>

class QMimeData;
class QObject;

// The drag data of one file: its address, as file managers and other
// programs take a dropped file.
std::unique_ptr<QMimeData> MakeFileDragData(const QString& path);

// Starts dragging one file (copy, move or link allowed) from source, and
// returns when the drag ends. Always true.
bool DragFileList(const QString& path, QObject* source);
