#pragma once

class CViewerContext;

// The viewer's batch resize dialog (Ctrl+R); true when it ended with OK.
bool RunResizeCommand(CViewerContext& view);
