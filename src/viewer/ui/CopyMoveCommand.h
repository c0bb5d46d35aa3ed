#pragma once

class CViewerContext;

// The viewer's copy and move command (Ctrl+M): runs the copy/move dialog
// over the viewer's list and keeps the viewer on a picture afterwards; true
// when the dialog ended with OK. The dialog sees the main dialog's trees
// through CCopyMoveDlg::SetHost.
bool CopyOrMove(CViewerContext& view);
