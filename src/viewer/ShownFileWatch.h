#pragma once

#include "platform/FileOps.h"
#include "platform/FileStamp.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches the file the viewer shows: a thread of its own looks at the
// file's last-write time every tick and, when another program wrote the
// file, reports it once per new time. The viewer then opens the picture
// again. A time of 0 is never compared: while an edit of the viewer's own
// writes the file, the watch is suspended. Given the stamp of the bytes
// shown, it also reports another file put under the name at the same time.
class CShownFileWatch
{
public:
    using Clock = std::chrono::steady_clock;
    // Called on the watch thread.
    using ChangedHandler = std::function<void()>;

    explicit CShownFileWatch(ChangedHandler changed,
                             Clock::duration tick = std::chrono::milliseconds(500));
    // Stops the thread and waits for it.
    ~CShownFileWatch();
    CShownFileWatch(const CShownFileWatch&) = delete;
    CShownFileWatch& operator=(const CShownFileWatch&) = delete;

    // The file shown now, with the last-write time it had when it was read.
    void SetFile(const QString& path, platform::FileTime time);
    // The identity of the bytes shown from that file (SetFile forgets it).
    void SetStamp(const platform::CFileStamp& stamp);
    platform::FileTime GetTime() const;
    // While the viewer writes the file itself: the time shown before, to
    // resume with when nothing was written (SetFile resumes as well).
    platform::FileTime Suspend();
    void Resume(platform::FileTime time);
    // Ends the watch; true from then on.
    void Stop();
    bool IsStopped() const;

private:
    void Run();

    ChangedHandler m_changed;
    const Clock::duration m_tick;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    QString m_path;
    platform::FileTime m_time;
    platform::FileTime m_notified;
    platform::CFileStamp m_stamp;
    platform::CFileStamp m_notifiedStamp;
    std::thread m_thread;
};
