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

void CShownFileWatch::Retake()
{
    m_reported = {};
}

void CShownFileWatch::SetFile(const QString& path, platform::FileTime time)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
    m_time = time;
    m_stamp = {};
    m_suspended = false;
    Retake();
}

void CShownFileWatch::SetStamp(const platform::CFileStamp& stamp)
{
    std::lock_guard lock(m_mutex);
    m_stamp = stamp;
    Retake();
}

platform::FileTime CShownFileWatch::GetTime() const
{
    std::lock_guard lock(m_mutex);
    return m_suspended ? platform::FileTime{} : m_time;
}

platform::FileTime CShownFileWatch::Suspend()
{
    std::lock_guard lock(m_mutex);
    const platform::FileTime shown = m_suspended ? platform::FileTime{} : m_time;
    m_suspended = true;
    return shown;
}

void CShownFileWatch::Resume(platform::FileTime time)
{
    std::lock_guard lock(m_mutex);
    m_time = time;
    m_suspended = false;
    Retake();
}

void CShownFileWatch::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_looked.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CShownFileWatch::IsStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool CShownFileWatch::WaitForLook(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The look under way may have read the file before this call.
    const std::uint64_t whole = m_looks + 2;
    return m_looked.wait_for(lock, timeout, [&] { return m_stop || m_looks >= whole; }) && !m_stop;
}

void CShownFileWatch::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_tick, [this] { return m_stop; })) {
        Look(lock);
        ++m_looks;
        m_looked.notify_all();
    }
}

void CShownFileWatch::Look(std::unique_lock<std::mutex>& lock)
{
    const QString path = m_path;
    if (path.isEmpty() || m_suspended)
        return;
    lock.unlock();
    platform::FileAttributeData data;
    const bool exists = platform::GetFileAttributesEx(path, &data);
    const platform::CFileStamp now = platform::CFileStamp::Of(path);
    lock.lock();
    // A file that went is left to the band, which says so; the one that
    // comes under the name is reported. What the viewer took while the file
    // was looked at is looked at next tick.
    if (!exists || !now.exists || m_stop || m_suspended || path != m_path)
        return;
    // Any other file or other bytes than those shown, even at the time
    // shown; the time alone until the viewer gives the stamp.
    const bool other = m_stamp.exists ? !(now == m_stamp) : data.lastWriteTime != m_time;
    if (!other || now == m_reported)
        return;
    m_reported = now;
    const ChangedHandler changed = m_changed;
    lock.unlock();
    if (changed)
        changed();
    lock.lock();
}
