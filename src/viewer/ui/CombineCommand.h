#pragma once

// The viewer's combined-processing command (Ctrl+E). The application
// registers it once at start.
void RegisterCombineCommand();
