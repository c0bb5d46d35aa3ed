/*
 * Asks for the latest version on a worker thread, retrying with pauses, and compares the reply
 * with this build. Other threads read the outcome through atomics and a text guarded by the mutex.
 * An exit request persists until ClearExitRequest, so it must be cleared before a new Start can
 * try again.
 */
#include "options/UpdateCheck.h"

#include "options/DailyPhotoDownloader.h"
#include "platform/OleDateTime.h"

#include <QThread>

#include <chrono>

CUpdateCheck::CUpdateCheck() : m_text(QStringLiteral("正在获取最新版本信息……")) {}

CUpdateCheck::~CUpdateCheck()
{
    // The request comes first so that the wait is short; the thread uses this object and must end
    // before it goes.
    RequestExit();
    Wait();
}

void CUpdateCheck::Start(CDailyPhotoDownloader& downloader, int pauseMs)
{
    Wait();
    // Set before the thread runs, so that a reader does not take the kEnded of an earlier run for
    // this one. The downloader is captured by reference and must outlive the thread.
    m_threadState = kRunning;
    m_thread.reset(QThread::create(
        [this, &downloader, pauseMs] { UpdateCheckThreadProc(downloader, pauseMs); }));
    m_thread->start();
}

void CUpdateCheck::RequestExit()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between Pause's check
        // and its sleep.
        std::lock_guard lock(m_mutex);
        m_exitRequest = true;
    }
    m_wake.notify_all();
}

void CUpdateCheck::ClearExitRequest()
{
    std::lock_guard lock(m_mutex);
    m_exitRequest = false;
}

void CUpdateCheck::Wait()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

QString CUpdateCheck::GetText() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void CUpdateCheck::SetOutcome(int result, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
    }
    // Stored after the text, so whoever sees the new code also finds its text.
    m_result = result;
}

bool CUpdateCheck::Pause(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return m_exitRequest.load(); });
}

CUpdateCheck::Outcome CUpdateCheck::Judge(const QString& version, const QString& date)
{
    COleDateTime built;
    COleDateTime replied;
    if (!built.ParseDateTime(QString::fromLatin1(kBuildDate)) || !replied.ParseDateTime(date))
        return {kFailed, QStringLiteral("获取版本信息失败或错误")};
    // The date decides first: a later date with the same version, compared without case, still
    // gives kNewer, worded as a correction. An equal date gives kNewest.
    if (replied > built) {
        if (version.compare(QLatin1String(kProgramVersion), Qt::CaseInsensitive) != 0)
            return {kNewer, QStringLiteral("最新可用版本：") + version + QLatin1Char('(') + date +
                                QStringLiteral(")，双击下载")};
        return {kNewer, QStringLiteral("本版本最新修正：") + date + QStringLiteral("，双击下载")};
    }
    return {kNewest, QStringLiteral("本版本为最新")};
}

int CUpdateCheck::UpdateCheckThreadProc(CDailyPhotoDownloader& downloader, int pauseMs)
{
    m_threadState = kRunning;
    QString version;
    QString date;
    if (!m_exitRequest) {
        for (int tryNo = 1;; ++tryNo) {
            downloader.CheckVersion(version, date, &m_exitRequest);
            if (!version.isEmpty() && !date.isEmpty())
                break;
            // Checked before the pause, so 12 tries have 11 pauses between them.
            if (tryNo == kTries) {
                SetOutcome(kFailed, QStringLiteral("无法从网络中获取版本信息"));
                m_threadState = kEnded;
                return 0;
            }
            if (!Pause(pauseMs))
                break;
        }
    }
    const Outcome outcome = Judge(version, date);
    SetOutcome(outcome.result, outcome.text);
    m_threadState = kEnded;
    return 0;
}

QString CUpdateCheck::AboutStatusText(int result, const QString& text)
{
    if (result != kNewer)
        return text;
    const QString hint = QStringLiteral("，双击下载");
    // Judge's text may already end in the hint; it is cut off so that the download is mentioned
    // once.
    const QString base = text.endsWith(hint) ? text.chopped(hint.size()) : text;
    return base + QStringLiteral("，双击logo下载");
}
