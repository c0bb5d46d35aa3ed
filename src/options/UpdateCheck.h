#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;
class CDailyPhotoDownloader;

// The update check of the application: a thread that asks the version page
// up to 12 times, one second apart, and leaves a result code and a status
// text that the main dialog and the about dialog show.
class CUpdateCheck
{
public:
    enum Result
    {
        kNoResult = 0,
        kNewest = 1,
        kNewer = 2,
        kFailed = 3
    };
    enum ThreadState
    {
        kRunning = 0,
        kEnded = 2
    };

    static constexpr const char* kProgramVersion = "4.4d";
    // The build date of the program, as the compiler of the first build wrote it.
    static constexpr const char* kBuildDate = "Mar  1 2009";
    static constexpr int kTries = 12;
    static constexpr int kPauseMs = 1000;

    CUpdateCheck();
    ~CUpdateCheck();

    CUpdateCheck(const CUpdateCheck&) = delete;
    CUpdateCheck& operator=(const CUpdateCheck&) = delete;

    // Starts the thread; pauseMs is the wait between two tries.
    void Start(CDailyPhotoDownloader& downloader, int pauseMs = kPauseMs);
    // The exit request: no further try begins, a pause ends at once and a
    // running try is cut short.
    void RequestExit();
    void ClearExitRequest();
    bool ExitRequested() const { return m_exitRequest.load(); }
    // Waits until the thread has ended (at once when it never started).
    void Wait();

    int GetResult() const { return m_result.load(); }
    QString GetText() const;
    int GetThreadState() const { return m_threadState.load(); }

    // The thread's work, on the calling thread; returns 0.
    int UpdateCheckThreadProc(CDailyPhotoDownloader& downloader, int pauseMs);

    // The outcome of a reply against this build: the result code and text.
    struct Outcome
    {
        int result;
        QString text;
    };
    static Outcome Judge(const QString& version, const QString& date);
    // The about dialog's status line: with a newer version known its logo
    // leads to the download, and the text says so once ("…，双击logo下载");
    // otherwise the text alone, since the logo then only closes the dialog.
    static QString AboutStatusText(int result, const QString& text);

private:
    void SetOutcome(int result, const QString& text);
    // Sleeps up to ms; FALSE when the exit request ended the pause.
    bool Pause(int ms);

    std::atomic<int> m_result{kNoResult};
    std::atomic<int> m_threadState{kRunning};
    std::atomic<bool> m_exitRequest{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_text;
    std::unique_ptr<QThread> m_thread;
};
