#pragma once

#include <functional>

class CDailyPhotoDownloader;

// What the wallpaper mode may do, so that it runs against the real download
// and wallpaper or against a recorder.
struct CWallpaperModeSteps
{
    std::function<int()> downloadToday; // 0 when today's photo was saved
    std::function<void(bool interactive)> setRandomWallpaper;
};

// The daily-photo download counts as ready when `DownloadEnable` is on and
// its settings load (an existing download folder).
bool IsDownloadReady(CDailyPhotoDownloader& downloader);

// The autostart launch ("RandDesktop"): with the download ready and
// `DownloadDesktop` on, today's photo first (ending there when it was saved);
// then, with `RandDeskEnable` on, a random wallpaper, without messages.
void RunWallpaperMode(bool downloadReady, const CWallpaperModeSteps& steps);
