#include "picture/PictureLoader.h"
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "picture/ShrinkFit.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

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

// A grey PNG of that size: one colour, so that even 15000 x 15000 pixels take
// a few hundred KB of file, and 900 MB once decoded to 32 bits a pixel.
void WritePlainPng(const QString& path, QSize size)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(0x80);
    ASSERT_TRUE(grey.save(path, "PNG"));
}

// The allocation limit of a test, and the default again after it.
struct AllocationLimit
{
    explicit AllocationLimit(int megabytes) { CPicture::SetAllocationLimit(megabytes); }
    ~AllocationLimit() { CPicture::SetAllocationLimit(0); }
};

// The viewer's steps to the picture at path: what it showed goes back to the
// loader, the picture comes from the loader or is decoded now, and the next
// one is asked for.
void StepTo(CPictureLoader& loader, std::unique_ptr<CPicture>& shown,
            std::unique_ptr<CExifInfo>& info, const QString& path, const QString& next, QSize box)
{
    if (info)
        loader.KeepMetadata(info, false);
    if (shown)
        loader.KeepPicture(shown, false);
    shown = loader.TakePictureIfHeld(path, true, next);
    if (!shown) {
        shown = std::make_unique<CPicture>();
        shown->LoadForDisplay(path, box, true);
    }
    ASSERT_EQ(shown->GetStatus(), CPicture::kLoaded) << path.toStdString();
    info = loader.TakeMetadata(shown.get(), false);
    if (!next.isEmpty()) {
        loader.Request(next, true);
        loader.WaitIdle(next);
    }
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

// The worker decodes at a lower priority; a thread that has to wait for its
// decode works the decode's remaining steps itself, and the picture comes out
// as one decoded on a single thread.
TEST(PictureLoader, AWaitingThreadWorksTheDecodeItWaitsFor)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("slow.jpg"));
    WriteSlowPicture(path);
    CPictureLoader loader;
    const int helped = CPictureLoader::StepsRunByWaiters();
    loader.Request(path, true);
    const std::unique_ptr<CPicture> picture = loader.TakePicture(path, true, false);
    ASSERT_TRUE(picture);
    EXPECT_GT(CPictureLoader::StepsRunByWaiters(), helped);
    CPicture alone(path);
    ASSERT_EQ(picture->GetSize(), alone.GetSize());
    EXPECT_EQ(*picture->GetImage(), *alone.GetImage());
    // So is building its metadata, when the worker is still at it.
    EXPECT_TRUE(loader.TakeMetadata(picture.get(), false));
}

TEST(PictureLoader, ThreeQuickRequestsGiveUpTheFirstAndDecodeTheLast)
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
    loader.Request(first, true);
    // The worker is busy with the first for a while (hundreds of bands).
    const QDeadlineTimer deadline(10000);
    while (CPicture::DecodeCount() == before && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_EQ(CPicture::DecodeCount() - before, 1) << "the first decode never began";
    loader.Request(second, true);
    loader.Request(third, true);
    // The thread that waits for the third runs its few bands, never the rest
    // of the first, which the worker gave up for it.
    const int helped = CPictureLoader::StepsRunByWaiters();
    loader.WaitIdle(third);
    EXPECT_LT(CPictureLoader::StepsRunByWaiters() - helped, 20);
    const int decoded = CPicture::DecodeCount();
    std::unique_ptr<CPicture> picture = loader.TakePicture(third, true, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetSize(), QSize(320, 240));
    EXPECT_EQ(decoded - before, 2) << "the first and the third, never the second";
    EXPECT_EQ(CPicture::DecodeCount(), decoded) << "the third was held";

    // Neither the second nor the first given up is held: taking one decodes it now.
    for (const QString& path : {second, first}) {
        const int now = CPicture::DecodeCount();
        EXPECT_EQ(loader.TakePicture(path, true, false)->GetStatus(), 1);
        EXPECT_EQ(CPicture::DecodeCount() - now, 1);
    }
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

// The shown, pre-loaded and kept pictures share one budget, half as much
// again as one picture may take: nothing is decoded ahead that would pass
// it, and the picture kept for going back makes way for the next one.
TEST(PictureLoader, PicturesHeldTogetherStayWithinOneBudget)
{
    const AllocationLimit limit(16); // a budget of 24 MB
    ASSERT_EQ(CPictureLoader::MemoryBudget(), 24 << 20);
    TempDir dir;
    const QString big = dir.File(QStringLiteral("big.png")); // 16 MB
    const QString half[3] = {dir.File(QStringLiteral("a.png")), dir.File(QStringLiteral("b.png")),
                             dir.File(QStringLiteral("c.png"))}; // 10 MB each
    const QString small = dir.File(QStringLiteral("small.png")); // 0.1 MB
    WritePlainPng(big, QSize(2000, 2000));
    for (const QString& path : half)
        WritePlainPng(path, QSize(2000, 1250));
    WritePlainPng(small, QSize(160, 160));
    CPictureLoader loader;
    std::unique_ptr<CPicture> shown = loader.TakePicture(big, true, false);
    ASSERT_EQ(shown->GetStatus(), CPicture::kLoaded);

    // Beside the big picture shown only a small one is decoded ahead.
    int before = CPicture::DecodeCount();
    loader.Request(half[0], true);
    loader.WaitIdle(half[0]);
    EXPECT_EQ(CPicture::DecodeCount(), before);
    loader.Request(small, true);
    loader.WaitIdle(small);
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);
    EXPECT_TRUE(loader.TakePicture(small, true, false));

    // Paging on: the big picture handed back goes before the next is decoded
    // beside it; the picture shown before is kept for going back while it
    // fits, and makes way for the next one when it does not.
    std::unique_ptr<CExifInfo> info;
    before = CPicture::DecodeCount();
    StepTo(loader, shown, info, half[0], half[1], {});
    EXPECT_EQ(CPicture::DecodeCount() - before, 2); // half[0] now, half[1] ahead
    StepTo(loader, shown, info, half[1], half[2], {});
    EXPECT_EQ(CPicture::DecodeCount() - before, 3); // half[1] was ready
    EXPECT_TRUE(loader.TakePicture(half[2], true, false));
    EXPECT_EQ(CPicture::DecodeCount() - before, 3);
    loader.TakePicture(half[0], true, false); // no longer kept
    EXPECT_EQ(CPicture::DecodeCount() - before, 4);

    // For a picture shown, what was decoded ahead goes too when that makes room.
    loader.Request(half[2], true);
    loader.WaitIdle(half[2]);
    loader.KeepPicture(shown, false);
    EXPECT_FALSE(loader.TakePictureIfHeld(big, true));
    before = CPicture::DecodeCount();
    loader.TakePicture(half[2], true, false);
    EXPECT_EQ(CPicture::DecodeCount() - before, 1);
}

// Paging through four pictures of 15000 x 15000 pixels (900 MB each) as the
// viewer does, in a process of its own: its resident memory never grows by
// more than the budget, where the shown, the pre-loaded and the kept picture
// used to add up to three times one.
TEST(PictureLoader, PagingThroughHugePicturesStaysWithinTheBudget)
{
    // gcc names AddressSanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow and quarantine are memory the program never takes";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow and quarantine are memory the program never takes";
#endif
#endif
    TempDir dir;
    WritePlainPng(dir.File(QStringLiteral("1.png")), QSize(15000, 15000));
    for (const char* name : {"2.png", "3.png", "4.png"})
        ASSERT_TRUE(QFile::copy(dir.File(QStringLiteral("1.png")), dir.File(QLatin1String(name))));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_HUGE_PICTURES"), dir.Path());
    // The one test named runs whichever part of a sharded run this one is.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PictureLoader.DISABLED_PageThroughHugePictures")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The child of the test above.
TEST(PictureLoader, DISABLED_PageThroughHugePictures)
{
    const QString folder = qEnvironmentVariable("ORVANTA_HUGE_PICTURES");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by PagingThroughHugePicturesStaysWithinTheBudget";
    const QSize box(1920, 1080);
    CPictureLoader loader;
    loader.SetDisplaySizer(box, [box](const QSize& size) { return ShrinkFitSize(box, size); });
    const long before = PeakResidentKb();
    std::unique_ptr<CPicture> shown;
    std::unique_ptr<CExifInfo> info;
    const QStringList names = {QStringLiteral("1.png"), QStringLiteral("2.png"),
                               QStringLiteral("3.png"), QStringLiteral("4.png")};
    for (int i = 0; i < names.size(); ++i) {
        const QString next = i + 1 < names.size() ? folder + u'/' + names[i + 1] : QString();
        StepTo(loader, shown, info, folder + u'/' + names[i], next, box);
    }
    const double grownMb = double(PeakResidentKb() - before) / 1024;
    std::printf("resident peak grew by %.0f MB; budget %lld MB\n", grownMb,
                static_cast<long long>(CPictureLoader::MemoryBudget() >> 20));
    EXPECT_LE(grownMb, double(CPictureLoader::MemoryBudget() >> 20));
}
