// Loading a folder of 10,000 picture files into the photo list (listing,
// filter, natural sort) against a plain listing sorted by bytes, and the cost
// of one next-picture step through the whole list.
#include "browser/PhotoList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 10000;
std::unique_ptr<QTemporaryDir> g_folder;

// Camera-style names in three series, a RAW twin for some, and a few files
// that are no pictures.
void CreateFolder()
{
    g_folder = std::make_unique<QTemporaryDir>();
    const QString path = g_folder->path();
    int made = 0;
    for (int i = 1; made < kPictures; ++i) {
        QStringList names = {QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("DSC%1.jpg").arg(i, 5, 10, QLatin1Char('0'))};
        if (i % 4 == 0)
            names << QStringLiteral("IMG_%1.CR2").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            names << QStringLiteral("旅行 %1.png").arg(i);
        for (const QString& name : names) {
            if (made == kPictures)
                break;
            QFile file(path + u'/' + name);
            file.open(QIODevice::WriteOnly);
            ++made;
        }
        if (i % 50 == 0)
            QFile(path + QStringLiteral("/notes%1.txt").arg(i)).open(QIODevice::WriteOnly);
    }
}

void BM_PlainListingSorted(benchmark::State& state)
{
    const std::string folder = QFile::encodeName(g_folder->path()).toStdString();
    for (auto _ : state) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PlainListingSorted)->Unit(benchmark::kMillisecond);

void BM_PhotoListLoad(benchmark::State& state)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(g_folder->path());
    for (auto _ : state) {
        const bool loaded = list.Load();
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["entries"] = list.GetCount();
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PhotoListLoad)->Unit(benchmark::kMillisecond);

// One step per item: the time per item is the time of one next-picture call
// (the file-existence test included).
void BM_NextPictureThroughTheList(benchmark::State& state)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(g_folder->path());
    list.Load();
    const int count = list.GetCount();
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        list.SetCurrent(1);
        for (int i = 1; i < steps; ++i)
            benchmark::DoNotOptimize(list.GoNext());
    }
    state.counters["entries"] = count;
    state.SetItemsProcessed(state.iterations() * (steps - 1));
}
BENCHMARK(BM_NextPictureThroughTheList)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(kPictures)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    CreateFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_folder.reset();
    return 0;
}
