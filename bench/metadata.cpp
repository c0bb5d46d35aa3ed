// Building the metadata object of each sample JPEG (path constructor, full
// mode, maker note included) against libexiv2 reading the same files and
// walking every datum; the same for the Canon pictures of the test data, their
// maker notes and CanonRaw records decoded; the start-up building of the
// dictionaries and lens tables; and the quick path constructor over 1,000 files.

#include "makernotes/CanonLensTable.h"
#include "makernotes/LensTables.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"

#include "BenchInputs.h"
#include "FreshProcess.h"
#include "GoalsBenchMain.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef ORVANTA_WITH_EXIV2
#include "Exiv2Walk.h"
#endif

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The JPEG pictures of the shared sample set (copied into the test data).
QStringList SampleJpegs()
{
    return BenchInputs({"32-lens_data.jpeg",
                        "BlueSquare.jpg",
                        "Canon.jpg",
                        "Canon1DmkIII.jpg",
                        "Casio.jpg",
                        "Casio2.jpg",
                        "DSCN0010.jpg",
                        "ExifTool.jpg",
                        "ExtendedXMP.jpg",
                        "FujiFilm.jpg",
                        "GPS.jpg",
                        "IPTC.jpg",
                        "JVC.jpg",
                        "JVC2.jpg",
                        "Kodak.jpg",
                        "Konica_Minolta_DiMAGE_Z3.jpg",
                        "Minolta.jpg",
                        "Nikon.jpg",
                        "NikonD2Hs.jpg",
                        "NikonD70.jpg",
                        "Olympus.jpg",
                        "Olympus2.jpg",
                        "OlympusE1.jpg",
                        "Panasonic.jpg",
                        "Panasonic_DMC-FZ30.jpg",
                        "Pentax.jpg",
                        "Sigma.jpg",
                        "Sony.jpg",
                        "Sony_DSLR-A200.jpg",
                        "Sony_alpha_a58.JPG",
                        "XMP.jpg",
                        "app13-multiple.jpg",
                        "canon-ixus.jpg",
                        "fujifilm-finepix40i.jpg",
                        "icc_profile_big.jpg",
                        "iptc-nokia-n70.jpg",
                        "jfif_unit_cm.jpg",
                        "nikon-e950.jpg",
                        "olympus-c960.jpg",
                        "photoshop-200dpi.jpg"});
}

// The Canon pictures of the test data: JPEG, CR2 and CRW files whose maker
// notes and CanonRaw records the Canon decoders read.
QStringList CanonPictures()
{
    return BenchInputs({"Canon.jpg", "Canon1DmkIII.jpg", "canon-ixus.jpg", "CanonRaw.cr2",
                        "CanonRaw.crw", "CRW.CRW", "DNG.dng", "ExifTool.tif"});
}

// Milliseconds of the program's first InitMetadataDictionaries, as a fresh
// process runs it at start-up.
double StartupMs()
{
    const auto start = std::chrono::steady_clock::now();
    InitMetadataDictionaries();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Goal: under 2 ms. Only the first call builds anything, so each repetition
// times it in a process of its own.
void BM_StartupDictionariesAndLensTables(benchmark::State& state)
{
    for (auto _ : state) {
        const double ms = MeasureInFreshProcess({"startup"});
        if (!(ms >= 0)) {
            state.SkipWithError("the start-up's own process failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["startup_ms"] = ms;
    }
}
BENCHMARK(BM_StartupDictionariesAndLensTables)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

// The Canon lens table is constant: every lens of it looked up once, as a
// picture's lens type is.
void BM_CanonLensTableLookups(benchmark::State& state)
{
    for (auto _ : state)
        for (const LensName<std::uint16_t>& lens : CanonLensNames())
            benchmark::DoNotOptimize(CanonLensName(lens.key));
    state.counters["lenses"] = double(CanonLensNames().size());
}
BENCHMARK(BM_CanonLensTableLookups)->Unit(benchmark::kMicrosecond);

// One pass over the files: each picture's metadata object (path constructor,
// full mode); the standard and maker-note texts it holds.
std::size_t ExifInfoPass(const QStringList& paths)
{
    std::size_t texts = 0;
    for (const QString& path : paths) {
        CExifInfo info(path, false);
        texts += info.GroupMap(GROUP_STANDARD)->size() + info.GroupMap(GROUP_MAKERNOTE)->size();
        benchmark::DoNotOptimize(info.IsLoaded());
    }
    return texts;
}

void BM_ExifInfoCanonFull(benchmark::State& state)
{
    InitMetadataDictionaries();
    const QStringList paths = CanonPictures();
    std::size_t texts = 0;
    for (auto _ : state)
        texts += ExifInfoPass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["texts/iter"] = double(texts) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_ExifInfoCanonFull)->Unit(benchmark::kMillisecond);

void BM_ExifInfoFull(benchmark::State& state)
{
    InitMetadataDictionaries();
    const QStringList paths = SampleJpegs();
    std::size_t texts = 0;
    for (auto _ : state)
        texts += ExifInfoPass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["texts/iter"] = double(texts) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_ExifInfoFull)->Unit(benchmark::kMillisecond);

#ifdef ORVANTA_WITH_EXIV2

void BM_Exiv2ReadAndIterate(benchmark::State& state)
{
    Exiv2ReadAndIterate(state, SampleJpegs());
}
BENCHMARK(BM_Exiv2ReadAndIterate)->Unit(benchmark::kMillisecond);

void BM_Exiv2CanonReadAndIterate(benchmark::State& state)
{
    Exiv2ReadAndIterate(state, CanonPictures());
}
BENCHMARK(BM_Exiv2CanonReadAndIterate)->Unit(benchmark::kMillisecond);

// Goal: the Canon set at least 3x faster than libexiv2, in the same run.
void BM_CanonAgainstExiv2(benchmark::State& state)
{
    InitMetadataDictionaries();
    CompareWithExiv2(
        state, CanonPictures(), [](const QStringList& paths) { ExifInfoPass(paths); }, 3.0);
}
BENCHMARK(BM_CanonAgainstExiv2)->MinTime(1.0)->Unit(benchmark::kMillisecond);
#endif

// 1,000 picture files made from the samples, for the quick constructor.
class ThousandFiles
{
public:
    ThousandFiles()
    {
        const QStringList samples = SampleJpegs();
        for (int i = 0; i < 1000 && !samples.isEmpty(); ++i) {
            const QString target =
                m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar(u'0')));
            QFile::copy(samples[i % samples.size()], target);
            m_paths << target;
        }
    }
    const QStringList& Paths() const { return m_paths; }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
};

void BM_ExifInfoQuick1000Files(benchmark::State& state)
{
    InitMetadataDictionaries();
    static const ThousandFiles files;
    for (auto _ : state) {
        for (const QString& path : files.Paths()) {
            CExifInfo info(path, true);
            benchmark::DoNotOptimize(info.GroupMap(GROUP_STANDARD)->size());
        }
    }
    state.SetItemsProcessed(state.iterations() * files.Paths().size());
}
BENCHMARK(BM_ExifInfoQuick1000Files)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> task = FreshProcessTask(argc, argv);
    if (!task.empty())
        return task[0] == "startup" ? PrintFreshProcessFigure(StartupMs()) : 1;
    std::vector<BenchGoal> goals = {
        {"start-up dictionaries and lens tables, in a fresh process",
         GoalCounter("BM_StartupDictionariesAndLensTables", "startup_ms"), "ms", BenchGoal::kBelow,
         2},
    };
#ifdef ORVANTA_WITH_EXIV2
    goals.push_back({"Canon pictures, times as fast as libexiv2",
                     GoalCounter("BM_CanonAgainstExiv2", "times_faster"), "x", BenchGoal::kAtLeast,
                     3});
#endif
    return RunBenchmarksThenGoals<NoApplication>(argc, argv, goals);
}
