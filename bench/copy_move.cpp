// Copying and moving pictures through the copy and move dialog's own run
// (OK pressed on "拷贝" or "转移" over all pictures of the list), 500 and
// 1,000 pictures, each with an XMP sidecar and a "PS" backup copy, between
// two folders of one file system, against the same files copied with
// cp -a followed by sync -f (the copies on disk, as the dialog has them when
// it counts a picture done) and moved with mv, in the same run. Each round
// times the dialog and its peer back to back, after a sync of their own, so
// that both meet the same machine; the ratio printed is the median of the
// rounds. Goals: copy <= 1.2x cp -a + sync, move <= 1.2x mv; the growth with
// twice the work is printed beside (linear is 2.0).
#include "WidgetBenchMain.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "batch/ui/CopyMoveDlg.h"
#include "browser/PhotoList.h"
#include "platform/SafeWrite.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Album
{
    QTemporaryDir dir;
    QString source;
    QStringList names;
    QString error;
};

// A folder of count distinct camera-like JPEG files (a real picture with a
// different tail each), their sidecars and backups.
Album& TheAlbum(int count)
{
    static std::map<int, std::unique_ptr<Album>> albums;
    std::unique_ptr<Album>& slot = albums[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Album>();
    Album& in = *slot;
    QFile sample(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"));
    if (!sample.open(QIODevice::ReadOnly)) {
        in.error = QStringLiteral("no sample picture (tests/data/DSCN0010.jpg)");
        return in;
    }
    const QByteArray bytes = sample.readAll();
    in.source = in.dir.filePath(QStringLiteral("source"));
    QDir().mkpath(in.source + QStringLiteral("/PS"));
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray tail = QByteArray::number(i);
        auto write = [&](const QString& name, const QByteArray& data) {
            QFile file(in.source + u'/' + name);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        if (!write(title + QStringLiteral(".jpg"), bytes + tail) ||
            !write(title + QStringLiteral(".xmp"), "<x:xmpmeta>" + tail + "</x:xmpmeta>") ||
            !write(QStringLiteral("PS/") + title + QStringLiteral(".jpg"), bytes + tail)) {
            in.error = QStringLiteral("cannot write the inputs");
            return in;
        }
        in.names << title + QStringLiteral(".jpg");
    }
    return in;
}

bool RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Nothing left dirty from what came before: each timed run syncs its own.
void Settle(const QString& folder)
{
    platform::SyncFileSystem(folder);
}

// The dialog's run (OK pressed) over every picture of folder into target:
// the pictures it handled, and in seconds the time from OK to the end of
// the run. The list is the main dialog's, read before.
int RunDialog(const QString& folder, const QString& target, bool move, double* seconds)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(folder);
    if (!list.Load())
        return -1;
    CCopyMoveDlg::SetHost([&list, &folder] {
        CopyMoveHost host;
        host.list = &list;
        host.currentFolder = folder;
        return host;
    });
    int done = -1;
    {
        CCopyMoveDlg dialog(nullptr, target, false);
        qobject_cast<QAbstractButton*>(
            FindDlgItem(&dialog, move ? CCopyMoveDlg::IDC_MOVE : CCopyMoveDlg::IDC_COPY))
            ->setChecked(true);
        qobject_cast<QAbstractButton*>(FindDlgItem(&dialog, kIdScopeAll))->setChecked(true);
        QElapsedTimer timer;
        timer.start();
        dialog.accept();
        *seconds = double(timer.nsecsElapsed()) / 1e9;
        done = dialog.GetSummary().done;
    }
    CCopyMoveDlg::SetHost({});
    return done;
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rounds of one repetition: the dialog's time, its peer's, and the
// ratio of each round; their medians are the repetition's figures.
struct Pairs
{
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios;

    void Report(benchmark::State& state) const
    {
        if (ratios.empty())
            return;
        state.counters["dialog_ms"] = Median(ours) * 1000;
        state.counters["peer_ms"] = Median(peer) * 1000;
        state.counters["ratio"] = Median(ratios);
    }
};

void BM_Copy(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count);
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (!in.error.isEmpty() || cp.isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "no cp" : in.error.toStdString().c_str());
        return;
    }
    Pairs pairs;
    int run = 0;
    for (auto _ : state) {
        const QString ours = in.dir.filePath(QStringLiteral("copy%1").arg(run));
        const QString theirs = in.dir.filePath(QStringLiteral("cp%1").arg(run++));
        QDir().mkpath(ours);
        QDir().mkpath(theirs);
        Settle(in.source);
        double a = 0;
        if (RunDialog(in.source, ours, false, &a) != count)
            state.SkipWithError("the dialog did not copy every picture");
        Settle(in.source);
        QElapsedTimer timer;
        timer.start();
        if (!RunTool(cp, {QStringLiteral("-a"), in.source + QStringLiteral("/."), theirs}) ||
            !RunTool(QStringLiteral("sync"), {QStringLiteral("-f"), theirs}))
            state.SkipWithError("cp or sync failed");
        const double b = Seconds(timer);
        pairs.ours.push_back(a);
        pairs.peer.push_back(b);
        pairs.ratios.push_back(a / b);
        state.PauseTiming();
        QDir(ours).removeRecursively();
        QDir(theirs).removeRecursively();
        state.ResumeTiming();
    }
    pairs.Report(state);
}

// Moves go from the album to a second folder and back, the dialog and mv
// in turn over the same files.
void BM_Move(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count);
    const QString mv = QStandardPaths::findExecutable(QStringLiteral("mv"));
    if (!in.error.isEmpty() || mv.isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "no mv" : in.error.toStdString().c_str());
        return;
    }
    const QString other = in.dir.filePath(QStringLiteral("moved"));
    QDir().mkpath(other + QStringLiteral("/PS"));
    // mv of the same files: the pictures and sidecars, then the backups.
    auto arguments = [&](const QString& from, const QString& to, bool backups) {
        QStringList args = {QStringLiteral("-t"), backups ? to + QStringLiteral("/PS") : to};
        for (const QString& name : in.names) {
            if (backups) {
                args << from + QStringLiteral("/PS/") + name;
            } else {
                args << from + u'/' + name;
                args << from + u'/' + name.chopped(4) + QStringLiteral(".xmp");
            }
        }
        return args;
    };
    Pairs pairs;
    for (auto _ : state) {
        Settle(in.source);
        double a = 0;
        if (RunDialog(in.source, other, true, &a) != count)
            state.SkipWithError("the dialog did not move every picture");
        Settle(in.source);
        QElapsedTimer timer;
        timer.start();
        if (!RunTool(mv, arguments(other, in.source, false)) ||
            !RunTool(mv, arguments(other, in.source, true)))
            state.SkipWithError("mv failed");
        const double b = Seconds(timer);
        pairs.ours.push_back(a);
        pairs.peer.push_back(b);
        pairs.ratios.push_back(a / b);
    }
    pairs.Report(state);
}

BENCHMARK(BM_Copy)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_Move)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Each count against its peer in the same rounds (goal: at most 1.2x), and
// the growth from 500 to 1,000 pictures of both.
std::vector<BenchGoal> Goals()
{
    const struct
    {
        const char* what;
        const char* run;
        const char* peer;
    } rows[] = {{"copy", "BM_Copy", "cp -a + sync"}, {"move", "BM_Move", "mv"}};
    std::vector<BenchGoal> goals;
    for (const auto& row : rows) {
        const std::string run = row.run;
        for (int count : {500, 1000}) {
            goals.push_back({std::string(row.what) + " " + std::to_string(count) +
                                 " pictures, the dialog against " + row.peer +
                                 " (median of its rounds)",
                             GoalCounter(run + "/" + std::to_string(count), "ratio"), "x",
                             BenchGoal::kAtMost, 1.2});
        }
        for (const char* side : {"dialog_ms", "peer_ms"}) {
            goals.push_back(
                {std::string(row.what) + " growth from 500 to 1,000 pictures, " +
                     (side == std::string("dialog_ms") ? "the dialog" : row.peer),
                 GoalRatio(GoalCounter(run + "/1000", side), GoalCounter(run + "/500", side)), "x",
                 BenchGoal::kNone, 0, "linear is 2.00x"});
        }
    }
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Goals());
}
