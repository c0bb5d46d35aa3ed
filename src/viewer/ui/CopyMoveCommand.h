#pragma once

#include "batch/ui/CopyMoveDlg.h"

#include <functional>

class CPhotoView;
class CViewerHost;

// The viewer's copy and move command (Ctrl+M): installs its handler and the
// copy/move dialog's view of the main dialog. An empty function takes both
// away.
void RegisterCopyMoveCommand(std::function<CopyMoveHost()> dialogHost);

// The command itself, for the handler and tests: runs the dialog over the
// viewer's list and keeps the viewer on a picture afterwards.
bool RunCopyMoveCommand(CPhotoView& view, CViewerHost& host);
