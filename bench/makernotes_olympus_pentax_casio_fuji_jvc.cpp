// Full metadata load (maker note decoded) of every maker-note sample of
// Olympus, Pentax, Casio, Fujifilm and JVC, grouped by maker, against
// libexiv2 reading the same files and turning the same data into text
// (Exiv2Walk.h), in the same run. The goal: at least three times as fast for
// every maker.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"

#include "BenchInputs.h"
#include "GoalsBenchMain.h"
#include "MakerNotePass.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#ifdef ORVANTA_WITH_EXIV2
#include "Exiv2Walk.h"
#endif

#include <string>
#include <vector>

namespace {

struct MakerSamples
{
    const char* maker;
    std::vector<const char*> files;
};

const MakerSamples kMakerSamples[] = {
    {"olympus", {"Olympus.jpg", "Olympus2.jpg", "OlympusE1.jpg", "olympus-c960.jpg"}},
    {"pentax", {"Pentax.jpg"}},
    {"casio", {"Casio.jpg", "Casio2.jpg"}},
    {"fujifilm", {"FujiFilm.jpg", "FujiFilm.raf", "fujifilm-finepix40i.jpg", "GPS.jpg", "XMP.jpg"}},
    {"jvc", {"JVC.jpg", "JVC2.jpg"}},
};

QStringList Paths(const MakerSamples& samples)
{
    QStringList paths;
    for (const char* name : samples.files)
        paths << BenchInput(name);
    return paths;
}

void BM_OrvantaLoad(benchmark::State& state, const MakerSamples* samples)
{
    InitMetadataDictionaries();
    const QStringList paths = Paths(*samples);
    std::size_t rows = 0;
    for (auto _ : state)
        rows += MakerNotePass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["makernote rows/iter"] = double(rows) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}

#ifdef ORVANTA_WITH_EXIV2
void BM_AgainstExiv2(benchmark::State& state, const MakerSamples* samples)
{
    InitMetadataDictionaries();
    CompareWithExiv2(
        state, Paths(*samples), [](const QStringList& paths) { MakerNotePass(paths); }, 3.0);
}
#endif

// One pair per maker, side by side in the report.
const bool kRegistered = [] {
    for (const MakerSamples& samples : kMakerSamples) {
        benchmark::RegisterBenchmark((std::string("Orvanta/") + samples.maker).c_str(),
                                     BM_OrvantaLoad, &samples)
            ->Unit(benchmark::kMicrosecond);
#ifdef ORVANTA_WITH_EXIV2
        benchmark::RegisterBenchmark((std::string("AgainstExiv2/") + samples.maker).c_str(),
                                     BM_AgainstExiv2, &samples)
            ->MinTime(0.5)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    return true;
}();

// Each maker at least three times as fast as libexiv2 making the same texts
// of the same files.
std::vector<BenchGoal> Goals()
{
    std::vector<BenchGoal> goals;
#ifdef ORVANTA_WITH_EXIV2
    for (const MakerSamples& samples : kMakerSamples) {
        const std::string maker = samples.maker;
        goals.push_back({maker + ", times as fast as libexiv2 making the same texts",
                         GoalCounter("AgainstExiv2/" + maker, "times_faster"), "x",
                         BenchGoal::kAtLeast, 3});
    }
#endif
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<NoApplication>(argc, argv, Goals());
}
