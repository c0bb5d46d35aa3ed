#pragma once

class CViewerContext;

// The viewer's jump dialog (Ctrl+G) and complex selection dialog (Ctrl+S)
// over its list; true when they ended with OK.
bool RunJumpDialog(CViewerContext& view);
bool RunComplexSelect(CViewerContext& view);
