// Camera RAW files: the metadata walk and the metadata object of each RAW
// sample (goal: under 5 ms a file); the preview from the embedded thumbnail
// against LibRaw's own thumbnail extraction in the same run (goal: within
// 1.2x); and the full decode of the complete sample at each demosaic quality,
// with the peak memory it took.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/RawMetadataWalk.h"
#include "metadata/xImageRAW.h"

#include "BenchInputs.h"
#include "GoalsBenchMain.h"
#include "ProcessMemory.h"

#include <libraw/libraw.h>

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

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

// Our preview: the file, the walk, the identification, the embedded
// thumbnail decoded into a picture.
void BM_PreviewAdapter(benchmark::State& state)
{
    const QString path = Sample("CRW.CRW");
    QSize size;
    for (auto _ : state) {
        CxImageRAW raw;
        if (raw.Load(path, true, false) != CxImageRAW::kDecoded)
            state.SkipWithError("preview failed");
        size = raw.Image().size();
    }
    state.counters["width"] = size.width();
}
BENCHMARK(BM_PreviewAdapter)->Unit(benchmark::kMillisecond);

// LibRaw's own extraction of the same thumbnail (open, unpack, memory copy).
void BM_PreviewLibRawExtract(benchmark::State& state)
{
    const std::string path = QFile::encodeName(Sample("CRW.CRW")).toStdString();
    for (auto _ : state) {
        LibRaw decoder;
        if (decoder.open_file(path.c_str()) != LIBRAW_SUCCESS ||
            decoder.unpack_thumb() != LIBRAW_SUCCESS)
            state.SkipWithError("LibRaw failed");
        int error = 0;
        libraw_processed_image_t* thumb = decoder.dcraw_make_mem_thumb(&error);
        benchmark::DoNotOptimize(thumb);
        LibRaw::dcraw_clear_mem(thumb);
    }
}
BENCHMARK(BM_PreviewLibRawExtract)->Unit(benchmark::kMillisecond);

// The same extraction with the thumbnail decoded by the same JPEG decoder, so
// that both sides end with a picture.
void BM_PreviewLibRawExtractAndDecode(benchmark::State& state)
{
    const std::string path = QFile::encodeName(Sample("CRW.CRW")).toStdString();
    QSize size;
    for (auto _ : state) {
        LibRaw decoder;
        if (decoder.open_file(path.c_str()) != LIBRAW_SUCCESS ||
            decoder.unpack_thumb() != LIBRAW_SUCCESS)
            state.SkipWithError("LibRaw failed");
        int error = 0;
        libraw_processed_image_t* thumb = decoder.dcraw_make_mem_thumb(&error);
        const QImage image = jpeg_codec::Decode(QByteArray::fromRawData(
            reinterpret_cast<const char*>(thumb->data), qsizetype(thumb->data_size)));
        size = image.size();
        LibRaw::dcraw_clear_mem(thumb);
    }
    state.counters["width"] = size.width();
}
BENCHMARK(BM_PreviewLibRawExtractAndDecode)->Unit(benchmark::kMillisecond);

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
    goals.push_back(
        {"preview against LibRaw's extraction with the thumbnail decoded",
         GoalRatio(GoalMs("BM_PreviewAdapter"), GoalMs("BM_PreviewLibRawExtractAndDecode")), "x",
         BenchGoal::kAtMost, 1.2});
    goals.push_back({"preview against LibRaw's extraction alone",
                     GoalRatio(GoalMs("BM_PreviewAdapter"), GoalMs("BM_PreviewLibRawExtract")), "x",
                     BenchGoal::kNone, 0});
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<NoApplication>(argc, argv, Goals());
}
