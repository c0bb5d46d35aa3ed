// The hostile test pictures (tests/data/hostile-*: small files whose headers
// claim far more than their bytes hold), each loaded as the viewer and the
// thumbnail list load it. Goal: under 100 ms and 64 MB of peak resident
// memory each, in the release build.
#include "picture/Picture.h"

#include "FreshProcess.h"
#include "GoalsBenchMain.h"
#include "ProcessMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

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

// The picture loaded as the viewer and the thumbnail list load it.
void LoadAsViewerAndList(const QString& path)
{
    CPicture full(path, 0, 0, true);
    CPicture thumbnail(path, 160, 120, true);
    benchmark::DoNotOptimize(full.GetStatus() + thumbnail.GetStatus());
}

// The decoders say on the standard error why they refuse a hostile file
// ("libpng error: Read Error"), once per load: thousands of lines that would
// bury the figures. While a benchmark runs they go to a file of their own,
// and only their count is reported.
class DecoderLinesAside
{
public:
    DecoderLinesAside() : m_file(std::tmpfile()), m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        if (m_file)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~DecoderLinesAside()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        if (m_file)
            std::fclose(m_file);
    }
    DecoderLinesAside(const DecoderLinesAside&) = delete;
    DecoderLinesAside& operator=(const DecoderLinesAside&) = delete;

    int Lines() const
    {
        if (!m_file)
            return 0;
        std::fflush(stderr);
        std::rewind(m_file);
        int lines = 0;
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
            lines += c == '\n';
        return lines;
    }

private:
    std::FILE* m_file;
    int m_saved;
};

// The time in this process; the peak memory of each repetition in a fresh
// one, where memory freed by the loads before cannot hide what one takes.
void BM_DecodeHostile(benchmark::State& state, const QString& path)
{
    DecoderLinesAside aside;
    for (auto _ : state)
        LoadAsViewerAndList(path);
    const double peakMb = MeasureInFreshProcess({"peak", path.toStdString()});
    state.counters["decoder_lines"] = aside.Lines();
    if (!(peakMb >= 0))
        state.SkipWithError("the load's own process failed");
    state.counters["peak_MB"] = peakMb;
}

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

std::string RunName(const QString& path)
{
    return "BM_DecodeHostile/" + QFileInfo(path).fileName().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ReadLocalZoneOnce();
    OwnRuntimeFolder();
    QGuiApplication app(argc, argv);
    const std::vector<std::string> task = FreshProcessTask(argc, argv);
    if (task.size() == 2 && task[0] == "peak") {
        const QString path = QString::fromStdString(task[1]);
        return PrintFreshProcessFigure(PeakGrowthMb([&] { LoadAsViewerAndList(path); }));
    }
    std::vector<BenchGoal> goals;
    for (const QString& path : HostileFiles()) {
        const std::string name = RunName(path);
        benchmark::RegisterBenchmark(name.c_str(), BM_DecodeHostile, path)
            ->ComputeStatistics("min", Fastest)
            ->Unit(benchmark::kMillisecond);
        const std::string file = QFileInfo(path).fileName().toStdString();
        goals.push_back({file + ", loaded", GoalMs(name), "ms", BenchGoal::kBelow, 100});
        goals.push_back({file + ", peak resident memory in a fresh process",
                         GoalCounter(name, "peak_MB"), "MB", BenchGoal::kBelow, 64});
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = RunBenchmarksAndCheckGoals(goals);
    benchmark::Shutdown();
    return status;
}
