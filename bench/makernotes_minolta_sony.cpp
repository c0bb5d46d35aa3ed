// The full metadata load (maker note decoded) of every sample of the Minolta,
// Sony, Sigma and Panasonic makers, one benchmark per maker, against libexiv2
// reading the same files and turning the same data into text (Exiv2Walk.h),
// in the same run. Goal: at least three times faster for each maker.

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

const MakerSamples kMakers[] = {
    {"Minolta", {"Minolta.jpg", "Konica_Minolta_DiMAGE_Z3.jpg", "Minolta.mrw"}},
    {"Sony",
     {"Sony.jpg", "Sony_alpha_a58.JPG", "Sony_DSLR-A200.jpg", "sony_alpha_a7iii_raw_image.ARW"}},
    {"Sigma", {"Sigma.jpg"}},
    {"Panasonic", {"Panasonic.jpg", "Panasonic_DMC-FZ30.jpg", "Panasonic.rw2"}},
};

QStringList PathsOf(const MakerSamples& maker)
{
    QStringList paths;
    for (const char* file : maker.files)
        paths << BenchInput(file);
    return paths;
}

void BM_ExifInfoMakerNotes(benchmark::State& state, const MakerSamples* maker)
{
    InitMetadataDictionaries();
    const QStringList paths = PathsOf(*maker);
    std::size_t rows = 0;
    for (auto _ : state)
        rows += MakerNotePass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["note rows/iter"] = double(rows) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}

#ifdef ORVANTA_WITH_EXIV2
void BM_AgainstExiv2(benchmark::State& state, const MakerSamples* maker)
{
    InitMetadataDictionaries();
    CompareWithExiv2(
        state, PathsOf(*maker), [](const QStringList& paths) { MakerNotePass(paths); }, 3.0);
}
#endif

// Each maker's pair runs side by side in the same program run.
const bool kRegistered = [] {
    for (const MakerSamples& maker : kMakers) {
        benchmark::RegisterBenchmark((std::string("ExifInfo/") + maker.maker).c_str(),
                                     BM_ExifInfoMakerNotes, &maker)
            ->Unit(benchmark::kMicrosecond);
#ifdef ORVANTA_WITH_EXIV2
        benchmark::RegisterBenchmark((std::string("AgainstExiv2/") + maker.maker).c_str(),
                                     BM_AgainstExiv2, &maker)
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
    for (const MakerSamples& samples : kMakers) {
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
