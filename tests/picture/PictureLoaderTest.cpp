#include "picture/PictureLoader.h"
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;

namespace {

// A regular picture that takes the worker a while to decode (noise does not
// compress), long beyond the few calls a test makes while the worker is on it.
// Only regular files are read, so a pipe cannot hold the worker instead.
void WriteSlowPicture(const QString& path)
{
    QImage noise(4000, 3000, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    noise.save(path, "JPEG", 100);
}

QByteArray Jpeg(const char* name)
{
    return ReadFile(DataPath(QString::fromLatin1(name)));
}

} // namespace

TEST(PictureLoader, TakingThePictureBeingDecodedWaitsForIt)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("a.jpg"));
    CPictureLoader loader;
    const int before = CPicture::DecodeCount();
    loader.Request(path, true);
    std::unique_ptr<CPicture> picture = loader.TakePicture(path, true, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetStatus(), 1);
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);

    // Its metadata was built on the worker too, and is handed over once.
    std::unique_ptr<CExifInfo> info = loader.TakeMetadata(picture.get(), false);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Path(), path);
}

TEST(PictureLoader, ThreeQuickRequestsDecodeTheFirstAndTheLast)
{
    TempDir dir;
    const QString first = dir.File(QStringLiteral("first.jpg"));
    WriteSlowPicture(first);
    const QString second =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("b.jpg"));
    const QString third =
        dir.Copy(DataPath(QStringLiteral("exif_thumbnail.jpg")), QStringLiteral("c.jpg"));

    CPictureLoader loader;
    const int before = CPicture::DecodeCount();
    loader.Request(first, true); // the worker is now busy with it for a while
    loader.Request(second, true);
    loader.Request(third, true);
    loader.WaitIdle(third);
    std::unique_ptr<CPicture> picture = loader.TakePicture(third, true, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetSize(), QSize(320, 240));
    EXPECT_EQ(CPicture::DecodeCount() - before, 2); // first and third only

    // The second was never decoded ahead: taking it decodes it now.
    const int now = CPicture::DecodeCount();
    EXPECT_EQ(loader.TakePicture(second, true, false)->GetStatus(), 1);
    EXPECT_EQ(CPicture::DecodeCount() - now, 1);
}

TEST(PictureLoader, EachRequestDecodesWithItsOwnRotation)
{
    // The second request waits behind the first and keeps its own setting.
    TempDir dir;
    const QString first = dir.File(QStringLiteral("first.jpg"));
    WriteSlowPicture(first);
    const QString second =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("b.jpg"));

    CPictureLoader loader;
    loader.Request(first, false);
    loader.Request(second, true);
    loader.WaitIdle(second);
    int before = CPicture::DecodeCount();
    std::unique_ptr<CPicture> turned = loader.TakePicture(second, true, false);
    EXPECT_EQ(turned->GetSize(), QSize(48, 64));
    EXPECT_EQ(CPicture::DecodeCount(), before);

    const QString third =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("c.jpg"));
    loader.Request(third, false);
    loader.WaitIdle(third);
    before = CPicture::DecodeCount();
    std::unique_ptr<CPicture> unturned = loader.TakePicture(third, false, false);
    EXPECT_EQ(unturned->GetSize(), QSize(64, 48));
    EXPECT_EQ(CPicture::DecodeCount(), before);
}

TEST(PictureLoader, WaitIdleWaitsOnlyForTheFileInWork)
{
    TempDir dir;
    const QString busy = dir.File(QStringLiteral("busy.jpg"));
    WriteSlowPicture(busy);
    const QString other = dir.Copy(DataPath(QStringLiteral("PNG.png")));
    CPictureLoader loader;
    loader.Request(busy, true);

    loader.WaitIdle(other); // returns although the worker is busy
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        loader.WaitIdle(busy);
        waited = true;
    });
    EXPECT_FALSE(waited.load());
    waiter.join();
    EXPECT_TRUE(waited.load());
}

TEST(PictureLoader, CachedPictureOnlyWhileFileAndRotationMatch)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("o.jpg"));
    CPictureLoader loader; // decodes upright: no application says otherwise

    // A request for a path already held does nothing.
    loader.Request(path, true);
    loader.WaitIdle(path);
    int before = CPicture::DecodeCount();
    loader.Request(path, true);
    loader.WaitIdle(path);
    EXPECT_EQ(CPicture::DecodeCount(), before);

    // Another rotation setting decodes again.
    std::unique_ptr<CPicture> unturned = loader.TakePicture(path, false, false);
    EXPECT_EQ(unturned->GetSize(), QSize(64, 48));
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);

    // A file rewritten after it was pre-loaded is decoded again.
    loader.Request(path, true);
    loader.WaitIdle(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Jpeg("exif_thumbnail.jpg"));
        file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                         QFileDevice::FileModificationTime);
    }
    before = CPicture::DecodeCount();
    std::unique_ptr<CPicture> fresh = loader.TakePicture(path, true, false);
    EXPECT_EQ(fresh->GetSize(), QSize(320, 240));
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);

    // bNoCache always decodes.
    before = CPicture::DecodeCount();
    EXPECT_EQ(loader.TakePicture(path, true, true)->GetStatus(), 1);
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);
}

TEST(PictureLoader, HandedBackPairGoesIntoSlotZero)
{
    TempDir dir;
    const QString a =
        dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("a.jpg"));
    const QString b = dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("b.jpg"));
    CPictureLoader loader;

    // A pair of different files stays held and is not recycled.
    std::unique_ptr<CPicture> picture = CPictureLoader::LoadNow(a, true);
    std::unique_ptr<CPicture> pictureB = CPictureLoader::LoadNow(b, true);
    std::unique_ptr<CExifInfo> infoB = CPictureLoader::BuildMetadata(pictureB.get());
    loader.KeepPicture(picture, false);
    loader.KeepMetadata(infoB, false);
    EXPECT_FALSE(picture);
    EXPECT_FALSE(infoB);
    loader.RecycleCurrent();
    int before = CPicture::DecodeCount();
    loader.TakePicture(a, true, false);
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);

    // A matching pair is kept in slot 0: going back costs nothing.
    picture = std::move(pictureB);
    std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(picture.get());
    loader.KeepPicture(picture, false);
    loader.KeepMetadata(info, false);
    loader.RecycleCurrent();
    before = CPicture::DecodeCount();
    loader.Request(b, true); // held in slot 0: ignored
    std::unique_ptr<CPicture> back = loader.TakePicture(b, true, false);
    EXPECT_EQ(back->GetPath(), b);
    EXPECT_EQ(CPicture::DecodeCount(), before);
    std::unique_ptr<CExifInfo> backInfo = loader.TakeMetadata(back.get(), false);
    EXPECT_EQ(backInfo->Path(), b);

    // Discarding deletes at once.
    loader.KeepPicture(back, true);
    EXPECT_FALSE(back);
}

TEST(PictureLoader, MissingOrBrokenPicturesGiveNothing)
{
    TempDir dir;
    CPictureLoader loader;
    const QString missing = dir.File(QStringLiteral("gone.jpg"));
    loader.Request(missing, true);
    loader.WaitIdle(missing);
    std::unique_ptr<CPicture> picture = loader.TakePicture(missing, true, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetStatus(), 0);
    EXPECT_FALSE(loader.TakeMetadata(picture.get(), false));
    EXPECT_FALSE(CPictureLoader::BuildMetadata(nullptr));
    loader.Request(QString(), true);
}

TEST(PictureLoader, DestroyedWhileTheWorkerDecodes)
{
    // The worker is stopped and joined before the slots go; nothing leaks or
    // touches freed memory (the sanitizer build checks).
    for (int i = 0; i < 3; ++i) {
        CPictureLoader loader;
        loader.Request(DataPath(QStringLiteral("BlueSquare.jpg")), true);
        loader.Request(DataPath(QStringLiteral("orientation6.jpg")), true);
    }
    // The first loader alive is the one saves wait for.
    CPictureLoader first;
    CPictureLoader second;
    CPictureLoader::WaitIdleShared(DataPath(QStringLiteral("PNG.png")));
}
