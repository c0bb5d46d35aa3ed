#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// The mouse cursor of the full-screen windows: hidden after a few idle ticks,
// shown again on movement, never hidden while the main dialog is visible.
// One process-wide object, called from the user-interface thread and the
// viewers' ticker threads. It keeps its own visible and pinned state; the
// cursor itself is changed on the user-interface thread (a blank override
// cursor while hidden).
class CCursorHider
{
public:
    static CCursorHider& Instance();

    // Makes the cursor shown or hidden. With tryOnly nothing happens when
    // another thread holds the state or no idle tick has been counted.
    // Pinned visible becomes show && pin; the idle count starts again.
    void Show(bool show, bool pin, bool tryOnly);
    // Called by the windows' timers (idle) and mouse handlers (not idle): the
    // fifth consecutive idle call hides the cursor unless it is pinned; a
    // call that is not idle shows it. While the main dialog is shown the
    // cursor is shown and pinned.
    void AutoHide(bool idle);

    // Tells the hider whether the main dialog is shown (the application's
    // show state); without one the main dialog counts as hidden.
    void SetMainShownQuery(std::function<bool()> query);

    bool IsVisible() const;
    bool IsPinned() const;
    int IdleCount() const { return m_idle.load(); }

    // Shows and pins the cursor (at exit).
    void Restore();

    ~CCursorHider();

private:
    CCursorHider() = default;
    void SetVisibleLocked(bool show);
    void Apply();

    mutable std::mutex m_mutex;
    bool m_visible = true;
    bool m_pinned = false;
    std::atomic<int> m_idle{0};
    std::function<bool()> m_mainShown;
    // Whether this hider's blank cursor is installed (user-interface thread).
    bool m_overrideInstalled = false;
};
