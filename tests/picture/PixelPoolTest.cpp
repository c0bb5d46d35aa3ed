#include "picture/PixelPool.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

// 1024 x 512 x 4 bytes: 2 MB, one huge page.
constexpr QSize kBig(1024, 512);

} // namespace

TEST(PixelPool, ReusesAFreedBufferOfTheRightSize)
{
    CPixelPool pool;
    const uchar* first = nullptr;
    {
        QImage image = pool.NewImage(kBig, QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), kBig);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.bytesPerLine(), kBig.width() * 4);
        first = image.constBits();
        // Writable in place: the buffer is the image's own.
        image.fill(Qt::red);
        EXPECT_EQ(image.constBits(), first);
        EXPECT_EQ(image.pixel(1023, 511), QColor(Qt::red).rgb());
        EXPECT_EQ(pool.GetStats().buffersInUse, 1);

        // A copy shares the buffer: it goes back only with the last copy.
        const QImage copy = image;
        image = QImage();
        EXPECT_EQ(pool.GetStats().freeBuffers, 0);
    }
    EXPECT_EQ(pool.GetStats().buffersInUse, 0);
    EXPECT_EQ(pool.GetStats().freeBuffers, 1);

    // The same size, and a slightly smaller one, get the same buffer back.
    {
        const QImage again = pool.NewImage(kBig - QSize(0, 20), QImage::Format_ARGB32);
        EXPECT_EQ(again.constBits(), first);
        EXPECT_EQ(again.size(), kBig - QSize(0, 20));
        EXPECT_EQ(pool.GetStats().reused, 1);
    }

    // A picture less than half a free buffer takes a new one of its own: a
    // small picture never pins a big buffer.
    CPixelPool other;
    const uchar* bigBits = nullptr;
    {
        const QImage big = other.NewImage(kBig * 2, QImage::Format_RGB32);
        bigBits = big.constBits();
    }
    const QImage small = other.NewImage(kBig, QImage::Format_RGB32);
    EXPECT_NE(small.constBits(), bigBits);
    EXPECT_EQ(other.GetStats().reused, 0);
}

TEST(PixelPool, SmallImagesAreOrdinary)
{
    CPixelPool pool;
    const QImage small = pool.NewImage(QSize(100, 100), QImage::Format_RGB32);
    EXPECT_EQ(small.size(), QSize(100, 100));
    EXPECT_EQ(pool.GetStats().buffersInUse, 0);
    EXPECT_TRUE(pool.NewImage(QSize(0, 10), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(pool.NewImage(QSize(10, 10), QImage::Format_Invalid).isNull());
}

TEST(PixelPool, KeepsFewBuffersAndDropsEverythingOnRelease)
{
    CPixelPool pool;
    // What waits free is sized by the largest picture in use: with none in
    // use, the buffer just returned waits for the next picture of its size.
    {
        std::vector<QImage> images;
        for (int i = 0; i < 4; ++i)
            images.push_back(pool.NewImage(kBig, QImage::Format_RGB32));
        EXPECT_EQ(pool.GetStats().buffersInUse, 4);
    }
    CPixelPool::Stats stats = pool.GetStats();
    EXPECT_EQ(stats.buffersInUse, 0);
    EXPECT_EQ(stats.freeBuffers, 1);
    EXPECT_EQ(stats.freeBytes, qsizetype(kBig.width()) * kBig.height() * 4);

    // Beside a big picture, a few smaller buffers wait.
    {
        const QImage huge = pool.NewImage(kBig * 2, QImage::Format_RGB32);
        std::vector<QImage> images;
        for (int i = 0; i < CPixelPool::kMaxFreeBuffers + 2; ++i)
            images.push_back(pool.NewImage(kBig, QImage::Format_RGB32));
        images.clear();
        EXPECT_EQ(pool.GetStats().freeBuffers, CPixelPool::kMaxFreeBuffers);
    }
    // The big buffer goes once only smaller pictures are made.
    EXPECT_EQ(pool.GetStats().freeBytes, 4 * stats.freeBytes);
    {
        const QImage small = pool.NewImage(kBig, QImage::Format_RGB32);
        EXPECT_EQ(pool.GetStats().freeBuffers, 0);
    }
    EXPECT_EQ(pool.GetStats().freeBytes, stats.freeBytes);

    // An image alive across the release stays valid; its buffer is freed,
    // not kept, when it goes.
    QImage alive = pool.NewImage(kBig, QImage::Format_RGB32);
    alive.fill(Qt::blue);
    pool.Release();
    stats = pool.GetStats();
    EXPECT_EQ(stats.buffersInUse, 1);
    EXPECT_EQ(stats.freeBuffers, 0);
    EXPECT_EQ(stats.freeBytes, 0);
    EXPECT_EQ(alive.pixel(5, 5), QColor(Qt::blue).rgb());
    alive = QImage();
    EXPECT_EQ(pool.GetStats().freeBuffers, 0);
    EXPECT_EQ(pool.GetStats().buffersInUse, 0);
}

TEST(PixelPool, ImagesOutliveThePool)
{
    QImage image;
    {
        CPixelPool pool;
        image = pool.NewImage(kBig, QImage::Format_RGB32);
        image.fill(Qt::green);
    }
    EXPECT_EQ(image.pixel(100, 100), QColor(Qt::green).rgb());
}

TEST(PixelPool, TurnedImagesMatchQtsTurns)
{
    // Odd sizes that are no whole number of tiles, small and pooled, with a
    // different value in every pixel.
    CPixelPool pool;
    for (const QSize size : {QSize(3, 2), QSize(131, 67), QSize(1030, 700)}) {
        QImage source(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                source.setPixel(x, y, qRgba(x & 255, y & 255, (x >> 8) | ((y >> 8) << 4), 200));
        for (const int angle : {90, 180, 270}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " " << angle);
            const QImage turned = pool.NewTurnedImage(source, angle);
            EXPECT_EQ(turned.format(), QImage::Format_ARGB32);
            EXPECT_EQ(turned, source.transformed(QTransform().rotate(angle)));
        }
    }
    EXPECT_TRUE(pool.NewTurnedImage(QImage(4, 4, QImage::Format_RGB32), 45).isNull());
    EXPECT_TRUE(pool.NewTurnedImage(QImage(4, 4, QImage::Format_Grayscale8), 90).isNull());
}
