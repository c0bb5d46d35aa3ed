/*
 * Passes the option pages' requests on to the free functions for associations, autostart, browser
 * menu and wallpaper, and to the downloader of the current CAppState. Calls go through one
 * replaceable global pointer, which starts at the built-in services.
 */
#include "options/ShellSettings.h"

#include "base/OptionDefaults.h"
#include "options/AppState.h"
#include "options/ShellIntegration.h"
#include "options/Wallpaper.h"

namespace {

CShellSettings g_defaultServices;
CShellSettings* g_services = &g_defaultServices;

} // namespace

CShellSettings& CShellSettings::Current()
{
    return *g_services;
}

void CShellSettings::Install(CShellSettings* services)
{
    // The pointer is only borrowed: installed services must outlive their use, and nothing here
    // deletes them.
    g_services = services ? services : &g_defaultServices;
}

bool CShellSettings::IsAssociated(const QString& ext)
{
    // The "::" selects the free function; without it the method would call itself.
    return ::IsAssociated(ext.toLower());
}

void CShellSettings::Associate(const QString& ext)
{
    AssociateExtension(ext.toLower());
}

void CShellSettings::RestoreAssociation(const QString& ext)
{
    ::RestoreAssociation(ext.toLower());
}

bool CShellSettings::IsBrowserMenuInstalled()
{
    return IsMenuExtInstalled();
}

void CShellSettings::SetBrowserMenuInstalled(bool install, const MenuExtNotice& notice)
{
    if (install)
        InstallMenuExt(notice);
    else
        UninstallMenuExt(notice, true);
}

void CShellSettings::UpdateAutostart()
{
    ::UpdateAutostart();
}

void CShellSettings::SetRandomWallpaperNow()
{
    SetRandomWallpaper(true);
}

void CShellSettings::RestartDailyPhoto()
{
    CAppState* app = CAppState::Current();
    if (!app)
        return;
    CDailyPhotoDownloader& downloader = app->Downloader();
    downloader.Stop();
    // Settings are loaded only with the download on. If it is off or loading fails, the worker
    // stays stopped but the proxy settings are still refreshed.
    if (ReadOptionInt("DownloadEnable") != 0 && downloader.LoadSettings(true))
        downloader.Start();
    else
        downloader.LoadProxySettings();
}

QString CShellSettings::DailyPhotoStatus()
{
    CAppState* app = CAppState::Current();
    return app ? app->Downloader().GetStatusText() : QString();
}
