// The hostile test pictures (tests/data/hostile-*: small files whose headers
// claim far more than their bytes hold), each loaded as the viewer and the
// thumbnail list load it. Goal: under 100 ms and 64 MB of peak resident
// memory each, in the release build.
#include "picture/Picture.h"

#include "ProcessMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

QStringList HostileFiles()
{
    const QDir data(QStringLiteral(ORVANTA_TEST_DATA_DIR));
    QStringList paths;
    for (const QString& name : data.entryList({QStringLiteral("hostile-*")}, QDir::Files))
        if (!name.endsWith(QLatin1String(".py")))
            paths << data.filePath(name);
    return paths;
}

void BM_DecodeHostile(benchmark::State& state, const QString& path)
{
    long peakKb = 0;
    for (auto _ : state) {
        ResetResidentPeak();
        const long before = ProcessStatusKb("VmHWM:");
        {
            CPicture full(path, 0, 0, true);
            CPicture thumbnail(path, 160, 120, true);
            benchmark::DoNotOptimize(full.GetStatus() + thumbnail.GetStatus());
        }
        peakKb = std::max(peakKb, ProcessStatusKb("VmHWM:") - before);
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const QString& path : HostileFiles()) {
        const std::string name = "BM_DecodeHostile/" + QFileInfo(path).fileName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), BM_DecodeHostile, path)
            ->ComputeStatistics("min", Fastest)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
