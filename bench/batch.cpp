// The batch runner's scaling: 30 pictures of 12 megapixels resized to a long
// edge of 1600 pixels with 1, 2, 4 and 8 threads, against libvips'
// vipsthumbnail (Debian package libvips-tools) doing the same resize on one
// thread in the same run. Goals: 4 threads at least 3x the 1-thread rate;
// per picture within 1.3x of libvips; the growth of the time with twice the
// pictures is printed beside linear. The inputs are made at run time by
// upscaling a sample.
#include "GoalsBenchMain.h"
#include "batch/BatchRunner.h"
#include "batch/PictureJobs.h"
#include "metadata/JpegCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kPictures = 30;
constexpr int kLongEdge = 1600;
constexpr int kQuality = 85;

struct Inputs
{
    QTemporaryDir dir;
    QStringList paths;
    QString error;
};

// 30 different 12-megapixel JPEGs (4000 x 3000): a sample upscaled, with a
// little noise so that each file is a camera-like size.
Inputs& TheInputs()
{
    static Inputs inputs = [] {
        Inputs in;
        QImage sample(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"));
        if (sample.isNull()) {
            in.error = QStringLiteral("no sample picture");
            return in;
        }
        QImage big = sample.convertToFormat(QImage::Format_RGB32)
                         .scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::uint32_t noise = 12345;
        for (int i = 0; i < kPictures; ++i) {
            QImage picture = big.copy();
            for (int y = 0; y < picture.height(); y += 2) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    const int n = int(noise >> 29) - 4 + i % 3;
                    const QRgb p = line[x];
                    line[x] =
                        qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                             std::clamp(qBlue(p) + n, 0, 255));
                }
            }
            const QString path =
                in.dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(jpeg_codec::Encode(picture, 92)) <= 0) {
                in.error = QStringLiteral("cannot write the inputs");
                return in;
            }
            in.paths << path;
        }
        return in;
    }();
    return inputs;
}

std::map<int, double> g_msPerPicture; // by threads; 0 for libvips
double g_halfRunMs = 0;               // one thread over half the pictures

void BM_RunnerResize(benchmark::State& state)
{
    Inputs& in = TheInputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toStdString().c_str());
        return;
    }
    const int threads = int(state.range(0));
    const int count = int(state.range(1));
    const QStringList paths = in.paths.mid(0, count);
    QTemporaryDir out;
    CResizeJobParams params;
    params.nWidth = kLongEdge;
    params.nEncoderQuality = kQuality;
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        CBatchRunner runner;
        runner.SetThreadLimit(threads);
        runner.SetOutputFolder(out.path());
        runner.SetItemFunc(&BatchResizeFile, &params);
        QElapsedTimer timer;
        timer.start();
        const CBatchResult result = runner.RunPaths(paths, nullptr);
        seconds += timer.nsecsElapsed() / 1e9;
        ++runs;
        if (result.done != count)
            state.SkipWithError("a resize failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
    const double msPerPicture = seconds * 1000 / (runs * count);
    state.counters["ms_per_picture"] = msPerPicture;
    if (count == kPictures)
        g_msPerPicture[threads] = msPerPicture;
    else
        g_halfRunMs = seconds * 1000 / runs;
}

void BM_VipsThumbnail(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (!in.error.isEmpty() || vips.isEmpty()) {
        state.SkipWithError(vips.isEmpty() ? "vipsthumbnail not installed (libvips-tools)"
                                           : in.error.toStdString().c_str());
        return;
    }
    QTemporaryDir out;
    QStringList args = {QStringLiteral("-s"), QString::number(kLongEdge), QStringLiteral("-o"),
                        out.path() + QStringLiteral("/%s.jpg[Q=%1]").arg(kQuality)};
    args << in.paths;
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(vips, args);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed");
            break;
        }
        seconds += timer.nsecsElapsed() / 1e9;
        ++runs;
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    if (runs > 0) {
        g_msPerPicture[0] = seconds * 1000 / (runs * kPictures);
        state.counters["ms_per_picture"] = g_msPerPicture[0];
    }
}

BENCHMARK(BM_RunnerResize)
    ->Args({1, kPictures})
    ->Args({1, kPictures / 2})
    ->Args({2, kPictures})
    ->Args({4, kPictures})
    ->Args({8, kPictures})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void PrintGoals()
{
    auto at = [](int k) {
        const auto it = g_msPerPicture.find(k);
        return it == g_msPerPicture.end() ? 0.0 : it->second;
    };
    if (at(1) > 0 && at(4) > 0)
        std::printf("4 threads: %.2fx the 1-thread rate (goal >= 3x)\n", at(1) / at(4));
    if (at(1) > 0 && g_halfRunMs > 0)
        std::printf("twice the pictures (%d -> %d, 1 thread): %.2fx the time (linear is 2.0)\n",
                    kPictures / 2, kPictures, at(1) * kPictures / g_halfRunMs);
    if (at(1) > 0 && at(0) > 0)
        std::printf("1 thread: %.1f ms per picture, libvips %.1f ms: %.2fx (goal <= 1.3x)\n", at(1),
                    at(0), at(1) / at(0));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarksThenGoals<QGuiApplication>(argc, argv, PrintGoals);
}
