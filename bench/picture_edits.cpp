// The viewer's picture edits on camera-sized pictures: the lossless quarter
// turn against jpegtran on the same file in the same run, and each of the
// nineteen filters with its save. The pictures are generated at run time.
#include "metadata/JpegCodec.h"
#include "picture/ImageFilter.h"
#include "viewer/PictureEdits.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A photo-like picture: smooth gradients with some texture.
QImage MakePhoto(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t noise = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 28);
            line[x] =
                qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 30 + n) & 255);
        }
    }
    return image;
}

// A JPEG of that size, written once per run.
QString Picture(int w, int h)
{
    const QString path = Folder().filePath(QStringLiteral("source-%1x%2.jpg").arg(w).arg(h));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg_codec::Encode(MakePhoto(w, h), 90));
    }
    return path;
}

QString Work(const QString& source)
{
    const QString work = Folder().filePath(QStringLiteral("work.jpg"));
    QFile::remove(work);
    QFile::copy(source, work);
    return work;
}

// 24 megapixels, a whole number of blocks each way: the turn can be lossless.
QString Source24()
{
    return Picture(6000, 4000);
}

void BM_Rotate90_Viewer(benchmark::State& state)
{
    const QString source = Source24();
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = Work(source);
        state.ResumeTiming();
        const EditOutcome out = RotatePictureFile(work, 90, true);
        if (out.result != EditOutcome::Done || out.reencoded)
            state.SkipWithError("the turn was not lossless");
    }
}

void BM_Rotate90_Jpegtran(benchmark::State& state)
{
    const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    if (jpegtran.isEmpty()) {
        state.SkipWithError("jpegtran is missing (libjpeg-turbo-progs)");
        return;
    }
    const QString source = Source24();
    const QString target = Folder().filePath(QStringLiteral("jpegtran.jpg"));
    for (auto _ : state) {
        const int rc = QProcess::execute(jpegtran, {QStringLiteral("-rotate"), QStringLiteral("90"),
                                                    QStringLiteral("-copy"), QStringLiteral("all"),
                                                    QStringLiteral("-outfile"), target, source});
        if (rc != 0)
            state.SkipWithError("jpegtran failed");
    }
}

// Each filter with the load and the save of a 12-megapixel picture, on one core.
void BM_FilterAndSave12Mp(benchmark::State& state)
{
    const int effect = int(state.range(0));
    state.SetLabel(CImageFilter::GetFilterName(effect).toStdString());
    const QString source = Picture(4000, 3000);
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = Work(source);
        state.ResumeTiming();
        const EditOutcome out = ApplyFilterToFile(work, effect, nullptr, false);
        if (out.result != EditOutcome::Done)
            state.SkipWithError("the filter was not saved");
    }
}

} // namespace

BENCHMARK(BM_Rotate90_Viewer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Rotate90_Jpegtran)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterAndSave12Mp)
    ->DenseRange(CImageFilter::kFirstFilter, CImageFilter::kLastFilter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
