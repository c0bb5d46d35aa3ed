#pragma once

#include <QString>

class COrvantaDlg;
class QWidget;

// The options sheet from the viewer's options command (Ctrl+O) and from the
// main dialog's options button; the viewer's changes reach it at once.
void RegisterOptionsCommands();

// Runs the sheet over the main dialog and its viewer, if one is open: page
// -1 opens the stored start page; editProgram 1 to 4 opens the edit page with
// that program's chooser (an external editor that is not set yet).
int RunOptionsSheetFor(COrvantaDlg& main, int page = -1, int editProgram = 0);

// The folder chooser of the batch tools (the copy and move dialog's folder
// trees) opened on start; empty when cancelled. The random desktop and the
// daily photo choose their folders with it.
QString ChooseToolFolder(QWidget* parent, const QString& start);
