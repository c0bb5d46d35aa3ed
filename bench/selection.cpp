// The jump dialog's list fill and the complex selection by time over a folder
// of 10,000 pictures. The fill (a row per picture from its name and its file's
// date, as the list's worker makes them: a file status each, no file content
// read) is compared in alternating rounds of one run with find printing the
// same folder's names and last-write dates, the same work in a program of its
// own; the goal is no slower. The selection by time distance walks all 10,000
// shots (one minute apart, so one chain) with their times already read, as
// the dialog holds them after its first use; the goal is under 10 ms.
#include "../tests/support/ExifJpeg.h"
#include "GoalsBenchMain.h"
#include "SameRunRounds.h"
#include "browser/CheckListRows.h"
#include "browser/ComplexSelect.h"
#include "browser/PhotoList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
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

// The rows of the whole folder: milliseconds.
double FillCheckList()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<CheckListRow> rows;
    rows.reserve(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        CheckListRow row;
        if (BuildCheckListRow(g_folder->path(), g_names[i], g_exts[i], i + 1, row))
            rows.push_back(std::move(row));
    }
    benchmark::DoNotOptimize(rows.data());
    return int(rows.size()) == kPictures ? double(clock.nsecsElapsed()) / 1e6 : std::nan("");
}

// find doing the list's work on the same folder: each file's name and its
// last-write date as text, a file status read for each.
double FindNamesAndDates(const QString& find)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(find, {g_folder->path(), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                         QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                         QStringLiteral("%f %Ty-%Tm-%Td\\n")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return std::nan("");
    const QByteArray out = process.readAllStandardOutput();
    benchmark::DoNotOptimize(out.size());
    return out.count('\n') == kPictures ? double(clock.nsecsElapsed()) / 1e6 : std::nan("");
}

void BM_CheckListFillAgainstFind(benchmark::State& state)
{
    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    if (find.isEmpty()) {
        state.SkipWithError("find is not installed");
        return;
    }
    TimeInRounds(state,
                 {{"fill", FillCheckList}, {"find", [&] { return FindNamesAndDates(find); }}});
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_SelectByTimeDistance(benchmark::State& state)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(g_folder->path());
    list.Load();
    list.SetCurrent(kPictures / 2);
    CPictureFacts facts(list);
    for (int i = 1; i <= kPictures; ++i)
        facts.ShootingTime(list.GetFilePath(i));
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

BENCHMARK(BM_CheckListFillAgainstFind)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(BM_SelectByTimeDistance)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CreateFolder();
    const int status = RunBenchmarksAndCheckGoals({
        {"list fill against find listing the same names and dates, in the same rounds",
         GoalCounter("BM_CheckListFillAgainstFind", "over_find"), "x", BenchGoal::kAtMost, 1.0},
        {"selection by time distance over 10,000 shots", GoalMs("BM_SelectByTimeDistance"), "ms",
         BenchGoal::kBelow, 10},
    });
    benchmark::Shutdown();
    g_folder.reset();
    return status;
}
