#pragma once

#include <QString>

#include <span>

// The viewer's commands whose dialogs and jobs are not built yet. Until a
// command gets its handler and its line goes from this table, its menu item
// is disabled and its key shows NotBuiltNotice() instead of doing nothing.
std::span<const int> NotBuiltCommands();
bool IsNotBuiltCommand(int id);
// What the viewer says when such a command is asked for.
QString NotBuiltNotice();
