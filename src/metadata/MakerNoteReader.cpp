#include "metadata/MakerNoteReader.h"

#include <atomic>

namespace {

// Written once at start-up, read by every thread that builds metadata.
std::atomic<const MakerNoteReader*> g_reader{nullptr};

} // namespace

void RegisterMakerNoteReader(const MakerNoteReader& reader)
{
    g_reader.store(&reader, std::memory_order_release);
}

const MakerNoteReader* RegisteredMakerNoteReader()
{
    return g_reader.load(std::memory_order_acquire);
}
