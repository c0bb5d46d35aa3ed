#pragma once

#include <QString>

#include <functional>

// The viewer's batch resize command (Ctrl+R). The application registers it
// once at start.
void RegisterResizeCommand();

// Opens a folder of results in the desktop's file manager; tests replace it
// (an empty function brings the desktop's back).
void SetResultFolderOpener(std::function<void(const QString&)> opener);
