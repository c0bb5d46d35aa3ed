#pragma once

class CViewerContext;

// The viewer's picture edits, the handlers of their rows in the command
// table: each has passed its guards. Every in-place edit takes an undo copy
// first and drops it again when the edit fails; each returns whether it
// changed something.

// Turns the shown picture clockwise by 90, 180 or 270 degrees and saves it.
bool RotatePicture(CViewerContext& view, int angle);
// Turns the shown picture upright by its orientation and saves it, or the
// marked pictures when the selection rule says so (Shift+Down).
bool SaveUprightCommand(CViewerContext& view);
// Applies effect 1..19 to the shown picture or the marked ones.
bool ApplyFilter(CViewerContext& view, int effect);
// Re-encodes the shown picture (or the marked ones) when that makes it smaller.
bool MinimizeFileSize(CViewerContext& view);
// Undoes or redoes the last edit of the shown picture (or the marked ones).
bool UndoOrRedo(CViewerContext& view, bool redo);
// Shows the "PS" backup copy of the picture, or the picture again.
bool ToggleBackupView(CViewerContext& view);
// Opens the shown picture in external editor n (1 to 4; any other number
// offers to set one), with the "PS" backup made or put back first when
// backupFirst is set.
bool EditWithExternalProgram(CViewerContext& view, int n, bool backupFirst);
// Opens the RAW file of the picture (or the shown RAW picture) in the
// desktop's program for it.
bool EditRawFile(CViewerContext& view);
