#pragma once

#include "options/ProxySettings.h"
#include "platform/InstanceGuard.h"

#include <QString>

#include <atomic>
#include <mutex>

// The daily-photo download of the application, and the holder of the proxy
// settings that every network operation uses. The download worker itself
// (Start, Stop, DownloadToday) is still a stand-in that downloads nothing.
class CDailyPhotoDownloader : public CInstanceGuard
{
public:
    enum State
    {
        kRunning = 0,
        kRetrying = 1,
        kStopped = 2
    };

    CDailyPhotoDownloader();
    ~CDailyPhotoDownloader() override;

    // Reads `DownloadDir`, `DownloadDesktop`, `DownloadToday` and the proxy
    // settings. TRUE when the folder exists or, with createFolder, was made;
    // FALSE when it is not set. Call on the user-interface thread (the
    // keyring answers there).
    bool LoadSettings(bool createFolder);
    // Only the proxy settings, for network use without the download.
    void LoadProxySettings();
    CProxySettings ProxySettings() const;

    // Stand-in until the download worker comes: starts nothing and reports
    // so (0); the state stays stopped.
    bool Start();
    // Requests the worker to stop and waits, 100 ms at a time, until it has.
    void Stop();
    // Stand-in until the download worker comes: 2 when the folder is not
    // set or missing, else 2 as well (nothing could be downloaded).
    int DownloadToday();

    // One try of the update check: the newest version and its date from the
    // version page, through the proxy; both stay empty on any failure. A
    // raised stop flag cuts the try short.
    void CheckVersion(QString& version, QString& date, const std::atomic<bool>* stop = nullptr);

    int GetState() const { return m_state.load(); }
    QString DownloadFolder() const;
    bool SetAsDesktop() const;
    bool KeepOnlyToday() const;

private:
    mutable std::mutex m_mutex;
    CProxySettings m_proxy;
    QString m_folder;
    bool m_setDesktop = false;
    bool m_keepOnlyToday = false;
    std::atomic<int> m_state{kStopped};
    std::atomic<bool> m_stopRequest{false};
};
