#include "options/DailyPhotoDownloader.h"

#include "base/OptionDefaults.h"
#include "options/VersionCheck.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QThread>

CDailyPhotoDownloader::CDailyPhotoDownloader() = default;

CDailyPhotoDownloader::~CDailyPhotoDownloader()
{
    Stop();
}

bool CDailyPhotoDownloader::LoadSettings(bool createFolder)
{
    const QString folder = ReadOptionString("DownloadDir");
    const bool setDesktop = ReadOptionInt("DownloadDesktop") != 0;
    const bool keepOnlyToday = ReadOptionInt("DownloadToday") != 0;
    LoadProxySettings();
    {
        std::lock_guard lock(m_mutex);
        m_folder = folder;
        m_setDesktop = setDesktop;
        m_keepOnlyToday = keepOnlyToday;
    }
    if (folder.isEmpty())
        return false;
    if (platform::IsFolder(folder))
        return true;
    return createFolder && platform::MakePath(folder);
}

void CDailyPhotoDownloader::LoadProxySettings()
{
    CProxySettings proxy = CProxySettings::Load();
    std::lock_guard lock(m_mutex);
    m_proxy = std::move(proxy);
}

CProxySettings CDailyPhotoDownloader::ProxySettings() const
{
    std::lock_guard lock(m_mutex);
    return m_proxy;
}

QString CDailyPhotoDownloader::DownloadFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

bool CDailyPhotoDownloader::SetAsDesktop() const
{
    std::lock_guard lock(m_mutex);
    return m_setDesktop;
}

bool CDailyPhotoDownloader::KeepOnlyToday() const
{
    std::lock_guard lock(m_mutex);
    return m_keepOnlyToday;
}

bool CDailyPhotoDownloader::Start()
{
    Stop();
    m_state = kStopped;
    return false;
}

void CDailyPhotoDownloader::Stop()
{
    m_stopRequest = true;
    while (m_state.load() != kStopped)
        QThread::msleep(100);
    m_stopRequest = false;
}

int CDailyPhotoDownloader::DownloadToday()
{
    return 2;
}

void CDailyPhotoDownloader::CheckVersion(QString& version, QString& date,
                                         const std::atomic<bool>* stop)
{
    FetchVersionInfo(VersionPageUrl(), ProxySettings(), version, date, stop);
}
