#pragma once

// The viewer's "切换到字体" (Ctrl+Tab): the font browser over the current
// folder's fonts when the main dialog's font model holds any.
void RegisterFontSwitchCommand();
