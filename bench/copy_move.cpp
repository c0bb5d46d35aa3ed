// Copy and move of 500 pictures, each with an XMP sidecar and a "PS" backup
// copy, between two folders of one file system, against cp -a and mv of the
// same files in the same run. Goal: within 1.5x of them.
#include "GoalsBenchMain.h"
#include "batch/CopyMovePictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kPictures = 500;

struct Inputs
{
    QTemporaryDir dir;
    QString source;
    QStringList names;
    QString error;
};

// A folder of 500 distinct camera-like JPEG files (a real picture with a
// different tail each), their sidecars and backups.
Inputs& TheInputs()
{
    static Inputs inputs = [] {
        Inputs in;
        QFile sample(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"));
        if (!sample.open(QIODevice::ReadOnly)) {
            in.error = QStringLiteral("no sample picture");
            return in;
        }
        const QByteArray bytes = sample.readAll();
        in.source = in.dir.filePath(QStringLiteral("source"));
        QDir().mkpath(in.source + QStringLiteral("/PS"));
        for (int i = 0; i < kPictures; ++i) {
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
    }();
    return inputs;
}

std::map<std::string, double> g_seconds;

bool RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString FreshTarget(const Inputs& in, int run)
{
    const QString target = in.dir.filePath(QStringLiteral("copy%1").arg(run));
    QDir().mkpath(target);
    return target;
}

void BM_CopyOrvanta(benchmark::State& state)
{
    Inputs& in = TheInputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toStdString().c_str());
        return;
    }
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const QString target = FreshTarget(in, run++);
        ConflictPolicy policy;
        QElapsedTimer timer;
        timer.start();
        const CopyMoveSummary summary =
            CopyOrMovePictures(in.source, in.names, target, false, nullptr, policy, kPictures);
        seconds += timer.nsecsElapsed() / 1e9;
        if (summary.done != kPictures)
            state.SkipWithError("a copy failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    g_seconds["copy"] = seconds / run;
}

// cp -a, and cp -a followed by sync -f: the copies on disk, as the
// program has them when it reports a copy done.
void CopyWithCp(benchmark::State& state, bool sync)
{
    Inputs& in = TheInputs();
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (!in.error.isEmpty() || cp.isEmpty()) {
        state.SkipWithError("no inputs or no cp");
        return;
    }
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const QString target = FreshTarget(in, 1000 + run++);
        QElapsedTimer timer;
        timer.start();
        if (!RunTool(cp, {QStringLiteral("-a"), in.source + QStringLiteral("/."), target}) ||
            (sync && !RunTool(QStringLiteral("sync"), {QStringLiteral("-f"), target})))
            state.SkipWithError("cp failed");
        seconds += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    g_seconds[sync ? "cp+sync" : "cp"] = seconds / run;
}

void BM_CopyCpA(benchmark::State& state)
{
    CopyWithCp(state, false);
}

void BM_CopyCpASync(benchmark::State& state)
{
    CopyWithCp(state, true);
}

// Moves go back and forth between the source and a second folder.
void BM_MoveOrvanta(benchmark::State& state)
{
    Inputs& in = TheInputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toStdString().c_str());
        return;
    }
    const QString other = in.dir.filePath(QStringLiteral("moved"));
    QDir().mkpath(other);
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const bool back = run++ % 2 == 1;
        ConflictPolicy policy;
        QElapsedTimer timer;
        timer.start();
        const CopyMoveSummary summary =
            CopyOrMovePictures(back ? other : in.source, in.names, back ? in.source : other, true,
                               nullptr, policy, kPictures);
        seconds += timer.nsecsElapsed() / 1e9;
        if (summary.done != kPictures)
            state.SkipWithError("a move failed");
    }
    if (run % 2 == 1) {
        ConflictPolicy policy;
        CopyOrMovePictures(other, in.names, in.source, true, nullptr, policy, kPictures);
    }
    g_seconds["move"] = seconds / run;
}

void BM_MoveMv(benchmark::State& state)
{
    Inputs& in = TheInputs();
    const QString mv = QStandardPaths::findExecutable(QStringLiteral("mv"));
    if (!in.error.isEmpty() || mv.isEmpty()) {
        state.SkipWithError("no inputs or no mv");
        return;
    }
    const QString other = in.dir.filePath(QStringLiteral("mv"));
    QDir().mkpath(other + QStringLiteral("/PS"));
    // The same files one by one: the pictures and sidecars, then the backups.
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
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const bool back = run++ % 2 == 1;
        const QString from = back ? other : in.source;
        const QString to = back ? in.source : other;
        QElapsedTimer timer;
        timer.start();
        if (!RunTool(mv, arguments(from, to, false)) || !RunTool(mv, arguments(from, to, true)))
            state.SkipWithError("mv failed");
        seconds += timer.nsecsElapsed() / 1e9;
    }
    if (run % 2 == 1) {
        RunTool(mv, arguments(other, in.source, false));
        RunTool(mv, arguments(other, in.source, true));
    }
    g_seconds["mv"] = seconds / run;
}

BENCHMARK(BM_CopyOrvanta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CopyCpA)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CopyCpASync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_MoveOrvanta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_MoveMv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void PrintGoals()
{
    auto ratio = [](const char* ours, const char* theirs) {
        const double a = g_seconds[ours];
        const double b = g_seconds[theirs];
        if (a > 0 && b > 0)
            std::printf("%s: %.1f ms, %s: %.1f ms: %.2fx (goal <= 1.5x)\n", ours, a * 1000, theirs,
                        b * 1000, a / b);
    };
    ratio("copy", "cp");
    ratio("copy", "cp+sync");
    ratio("move", "mv");
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<QCoreApplication>(argc, argv, PrintGoals);
}
