#pragma once

#include <functional>

class CPhotoView;

// Registers the viewer's picture edits with the viewer (CPhotoView::
// SetToolHandler): rotation, the nineteen filters, the external editors
// with their "PS" backup, shrinking the file, undo and redo, the backup view,
// the RAW original and turning several marked pictures upright at once.
void RegisterPictureEditCommands();

// Opens the options where external editor program (1 to 4) is chosen; the
// options install it. Without it an unset editor's key runs the options
// command on its stored page.
void SetEditorSetup(std::function<void(CPhotoView& view, int program)> setup);
