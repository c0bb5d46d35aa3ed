// Copying and moving pictures through the copy and move dialog's own run
// (OK pressed on "拷贝" or "转移" over all pictures of the list), each picture
// with an XMP sidecar and a "PS" backup copy, between two folders of one
// file system, against the same files copied with cp -a and moved with mv,
// in the same run, on the same one processor. Each round times the dialog and
// its peer back to back, after a sync of their own, the one that goes first
// turning from round to round, so that both meet the same machine; the ratio
// printed is the median of the rounds.
//
// Copies of 500 and 1,000 pictures: the dialog from OK to the end of its run
// (the copies on disk) against cp -a followed by a sync of what it wrote
// (SyncWritten), not of the whole file system, which would flush other
// programs' writes into the peer's time.
//
// Moves of 500 to 20,000 pictures: both sides in processes of their own,
// each timed from the start of its first rename of a file it moves to the end
// of its last (a library preloaded into both, preload/RenameSpan.cpp, tells
// when): the dialog's run in a fresh process of this program, which reads
// the list and makes the dialog first, against the mv processes (pictures
// and sidecars, then the backups, a few thousand files each), whose spans add
// up.
//
// Goals: copy <= 1.2x cp -a + sync, move <= 1.2x mv at every size; the growth
// of both sides from size to size is printed beside.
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
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCopySizes[] = {500, 1000};
constexpr int kMoveSizes[] = {500, 1000, 5000, 20000};

struct Album
{
    QTemporaryDir dir;
    QString source;
    QStringList names;
    QString error;
};

// A folder of count distinct camera-like JPEG files (a real picture with a
// different tail each), their sidecars and backups. A move renames and never
// reads them: its albums are made of a small picture, so that 20,000 of them
// and their copies take no more than some tens of megabytes.
Album& TheAlbum(int count, bool forMove)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Album>> albums;
    std::unique_ptr<Album>& slot = albums[{count, forMove}];
    if (slot)
        return *slot;
    slot = std::make_unique<Album>();
    Album& in = *slot;
    const char* sample = forMove ? "orientation6.jpg" : "DSCN0010.jpg";
    QFile picture(QStringLiteral(ORVANTA_TEST_DATA_DIR "/") + QLatin1String(sample));
    if (!picture.open(QIODevice::ReadOnly)) {
        in.error = QStringLiteral("no sample picture (tests/data/%1)").arg(QLatin1String(sample));
        return in;
    }
    const QByteArray bytes = picture.readAll();
    in.source = in.dir.filePath(QStringLiteral("source"));
    QDir().mkpath(in.source + QStringLiteral("/PS"));
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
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

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the copies under folder need to be on disk, and no more: each file's
// data written out (all started first, then waited for), then the folders
// synced, which on ext4 commits the journal that holds the new files'
// entries and sizes, and flushes the disk's cache once.
bool SyncWritten(const QString& folder)
{
    std::vector<int> files;
    QStringList folders = {folder};
    for (QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            folders << path;
            continue;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        files.push_back(fd);
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    bool ok = true;
    for (const int fd : files) {
        ok = ::sync_file_range(fd, 0, 0,
                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                   SYNC_FILE_RANGE_WAIT_AFTER) == 0 &&
             ok;
        ::close(fd);
    }
    for (const QString& path : folders)
        ok = platform::SyncFolder(path) && ok;
    return ok;
}

// The dialog over every picture of folder into target, OK pressed: the
// pictures it handled. The list is the main dialog's, read before. seconds,
// when given, receives the time from OK to the end of the run.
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
        if (seconds)
            *seconds = double(timer.nsecsElapsed()) / 1e9;
        done = dialog.GetSummary().done;
    }
    CCopyMoveDlg::SetHost({});
    return done;
}

// Each round copies the album into a new folder by the dialog and by cp -a +
// a sync of what it wrote, in turn; each copy goes once the side has been
// timed.
void BM_Copy(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count, false);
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
            SyncWritten(folder);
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

// The preloaded library that tells when a process renamed the files it
// moves (preload/RenameSpan.cpp), and the file it writes that into.
class RenameSpan
{
public:
    RenameSpan() : m_file(m_dir.filePath(QStringLiteral("rename-span"))) {}

    static QString Library() { return QStringLiteral(ORVANTA_RENAME_SPAN_LIBRARY); }

    // The environment of a process timed over its renames of files under
    // folder.
    void Prepare(QProcessEnvironment& env, const QString& folder) const
    {
        QFile::remove(m_file);
        env.insert(QStringLiteral("LD_PRELOAD"), Library());
        env.insert(QStringLiteral("ORVANTA_RENAME_FROM"), folder);
        env.insert(QStringLiteral("ORVANTA_RENAME_SPAN_FILE"), m_file);
    }

    // Milliseconds from the first rename's start to the last one's end of
    // the process prepared so; NaN when it renamed nothing.
    double ReadMs() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return std::nan("");
        const QList<QByteArray> span = file.readAll().simplified().split(' ');
        return span.size() == 2 ? double(span[1].toLongLong() - span[0].toLongLong()) / 1e6
                                : std::nan("");
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

// One mv process over its renames; NaN when it failed or renamed nothing.
double TimeMv(const RenameSpan& span, const QString& mv, const QString& from,
              const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    span.Prepare(env, from);
    process.setProcessEnvironment(env);
    process.start(mv, arguments);
    const bool ok = process.waitForFinished(600000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return ok ? span.ReadMs() : std::nan("");
}

// The dialog's move in a fresh process of this program (the task "move",
// source and target), into which the library was preloaded: the time over
// its renames.
int MoveInThisProcess(const std::vector<std::string>& task)
{
    using Span = void (*)(long long*, long long*);
    const auto span = reinterpret_cast<Span>(::dlsym(RTLD_DEFAULT, "RenameSpanNs"));
    if (task.size() != 3 || !span)
        return 1;
    const QString here = QString::fromStdString(task[1]);
    const QString there = QString::fromStdString(task[2]);
    const int expected = int(QDir(here).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    const int moved = RunDialog(here, there, true, nullptr);
    long long first = 0;
    long long last = 0;
    span(&first, &last);
    if (moved != expected || first == 0)
        return 1;
    return PrintFreshProcessFigure(double(last - first) / 1e6);
}

// The same files move between the album and a second folder, the dialog and
// mv in turn, each from where the one before left them; which side goes
// first, and so which way, turns from round to round.
void BM_Move(benchmark::State& state)
{
    const int count = int(state.range(0));
    Album& in = TheAlbum(count, true);
    const QString mv = QStandardPaths::findExecutable(QStringLiteral("mv"));
    if (!in.error.isEmpty() || mv.isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "no mv" : in.error.toStdString().c_str());
        return;
    }
    if (!QFile::exists(RenameSpan::Library())) {
        state.SkipWithError("no preload/RenameSpan library (build bench_rename_span)");
        return;
    }
    QString here = in.source;
    QString there = in.dir.filePath(QStringLiteral("moved"));
    QDir().mkpath(there + QStringLiteral("/PS"));
    RenameSpan span;
    // mv of the same files: the pictures and sidecars, then the backups, in
    // runs of a few thousand files, as xargs would give them (20,000 pictures
    // pass the size of one command line).
    const auto peerRuns = [&] {
        std::vector<QStringList> runs;
        for (const bool backups : {false, true}) {
            const QString target = backups ? there + QStringLiteral("/PS") : there;
            for (const QString& name : in.names) {
                if (runs.empty() || runs.back().size() >= 4096 || runs.back()[1] != target)
                    runs.push_back({QStringLiteral("-t"), target});
                if (backups) {
                    runs.back() << here + QStringLiteral("/PS/") + name;
                } else {
                    runs.back() << here + u'/' + name;
                    runs.back() << here + u'/' + name.chopped(4) + QStringLiteral(".xmp");
                }
            }
        }
        return runs;
    };
    const auto dialog = [&] {
        Settle(here);
        qputenv("LD_PRELOAD", QFile::encodeName(RenameSpan::Library()));
        qputenv("ORVANTA_RENAME_FROM", QFile::encodeName(here));
        const double ms = MeasureInFreshProcess({"move", here.toStdString(), there.toStdString()});
        qunsetenv("LD_PRELOAD");
        qunsetenv("ORVANTA_RENAME_FROM");
        std::swap(here, there);
        return ms;
    };
    const auto peer = [&] {
        QDir().mkpath(there + QStringLiteral("/PS"));
        Settle(here);
        double ms = 0;
        for (const QStringList& run : peerRuns())
            ms += TimeMv(span, mv, here, run);
        std::swap(here, there);
        return ms;
    };
    // The children and mv inherit the one processor.
    const PinnedProcessors one(1);
    TimeInRounds(state, {{"dialog", dialog}, {"mv", peer}});
}

BENCHMARK(BM_Copy)
    ->Arg(kCopySizes[0])
    ->Arg(kCopySizes[1])
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
// A round of 500 pictures takes a tenth of a second: more of them steady the
// median; one of 20,000 some seconds.
BENCHMARK(BM_Move)
    ->Args({kMoveSizes[0]})
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Move)
    ->Args({kMoveSizes[1]})
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Move)
    ->Args({kMoveSizes[2]})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Move)
    ->Args({kMoveSizes[3]})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

std::string Thousands(int n)
{
    return n >= 1000 ? std::to_string(n / 1000) + ",000" : std::to_string(n);
}

// Each count against its peer in the same rounds (goal: at most 1.2x), and
// the growth of both sides from each size to the next.
std::vector<BenchGoal> Goals()
{
    struct Row
    {
        const char* what;
        const char* run;
        const char* peer;
        const char* side;
        std::vector<int> sizes;
    };
    const Row rows[] = {
        {"copy",
         "BM_Copy",
         "cp -a + a sync of what it wrote",
         "cp",
         {std::begin(kCopySizes), std::end(kCopySizes)}},
        {"move",
         "BM_Move",
         "mv, both over their renames",
         "mv",
         {std::begin(kMoveSizes), std::end(kMoveSizes)}},
    };
    std::vector<BenchGoal> goals;
    for (const Row& row : rows) {
        const std::string run = row.run;
        const std::string side = row.side;
        for (int count : row.sizes) {
            goals.push_back({std::string(row.what) + " " + Thousands(count) +
                                 " pictures, the dialog against " + row.peer +
                                 " (median of its rounds)",
                             GoalCounter(run + "/" + std::to_string(count), "over_" + side), "x",
                             BenchGoal::kAtMost, 1.2});
        }
        for (std::size_t i = 1; i < row.sizes.size(); ++i) {
            const std::string from = std::to_string(row.sizes[i - 1]);
            const std::string to = std::to_string(row.sizes[i]);
            char linear[32];
            std::snprintf(linear, sizeof linear, "linear is %.2fx",
                          double(row.sizes[i]) / row.sizes[i - 1]);
            for (const std::string& counter : {std::string("dialog_ms"), side + "_ms"}) {
                goals.push_back({std::string(row.what) + " growth from " +
                                     Thousands(row.sizes[i - 1]) + " to " +
                                     Thousands(row.sizes[i]) + " pictures, " +
                                     (counter == "dialog_ms" ? "the dialog" : side),
                                 GoalRatio(GoalCounter(run + "/" + to, counter),
                                           GoalCounter(run + "/" + from, counter)),
                                 "x", BenchGoal::kNone, 0, linear});
            }
        }
    }
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Goals(), {}, [](const std::vector<std::string>& task) {
        return task.front() == "move" ? MoveInThisProcess(task) : 1;
    });
}
