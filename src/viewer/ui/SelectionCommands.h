#pragma once

class CPhotoView;

// The viewer's jump dialog (Ctrl+G) and complex selection dialog (Ctrl+S)
// over its list; true when they ended with OK.
bool RunJumpDialog(CPhotoView& view);
bool RunComplexSelect(CPhotoView& view);
