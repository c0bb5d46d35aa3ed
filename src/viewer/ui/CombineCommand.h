#pragma once

class CPhotoView;

// The viewer's combined-processing dialog (Ctrl+E) over its list; true when
// it ended with OK.
bool RunCombineDialog(CPhotoView& view);
