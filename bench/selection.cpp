// The jump dialog's list fill and the complex selection by time over a folder
// of 10,000 pictures. The fill (a row per picture from its name and its file's
// date, as the list's worker makes them) is compared in the same run with
// reading the dates of the same folder with `exiftool -fast`; the goal is at
// least 20 times faster. The selection by time distance walks all 10,000
// shots (one minute apart, so one chain) with their times already read, as
// the dialog holds them after its first use; the goal is under 10 ms.
#include "../tests/support/ExifJpeg.h"
#include "GoalsBenchMain.h"
#include "browser/CheckListRows.h"
#include "browser/ComplexSelect.h"
#include "browser/PhotoList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kPictures = 10000;
std::unique_ptr<QTemporaryDir> g_folder;
QStringList g_names;
QStringList g_exts;

// One small JPEG, written 10,000 times with its own date taken.
void CreateFolder()
{
    g_folder = std::make_unique<QTemporaryDir>();
    const QString path = g_folder->path();
    const QString first = path + QStringLiteral("/first.jpg");
    testing_support::WriteExifJpeg(first, {});
    QFile source(first);
    source.open(QIODevice::ReadOnly);
    const QByteArray plain = source.readAll();
    source.close();
    QFile::remove(first);
    for (int i = 0; i < kPictures; ++i) {
        const int minutes = i; // one shot a minute
        const QByteArray taken = QStringLiteral("2008:05:%1 %2:%3:00")
                                     .arg(1 + minutes / 1440, 2, 10, QChar(u'0'))
                                     .arg(minutes / 60 % 24, 2, 10, QChar(u'0'))
                                     .arg(minutes % 60, 2, 10, QChar(u'0'))
                                     .toLatin1();
        const QString name = QStringLiteral("2008-05-01+%1").arg(i + 1, 5, 10, QChar(u'0'));
        QFile file(path + u'/' + name + QStringLiteral(".jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(plain.left(2) + testing_support::ExifSegment(taken) + plain.mid(2));
        g_names << name;
        g_exts << QStringLiteral("jpg");
    }
}

void BM_CheckListFill(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<CheckListRow> rows;
        rows.reserve(kPictures);
        for (int i = 0; i < kPictures; ++i) {
            CheckListRow row;
            if (BuildCheckListRow(g_folder->path(), g_names[i], g_exts[i], i + 1, row))
                rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_ExifToolFastDates(benchmark::State& state)
{
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty()) {
        state.SkipWithError("exiftool is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.start(exiftool, {QStringLiteral("-fast"), QStringLiteral("-DateTimeOriginal"),
                                 QStringLiteral("-s3"), g_folder->path()});
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput().size());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_SelectByTimeDistance(benchmark::State& state)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(g_folder->path());
    list.Load();
    list.SetCurrent(kPictures / 2);
    const CPhotoList::Contents contents = list.GetContents();
    CPictureFacts facts(contents.folder, contents.baseNames, contents.exts);
    for (int i = 1; i <= kPictures; ++i)
        facts.ShootingTime(i);
    CComplexSelect select(list, facts);
    ComplexSelectParams params;
    params.mode = complex_select::kModeByTime;
    params.relation = complex_select::kRelationReselect;
    params.minutes = 15;
    for (auto _ : state)
        select.Apply(params);
    if (list.GetSelectedCount() != kPictures)
        state.SkipWithError("the chain did not take every shot");
    state.SetItemsProcessed(state.iterations() * kPictures);
}

} // namespace

BENCHMARK(BM_CheckListFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExifToolFastDates)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectByTimeDistance)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CreateFolder();
    const int status = RunBenchmarksAndCheckGoals({
        {"list fill, times as fast as exiftool -fast",
         GoalRatio(GoalMs("BM_ExifToolFastDates"), GoalMs("BM_CheckListFill")), "x",
         BenchGoal::kAtLeast, 20},
        {"selection by time distance over 10,000 shots", GoalMs("BM_SelectByTimeDistance"), "ms",
         BenchGoal::kBelow, 10},
    });
    benchmark::Shutdown();
    g_folder.reset();
    return status;
}
