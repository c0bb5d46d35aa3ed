#include "metadata/MakerNoteHooks.h"

#include <atomic>

namespace {

// Written once at start-up, read by every thread that builds metadata.
std::atomic<const MakerNoteHooks*> g_hooks{nullptr};

} // namespace

void InstallMakerNoteHooks(const MakerNoteHooks* hooks)
{
    g_hooks.store(hooks, std::memory_order_release);
}

const MakerNoteHooks* InstalledMakerNoteHooks()
{
    return g_hooks.load(std::memory_order_acquire);
}
