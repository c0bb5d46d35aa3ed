/*
 * Decides from the stored options which wallpaper steps run; the work itself is done by the
 * callbacks, and an empty callback is skipped.
 */
#include "frame/WallpaperMode.h"

#include "base/OptionDefaults.h"
#include "options/DailyPhotoDownloader.h"

bool IsDownloadReady(CDailyPhotoDownloader& downloader)
{
    if (ReadOptionInt("DownloadEnable") == 0)
        return false;
    return downloader.LoadSettings(false);
}

void RunWallpaperMode(bool downloadReady, const CWallpaperModeSteps& steps)
{
    const bool randomWallpaper = ReadOptionInt("RandDeskEnable") != 0;
    // A result other than 0 does not end the run: it falls through to the random wallpaper.
    if (downloadReady && ReadOptionInt("DownloadDesktop") != 0) {
        // Today's photo has become the wallpaper: keep it.
        if (steps.downloadToday && steps.downloadToday() == 0)
            return;
    }
    if (randomWallpaper && steps.setRandomWallpaper)
        steps.setRandomWallpaper(false);
}
