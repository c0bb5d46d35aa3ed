#pragma once

#include "options/ProxySettings.h"
#include "platform/InstanceGuard.h"
#include "platform/OleDateTime.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;

// The profile value naming the photo-of-the-day page, and its default.
constexpr const char* kDailyPhotoUrlKey = "DailyPhotoUrl";
constexpr const char* kDefaultDailyPhotoUrl =
    "https://www.nationalgeographic.com/photography/photo-of-the-day";
// A smaller picture body is an error page, not a photo.
constexpr qint64 kMinDailyPhotoBytes = 25600;
// No photo of the day is larger: a longer body is not a photo and is dropped.
constexpr qint64 kMaxDailyPhotoBytes = 64 * 1024 * 1024;
// The title in a photo's file name is cut to this many characters (and
// further where the name would not fit the file system's 255 bytes).
constexpr qsizetype kMaxDailyTitleChars = 80;

// Results of a day's download.
enum DailyPhotoResult
{
    DAILY_SAVED = 0,
    DAILY_STOPPED = 1,
    DAILY_NETWORK_FAILED = 2, // also a picture too small to be one
    DAILY_ALREADY_THERE = 3,
    DAILY_NO_PICTURE = 4,
};

// What a picture page gives: the picture's address and its title.
struct CDailyPicture
{
    QString url;
    QString title;
};

// The file name of a day's photo: the formatted name of its date with the
// number of days since 13 March 2001 (modulo 10000) as sequence and the
// title, cleaned of characters a file name cannot hold, as detail.
QString DailyPhotoFileName(const COleDateTime& date, const QString& title);
// Whether the folder holds a formatted-name file of that date.
bool DayPictureExists(const QString& folder, const COleDateTime& date);
// A link of a page made absolute on the site's base ("scheme://host[:port]");
// empty unless the outcome is an http or https address.
QString JoinPageLink(const QString& base, const QString& link);

// The daily-photo download of the application, and the holder of the proxy
// settings that every network operation uses. One worker per user (the
// named role "RAvodavuvAravev") fetches today's photo and, unless only the
// newest is kept, walks back through the previous days' pages to fill in
// the days missing from the folder.
class CDailyPhotoDownloader : public CInstanceGuard
{
public:
    enum State
    {
        kRunning = 0,
        kRetrying = 1,
        kStopped = 2
    };

    // Pauses of the worker, in milliseconds (tests shorten them).
    struct Pauses
    {
        int start = 5100;        // before the first download
        int todayRetry = 1100;   // between tries of today's photo
        int failureRetry = 2100; // after a network failure while filling in
    };
    // The largest photo body kept (tests lower it).
    void SetMaxPhotoBytes(qint64 bytes) { m_maxPhotoBytes = bytes; }

    CDailyPhotoDownloader();
    ~CDailyPhotoDownloader() override;

    // Reads `DownloadDir`, `DownloadDesktop`, `DownloadToday` and the proxy
    // settings and points the download at the photo-of-the-day page. TRUE
    // when the folder exists or, with createFolder, was made; FALSE when it
    // is not set. Call on the user-interface thread (the keyring answers
    // there).
    bool LoadSettings(bool createFolder);
    // Only the proxy settings, for network use without the download.
    void LoadProxySettings();
    CProxySettings ProxySettings() const;

    // Stops a running worker, then starts a new one: non-zero when started;
    // 0 with `DownloadEnable` off or while another process downloads.
    bool Start();
    // Requests the worker to stop and waits, 100 ms at a time, until it has.
    void Stop();
    // Today's photo (the current page address) into the folder, made the
    // wallpaper with set-as-desktop on; with keep-only-today on as well the
    // photo set before is then deleted. 2 when the folder is not set or
    // missing; else a DailyPhotoResult.
    int DownloadToday();
    // One day: its page, its picture page, its picture. The page address
    // becomes the page's previous-day link once the page was read.
    int DownloadDay(const QString& folder, bool setDesktop);

    // "正在下载：yyyy-mm-dd", "重试网络连接下载", "下载任务已完成" once a
    // worker ran, "下载任务未开始" before.
    QString GetStatusText() const;

    // One try of the update check: the newest version and its date from the
    // version page, through the proxy; both stay empty on any failure. A
    // raised stop flag cuts the try short.
    void CheckVersion(QString& version, QString& date, const std::atomic<bool>* stop = nullptr);

    int GetState() const { return m_state.load(); }
    QString DownloadFolder() const;
    bool SetAsDesktop() const;
    bool KeepOnlyToday() const;
    QString PageAddress() const;
    COleDateTime FetchDate() const;
    void SetPauses(const Pauses& pauses) { m_pauses = pauses; }

private:
    int ReadDailyPage(CDailyPicture& picture);
    int ReadPicturePage(const QString& url, const QString& base, CDailyPicture& picture);
    int DownloadPicture(const QString& url, const QString& path);
    void RunDownload();
    // Waits up to steps x 100 ms; false when a stop was requested.
    bool Pause(int ms);
    void SetFetchDate(const COleDateTime& date);

    mutable std::mutex m_mutex;
    CProxySettings m_proxy;
    QString m_folder;
    bool m_setDesktop = false;
    bool m_keepOnlyToday = false;
    COleDateTime m_date;
    QString m_page;
    Pauses m_pauses;
    std::unique_ptr<QThread> m_thread;
    std::atomic<int> m_state{kStopped};
    std::atomic<bool> m_workerStarted{false};
    qint64 m_maxPhotoBytes = kMaxDailyPhotoBytes;
    std::atomic<bool> m_stopRequest{false};
};
