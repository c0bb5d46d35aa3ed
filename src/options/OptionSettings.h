#pragma once

#include "base/ColorRef.h"
#include "options/FontDescription.h"

#include <QString>

// The option getters the whole program uses. Each reads the profile at every
// call, with the defaults of base/OptionDefaults.h.

// The picture-information line (the name line over the picture): whether it
// is shown (`ShowPhotoInfo`), its font (`font`) and colour (`color`).
// A stored font that does not parse gives the default font.
bool GetPhotoInfoFont(bool* show, FontDescription* font, COLORREF* colour);
// The shooting-information band: its mode 0 off, 1 shown, 2 shown when the
// mouse reaches the bottom (`ShowFileInfo`), font (`font2`), colour (`color2`).
bool GetFileInfoFont(int* mode, FontDescription* font, COLORREF* colour);
// The defaults of the two fonts.
FontDescription DefaultPhotoInfoFont();
FontDescription DefaultFileInfoFont();

bool GetEditFormatSetting();
void SetEditFormatSetting(bool on);
bool GetSlideLoopSetting();
bool GetSlideRandomSetting();
bool GetSlideFullScreenSetting();
int GetSlideWaitTimeSetting();
bool GetShowHistogramSetting();
bool GetCanDelSetting();
// The external editor n (1 to 4, `file1` .. `file4`); empty when unset.
QString GetEditorProgramPath(unsigned n);
