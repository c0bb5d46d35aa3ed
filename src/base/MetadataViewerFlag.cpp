/*
 * Holds one process-wide flag, false until set, as an atomic that threads can share without a
 * lock.
 */
#include "base/MetadataViewerFlag.h"

#include <atomic>

namespace {
std::atomic<bool> g_metadataViewer{false};
} // namespace

void SetMetadataViewerFlag(bool on)
{
    g_metadataViewer = on;
}

bool IsMetadataViewerFlagSet()
{
    return g_metadataViewer;
}
