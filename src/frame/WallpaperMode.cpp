#include "frame/WallpaperMode.h"

#include "options/DailyPhotoDownloader.h"
#include "platform/Profile.h"

bool IsDownloadReady(CDailyPhotoDownloader& downloader)
{
    if (CProfile::GetInt(QStringLiteral("DownloadEnable"), 0) == 0)
        return false;
    return downloader.LoadSettings(false);
}

void RunWallpaperMode(bool downloadReady, const CWallpaperModeSteps& steps)
{
    const bool randomWallpaper = CProfile::GetInt(QStringLiteral("RandDeskEnable"), 0) != 0;
    if (downloadReady && CProfile::GetInt(QStringLiteral("DownloadDesktop"), 0) != 0) {
        // Today's photo has become the wallpaper: keep it.
        if (steps.downloadToday && steps.downloadToday() == 0)
            return;
    }
    if (randomWallpaper && steps.setRandomWallpaper)
        steps.setRandomWallpaper(false);
}
