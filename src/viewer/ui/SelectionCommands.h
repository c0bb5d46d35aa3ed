#pragma once

// Registers the viewer's jump dialog (Ctrl+G) and complex selection dialog
// (Ctrl+S) with the viewer's command table.
void RegisterSelectionCommands();
