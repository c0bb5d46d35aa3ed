#pragma once

class CPhotoView;

// The viewer's batch resize dialog (Ctrl+R); true when it ended with OK.
bool RunResizeCommand(CPhotoView& view);
