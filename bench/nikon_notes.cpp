// Nikon pictures: building the metadata object of each Nikon picture of the
// test data (path constructor, full mode, maker note decoded with its
// enciphered blocks) against libexiv2 reading the same files and walking every
// datum in the same run; and every lens of the Nikon lens table looked up.
// Goals: at least 3x faster than libexiv2 with the notes decoded; every lens
// looked up once under 0.2 ms (a binary search each: some 40 us). The table
// is constant, so nothing is built at start-up; the start-up's tables
// together are measured by bench_metadata in a fresh process.

#include "makernotes/LensTables.h"
#include "makernotes/MetadataDictionaries.h"
#include "makernotes/NikonMakerNote.h"
#include "metadata/ExifInfo.h"

#include "BenchInputs.h"
#include "GoalsBenchMain.h"
#include "MakerNotePass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#ifdef ORVANTA_WITH_EXIV2
#include "Exiv2Walk.h"
#endif

#include <string>
#include <string_view>
#include <vector>

namespace {

// Every picture of the test data with a Nikon maker note.
QStringList NikonPictures()
{
    return BenchInputs({"32-lens_data.jpeg", "DSCN0010.jpg", "Nikon.jpg", "Nikon.nef",
                        "NikonD2Hs.jpg", "NikonD70.jpg", "nikon-e950.jpg",
                        "nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng"});
}

void BM_NikonExifInfoFull(benchmark::State& state)
{
    InitMetadataDictionaries();
    const QStringList paths = NikonPictures();
    std::size_t rows = 0;
    for (auto _ : state)
        rows += MakerNotePass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["note rows/iter"] = double(rows) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_NikonExifInfoFull)->Unit(benchmark::kMillisecond);

// One picture of the list at a time, to tell which kind of file costs most.
void BM_NikonExifInfoOne(benchmark::State& state)
{
    InitMetadataDictionaries();
    const QString path = NikonPictures().value(int(state.range(0)));
    for (auto _ : state) {
        CExifInfo info(path, false);
        benchmark::DoNotOptimize(info.IsLoaded());
    }
    state.SetLabel(QFileInfo(path).fileName().left(24).toStdString());
}
BENCHMARK(BM_NikonExifInfoOne)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

#ifdef ORVANTA_WITH_EXIV2
void BM_NikonExiv2ReadAndIterate(benchmark::State& state)
{
    Exiv2ReadAndIterate(state, NikonPictures());
}
BENCHMARK(BM_NikonExiv2ReadAndIterate)->Unit(benchmark::kMillisecond);

// Goal: every Nikon picture at least 3x faster than libexiv2, in the same run.
void BM_NikonAgainstExiv2(benchmark::State& state)
{
    InitMetadataDictionaries();
    CompareWithExiv2(
        state, NikonPictures(), [](const QStringList& paths) { MakerNotePass(paths); }, 3.0);
}
BENCHMARK(BM_NikonAgainstExiv2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_NikonExiv2One(benchmark::State& state)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    const QString path = NikonPictures().value(int(state.range(0)));
    const std::string file = QFile::encodeName(path).toStdString();
    for (auto _ : state) {
        try {
            auto image = Exiv2::ImageFactory::open(file);
            image->readMetadata();
            for (const auto& datum : image->exifData())
                benchmark::DoNotOptimize(datum.toString());
            for (const auto& datum : image->xmpData())
                benchmark::DoNotOptimize(datum.toString());
        } catch (const Exiv2::AnyError&) {
        }
    }
    state.SetLabel(QFileInfo(path).fileName().left(24).toStdString());
}
BENCHMARK(BM_NikonExiv2One)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
#endif

// The Nikon lens table is constant: every lens of it looked up once by its
// key as the lens data spells it.
void BM_NikonLensTableLookups(benchmark::State& state)
{
    std::vector<QString> keys;
    for (const LensName<std::string_view>& lens : NikonLensNames())
        keys.push_back(QString::fromLatin1(lens.key.data(), qsizetype(lens.key.size())));
    for (auto _ : state)
        for (const QString& key : keys)
            benchmark::DoNotOptimize(FindNikonLens(key));
    state.counters["lenses"] = double(keys.size());
}
BENCHMARK(BM_NikonLensTableLookups)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::vector<BenchGoal> goals = {
        {"Nikon lens table, every lens looked up once", GoalMs("BM_NikonLensTableLookups"), "ms",
         BenchGoal::kBelow, 0.2},
    };
#ifdef ORVANTA_WITH_EXIV2
    goals.push_back({"Nikon pictures, times as fast as libexiv2",
                     GoalCounter("BM_NikonAgainstExiv2", "times_faster"), "x", BenchGoal::kAtLeast,
                     3});
#endif
    return RunBenchmarksThenGoals<NoApplication>(argc, argv, goals);
}
