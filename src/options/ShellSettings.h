#pragma once

#include "options/BrowserMenu.h"

#include <QString>

// The desktop services that the settings and network pages switch: file
// associations, the autostart entry, the browser's picture-information menu,
// the random wallpaper and the daily-photo download. The pages call only
// this seam; tests may put their own services in its place.
class CShellSettings
{
public:
    virtual ~CShellSettings() = default;

    // The services in use; tests install their own (null restores the default).
    static CShellSettings& Current();
    static void Install(CShellSettings* services);

    // Whether the extension (lower case, no dot) opens with this program.
    virtual bool IsAssociated(const QString& ext);
    virtual void Associate(const QString& ext);
    // Gives the extension back to the program that had it before.
    virtual void RestoreAssociation(const QString& ext);

    virtual bool IsBrowserMenuInstalled();
    // Installs or removes the browser menu, telling the user through notice.
    virtual void SetBrowserMenuInstalled(bool install, const MenuExtNotice& notice);

    // The autostart entry follows `RandDeskEnable` and `DownloadEnable`.
    virtual void UpdateAutostart();
    // A random picture of `RandDeskDir` becomes the wallpaper now; failures
    // are told to the user.
    virtual void SetRandomWallpaperNow();
    // The daily-photo download picks up changed settings: stopped, its
    // settings loaded again (creating its folder) and started again.
    virtual void RestartDailyPhoto();
    // What the daily-photo download is doing, for the network page; empty
    // until the download worker comes.
    virtual QString DailyPhotoStatus();
};
