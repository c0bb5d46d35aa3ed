#include "picture/PixelPool.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include <sys/mman.h>

namespace {

// Buffers are whole huge pages: fewer faults the first time a buffer is
// touched, and sizes that differ a little share a buffer.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

struct Buffer
{
    void* base = nullptr;
    std::size_t capacity = 0;
};

Buffer MapBuffer(std::size_t bytes)
{
    const std::size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped one huge page longer, then trimmed to start on a huge page.
    const std::size_t mapped = capacity + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = aligned - start;
    if (head != 0)
        ::munmap(raw, head);
    const std::size_t tail = mapped - head - capacity;
    if (tail != 0)
        ::munmap(reinterpret_cast<void*>(aligned + capacity), tail);
    void* base = reinterpret_cast<void*>(aligned);
    ::madvise(base, capacity, MADV_HUGEPAGE);
    return {base, capacity};
}

void UnmapBuffer(const Buffer& buffer)
{
    if (buffer.base)
        ::munmap(buffer.base, buffer.capacity);
}

} // namespace

struct CPixelPool::State
{
    mutable std::mutex mutex;
    std::vector<Buffer> free; // oldest first
    std::size_t freeBytes = 0;
    std::multiset<std::size_t> inUse; // capacities of the buffers handed out
    int reused = 0;
    bool keep = false; // false after Release: returned buffers are freed

    void DropOldest()
    {
        freeBytes -= free.front().capacity;
        UnmapBuffer(free.front());
        free.erase(free.begin());
    }

    // Frees the oldest free buffers until a few remain, holding together no
    // more than limit. Under the mutex.
    void Trim(std::size_t limit)
    {
        if (!keep)
            limit = 0;
        while (!free.empty() && (int(free.size()) > kMaxFreeBuffers || freeBytes > limit))
            DropOldest();
    }

    std::size_t LargestInUse() const { return inUse.empty() ? 0 : *inUse.rbegin(); }
};

// What a pooled image's cleanup gets: its buffer and the pool it goes back to.
struct CPixelPool::Lease
{
    std::shared_ptr<State> state;
    Buffer buffer;
};

CPixelPool::CPixelPool() : m_state(std::make_shared<State>()) {}

CPixelPool::~CPixelPool()
{
    Release();
}

CPixelPool& CPixelPool::Shared()
{
    static CPixelPool pool;
    return pool;
}

QImage CPixelPool::NewImage(const QSize& size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Scan lines on 32-bit boundaries, as QImage lays out its own.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytes < kMinPooledBytes)
        return QImage(size, format);

    Buffer buffer;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->keep = true;
        // The smallest free buffer that holds the image without wasting more
        // than the image itself.
        auto best = m_state->free.end();
        for (auto it = m_state->free.begin(); it != m_state->free.end(); ++it)
            if (it->capacity >= std::size_t(bytes) && it->capacity <= 2 * std::size_t(bytes) &&
                (best == m_state->free.end() || it->capacity < best->capacity))
                best = it;
        if (best != m_state->free.end()) {
            buffer = *best;
            m_state->freeBytes -= best->capacity;
            m_state->free.erase(best);
            ++m_state->reused;
        }
    }
    if (!buffer.base)
        buffer = MapBuffer(std::size_t(bytes));
    if (!buffer.base)
        return {};

    auto lease = std::make_unique<Lease>(Lease{m_state, buffer});
    QImage image(static_cast<uchar*>(buffer.base), size.width(), size.height(), bytesPerLine,
                 format, &CPixelPool::ReturnLease, lease.get());
    if (image.isNull()) {
        UnmapBuffer(buffer);
        return {};
    }
    std::lock_guard lock(m_state->mutex);
    m_state->inUse.insert(buffer.capacity);
    // What waits free is sized by the largest picture in use: a big buffer
    // of a picture gone goes once only smaller pictures are made.
    m_state->Trim(m_state->LargestInUse());
    lease.release(); // the image's cleanup owns it now
    return image;
}

QImage CPixelPool::NewTurnedImage(const QImage& source, int angle)
{
    if (source.isNull() || source.depth() != 32 || (angle != 90 && angle != 180 && angle != 270))
        return {};
    const int w = source.width();
    const int h = source.height();
    QImage turned = NewImage(angle == 180 ? QSize(w, h) : QSize(h, w), source.format());
    if (turned.isNull())
        return {};
    if (source.colorSpace().isValid())
        turned.setColorSpace(source.colorSpace());
    const qsizetype in = source.bytesPerLine() / 4;
    const qsizetype out = turned.bytesPerLine() / 4;
    const auto* from = reinterpret_cast<const std::uint32_t*>(source.constBits());
    auto* to = reinterpret_cast<std::uint32_t*>(turned.bits());
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* line = from + y * in;
            std::uint32_t* target = to + (h - 1 - y) * out + (w - 1);
            for (int x = 0; x < w; ++x)
                target[-x] = line[x];
        }
        return turned;
    }
    // Square tiles keep the column reads of a quarter turn in the cache.
    constexpr int kTile = 64;
    for (int ty = 0; ty < h; ty += kTile) {
        const int endY = std::min(ty + kTile, h);
        for (int tx = 0; tx < w; tx += kTile) {
            const int endX = std::min(tx + kTile, w);
            for (int x = tx; x < endX; ++x) {
                // Source column x is target line x (90) or w - 1 - x (270).
                const std::uint32_t* column = from + x;
                if (angle == 90) {
                    std::uint32_t* target = to + x * out + (h - 1);
                    for (int y = ty; y < endY; ++y)
                        target[-y] = column[y * in];
                } else {
                    std::uint32_t* target = to + (w - 1 - x) * out;
                    for (int y = ty; y < endY; ++y)
                        target[y] = column[y * in];
                }
            }
        }
    }
    return turned;
}

void CPixelPool::ReturnLease(void* info)
{
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    State& state = *lease->state;
    std::lock_guard lock(state.mutex);
    state.inUse.erase(state.inUse.find(lease->buffer.capacity));
    state.free.push_back(lease->buffer);
    state.freeBytes += lease->buffer.capacity;
    // The buffer just returned stays for the next picture of its size.
    state.Trim(std::max(state.LargestInUse(), lease->buffer.capacity));
}

void CPixelPool::Release()
{
    std::lock_guard lock(m_state->mutex);
    m_state->keep = false;
    m_state->reused = 0;
    m_state->Trim(0);
}

CPixelPool::Stats CPixelPool::GetStats() const
{
    std::lock_guard lock(m_state->mutex);
    Stats stats;
    stats.freeBuffers = int(m_state->free.size());
    stats.freeBytes = qsizetype(m_state->freeBytes);
    stats.buffersInUse = int(m_state->inUse.size());
    stats.reused = m_state->reused;
    return stats;
}
