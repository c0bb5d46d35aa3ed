// Camera RAW files: the metadata walk and the metadata object of each RAW
// sample (goal: under 5 ms a file); the preview from the embedded thumbnail
// against LibRaw's own thumbnail extraction in alternating rounds of one run
// (goal: within 1.2x); and the full decode of the complete sample at each demosaic quality,
// with the peak memory it took.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/RawMetadataWalk.h"
#include "metadata/xImageRAW.h"

#include "BenchInputs.h"
#include "GoalsBenchMain.h"
#include "ProcessMemory.h"
#include "SameRunRounds.h"

#include <libraw/libraw.h>

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

QString Sample(const char* name)
{
    return BenchInput(name);
}

const char* const kRawSamples[] = {
    "CRW.CRW",
    "CanonRaw.cr2",
    "CanonRaw.crw",
    "DNG.dng",
    "FujiFilm.raf",
    "Minolta.mrw",
    "Nikon.nef",
    "Panasonic.rw2",
    "KyoceraRaw.raw",
    "sony_alpha_a7iii_raw_image.ARW",
    "nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng",
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::span<const std::byte> BytesOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

// The walk alone, over bytes already in memory.
void BM_Walk(benchmark::State& state, const char* name)
{
    const QByteArray bytes = ReadAll(Sample(name));
    std::size_t records = 0;
    for (auto _ : state) {
        RawMetadataCapture capture;
        RawMetadataWalk walk(BytesOf(bytes), capture);
        walk.Run();
        records = capture.m_pExifTags->size() + capture.m_pGpsTags->size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
}

// What a look-up of a RAW file's metadata by path costs: reading the file,
// the walk, the decoder's identification, and the metadata object with its
// texts (maker note, ICC, XMP, IPTC included).
void BM_WalkAndMetadata(benchmark::State& state, const char* name)
{
    InitMetadataDictionaries();
    const QString path = Sample(name);
    std::size_t texts = 0;
    for (auto _ : state) {
        CExifInfo info(path, false);
        texts = info.GroupMap(GROUP_STANDARD)->size() + info.GroupMap(GROUP_MAKERNOTE)->size() +
                info.GroupMap(GROUP_ICC)->size();
        benchmark::DoNotOptimize(info.IsLoaded());
    }
    state.counters["texts"] = double(texts);
}

// Registered first: the full decodes below fix the allocator's mapping
// threshold for their memory figures, which would make every later
// allocation of a decoder object a fresh mapping.
const bool g_registered = [] {
    for (const char* name : kRawSamples) {
        benchmark::RegisterBenchmark((std::string("BM_Walk/") + name).c_str(), BM_Walk, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_WalkAndMetadata/") + name).c_str(),
                                     BM_WalkAndMetadata, name)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// Our preview (the file, the walk, the identification, the embedded
// thumbnail decoded into a picture) against LibRaw's own extraction of the
// same thumbnail (open, unpack, memory copy), alone and with the thumbnail
// decoded by the same JPEG decoder, so that both sides end with a picture:
// the three in turn in each round, each timed over a few previews.
void BM_PreviewAgainstLibRaw(benchmark::State& state)
{
    constexpr int kPreviews = 20;
    const QString path = Sample("CRW.CRW");
    const std::string file = QFile::encodeName(path).toStdString();
    const auto timed = [](const auto& preview) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPreviews; ++i) {
            if (!preview())
                return std::nan("");
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() /
               kPreviews;
    };
    const auto ours = [&] {
        CxImageRAW raw;
        return raw.Load(path, true, false) == CxImageRAW::kDecoded && !raw.Image().isNull();
    };
    const auto libRaw = [&](bool decode) {
        LibRaw decoder;
        if (decoder.open_file(file.c_str()) != LIBRAW_SUCCESS ||
            decoder.unpack_thumb() != LIBRAW_SUCCESS)
            return false;
        int error = 0;
        libraw_processed_image_t* thumb = decoder.dcraw_make_mem_thumb(&error);
        if (!thumb)
            return false;
        bool made = true;
        if (decode)
            made = !jpeg_codec::Decode(
                        QByteArray::fromRawData(reinterpret_cast<const char*>(thumb->data),
                                                qsizetype(thumb->data_size)))
                        .isNull();
        LibRaw::dcraw_clear_mem(thumb);
        return made;
    };
    TimeInRounds(state, {{"ours", [&] { return timed(ours); }},
                         {"libraw_decoded", [&] { return timed([&] { return libRaw(true); }); }},
                         {"libraw", [&] { return timed([&] { return libRaw(false); }); }}});
}
BENCHMARK(BM_PreviewAgainstLibRaw)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// Gives freed memory back and starts a new peak. Large blocks are mapped at a
// fixed threshold, so that the memory of one decode goes back when it is freed
// and the next decode's peak is its own.
void ResetPeak()
{
    static const bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)fixedThreshold;
    malloc_trim(0);
    ResetResidentPeak();
}

// The full decode at one demosaic quality; peak_MB is the most memory the
// decode held above what the process held before it.
void BM_FullDecode(benchmark::State& state)
{
    const QString path = Sample("CRW.CRW");
    const int quality = int(state.range(0));
    long peak = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = ProcessStatusKb("VmRSS:");
        CxImageRAW raw;
        raw.SetQuality(quality);
        if (raw.Load(path, false, false) != CxImageRAW::kDecoded)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(raw.Image().constBits());
        peak = std::max(peak, ProcessStatusKb("VmHWM:") - before);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.SetLabel(quality == 0 ? "linear" : quality == 1 ? "VNG" : quality == 2 ? "PPG" : "AHD");
}
BENCHMARK(BM_FullDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each RAW sample's metadata under 5 ms; the preview within 1.2x of LibRaw's
// extraction with the thumbnail decoded, as ours ends with a picture too.
std::vector<BenchGoal> Goals()
{
    std::vector<BenchGoal> goals;
    for (const char* name : kRawSamples)
        goals.push_back({std::string("walk and metadata of ") + name,
                         GoalMs(std::string("BM_WalkAndMetadata/") + name), "ms", BenchGoal::kBelow,
                         5});
    goals.push_back({"preview against LibRaw's extraction with the thumbnail decoded, in the "
                     "same rounds",
                     GoalCounter("BM_PreviewAgainstLibRaw", "over_libraw_decoded"), "x",
                     BenchGoal::kAtMost, 1.2});
    goals.push_back({"preview against LibRaw's extraction alone, in the same rounds",
                     GoalCounter("BM_PreviewAgainstLibRaw", "over_libraw"), "x", BenchGoal::kNone,
                     0});
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<NoApplication>(argc, argv, Goals());
}
