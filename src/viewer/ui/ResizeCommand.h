#pragma once

#include <QString>

#include <functional>

class CPhotoView;

// The viewer's batch resize dialog (Ctrl+R); true when it ended with OK.
bool RunResizeCommand(CPhotoView& view);

// Opens a folder of results in the desktop's file manager; tests replace it
// (an empty function brings the desktop's back).
void SetResultFolderOpener(std::function<void(const QString&)> opener);
