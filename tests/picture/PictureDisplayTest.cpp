// Pictures decoded for the screen: reduced decoding, the scaled copy the
// pre-loader prepares, and the clipboard's answer.
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/ShrinkFit.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace {

QString MakeJpeg(const TempDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = dir.File(name);
    image.save(path, "JPEG", 85);
    return path;
}

} // namespace

TEST(PictureDisplay, LargeJpegDecodesReducedButKnowsItsSize)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("big.jpg"), QSize(4000, 3000));
    CPicture picture;
    ASSERT_EQ(picture.LoadForDisplay(path, QSize(1920, 1080), true), CPicture::kLoaded);
    // The smallest eighth that covers the 1440 x 1080 it is shown at: 3/8
    // (a quarter would not cover it).
    EXPECT_EQ(picture.GetSize(), QSize(1500, 1125));
    EXPECT_EQ(picture.GetFullSize(), QSize(4000, 3000));
    EXPECT_TRUE(picture.IsReduced());

    // Saving a picture decoded small would shrink the file: refused. (Its
    // height is no whole number of blocks, so no lossless turn can save it.)
    const QByteArray before = ReadFile(path);
    EXPECT_NE(picture.Save(90), StatusOk);
    EXPECT_NE(picture.RotateAndSave(90), StatusOk);
    EXPECT_EQ(ReadFile(path), before);

    // A picture that fits is decoded whole.
    const QString small = MakeJpeg(dir, QStringLiteral("small.jpg"), QSize(800, 600));
    ASSERT_EQ(picture.LoadForDisplay(small, QSize(1920, 1080), true), CPicture::kLoaded);
    EXPECT_FALSE(picture.IsReduced());
    EXPECT_EQ(picture.GetFullSize(), QSize(800, 600));
}

// A picture decoded small lets go of its file bytes; their buffer takes the
// next picture's bytes, so that paging reads into memory touched before.
TEST(PictureDisplay, FileBytesLetGoOfTakeTheNextPicturesBytes)
{
    TempDir dir;
    const QString first = MakeJpeg(dir, QStringLiteral("first.jpg"), QSize(4000, 3000));
    const QString second = MakeJpeg(dir, QStringLiteral("second.jpg"), QSize(4000, 2900));
    CPicture shown;
    ASSERT_EQ(shown.LoadForDisplay(first, QSize(1920, 1080), true), CPicture::kLoaded);
    QByteArray bytes = shown.DropFileData();
    EXPECT_EQ(bytes, ReadFile(first));
    EXPECT_TRUE(shown.GetFileData().isEmpty());
    const char* storage = bytes.constData();

    CPicture next;
    next.SetReadBuffer(std::move(bytes));
    ASSERT_EQ(next.LoadForDisplay(second, QSize(1920, 1080), true), CPicture::kLoaded);
    EXPECT_EQ(next.GetFileData().constData(), storage);
    EXPECT_EQ(next.GetFileData(), ReadFile(second));

    // A picture decoded whole keeps its bytes: nothing to hand on.
    const QString small = MakeJpeg(dir, QStringLiteral("small.jpg"), QSize(800, 600));
    ASSERT_EQ(next.LoadForDisplay(small, QSize(1920, 1080), true), CPicture::kLoaded);
    EXPECT_TRUE(next.DropFileData().isEmpty());
    EXPECT_EQ(next.GetFileData(), ReadFile(small));
}

// The box stands upright; a picture turned on loading is measured upright.
TEST(PictureDisplay, TurnedPictureReportsItsUprightSize)
{
    CPicture picture;
    ASSERT_EQ(
        picture.LoadForDisplay(DataPath(QStringLiteral("orientation6.jpg")), QSize(16, 20), true),
        CPicture::kLoaded);
    EXPECT_TRUE(picture.IsRotated());
    EXPECT_TRUE(picture.IsReduced());
    EXPECT_EQ(picture.GetSize(), QSize(18, 24)); // 3/8 covers the 15 x 20 shown
    EXPECT_EQ(picture.GetFullSize(), QSize(48, 64));
}

TEST(PictureDisplay, PreLoaderScalesAheadAndTakesOnlyWhatItHolds)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("next.jpg"), QSize(1600, 1200));
    CPictureLoader loader;
    // Without a box the worker decodes in full and only scales ahead.
    loader.SetDisplaySizer({}, [](const QSize& size) { return size / 4; });

    const int decodes = CPicture::DecodeCount();
    EXPECT_EQ(loader.TakePictureIfHeld(path, true), nullptr);
    EXPECT_EQ(CPicture::DecodeCount(), decodes);

    loader.Request(path, true);
    const std::unique_ptr<CPicture> taken = loader.TakePictureIfHeld(path, true);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetSize(), QSize(1600, 1200));
    EXPECT_EQ(taken->GetDisplayCache().size(), QSize(400, 300));
}

TEST(PictureDisplay, PreLoadedNeighbourIsReducedForTheWindowAndKnowsItsSize)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("next.jpg"), QSize(4000, 3000));
    CPictureLoader loader;
    const QSize window(1920, 1080);
    loader.SetDisplaySizer(window,
                           [window](const QSize& size) { return ShrinkFitSize(window, size); });

    int decodes = CPicture::DecodeCount();
    loader.Request(path, true);
    std::unique_ptr<CPicture> shown = loader.TakePictureIfHeld(path, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(CPicture::DecodeCount() - decodes, 1);
    // 3/8 covers the 1440 x 1080 it is shown at, scaled ahead.
    EXPECT_TRUE(shown->IsReduced());
    EXPECT_EQ(shown->GetSize(), QSize(1500, 1125));
    EXPECT_EQ(shown->GetFullSize(), QSize(4000, 3000));
    EXPECT_EQ(shown->GetDisplayCache().size(), QSize(1440, 1080));

    // Handed back with its metadata, it is shown again without a decode...
    std::unique_ptr<CExifInfo> info = loader.TakeMetadata(shown.get(), false);
    ASSERT_NE(info, nullptr);
    loader.KeepPicture(shown, false);
    loader.KeepMetadata(info, false);
    loader.RecycleCurrent();
    decodes = CPicture::DecodeCount();
    shown = loader.TakePictureIfHeld(path, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsReduced());
    EXPECT_EQ(CPicture::DecodeCount(), decodes);
    // ...and without scaling it again: a step back costs no more than one forward.
    EXPECT_EQ(shown->GetDisplayCache().size(), QSize(1440, 1080));
    // ...but it is only for showing: it keeps no file bytes, and neither a
    // save nor a turn writes it over the picture it stands for.
    EXPECT_TRUE(shown->GetFileData().isEmpty());
    const QByteArray before = ReadFile(path);
    EXPECT_NE(shown->Save(90), StatusOk);
    EXPECT_NE(shown->RotateAndSave(90), StatusOk);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(shown->GetSize(), QSize(1500, 1125));

    // Where full pixels are needed (an edit, a save, a zoom) the loader
    // decodes the whole picture instead of handing out the small one.
    info = loader.TakeMetadata(shown.get(), false);
    loader.KeepPicture(shown, false);
    loader.KeepMetadata(info, false);
    loader.RecycleCurrent();
    decodes = CPicture::DecodeCount();
    const std::unique_ptr<CPicture> full = loader.TakePicture(path, true, false);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->IsReduced());
    EXPECT_EQ(full->GetSize(), QSize(4000, 3000));
    EXPECT_EQ(CPicture::DecodeCount() - decodes, 1);
}

TEST(PictureDisplay, ReducedPictureIsNotShownInALargerWindow)
{
    TempDir dir;
    const QString path = MakeJpeg(dir, QStringLiteral("next.jpg"), QSize(4000, 3000));
    CPictureLoader loader;
    auto fit = [](QSize window) {
        return [window](const QSize& size) { return ShrinkFitSize(window, size); };
    };
    loader.SetDisplaySizer(QSize(1920, 1080), fit(QSize(1920, 1080)));
    loader.Request(path, true);
    loader.WaitIdle(path);

    // 1500 x 1125 no longer covers the 2800 x 2100 it would be shown at.
    loader.SetDisplaySizer(QSize(3000, 2100), fit(QSize(3000, 2100)));
    EXPECT_EQ(loader.TakePictureIfHeld(path, true), nullptr);
    // The next one is decoded for the new window: at 6/8.
    const QString other = MakeJpeg(dir, QStringLiteral("other.jpg"), QSize(4000, 3000));
    loader.Request(other, true);
    const std::unique_ptr<CPicture> shown = loader.TakePictureIfHeld(other, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetSize(), QSize(3000, 2250));
    EXPECT_TRUE(shown->IsReduced());
}

TEST(PictureDisplay, ClipboardReportsWhatItGot)
{
    CPicture empty;
    EXPECT_FALSE(empty.CopyToClipboard(Qt::black));

    TempDir dir;
    CPicture picture(MakeJpeg(dir, QStringLiteral("c.jpg"), QSize(32, 16)));
    ASSERT_TRUE(picture.CopyToClipboard(Qt::black));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(32, 16));
}

// Paging faster than pictures decode: while the viewer waits for one picture,
// the next one in its direction is decoded by the decoder that is free, and
// every picture is still decoded once.
TEST(PictureDisplay, PagingFasterThanDecodesDecodesTheFollowingPictureMeanwhile)
{
    TempDir dir;
    std::vector<QString> paths;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        QImage noise(2400, 1600, QImage::Format_RGB32);
        quint32 state = quint32(paths.size() + 1) * 2654435761u;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (state >> 8);
            }
        }
        paths.push_back(dir.File(QString::fromLatin1(name)));
        ASSERT_TRUE(noise.save(paths.back(), "JPEG", 90));
    }
    CPictureLoader loader;
    const QSize window(1200, 800);
    loader.SetDisplaySizer(window,
                           [window](const QSize& size) { return ShrinkFitSize(window, size); });
    const int decodes = CPicture::DecodeCount();

    // The key for a comes while a decodes: b is decoded meanwhile.
    loader.Request(paths[0], true);
    std::unique_ptr<CPicture> a = loader.TakePictureIfHeld(paths[0], true, paths[1]);
    ASSERT_NE(a, nullptr);
    // The viewer asks for b as usual: it is already on its way.
    loader.Request(paths[1], true);
    // The key for b, still in work or done: c goes to the worker meanwhile.
    std::unique_ptr<CPicture> b = loader.TakePictureIfHeld(paths[1], true, paths[2]);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsReduced());
    EXPECT_EQ(b->GetFullSize(), QSize(2400, 1600));
    const std::unique_ptr<CExifInfo> info = loader.TakeMetadata(b.get(), false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Path(), paths[1]);
    loader.WaitIdle(paths[2]);
    loader.WaitIdle(paths[1]);
    EXPECT_LE(CPicture::DecodeCount() - decodes, 3);
    std::unique_ptr<CPicture> c = loader.TakePictureIfHeld(paths[2], true);
    if (c == nullptr) {
        // b was done before its key: nothing was in work, and c was not asked for.
        EXPECT_EQ(CPicture::DecodeCount() - decodes, 2);
    } else {
        EXPECT_EQ(CPicture::DecodeCount() - decodes, 3);
    }

    // A picture decoded ahead that nobody asks for any more goes at the next
    // request: asked for later, it is not held.
    loader.Request(paths[0], true);
    ASSERT_NE(loader.TakePictureIfHeld(paths[0], true, paths[3]), nullptr);
    loader.WaitIdle(paths[3]);
    loader.Request(paths[1], true);
    loader.WaitIdle(paths[1]);
    EXPECT_EQ(loader.TakePictureIfHeld(paths[3], true), nullptr);
}
