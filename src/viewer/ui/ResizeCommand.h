#pragma once

// The viewer's batch resize command (Ctrl+R). The application registers it
// once at start.
void RegisterResizeCommand();
