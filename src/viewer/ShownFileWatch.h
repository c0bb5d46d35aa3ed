#pragma once

#include "platform/FileOps.h"
#include "platform/FileStamp.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Watches the file the viewer shows: a thread of its own looks at the file
// under the shown name every tick and reports when another file, or other
// bytes, are there than the viewer shows. The viewer then opens the picture
// again. Given the stamp of the bytes shown (device, inode, size, times), any
// difference counts, whatever the times say; before that, a new last-write
// time does. While an edit of the viewer's own writes the file, the watch is
// suspended. A name that holds no file is waited on: the file that comes
// under it is reported.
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

    // The file shown now, with the last-write time it had when it was read
    // (0 when there was none); resumes a suspended watch.
    void SetFile(const QString& path, platform::FileTime time);
    // The identity of the bytes shown from that file (SetFile forgets it).
    void SetStamp(const platform::CFileStamp& stamp);
    // 0 while suspended.
    platform::FileTime GetTime() const;
    // While the viewer writes the file itself: the time shown before, to
    // resume with when nothing was written (SetFile resumes as well).
    platform::FileTime Suspend();
    void Resume(platform::FileTime time);
    // Ends the watch; true from then on.
    void Stop();
    bool IsStopped() const;
    // Waits until the watch has looked at the file wholly after this call
    // (a report of that look made); false when it stopped or time ran out.
    bool WaitForLook(std::chrono::milliseconds timeout);

private:
    void Run();
    void Look(std::unique_lock<std::mutex>& lock);
    // What the viewer took last (SetFile, SetStamp or Resume) may differ
    // from the file that was reported: that file is reported again.
    void Retake();

    ChangedHandler m_changed;
    const Clock::duration m_tick;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_looked;
    bool m_stop = false;
    bool m_suspended = false;
    std::uint64_t m_looks = 0;
    QString m_path;
    platform::FileTime m_time;
    platform::CFileStamp m_stamp;
    // The file reported since the viewer last took one: reported once.
    platform::CFileStamp m_reported;
    std::thread m_thread;
};
