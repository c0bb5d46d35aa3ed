#include "viewer/ShownFileWatch.h"

CShownFileWatch::CShownFileWatch(ChangedHandler changed, Clock::duration tick)
    : m_changed(std::move(changed)), m_tick(tick)
{
    m_thread = std::thread([this] { Run(); });
}

CShownFileWatch::~CShownFileWatch()
{
    Stop();
}

void CShownFileWatch::SetFile(const QString& path, platform::FileTime time)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_time = time;
    m_stamp = {};
}

void CShownFileWatch::SetStamp(const platform::CFileStamp& stamp)
{
    std::lock_guard lock(m_mutex);
    m_stamp = stamp;
}

platform::FileTime CShownFileWatch::GetTime() const
{
    std::lock_guard lock(m_mutex);
    return m_time;
}

platform::FileTime CShownFileWatch::Suspend()
{
    std::lock_guard lock(m_mutex);
    const platform::FileTime shown = m_time;
    m_time = platform::FileTime{};
    return shown;
}

void CShownFileWatch::Resume(platform::FileTime time)
{
    std::lock_guard lock(m_mutex);
    m_time = time;
}

void CShownFileWatch::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CShownFileWatch::IsStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void CShownFileWatch::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_tick, [this] { return m_stop; })) {
        const QString path = m_path;
        const platform::FileTime shown = m_time;
        if (path.isEmpty() || shown.ticks == 0)
            continue;
        lock.unlock();
        platform::FileAttributeData data;
        const bool exists = platform::GetFileAttributesEx(path, &data);
        const platform::CFileStamp now = platform::CFileStamp::Of(path);
        lock.lock();
        // The viewer opens a changed file again, which gives the watch the
        // new time; one report per new time is enough. A file that went is
        // left to the band, which says so.
        if (!exists || m_stop || path != m_path || m_time.ticks == 0)
            continue;
        // Another file under the name with the time of the one shown.
        const bool replaced = data.lastWriteTime == m_time && m_stamp.exists && now.exists &&
                              !(now == m_stamp) && !(now == m_notifiedStamp);
        if (!replaced && (data.lastWriteTime == m_time || data.lastWriteTime == m_notified))
            continue;
        m_notified = data.lastWriteTime;
        m_notifiedStamp = now;
        const ChangedHandler changed = m_changed;
        lock.unlock();
        if (changed)
            changed();
        lock.lock();
    }
}
