#pragma once

#include "viewer/CommandRow.h"

#include <QString>

#include <span>

class CPhotoView;

// One command of the viewer (viewer/CommandRow.h). Its handler gets the
// viewer: the viewer's own commands are its members, and every other
// command's function sees it only as a CViewerContext.
using ViewerCommandRow = CommandRow<CPhotoView>;

// Every command, in menu order (CPhotoView::CommandRows).
std::span<const ViewerCommandRow> ViewerCommandTable();
// The command with that number; null when there is none.
const ViewerCommandRow* FindViewerCommand(int id);
// Whether the command does its work in this build.
bool HasViewerCommandHandler(int id);
// The command of a key in the accelerator table; 0 when none.
int FindViewerCommandByKey(ViewerKeyChord chord);
// The sub-menus of the context menu, in their order.
std::span<const char* const> ViewerMenuNames();
// The item text of a command: the label, and the hint after a tab.
QString ViewerMenuText(const ViewerCommandRow& row);
// The keys of a command as the help page writes them.
QString ViewerHelpKeys(const ViewerCommandRow& row);
// What a command whose work is not built yet says.
QString NotBuiltNotice();
