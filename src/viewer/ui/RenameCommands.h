#pragma once

class CPhotoView;

// The rename dialog behind the viewer's F2: the program installs it once at
// start into the file commands' seam, which makes the automatic-naming
// offer first and moves the picture's undo snapshots afterwards.
void RegisterRenameCommands();

// Runs the rename dialog on the shown picture with formatted naming on or
// off (the dialog tells the viewer the new name). True when the dialog
// ended with OK.
bool RunRenameDialog(CPhotoView& view, bool formatted);
