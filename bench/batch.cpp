// The batch runner's scaling: 30 pictures of 12 megapixels resized to a long
// edge of 1600 pixels with 1, 2, 4 and 8 threads, against libvips'
// vipsthumbnail (Debian package libvips-tools) doing the same resize on one
// thread in the same run. Goals: 4 threads at least 3x the 1-thread rate,
// the two timed in turn in the same rounds; per picture within 1.3x of
// libvips; the growth of the time with twice the pictures is printed beside
// linear. The inputs are made at run time by upscaling a sample.
#include "GoalsBenchMain.h"
#include "SameRunRounds.h"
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

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// One run of the runner resizing the pictures into out with that many
// threads: its time in milliseconds, NaN when a resize failed.
double TimeResizeRun(const QStringList& paths, int threads, const QString& out)
{
    CResizeJobParams params;
    params.nWidth = kLongEdge;
    params.nEncoderQuality = kQuality;
    CBatchRunner runner;
    runner.SetThreadLimit(threads);
    runner.SetOutputFolder(out);
    runner.SetItemFunc(&BatchResizeFile, &params);
    QElapsedTimer timer;
    timer.start();
    const CBatchResult result = runner.RunPaths(paths, nullptr);
    const double ms = timer.nsecsElapsed() / 1e6;
    return result.done == paths.size() ? ms : std::nan("");
}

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
    double ms = 0;
    int runs = 0;
    for (auto _ : state) {
        const double run = TimeResizeRun(paths, threads, out.path());
        if (!(run > 0)) {
            state.SkipWithError("a resize failed");
            return;
        }
        ms += run;
        ++runs;
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ms_per_picture"] = ms / (runs * count);
}

// The same run with 1 and with 4 threads in the same rounds, so that a
// change of the machine's load (its memory most of all, which four
// decoders share) meets both alike: over_4_threads is how many times as
// many pictures a second four threads resize.
void BM_FourThreadsAgainstOne(benchmark::State& state)
{
    Inputs& in = TheInputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toStdString().c_str());
        return;
    }
    QTemporaryDir out;
    const auto side = [&](int threads) {
        return RoundSide{
            std::to_string(threads) + (threads == 1 ? "_thread" : "_threads"),
            [&in, &out, threads] { return TimeResizeRun(in.paths, threads, out.path()); }};
    };
    TimeInRounds(state, {side(1), side(4)});
    state.SetItemsProcessed(state.iterations() * 2 * kPictures);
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
    if (runs > 0)
        state.counters["ms_per_picture"] = seconds * 1000 / (runs * kPictures);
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
BENCHMARK(BM_FourThreadsAgainstOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Milliseconds per picture of the runner with that many threads over that
// many pictures, or of libvips (threads 0).
GoalFigure MsPerPicture(int threads, int pictures = kPictures)
{
    return GoalCounter(threads == 0 ? std::string("BM_VipsThumbnail")
                                    : "BM_RunnerResize/" + std::to_string(threads) + "/" +
                                          std::to_string(pictures),
                       "ms_per_picture");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<BenchGoal> goals = {
        {"4 threads against 1 thread, pictures per second, in the same rounds (median)",
         GoalCounter("BM_FourThreadsAgainstOne", "over_4_threads"), "x", BenchGoal::kAtLeast, 3.0},
        {"1 thread against libvips, time per picture", GoalRatio(MsPerPicture(1), MsPerPicture(0)),
         "x", BenchGoal::kAtMost, 1.3},
        {"twice the pictures (15 -> 30, 1 thread), time",
         [](const GoalRepetition& r) {
             return MsPerPicture(1)(r) * kPictures /
                    (MsPerPicture(1, kPictures / 2)(r) * (kPictures / 2));
         },
         "x", BenchGoal::kNone, 0, "linear is 2.00x"},
    };
    return RunBenchmarksThenGoals<QGuiApplication>(argc, argv, goals);
}
