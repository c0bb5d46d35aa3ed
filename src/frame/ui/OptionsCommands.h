#pragma once

class COrvantaDlg;

// The options sheet from the viewer's options command (Ctrl+O) and from the
// main dialog's options button; the viewer's changes reach it at once.
void RegisterOptionsCommands();

// Runs the sheet over the main dialog and its viewer, if one is open: page
// -1 opens the stored start page; editProgram 1 to 4 opens the edit page with
// that program's chooser (an external editor that is not set yet).
int RunOptionsSheetFor(COrvantaDlg& main, int page = -1, int editProgram = 0);
