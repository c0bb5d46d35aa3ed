#pragma once

#include <QImage>
#include <QSize>

#include <memory>

// Big pixel buffers kept for reuse: the decode targets of pictures and the
// targets of their turns. Memory the process touches for the first time costs
// many times what memory touched before costs, and a 24-megapixel picture
// takes 96 MB; a buffer whose image went is handed to the next big image.
//
// The pool keeps a few free buffers, together no larger than the largest
// buffer in use (or than the one just returned, for the next picture of its
// size); the viewer releases them when it closes. Images stay valid after
// Release and after the pool itself is gone: each buffer is freed when its
// last image goes. Any thread may use it.
class CPixelPool
{
public:
    // Images below this size are ordinary images: the allocator reuses those well.
    static constexpr qsizetype kMinPooledBytes = qsizetype(1) << 20;
    // At most this many buffers wait free.
    static constexpr int kMaxFreeBuffers = 3;

    CPixelPool();
    ~CPixelPool();
    CPixelPool(const CPixelPool&) = delete;
    CPixelPool& operator=(const CPixelPool&) = delete;

    // The pool of this process.
    static CPixelPool& Shared();

    // An image of that size and format with undefined pixels, on a pooled
    // buffer when it is big enough; null when memory runs out or the size is
    // empty.
    QImage NewImage(const QSize& size, QImage::Format format);
    // A 32-bit image turned by 90, 180 or 270 degrees clockwise, on a new
    // (pooled) image; null for other depths and angles, or without memory.
    QImage NewTurnedImage(const QImage& source, int angle);
    // Frees every free buffer; buffers in use are freed as their images go,
    // until the pool is used again.
    void Release();

    struct Stats
    {
        int freeBuffers = 0;
        qsizetype freeBytes = 0;
        int buffersInUse = 0;
        int reused = 0; // requests served by a free buffer, since Release
    };
    Stats GetStats() const;

private:
    struct State;
    struct Lease;
    static void ReturnLease(void* lease);
    std::shared_ptr<State> m_state;
};
