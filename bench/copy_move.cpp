// Copying and moving pictures through the copy and move dialog's own run
// (OK pressed on "拷贝" or "转移" over all pictures of the list), 500 and
// 1,000 pictures, each with an XMP sidecar and a "PS" backup copy, between
// two folders of one file system, against the same files copied with
// cp -a followed by sync -f (the copies on disk, as the dialog has them when
// it counts a picture done) and moved with mv, in the same run. Each round
// times the dialog and its peer back to back, after a sync of their own, the
// one that goes first turning from round to round, so that both meet the same
// machine, on the same one processor; the ratio printed is the median of the
// rounds. Goals: copy <= 1.2x cp -a + sync, move <= 1.2x mv; the growth with
// twice the work is printed beside (linear is 2.0).
#include "PinnedProcessors.h"
#include "SameRunRounds.h"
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
#include <cmath>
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

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Each round copies the album into a new folder by the dialog and by cp -a +
// sync, in turn; each copy goes once the side has been timed.
void BM_Copy(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count);
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (!in.error.isEmpty() || cp.isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "no cp" : in.error.toStdString().c_str());
        return;
    }
    int run = 0;
    const auto target = [&] {
        const QString folder = in.dir.filePath(QStringLiteral("copy%1").arg(run++));
        QDir().mkpath(folder);
        Settle(in.source);
        return folder;
    };
    const auto dialog = [&] {
        const QString folder = target();
        double seconds = 0;
        const bool copied = RunDialog(in.source, folder, false, &seconds) == count;
        QDir(folder).removeRecursively();
        return copied ? seconds * 1000 : std::nan("");
    };
    const auto peer = [&] {
        const QString folder = target();
        QElapsedTimer timer;
        timer.start();
        const bool copied =
            RunTool(cp, {QStringLiteral("-a"), in.source + QStringLiteral("/."), folder}) &&
            RunTool(QStringLiteral("sync"), {QStringLiteral("-f"), folder});
        const double ms = Ms(timer);
        QDir(folder).removeRecursively();
        return copied ? ms : std::nan("");
    };
    // The processors of a virtual machine may run at different speeds: a
    // side's figure must not hang on the one the scheduler gave it, and a
    // thread the dialog keeps beside its run (the folder tree's watch)
    // counts as its work.
    const PinnedProcessors one(1);
    TimeInRounds(state, {{"dialog", dialog}, {"cp", peer}});
}

// The same files move between the album and a second folder, the dialog and
// mv in turn, each from where the one before left them; which side goes
// first, and so which way, turns from round to round.
void BM_Move(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count);
    const QString mv = QStandardPaths::findExecutable(QStringLiteral("mv"));
    if (!in.error.isEmpty() || mv.isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "no mv" : in.error.toStdString().c_str());
        return;
    }
    QString here = in.source;
    QString there = in.dir.filePath(QStringLiteral("moved"));
    QDir().mkpath(there + QStringLiteral("/PS"));
    // mv of the same files: the pictures and sidecars, then the backups.
    const auto arguments = [&](bool backups) {
        QStringList args = {QStringLiteral("-t"), backups ? there + QStringLiteral("/PS") : there};
        for (const QString& name : in.names) {
            if (backups) {
                args << here + QStringLiteral("/PS/") + name;
            } else {
                args << here + u'/' + name;
                args << here + u'/' + name.chopped(4) + QStringLiteral(".xmp");
            }
        }
        return args;
    };
    const auto dialog = [&] {
        Settle(here);
        double seconds = 0;
        const bool moved = RunDialog(here, there, true, &seconds) == count;
        std::swap(here, there);
        return moved ? seconds * 1000 : std::nan("");
    };
    const auto peer = [&] {
        QDir().mkpath(there + QStringLiteral("/PS"));
        Settle(here);
        QElapsedTimer timer;
        timer.start();
        const bool moved = RunTool(mv, arguments(false)) && RunTool(mv, arguments(true));
        const double ms = Ms(timer);
        std::swap(here, there);
        return moved ? ms : std::nan("");
    };
    const PinnedProcessors one(1);
    TimeInRounds(state, {{"dialog", dialog}, {"mv", peer}});
}

BENCHMARK(BM_Copy)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
// A move round takes a tenth of a second: more of them steady the median.
BENCHMARK(BM_Move)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

// Each count against its peer in the same rounds (goal: at most 1.2x), and
// the growth from 500 to 1,000 pictures of both.
std::vector<BenchGoal> Goals()
{
    const struct
    {
        const char* what;
        const char* run;
        const char* peer;
        const char* side;
    } rows[] = {{"copy", "BM_Copy", "cp -a + sync", "cp"}, {"move", "BM_Move", "mv", "mv"}};
    std::vector<BenchGoal> goals;
    for (const auto& row : rows) {
        const std::string run = row.run;
        const std::string side = row.side;
        for (int count : {500, 1000}) {
            goals.push_back({std::string(row.what) + " " + std::to_string(count) +
                                 " pictures, the dialog against " + row.peer +
                                 " (median of its rounds)",
                             GoalCounter(run + "/" + std::to_string(count), "over_" + side), "x",
                             BenchGoal::kAtMost, 1.2});
        }
        for (const std::string& counter : {std::string("dialog_ms"), side + "_ms"}) {
            goals.push_back(
                {std::string(row.what) + " growth from 500 to 1,000 pictures, " +
                     (counter == "dialog_ms" ? "the dialog" : row.peer),
                 GoalRatio(GoalCounter(run + "/1000", counter), GoalCounter(run + "/500", counter)),
                 "x", BenchGoal::kNone, 0, "linear is 2.00x"});
        }
    }
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Goals());
}
