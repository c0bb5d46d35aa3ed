#include "options/Wallpaper.h"

void SetRandomWallpaper(bool interactive)
{
    (void)interactive;
}
