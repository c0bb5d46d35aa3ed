/*
 * Keeps the wanted cursor state, visible and pinned, under one mutex and leaves the cursor itself
 * to the user-interface thread. Show and AutoHide change the state on the calling thread; a real
 * change queues Apply, which installs or removes the blank override cursor. The idle count is
 * atomic because it is also raised and reset outside the mutex. Restore acts directly instead of
 * queueing, as at exit no event loop may be left to run Apply.
 */
#include "base/CursorHider.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

CCursorHider& CCursorHider::Instance()
{
    static CCursorHider hider;
    return hider;
}

CCursorHider::~CCursorHider()
{
    Restore();
}

void CCursorHider::SetMainShownQuery(std::function<bool()> query)
{
    std::lock_guard lock(m_mutex);
    m_mainShown = std::move(query);
}

bool CCursorHider::IsVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_visible;
}

bool CCursorHider::IsPinned() const
{
    std::lock_guard lock(m_mutex);
    return m_pinned;
}

// The caller must hold m_mutex; a call that changes nothing queues nothing.
void CCursorHider::SetVisibleLocked(bool show)
{
    if (m_visible == show)
        return;
    m_visible = show;
    // Cursors belong to the user-interface thread, and the change is made
    // there outside this lock: queued, from any thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [this] { Apply(); }, Qt::QueuedConnection);
}

void CCursorHider::Apply()
{
    bool visible;
    {
        std::lock_guard lock(m_mutex);
        visible = m_visible;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Override cursors stack, so the flag pairs one push with one pop. Several queued calls all
    // read the latest m_visible, and the surplus ones do nothing.
    if (!visible && !m_overrideInstalled) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        m_overrideInstalled = true;
    } else if (visible && m_overrideInstalled) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideInstalled = false;
    }
}

void CCursorHider::Show(bool show, bool pin, bool tryOnly)
{
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (tryOnly) {
        if (!lock.try_lock())
            return;
        if (m_idle.load() == 0)
            return;
    } else {
        lock.lock();
    }
    SetVisibleLocked(show);
    m_pinned = show && pin;
    m_idle = 0;
}

void CCursorHider::AutoHide(bool idle)
{
    std::unique_lock lock(m_mutex, std::defer_lock);
    bool mainShown = false;
    {
        // The query runs under the mutex, which is not recursive, so it must not call back into
        // this object.
        std::lock_guard guard(m_mutex);
        mainShown = m_mainShown && m_mainShown();
    }
    if (mainShown) {
        lock.lock();
        SetVisibleLocked(true);
        m_pinned = true;
        m_idle = 0;
        return;
    }
    // IsPinned and IsVisible take the mutex themselves, so lock must still be open here.
    if (IsPinned())
        return;
    if (idle) {
        if (!IsVisible())
            return;
        // The count is kept outside the lock: a lost tick only delays hiding.
        if (m_idle.fetch_add(1) < 4)
            return;
        // Reached from the fifth tick on, when fetch_add returns 4 or more. If the mutex is busy
        // the count stands, and the next idle tick tries again.
        if (!lock.try_lock())
            return;
        // Zero means another thread reset the count after this tick raised it, so the cursor
        // stays.
        if (m_idle.load() == 0)
            return;
        SetVisibleLocked(false);
    } else {
        m_idle = 0;
        lock.lock();
        SetVisibleLocked(true);
    }
    m_pinned = false;
    m_idle = 0;
}

void CCursorHider::Restore()
{
    std::lock_guard lock(m_mutex);
    m_pinned = true;
    m_idle = 0;
    if (m_visible && !m_overrideInstalled)
        return;
    m_visible = true;
    if (!m_overrideInstalled)
        return;
    // At exit the application may be gone; only its own thread may touch cursors.
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread()) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideInstalled = false;
    }
}
