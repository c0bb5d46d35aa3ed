#pragma once

// Registers the viewer's picture edits with the viewer (CPhotoView::
// SetToolHandler): rotation, the nineteen filters, the external editors
// with their "PS" backup, shrinking the file, undo and redo, the backup view,
// the RAW original and turning several marked pictures upright at once.
void RegisterPictureEditCommands();
