/*
 * Fetches the photo of the day from a web page and, unless only today's is wanted, walks back
 * through the previous days. Start runs RunDownload on a worker thread; each day goes through
 * DownloadDay, which reads the day's page, then the picture's page, then saves the file.
 * ReadDailyPage leaves the photo's date in m_date and the previous day's address in m_page, and
 * that is how one step hands over to the next. Settings, date and page are shared under m_mutex,
 * while the atomic m_state and m_stopRequest link the worker with Start, Stop and the status text.
 */
#include "options/DailyPhotoDownloader.h"

#include "base/OptionDefaults.h"
#include "browser/FormattedNames.h"
#include "options/HttpFile.h"
#include "options/HttpGet.h"
#include "options/HttpSession.h"
#include "options/VersionCheck.h"
#include "options/Wallpaper.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QUrl>

namespace {

constexpr const char* kPageAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1;";
constexpr const char* kPicturePageAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; Orvanta 4.4d; SV1;";
// Pages are read in lines of at most this many bytes, and never more than
// kMaxPageBytes of one page.
constexpr qsizetype kMaxLineBytes = 10240;
constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

QString DailyPhotoUrl()
{
    return CProfile::GetString(QString::fromLatin1(kDailyPhotoUrlKey),
                               QString::fromLatin1(kDefaultDailyPhotoUrl));
}

// "scheme://host[:port]" of an address.
QString SiteBase(const QString& address)
{
    const QUrl url(address);
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString(QUrl::StripTrailingSlash);
}

// The text after `from` (searched from pos) up to `to`; empty when either
// is missing.
QByteArray Between(const QByteArray& line, QByteArrayView from, QByteArrayView to,
                   qsizetype pos = 0)
{
    // Both marks must be in the one line: from a line holding href="/a.jpg"> the marks href=" and
    // "> give /a.jpg, and a link broken across two lines gives nothing.
    const qsizetype start = line.indexOf(from, pos);
    if (start < 0)
        return {};
    const qsizetype begin = start + from.size();
    const qsizetype end = line.indexOf(to, begin);
    if (end < 0)
        return {};
    return line.mid(begin, end - begin);
}

// The body of a page split into lines: at "\n" or every kMaxLineBytes bytes.
QList<QByteArray> SplitLines(const QByteArray& body)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < body.size()) {
        qsizetype end = body.indexOf('\n', pos);
        // The newline stays with its line, and a line never exceeds 10240 bytes: a newline at
        // offset 10239 still ends its line, one at offset 10240 is left to start the next.
        if (end < 0 || end - pos >= kMaxLineBytes)
            end = std::min(pos + kMaxLineBytes, body.size());
        else
            ++end;
        lines.append(body.mid(pos, end - pos));
        pos = end;
    }
    return lines;
}

// GET of a whole page: 0 with the body, 1 stopped, 3 not found, 2 otherwise.
int FetchPage(const QString& address, const char* agent, const CProxySettings& proxy,
              const std::atomic<bool>& stop, QByteArray& body)
{
    CHttpSession session(agent);
    session.SetStopFlag(&stop);
    QString url = address;
    std::unique_ptr<CHttpFile> file;
    const int opened = HttpOpenGetFollowing(url, session, file, proxy);
    // Tested before the result of the opening, so that a request cut off by a stop is not reported
    // as a network failure and retried.
    if (stop)
        return DAILY_STOPPED;
    if (opened == HTTP_GET_NOT_FOUND)
        return 3;
    if (opened != HTTP_GET_OK)
        return DAILY_NETWORK_FAILED;
    char block[4096];
    qint64 n = 0;
    while (body.size() < kMaxPageBytes && (n = file->Read(block, sizeof block)) > 0)
        body.append(block, n);
    if (stop)
        return DAILY_STOPPED;
    // A page cut short may have lost its markers: a failure to try again.
    return n < 0 ? DAILY_NETWORK_FAILED : DAILY_SAVED;
}

// The longest file name the file systems take, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

// Makes a title usable as part of a file name: unprintable characters, lone surrogates among them,
// become $ and the characters \/:*?"<>| become -. For example, A/B: "C" turns into A-B- -C-.
QString CleanTitle(const QString& title)
{
    QString clean;
    clean.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        // A character beyond the first plane is one character of two units.
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, title.at(i + 1));
            clean += QChar::isPrint(code) ? title.mid(i, 2) : QStringLiteral("$");
            ++i;
        } else if (!c.isPrint()) {
            clean += u'$';
        } else if (QStringView(u"\\/:*?\"<>|").contains(c)) {
            clean += u'-';
        } else {
            clean += c;
        }
    }
    return clean;
}

} // namespace

QString DailyPhotoFileName(const COleDateTime& date, const QString& title)
{
    const COleDateTime first(2001, 3, 13, 0, 0, 0);
    COleDateTime day;
    day.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
    // The sequence number is the count of days since 13 March 2001, kept to four digits: 13 March
    // 2011 gives 3652, and after 9999 it starts again at 0. The time of day was dropped above so
    // that it cannot shift the count.
    const long days = (day - first).GetDays();
    const unsigned sequence = static_cast<unsigned>(days) % 10000u;
    // A long title is cut, never in the middle of a character, until the
    // name fits: a name the file system refuses would never be saved.
    QString detail = CleanTitle(title);
    auto cut = [&detail] {
        detail.chop(detail.size() >= 2 && detail.back().isLowSurrogate() ? 2 : 1);
    };
    while (detail.size() > kMaxDailyTitleChars)
        cut();
    QString name;
    for (;;) {
        name = FormatDatedName(day.Format(u"%Y-%m-%d"), sequence, QString(), detail) +
               QStringLiteral(".jpg");
        // The limit is in bytes of UTF-8, not characters: 100 Chinese characters already take
        // about 300. An empty title ends the loop, as there is nothing left to cut.
        if (name.toUtf8().size() <= kMaxNameBytes || detail.isEmpty())
            return name;
        cut();
    }
}

// A formatted name that starts with the date counts whatever its title or extension, so a photo
// whose title changed on the page is not fetched twice. Other files of that date are ignored, and
// an invalid date never matches.
bool DayPictureExists(const QString& folder, const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    const QString prefix = date.Format(u"%Y-%m-%d");
    const QStringList names =
        QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (IsFormattedName(QFileInfo(name).completeBaseName()))
            return true;
    }
    return false;
}

// Takes a full http or https address, or a path from the site's root, which is put behind base.
// Links like img/a.jpg or //host/a.jpg, and addresses without a host, give an empty string, which
// callers treat as no link.
QString JoinPageLink(const QString& base, const QString& link)
{
    const QString text = link.trimmed();
    QString joined;
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        joined = text;
    else if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//")))
        joined = base + text;
    else
        return {};
    const QUrl url(joined);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return joined;
}

CDailyPhotoDownloader::CDailyPhotoDownloader() = default;

// The worker uses this object, so it must have ended before the members go.
CDailyPhotoDownloader::~CDailyPhotoDownloader()
{
    Stop();
}

// Puts the page address back to the configured one, after ReadDailyPage has moved it to earlier
// days. The settings are stored even when the result is false; that only says the folder is
// unnamed, missing or could not be made.
bool CDailyPhotoDownloader::LoadSettings(bool createFolder)
{
    const QString folder = ReadOptionString("DownloadDir");
    const bool setDesktop = ReadOptionInt("DownloadDesktop") != 0;
    const bool keepOnlyToday = ReadOptionInt("DownloadToday") != 0;
    const QString page = DailyPhotoUrl();
    LoadProxySettings();
    {
        std::lock_guard lock(m_mutex);
        m_folder = folder;
        m_setDesktop = setDesktop;
        m_keepOnlyToday = keepOnlyToday;
        m_page = page;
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

// Returns a copy, so a request keeps one consistent set of settings while LoadProxySettings
// replaces them.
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

QString CDailyPhotoDownloader::PageAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_page;
}

COleDateTime CDailyPhotoDownloader::FetchDate() const
{
    std::lock_guard lock(m_mutex);
    return m_date;
}

void CDailyPhotoDownloader::SetFetchDate(const COleDateTime& date)
{
    std::lock_guard lock(m_mutex);
    m_date = date;
}

QString CDailyPhotoDownloader::GetStatusText() const
{
    switch (m_state.load()) {
    case kRunning: {
        const COleDateTime date = FetchDate();
        return QStringLiteral("正在下载：") +
               QString::asprintf("%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    }
    case kRetrying:
        return QStringLiteral("重试网络连接下载");
    default:
        return m_workerStarted ? QStringLiteral("下载任务已完成")
                               : QStringLiteral("下载任务未开始");
    }
}

// Ends a running download first, so this object has at most one worker. False means the option is
// off or the name could not be acquired; on success RunDownload releases the name at its end.
bool CDailyPhotoDownloader::Start()
{
    Stop();
    if (ReadOptionInt("DownloadEnable") == 0) {
        m_state = kStopped;
        return false;
    }
    if (!Acquire(QString::fromLatin1(kDownloadName), QString(), nullptr))
        return false;
    // Set before the thread starts: set afterwards, it could overwrite the kStopped of a worker
    // that had already ended, and Stop would wait for ever.
    m_state = kRunning;
    m_workerStarted = true;
    m_thread.reset(QThread::create([this] { RunDownload(); }));
    m_thread->start();
    return true;
}

// Blocks until the worker has set kStopped and its thread has ended. The request flag is cleared
// only after that, because the worker must still see it, and a later Start needs it off.
void CDailyPhotoDownloader::Stop()
{
    m_stopRequest = true;
    while (m_state.load() != kStopped)
        QThread::msleep(100);
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_stopRequest = false;
}

// Sleeps in slices of at most 100 ms so that a stop is noticed quickly: 250 ms is 100, 100 and 50.
// False means a stop was requested.
bool CDailyPhotoDownloader::Pause(int ms)
{
    for (int waited = 0; waited < ms && !m_stopRequest; waited += 100)
        QThread::msleep(static_cast<unsigned long>(std::min(100, ms - waited)));
    return !m_stopRequest;
}

// Today's photo is tried first. If only today's is kept, a network failure is retried up to six
// times; otherwise the loop goes on to earlier days through the address that ReadDailyPage leaves
// in m_page.
void CDailyPhotoDownloader::RunDownload()
{
    if (Pause(m_pauses.start)) {
        int r = DownloadToday();
        if (KeepOnlyToday()) {
            for (int i = 0; i < 6 && r == DAILY_NETWORK_FAILED && !m_stopRequest; ++i) {
                m_state = kRetrying;
                r = DownloadToday();
                Pause(m_pauses.todayRetry);
            }
        } else if (!m_stopRequest) {
            const QString folder = DownloadFolder();
            int failures = 0;
            int days = 0;
            while (r != DAILY_STOPPED) {
                const COleDateTime held = FetchDate();
                // Ends the walk where an earlier one has been: with 10 May just read and a photo
                // of 9 May in the folder, the rest is taken as done. An invalid date cannot be
                // compared, so the walk goes on.
                if (held.GetStatus() == COleDateTime::valid &&
                    DayPictureExists(folder, held - COleDateTimeSpan(1.0)))
                    break;
                // Counts the steps begun with no failure open, at most 60 of them. Steps after a
                // failure count in failures instead, until a saved photo resets it.
                if (failures == 0)
                    ++days;
                r = DownloadDay(folder, false);
                if (r == DAILY_SAVED) {
                    if (failures != 0) {
                        failures = 0;
                        m_state = kRunning;
                    }
                } else if (r == DAILY_NETWORK_FAILED) {
                    m_state = kRetrying;
                    Pause(m_pauses.failureRetry);
                    ++failures;
                } else if (failures != 0) {
                    // After a failure every step counts toward the limit, so
                    // that a walk that only goes round cannot go on for ever.
                    ++failures;
                    Pause(m_pauses.failureRetry);
                } else if (r == DAILY_ALREADY_THERE) {
                    QThread::msleep(10);
                }
                // Without a previous-day link there is no day left to walk to.
                if (failures > 60 || PageAddress().isEmpty() || days >= 60 || m_stopRequest)
                    break;
            }
        }
    }
    // Released before the state changes, as Stop waits for kStopped and Start acquires the name
    // again right after. Every path must come through here, or Stop would never return.
    Release();
    m_state = kStopped;
}

int CDailyPhotoDownloader::DownloadToday()
{
    const QString folder = DownloadFolder();
    if (folder.isEmpty() || !platform::IsFolder(folder))
        return DAILY_NETWORK_FAILED;
    const QString key = QStringLiteral("DownloadTodayDesktop");
    // Read before DownloadDay, which overwrites the key with the new path.
    const QString previous = CProfile::GetString(key);
    const bool setDesktop = SetAsDesktop();
    const int r = DownloadDay(folder, setDesktop);
    if (r == DAILY_SAVED && setDesktop && KeepOnlyToday() && !previous.isEmpty()) {
        // Only a photo this download saved goes: a formatted name in the
        // download folder, and not the one just saved.
        const QFileInfo old(previous);
        if (old.absoluteFilePath() != QFileInfo(CProfile::GetString(key)).absoluteFilePath() &&
            old.absolutePath() == QDir(folder).absolutePath() &&
            IsFormattedName(old.completeBaseName()) && old.isFile())
            QFile::remove(old.absoluteFilePath());
    }
    return r;
}

// ReadDailyPage must come first, since it sets the date that names the file; the check for an
// existing photo then spares the transfer. The wallpaper and the remembered path change only after
// the photo is saved.
int CDailyPhotoDownloader::DownloadDay(const QString& folder, bool setDesktop)
{
    CDailyPicture picture;
    const int read = ReadDailyPage(picture);
    if (read != 0)
        return read;
    const COleDateTime date = FetchDate();
    // Without the photo's date there is no name to give it.
    if (date.GetStatus() != COleDateTime::valid)
        return DAILY_NO_PICTURE;
    if (DayPictureExists(folder, date))
        return DAILY_ALREADY_THERE;
    const QString path = QDir(folder).filePath(DailyPhotoFileName(date, picture.title));
    const int r = DownloadPicture(picture.url, path);
    if (r == DAILY_SAVED && setDesktop) {
        SetDesktopWallpaper(path, kWallpaperCentred);
        CProfile::WriteString(QStringLiteral("DownloadTodayDesktop"), path);
    }
    return r;
}

int CDailyPhotoDownloader::ReadDailyPage(CDailyPicture& picture)
{
    const QString address = PageAddress();
    if (address.isEmpty())
        return DAILY_NO_PICTURE;
    const QString base = SiteBase(address);
    QByteArray body;
    const int fetched = FetchPage(address, kPageAgent, ProxySettings(), m_stopRequest, body);
    if (fetched == 3)
        return DAILY_NO_PICTURE;
    // A failed fetch leaves before the date and m_page are touched, so the next call asks for the
    // same page again.
    if (fetched != 0)
        return fetched;

    QString picturePage;
    QString previous;
    bool dated = false;
    for (const QByteArray& line : SplitLines(body)) {
        if (line.contains("<a class=\"wallpaper\"")) {
            const QString link = JoinPageLink(
                base, QString::fromUtf8(
                          Between(line, "href=\"", "\">", line.indexOf("<a class=\"wallpaper\""))));
            // A wallpaper link overrides an enlarge link whichever comes first, but one that
            // JoinPageLink refuses leaves what was found.
            if (!link.isEmpty())
                picturePage = link;
        } else if (picturePage.isEmpty() && line.contains("<a class=\"enlarge\"")) {
            picturePage = JoinPageLink(
                base, QString::fromUtf8(
                          Between(line, "href=\"", "\">", line.indexOf("<a class=\"enlarge\""))));
        }
        if (line.contains("<a class=\"previous\""))
            previous = JoinPageLink(
                base, QString::fromUtf8(
                          Between(line, "href=\"", "\">", line.indexOf("<a class=\"previous\""))));
        const qsizetype dateAt = line.indexOf("<div class=\"date\">");
        if (dateAt >= 0) {
            const QByteArray text = Between(line, "<div class=\"date\">", "</div>", dateAt);
            COleDateTime date;
            date.ParseDateTime(QString::fromUtf8(text).trimmed(), COleDateTime::kDateValueOnly);
            SetFetchDate(date);
            dated = true;
        }
    }
    // Clears the date of the page before; otherwise DownloadDay would save this photo under the
    // wrong day.
    if (!dated) {
        COleDateTime none;
        none.SetStatus(COleDateTime::invalid);
        SetFetchDate(none);
    }
    {
        // Moved on even when this page shows no picture, so a day without one does not end the
        // walk. An empty address, from a page without a previous link, does end it in RunDownload.
        std::lock_guard lock(m_mutex);
        m_page = previous;
    }
    if (picturePage.isEmpty())
        return DAILY_NO_PICTURE;
    // The base comes from the picture page itself, which may be on another host.
    return ReadPicturePage(picturePage, SiteBase(picturePage), picture);
}

// Handles two page layouts. With the wallpaper icon, the address is the link on the icon's line
// and the title is the heading or else the description. Without it, both come from the photo's img
// line, with heading and description as spare titles.
int CDailyPhotoDownloader::ReadPicturePage(const QString& url, const QString& base,
                                           CDailyPicture& picture)
{
    QByteArray body;
    const int fetched = FetchPage(url, kPicturePageAgent, ProxySettings(), m_stopRequest, body);
    if (fetched == 3)
        return DAILY_NO_PICTURE;
    if (fetched != 0)
        return fetched;

    static const QByteArray wallpaperIcon =
        "src=\"/staticfiles/NGS/Global/ApplicationAssets/img/art-icon-wallpaper-1024.gif\"";
    static const QByteArray description =
        "<meta name=\"description\" content=\"National Geographic Photo of the Day:";
    static const QByteArray photoAlt = "<img border=\"0\" alt=\"Photo: ";
    QString address;
    QString heading;
    QString describedTitle;
    QString altTitle;
    QString altAddress;
    bool iconSeen = false;
    for (const QByteArray& line : SplitLines(body)) {
        if (line.contains(wallpaperIcon)) {
            iconSeen = true;
            const QString link =
                JoinPageLink(base, QString::fromUtf8(Between(line, "<a href=\"", "\">")));
            if (!link.isEmpty())
                address = link;
        }
        if (heading.isEmpty() && line.contains("<td><h1>"))
            heading = QString::fromUtf8(Between(line, "<td><h1>", "<"));
        if (line.contains(description))
            describedTitle = QString::fromUtf8(Between(line, description, "\">"));
        const qsizetype altAt = line.indexOf(photoAlt);
        if (altAt >= 0) {
            altTitle = QString::fromUtf8(Between(line, photoAlt, "\" src=\"", altAt));
            altAddress =
                JoinPageLink(base, QString::fromUtf8(Between(line, "\" src=\"", "\">", altAt)));
        }
    }
    QString title = !heading.isEmpty() ? heading : describedTitle;
    if (!iconSeen) {
        address = altAddress;
        if (!altTitle.isEmpty())
            title = altTitle;
    }
    if (m_stopRequest)
        return DAILY_STOPPED;
    if (address.isEmpty())
        return DAILY_NO_PICTURE;
    title = title.trimmed();
    if (title.isEmpty()) {
        // The picture file's own name, up to its "_pod" tail.
        QString name = QUrl(address).path().section(QLatin1Char('/'), -1);
        // sunset_pod_1024.jpg gives sunset; without the tail, a.b.jpg gives a.b, losing only the
        // last extension.
        const qsizetype pod = name.indexOf(QLatin1String("_pod"));
        title = pod >= 0 ? name.left(pod) : QFileInfo(name).completeBaseName();
    }
    picture.url = address;
    picture.title = title;
    return DAILY_SAVED;
}

// The early returns all leave before Commit, so the photo's name never appears for a refused file.
// Unlike for the pages, a picture that is not found counts as a network failure.
int CDailyPhotoDownloader::DownloadPicture(const QString& url, const QString& path)
{
    CHttpSession session(kProgramUserAgent);
    session.SetStopFlag(&m_stopRequest);
    QString address = url;
    std::unique_ptr<CHttpFile> file;
    const int opened = HttpOpenGetFollowing(address, session, file, ProxySettings());
    if (m_stopRequest)
        return DAILY_STOPPED;
    if (opened != HTTP_GET_OK)
        return DAILY_NETWORK_FAILED;
    // The photo is written beside its name and takes it only when whole: a
    // stopped or broken transfer leaves nothing behind.
    platform::CSafeFile target(path);
    if (!target.Open())
        return DAILY_NETWORK_FAILED;
    char block[4096];
    qint64 copied = 0;
    for (;;) {
        const qint64 n = file->Read(block, sizeof block);
        // Tested before n, so a read cut short by a stop is not taken for the end of the photo.
        if (m_stopRequest)
            return DAILY_STOPPED;
        if (n == 0)
            break;
        // An endless body would fill the disk: past the cap it is no photo.
        if (n < 0 || copied + n > m_maxPhotoBytes || !target.Write(QByteArrayView(block, n)))
            return DAILY_NETWORK_FAILED;
        copied += n;
    }
    if (copied < kMinDailyPhotoBytes)
        return DAILY_NETWORK_FAILED;
    // An error page sent with a success status is no photo either.
    QImageReader reader(target.TempPath());
    reader.setDecideFormatFromContent(true);
    if (reader.read().isNull())
        return DAILY_NETWORK_FAILED;
    return target.Commit(0644, false) ? DAILY_SAVED : DAILY_NETWORK_FAILED;
}

// Shares only the proxy settings with the download. It takes its own stop flag, so Stop does not
// end it, and the outcome is in version and date alone.
void CDailyPhotoDownloader::CheckVersion(QString& version, QString& date,
                                         const std::atomic<bool>* stop)
{
    FetchVersionInfo(VersionPageUrl(), ProxySettings(), version, date, stop);
}
