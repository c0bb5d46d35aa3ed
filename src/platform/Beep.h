#pragma once

#include <functional>

// Many operations report failure by a beep alone. The user interface installs
// the sound; tests read the count.
namespace platform {

void Beep();
int BeepCount();
void ResetBeepCount();
// Installs what Beep() does besides counting (the desktop's bell).
void SetBeepHandler(std::function<void()> handler);

} // namespace platform
