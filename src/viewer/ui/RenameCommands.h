#pragma once

class CViewerContext;

// The rename dialog behind the viewer's F2, on the shown picture with
// formatted naming on or off; the dialog tells the viewer the new name.
// (OnRename makes the automatic-naming offer first and moves the picture's
// undo snapshots afterwards.) True when the dialog ended with OK.
bool RunRenameDialog(CViewerContext& view, bool formatted);
