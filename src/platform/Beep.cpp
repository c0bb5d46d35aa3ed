/*
 * Counts each beep, then runs the installed handler if there is one.
 */
#include "platform/Beep.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::atomic<int> g_count{0};
std::mutex g_mutex;
std::function<void()> g_handler;

} // namespace

void Beep()
{
    ++g_count;
    std::function<void()> handler;
    {
        // Only the copy is made under the lock: a handler that itself calls SetBeepHandler would
        // otherwise deadlock.
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler();
}

int BeepCount()
{
    return g_count;
}

void ResetBeepCount()
{
    g_count = 0;
}

void SetBeepHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

} // namespace platform
