// Speed and memory of the picture engine against libjpeg-turbo itself.
// The big test pictures are generated at run time into a temporary folder.
#include "picture/Picture.h"
#include "metadata/JpegCodec.h"
#include "metadata/PropertyItems.h"
#include "picture/MetadataWriteBack.h"
#include "picture/PictureLoader.h"

#include "FreshProcess.h"
#include "GoalsBenchMain.h"
#include "PhotoImage.h"
#include "ProcessMemory.h"
#include "TurboJpegReference.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000; // 24 megapixels
constexpr int kHeight = 4000;

// An EXIF APP1 segment whose IFD1 carries a JPEG thumbnail, as cameras write it.
QByteArray ExifWithThumbnail(const QByteArray& thumbnail)
{
    QByteArray tiff("II\x2A\0\x08\0\0\0", 8);
    auto u16 = [&](int v) { tiff.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tiff.append(char((v >> (8 * i)) & 0xFF));
    };
    u16(1); // IFD0: Orientation 1
    u16(274), u16(3), u32(1), u16(1), u16(0);
    u32(8 + 2 + 12 + 4); // next: IFD1
    u16(2);
    const std::uint32_t data = 8 + 18 + 2 + 24 + 4;
    u16(0x201), u16(4), u32(1), u32(data);
    u16(0x202), u16(4), u32(1), u32(std::uint32_t(thumbnail.size()));
    u32(0);
    tiff.append(thumbnail);
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

struct Fixtures
{
    QTemporaryDir dir;
    QString plain;  // 24-megapixel JPEG, no EXIF thumbnail
    QString camera; // the same with an EXIF thumbnail
    QString small;  // a small JPEG for the pre-loader
    QImage photo;

    Fixtures()
    {
        photo = MakePhoto(kWidth, kHeight, 0, 28);
        const QByteArray jpeg = jpeg_codec::Encode(photo, 90);
        plain = dir.filePath(QStringLiteral("plain.jpg"));
        QFile out(plain);
        out.open(QIODevice::WriteOnly);
        out.write(jpeg);
        out.close();

        const QByteArray thumb = jpeg_codec::Encode(photo.scaled(160, 120), 80);
        camera = dir.filePath(QStringLiteral("camera.jpg"));
        QFile cam(camera);
        cam.open(QIODevice::WriteOnly);
        cam.write(jpeg.left(2) + ExifWithThumbnail(thumb) + jpeg.mid(2));
        cam.close();

        small = dir.filePath(QStringLiteral("small.jpg"));
        QFile s(small);
        s.open(QIODevice::WriteOnly);
        s.write(jpeg_codec::Encode(photo.scaled(640, 480), 90));
    }
};

Fixtures& Get()
{
    static Fixtures fixtures;
    return fixtures;
}

void BM_DecodeFull_CPicture(benchmark::State& state)
{
    const QString path = Get().plain;
    for (auto _ : state) {
        CPicture picture(path);
        benchmark::DoNotOptimize(picture.GetImage());
    }
}

// libjpeg-turbo's own decode of the plain picture into a w x h buffer that
// every iteration reuses, as CPicture reuses its own: at full size, or at the
// 1/8 scale CPicture picks for a thumbnail box.
void DecodeWithTurboJpeg(benchmark::State& state, int w, int h)
{
    const QString path = Get().plain;
    TurboJpegReference turbo(w, h);
    for (auto _ : state) {
        if (!turbo.Decode(path)) {
            state.SkipWithError("tjDecompress2 failed");
            return;
        }
    }
}

void BM_DecodeFull_TurboJpeg(benchmark::State& state)
{
    DecodeWithTurboJpeg(state, kWidth, kHeight);
}

void ThumbnailOf(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        CPicture picture(path, 160, 120);
        benchmark::DoNotOptimize(picture.GetImage());
    }
}

void BM_Thumbnail_ExifThumbnail_CPicture(benchmark::State& state)
{
    ThumbnailOf(state, Get().camera);
}

void BM_Thumbnail_ScaledDecode_CPicture(benchmark::State& state)
{
    ThumbnailOf(state, Get().plain);
}

void BM_Thumbnail_ScaledDecode_TurboJpeg(benchmark::State& state)
{
    DecodeWithTurboJpeg(state, (kWidth + 7) / 8, (kHeight + 7) / 8);
}

void BM_SaveJpeg90_CPicture(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.jpg"));
    QFile::copy(Get().plain, path);
    CPicture picture(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(picture.Save(90));
}

void BM_SaveJpeg90_TurboJpeg(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.jpg"));
    const QImage photo = CPicture(Get().plain).GetImage()->copy(); // the pixels CPicture saves
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, photo.constBits(), kWidth, int(photo.bytesPerLine()), kHeight,
                    TJPF_BGRX, &out, &size, TJSAMP_420, 90, 0);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(out), qint64(size));
        file.close();
        tjFree(out);
    }
    tjDestroy(handle);
}

// The encoder alone, without the safe write: it should cost what
// libjpeg-turbo's own compression costs.
void BM_EncodeJpeg90_CPicture(benchmark::State& state)
{
    const QImage photo = CPicture(Get().plain).GetImage()->copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(jpeg_codec::Encode(photo, 90));
}

void BM_EncodeJpeg90_TurboJpeg(benchmark::State& state)
{
    const QImage photo = CPicture(Get().plain).GetImage()->copy();
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, photo.constBits(), kWidth, int(photo.bytesPerLine()), kHeight,
                    TJPF_BGRX, &out, &size, TJSAMP_420, 90, 0);
        benchmark::DoNotOptimize(out);
        tjFree(out);
    }
    tjDestroy(handle);
}

void BM_PreloaderHit(benchmark::State& state)
{
    const QString path = Get().small;
    CPictureLoader loader;
    for (auto _ : state) {
        state.PauseTiming();
        loader.Request(path, true);
        loader.WaitIdle(path);
        state.ResumeTiming();
        std::unique_ptr<CPicture> picture = loader.TakePicture(path, true, false);
        benchmark::DoNotOptimize(picture.get());
        state.PauseTiming();
        picture.reset();
        state.ResumeTiming();
    }
}

// The full decode's peak above what the process held before it, in a
// process of its own: in this one, the buffers of the decodes before would
// take the picture again and the peak would not move. The figure is the
// peak over the picture's own pixels (32 bits each).
void BM_PeakMemory24Mp(benchmark::State& state)
{
    const QString path = Get().plain;
    const double imageMb = double(kWidth) * kHeight * 4 / (1024 * 1024);
    for (auto _ : state) {
        const double peakMb = MeasureInFreshProcess({"peak", path.toStdString()});
        if (!(peakMb > 0)) {
            state.SkipWithError("the decode's own process failed");
            break;
        }
        state.counters["peak_MB"] = peakMb;
        state.counters["peak_per_picture"] = peakMb / imageMb;
    }
    state.counters["image_MB"] = imageMb;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
}

} // namespace

// The machine may be shared: with --benchmark_repetitions the fastest run is
// reported too, the one least disturbed by others.
double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

#define PICTURE_BENCHMARK(name) BENCHMARK(name)->ComputeStatistics("min", Fastest)

PICTURE_BENCHMARK(BM_DecodeFull_CPicture)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_DecodeFull_TurboJpeg)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_Thumbnail_ExifThumbnail_CPicture)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_Thumbnail_ScaledDecode_CPicture)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_Thumbnail_ScaledDecode_TurboJpeg)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_SaveJpeg90_CPicture)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_SaveJpeg90_TurboJpeg)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_EncodeJpeg90_CPicture)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_EncodeJpeg90_TurboJpeg)->Unit(benchmark::kMillisecond);
PICTURE_BENCHMARK(BM_PreloaderHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakMemory24Mp)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OwnRuntimeFolder();
    QGuiApplication app(argc, argv);
    const std::vector<std::string> task = FreshProcessTask(argc, argv);
    if (task.size() == 2 && task[0] == "peak") {
        const QString path = QString::fromStdString(task[1]);
        return PrintFreshProcessFigure(PeakGrowthMb([&] {
            CPicture picture(path);
            benchmark::DoNotOptimize(picture.GetImage());
        }));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The decode holds the picture's pixels, the file's bytes (0.08x here) and
    // the decoder's rows: a second copy of the pixels, or of the file's
    // bytes, goes past 1.15x.
    const int status = RunBenchmarksAndCheckGoals(
        {{"full decode of 24 MP, peak resident memory in a fresh process, over the picture's "
          "pixels",
          GoalCounter("BM_PeakMemory24Mp", "peak_per_picture"), "x", BenchGoal::kAtMost, 1.15}});
    benchmark::Shutdown();
    return status;
}
