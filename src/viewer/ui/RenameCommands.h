#pragma once

#include <QString>

class CPhotoView;

// The viewer's rename commands: F2 (the automatic naming of the folder, or
// the rename dialog) and Alt+R (the last caption again). The program
// registers them once at start.
void RegisterRenameCommands();

// Runs the rename dialog on the shown picture with formatted naming on or
// off (the dialog tells the viewer the new name). True when the dialog
// ended with OK. The caller moves the picture's undo snapshots.
bool RunRenameDialog(CPhotoView& view, bool formatted);

// F2: offers the automatic naming of a folder of unformatted names first.
bool OnRename(CPhotoView& view);
// Alt+R on the shown picture, or on the marked pictures when it is one of
// several marked.
bool OnRepeatRename(CPhotoView& view);
