#pragma once

class CViewerContext;

// The viewer's combined-processing dialog (Ctrl+E) over its list; true when
// it ended with OK.
bool RunCombineDialog(CViewerContext& view);
