#pragma once

// Sets a random picture as the desktop wallpaper; interactive callers get a
// message on failure. Still a stand-in: it changes nothing yet.
void SetRandomWallpaper(bool interactive);
