#pragma once

// The start-up thread's upkeep of the desktop integration, in this order:
// remember the file associations that belong to other programs, then point
// the program's own associations and autostart entry at this executable.
// Both are still stand-ins that change nothing.
void SaveOriginalAssociations();
void RefreshShellIntegration();
