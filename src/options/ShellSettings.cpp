#include "options/ShellSettings.h"

#include "base/OptionDefaults.h"
#include "options/AppState.h"
#include "options/Wallpaper.h"
#include "platform/Profile.h"

#include <QStringList>

namespace {

CShellSettings g_defaultServices;
CShellSettings* g_services = &g_defaultServices;

QStringList AssociatedTypes()
{
    return ReadOptionString("AssociatedTypes").split(u',', Qt::SkipEmptyParts);
}

void WriteAssociatedTypes(const QStringList& types)
{
    CProfile::WriteString(QStringLiteral("AssociatedTypes"), types.join(u','));
}

} // namespace

CShellSettings& CShellSettings::Current()
{
    return *g_services;
}

void CShellSettings::Install(CShellSettings* services)
{
    g_services = services ? services : &g_defaultServices;
}

bool CShellSettings::IsAssociated(const QString& ext)
{
    return AssociatedTypes().contains(ext.toLower());
}

void CShellSettings::Associate(const QString& ext)
{
    QStringList types = AssociatedTypes();
    if (!types.contains(ext.toLower())) {
        types << ext.toLower();
        WriteAssociatedTypes(types);
    }
}

void CShellSettings::RestoreAssociation(const QString& ext)
{
    QStringList types = AssociatedTypes();
    if (types.removeAll(ext.toLower()) > 0)
        WriteAssociatedTypes(types);
}

bool CShellSettings::IsBrowserMenuInstalled()
{
    return ReadOptionInt("BrowserMenu") != 0;
}

void CShellSettings::SetBrowserMenuInstalled(bool install)
{
    CProfile::WriteInt(QStringLiteral("BrowserMenu"), install ? 1 : 0);
}

void CShellSettings::UpdateAutostart() {}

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
