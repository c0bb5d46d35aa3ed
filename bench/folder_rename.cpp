// Renaming a folder of 1,000 pictures by shooting time: reading each
// picture's date, renaming every picture with its sound note through a
// temporary name (a tenth of them already carry formatted names) and
// re-reading the list. Goal: under 1 s for the 1,000 files.
#include "GoalsBenchMain.h"
#include "batch/FolderRename.h"
#include "browser/PhotoList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPictures = 1000;

QByteArray ReadSample()
{
    QFile file(QStringLiteral(ORVANTA_TEST_DATA_DIR "/Nikon.jpg"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Small JPEGs with their shooting times spread over 25 days; every tenth
// already has a formatted name, every seventh a sound note.
std::unique_ptr<QTemporaryDir> CreateFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QByteArray sample = ReadSample();
    for (int i = 0; i < kPictures; ++i) {
        const COleDateTime time(2009, 3, 1 + i % 25, 10, 59 - i / 25, 0);
        QByteArray bytes = sample;
        bytes.replace("2001:08:01 12:57:23", time.Format(u"%Y:%m:%d %H:%M:%S").toLatin1());
        const QString title =
            i % 10 == 3 ? QStringLiteral("2001-01-01+%1（s：d）").arg(i, 4, 10, QLatin1Char('0'))
                        : QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        Write(dir->filePath(title + QStringLiteral(".jpg")), bytes);
        if (i % 7 == 0)
            Write(dir->filePath(title + QStringLiteral(".wav")), "sound");
    }
    return dir;
}

void BM_RenameFolderByDate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto dir = CreateFolder();
        CPhotoList list;
        list.SetPictureFilter();
        list.WatchFolder(dir->path());
        list.Load();
        CRenameParams params;
        params.list = &list;
        CRenameReport report;
        state.ResumeTiming();
        RenameFolderByDate(params, nullptr, &report);
        if (report.renamed != kPictures)
            state.SkipWithError("not every picture was renamed");
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_RenameFolderByDate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<NoApplication>(
        argc, argv,
        {{"renaming 1,000 pictures by shooting time", GoalMs("BM_RenameFolderByDate"), "ms",
          BenchGoal::kBelow, 1000}});
}
