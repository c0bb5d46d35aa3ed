// Loading a folder of 10,000 and of 100,000 picture files into the photo list
// (listing, filter, natural sort) against a C readdir of the same folder with
// a natural sort of its names, in alternating rounds of one run (goal: within
// 1.3x); against a plain listing sorted by bytes; the cost of one
// next-picture step through the whole list; and the built orvanta started as
// a process on its own Xvfb. On folders of 1,000, 10,000 and 100,000
// pictures against the same start on an empty folder (goal: within 1.15x at
// 100,000), with the growth of the start per tenfold more pictures, timed from
// the process start to what the user waits for: the main dialog on screen
// with the folder's list read and in its hands, both of which the program
// traces to ORVANTA_TRACE_FILE ("dialog painted", its first paint done, and
// "listed <folder>", in either order: a key pressed then finds both). And on
// a picture among 100,000 against the same picture alone in its folder (goal:
// within 1.15x), timed to the viewer's first paint of it, which the program
// traces too. The list's own growth from 10,000 to 100,000
// pictures, in the same rounds (goal: no worse than n log n). And the first
// End and the first Page Down pressed (xdotool) right after the start on a
// picture has painted it, while the folder's list is read, timed from the key
// to the paint of the picture it goes to, in a folder of 100,000 against one
// of 1,000 (goal: within 1.5x), every start timed, the first one too. The starts run
// ORVANTA_BENCH_PROGRAM when that names a program (an older build to compare with), else the built
// orvanta.
#include "GoalsBenchMain.h"
#include "SameRunRounds.h"
#include "browser/PhotoList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
// The start is timed on these folders besides the empty one.
constexpr int kStartSizes[] = {1000, kSmall, kLarge};

// Camera-style names in three series, a RAW twin for some, and a few files
// that are no pictures; empty files, as only the names count here. With
// jpegOnly, every picture is a JPEG file (the third series too, and no twins).
std::unique_ptr<QTemporaryDir> CreateFolder(int pictures, bool jpegOnly = false)
{
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->path();
    int made = 0;
    for (int i = 1; made < pictures; ++i) {
        QStringList names = {QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("DSC%1.jpg").arg(i, 5, 10, QLatin1Char('0'))};
        if (i % 4 == 0 && !jpegOnly)
            names << QStringLiteral("IMG_%1.CR2").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            names << QStringLiteral("旅行 %1.%2").arg(i).arg(jpegOnly ? u"jpg" : u"png");
        for (const QString& name : names) {
            if (made == pictures)
                break;
            QFile file(path + u'/' + name);
            file.open(QIODevice::WriteOnly);
            ++made;
        }
        if (i % 50 == 0)
            QFile(path + QStringLiteral("/notes%1.txt").arg(i)).open(QIODevice::WriteOnly);
    }
    return folder;
}

QString Folder(int pictures)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[pictures];
    if (!folder)
        folder = pictures == 0 ? std::make_unique<QTemporaryDir>() : CreateFolder(pictures);
    return folder->path();
}

void BM_PlainListingSorted(benchmark::State& state)
{
    const int pictures = static_cast<int>(state.range(0));
    const std::string folder = QFile::encodeName(Folder(pictures)).toStdString();
    for (auto _ : state) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * pictures);
}
BENCHMARK(BM_PlainListingSorted)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// The list's load (listing, filter, natural sort) against the yardstick,
// readdir with each name as text and one sort with the natural comparison,
// in alternating rounds of one run.
void BM_PhotoListLoadAgainstReaddir(benchmark::State& state)
{
    const int pictures = static_cast<int>(state.range(0));
    const QByteArray folder = QFile::encodeName(Folder(pictures));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(Folder(pictures));
    const auto load = [&] {
        QElapsedTimer clock;
        clock.start();
        if (!list.Load())
            return std::nan("");
        return double(clock.nsecsElapsed()) / 1e6;
    };
    const auto readdir = [&] {
        QElapsedTimer clock;
        clock.start();
        std::vector<QString> names;
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return std::nan("");
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(QFile::decodeName(entry->d_name));
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end(), NaturalNameLess());
        benchmark::DoNotOptimize(names.data());
        return double(clock.nsecsElapsed()) / 1e6;
    };
    TimeInRounds(state, {{"load", load}, {"readdir", readdir}});
    state.counters["entries"] = list.GetCount();
    state.SetItemsProcessed(state.iterations() * pictures);
}
BENCHMARK(BM_PhotoListLoadAgainstReaddir)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The list's load of 10,000 and of 100,000 pictures in turn, in the same
// rounds, so that a change of the machine's load meets both alike: the ratio
// of the two is the growth of the list's build for tenfold the pictures.
void BM_PhotoListGrowth(benchmark::State& state)
{
    std::vector<RoundSide> sides;
    std::vector<std::unique_ptr<CPhotoList>> lists;
    for (int pictures : {kLarge, kSmall}) {
        lists.push_back(std::make_unique<CPhotoList>());
        CPhotoList& list = *lists.back();
        list.SetPictureFilter();
        list.WatchFolder(Folder(pictures));
        sides.push_back({std::to_string(pictures), [&list] {
                             QElapsedTimer clock;
                             clock.start();
                             return list.Load() ? double(clock.nsecsElapsed()) / 1e6 : std::nan("");
                         }});
    }
    TimeInRounds(state, sides);
}
BENCHMARK(BM_PhotoListGrowth)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// One step per item: the time per item is the time of one next-picture call
// (the file-existence test included).
void BM_NextPictureThroughTheList(benchmark::State& state)
{
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(Folder(kSmall));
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
    ->Arg(kSmall)
    ->Unit(benchmark::kMillisecond);

// A virtual X server and a home of its own for the program's starts; the
// profile is a returning user's, so that no first-run introduction shows.
class StartWorld
{
public:
    StartWorld()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            m_error = "Xvfb is missing (package xvfb)";
            return;
        }
        for (const char* sub : {"home", "config", "data", "cache", "runtime"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        m_xServer.setStandardErrorFile(QProcess::nullDevice());
        m_xServer.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray number;
        QDeadlineTimer deadline(10000);
        while (!number.contains('\n') && !deadline.hasExpired() &&
               m_xServer.state() != QProcess::NotRunning) {
            m_xServer.waitForReadyRead(100);
            number += m_xServer.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            m_error = "Xvfb did not start";
        m_display = u':' + QString::fromLatin1(number.trimmed());
    }

    ~StartWorld()
    {
        if (m_xServer.state() != QProcess::NotRunning) {
            m_xServer.terminate();
            if (!m_xServer.waitForFinished(5000)) {
                m_xServer.kill();
                m_xServer.waitForFinished(5000);
            }
        }
    }

    const std::string& Error() const { return m_error; }

    // Seconds from the start of orvanta on the folder (or picture) to the
    // first line of its trace that begins with awaited, or with each of
    // several: "shown", the main dialog's first show, "dialog painted", its
    // first paint done, "listed ", its list of the folder read, or
    // "painted ", the viewer's first picture on screen;
    // a negative value when they did not all come within 30 s.
    double TimeStart(const QString& folder, const QList<QByteArray>& awaited)
    {
        QProcess program;
        QElapsedTimer timer;
        Launch(program, folder, timer);
        const bool came = Await(program, awaited, timer);
        const double seconds = came ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
        End(program);
        return seconds;
    }

    // Milliseconds from a key (an xdotool key name) pressed as soon as the
    // viewer started on picture has painted it, to the paint of target; a
    // negative value when either paint did not come within 30 s.
    double TimeFirstKey(const QString& picture, const QString& key, const QString& target)
    {
        QProcess program;
        QElapsedTimer timer;
        Launch(program, picture, timer);
        double ms = -1;
        if (Await(program, {"painted " + QFile::encodeName(picture)}, timer)) {
            QElapsedTimer keyTimer;
            keyTimer.start();
            QProcess xdotool;
            xdotool.setProcessEnvironment(Environment());
            xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
            if (!xdotool.waitForStarted(10000))
                m_lastFailure = "xdotool did not start (package xdotool)";
            else if (Await(program, {"painted " + QFile::encodeName(target)}, keyTimer))
                ms = static_cast<double>(keyTimer.nsecsElapsed()) / 1e6;
            xdotool.waitForFinished(10000);
        }
        End(program);
        return ms;
    }

    // Why the last start that gave no time gave none.
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    // Each start begins from the same profile: a start keeps its folder as
    // the one to open next time, and a start on an empty folder, which
    // opens that one instead, would then read the last start's pictures.
    void WriteProfile()
    {
        const QString path = m_home.filePath(QStringLiteral("config/Orvanta/Orvanta.conf"));
        QFile::remove(path);
        QSettings profile(path, QSettings::IniFormat);
        profile.setValue(QStringLiteral("Orvanta/Version"), QStringLiteral("4.4d"));
        // The update check asks a port where nothing listens.
        profile.setValue(QStringLiteral("Orvanta/VersionUrl"),
                         QStringLiteral("http://127.0.0.1:9/app/orvanta/version2.asp"));
        profile.sync();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // A desktop session has its bus. Without one, the D-Bus library that Qt
        // asks at its start forks the program to start a bus (autolaunch), in
        // the middle of the start-up: every page the program writes after that
        // is first copied, a cost no desktop start pays, and one that grows
        // with the list being read. The bus is said to be none.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("ORVANTA_TRACE_FILE"), TraceLog());
        env.insert(QStringLiteral("ORVANTA_TEST_EVENT_LOG"), OlderTraceLog());
        return env;
    }

    QString TraceLog() const { return m_home.filePath(QStringLiteral("trace.txt")); }
    // Builds older than the one test hook wrote the show into a log of its
    // own, named by ORVANTA_TEST_EVENT_LOG: an older build to compare with is
    // watched there too.
    QString OlderTraceLog() const { return m_home.filePath(QStringLiteral("events.log")); }

    // Starts orvanta on the folder or picture with a fresh profile and trace;
    // the timer starts with the process.
    void Launch(QProcess& program, const QString& path, QElapsedTimer& timer)
    {
        WriteProfile();
        QFile::remove(TraceLog());
        QFile::remove(OlderTraceLog());
        program.setProcessEnvironment(Environment());
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        const QString other = qEnvironmentVariable("ORVANTA_BENCH_PROGRAM");
        timer.start();
        program.start(other.isEmpty() ? QStringLiteral(ORVANTA_PROGRAM) : other, {path});
    }

    // Waits for a line of the trace that begins with each of awaited, up to
    // 30 s after the timer's start; false (and why, in LastFailure) when one
    // did not come.
    bool Await(QProcess& program, const QList<QByteArray>& awaited, const QElapsedTimer& timer)
    {
        const auto traced = [&awaited](const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QList<QByteArray> lines = file.readAll().split('\n');
            return std::all_of(awaited.begin(), awaited.end(), [&](const QByteArray& prefix) {
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const QByteArray& line) { return line.startsWith(prefix); });
            });
        };
        while (timer.elapsed() < 30000 && program.state() != QProcess::NotRunning) {
            if (traced(TraceLog()) || traced(OlderTraceLog()))
                return true;
            QThread::usleep(500);
        }
        m_lastFailure =
            program.state() == QProcess::NotRunning
                ? "the program ended with " + std::to_string(program.exitCode()) +
                      " before its trace said " + awaited.join(", ").toStdString()
                : "not each of " + awaited.join(", ").toStdString() + " in its trace within 30 s";
        return false;
    }

    static void End(QProcess& program)
    {
        program.kill();
        program.waitForFinished(5000);
    }

    QTemporaryDir m_home;
    QProcess m_xServer;
    QString m_display;
    std::string m_error;
    std::string m_lastFailure;
};

StartWorld& TheStartWorld()
{
    static StartWorld world;
    return world;
}

// The counter of the median start on a folder of that many pictures.
std::string StartCounter(int pictures)
{
    return "start/" + std::to_string(pictures) + "_ms";
}

// The start on a folder: the main dialog on screen with the folder's list.
// The list may come before the first paint or during it; either way a key
// waits for both, in the empty folder as in the large one.
double TimeStartOnFolder(StartWorld& world, int pictures)
{
    return world.TimeStart(Folder(pictures), {"dialog painted", "listed "});
}

// One iteration starts the program once on each folder, the empty one and
// the three sizes in turn, so that a change of the machine's load touches
// every size alike; each size's figure is the median of its starts.
void BM_StartToListedInTurn(benchmark::State& state)
{
    StartWorld& world = TheStartWorld();
    if (!world.Error().empty()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    std::vector<int> sizes = {0};
    sizes.insert(sizes.end(), std::begin(kStartSizes), std::end(kStartSizes));
    std::map<int, std::vector<double>> samples;
    // Freshly made folders are still being written out for a while: a start
    // would meet a disk busy with them, which a user's folder does not.
    for (int pictures : sizes)
        Folder(pictures);
    ::sync();
    for (int pictures : sizes)
        TimeStartOnFolder(world, pictures); // a first start warms the caches
    for (auto _ : state) {
        double turn = 0;
        // Each turn begins one size further on: a start pays a little for the
        // one killed before it, and each size follows each other one alike.
        std::rotate(sizes.begin(), sizes.begin() + 1, sizes.end());
        for (int pictures : sizes) {
            const double seconds = TimeStartOnFolder(world, pictures);
            if (seconds < 0) {
                std::fprintf(stderr, "start on a folder: %s\n", world.LastFailure().c_str());
                state.SkipWithError("the main dialog did not show with the folder's list");
                return;
            }
            samples[pictures].push_back(seconds);
            turn += seconds;
        }
        state.SetIterationTime(turn);
    }
    for (auto& [pictures, times] : samples) {
        std::sort(times.begin(), times.end());
        state.counters[StartCounter(pictures)] = times[times.size() / 2] * 1000;
    }
}
// Three rounds of the four orders.
BENCHMARK(BM_StartToListedInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

// A real picture, named as a picture of the large folder is, in a folder of
// its own and in place of that (empty) picture of the large folder: the
// start on it decodes the same file in both.
QString PictureIn(int pictures)
{
    static std::map<int, QString> paths;
    QString& path = paths[pictures];
    if (!path.isEmpty())
        return path;
    QFile sample(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"));
    if (!sample.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = sample.readAll();
    static QTemporaryDir alone;
    const QString folder = pictures == 1 ? alone.path() : Folder(pictures);
    QFile picture(folder + QStringLiteral("/IMG_2000.JPG"));
    if (picture.open(QIODevice::WriteOnly) && picture.write(bytes) == bytes.size())
        path = picture.fileName();
    return path;
}

// The program started on a picture, timed to that picture on screen: in a
// folder of 100,000 pictures and in a folder of that one picture, in turn.
void BM_StartOnPictureInTurn(benchmark::State& state)
{
    StartWorld& world = TheStartWorld();
    if (!world.Error().empty()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    if (PictureIn(1).isEmpty() || PictureIn(kLarge).isEmpty()) {
        state.SkipWithError("no sample picture (tests/data/DSCN0010.jpg)");
        return;
    }
    ::sync();
    std::vector<RoundSide> sides;
    for (int pictures : {kLarge, 1}) {
        sides.push_back({std::to_string(pictures), [&world, pictures] {
                             const double seconds =
                                 world.TimeStart(PictureIn(pictures), {"painted "});
                             return seconds < 0 ? std::nan("") : seconds * 1000;
                         }});
        sides.back().timeMs(); // a first start warms the caches
    }
    TimeInRounds(state, sides);
    if (state.error_occurred())
        std::fprintf(stderr, "start on a picture: %s\n", world.LastFailure().c_str());
}
BENCHMARK(BM_StartOnPictureInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

// The folders of the first key: pictures of the three series, all JPEG
// files, with real pictures where the start and the keys land (the first
// entry, the last and the second), so that both sizes decode the same
// picture; the rest are empty.
struct KeyFolder
{
    std::unique_ptr<QTemporaryDir> dir;
    QString start;
    QString last;
    QString next;
    std::string error;
};

const KeyFolder& KeyFolderOf(int pictures)
{
    static std::map<int, KeyFolder> folders;
    KeyFolder& folder = folders[pictures];
    if (folder.dir || !folder.error.empty())
        return folder;
    folder.dir = CreateFolder(pictures, true);
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(folder.dir->path());
    list.Load();
    folder.start = list.GetFilePath(1);
    folder.last = list.GetFilePath(list.GetCount());
    folder.next = list.GetFilePath(2);
    QFile sample(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"));
    const QByteArray bytes = sample.open(QIODevice::ReadOnly) ? sample.readAll() : QByteArray();
    for (const QString& path : {folder.start, folder.last, folder.next}) {
        QFile picture(path);
        if (bytes.isEmpty() || !picture.open(QIODevice::WriteOnly) ||
            picture.write(bytes) != bytes.size())
            folder.error = "cannot write the pictures (tests/data/DSCN0010.jpg)";
    }
    return folder;
}

// A key pressed as soon as the program, started on the first picture of a
// folder, has painted it: the list of the folder is being read then. Timed
// from the key to the paint of the picture it goes to (End: the last, Page
// Down: the next), on a folder of 1,000 and one of 100,000 pictures in turn.
void FirstKeyAfterStart(benchmark::State& state, const QString& key, bool toLast)
{
    StartWorld& world = TheStartWorld();
    if (!world.Error().empty()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    std::vector<RoundSide> sides;
    for (int pictures : {kLarge, 1000}) {
        const KeyFolder& folder = KeyFolderOf(pictures);
        if (!folder.error.empty()) {
            state.SkipWithError(folder.error.c_str());
            return;
        }
        const QString target = toLast ? folder.last : folder.next;
        sides.push_back({std::to_string(pictures), [&world, &folder, key, target] {
                             const double ms = world.TimeFirstKey(folder.start, key, target);
                             return ms < 0 ? std::nan("") : ms;
                         }});
    }
    // No start warms the caches first: the user meets the first key of the
    // first start too.
    ::sync();
    TimeInRounds(state, sides);
    if (state.error_occurred())
        std::fprintf(stderr, "first key after the start: %s\n", world.LastFailure().c_str());
}

void BM_FirstEndAfterStart(benchmark::State& state)
{
    FirstKeyAfterStart(state, QStringLiteral("End"), true);
}
BENCHMARK(BM_FirstEndAfterStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FirstPageDownAfterStart(benchmark::State& state)
{
    FirstKeyAfterStart(state, QStringLiteral("Next"), false);
}
BENCHMARK(BM_FirstPageDownAfterStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

std::string Thousands(int n)
{
    return n >= 1000 ? std::to_string(n / 1000) + ",000" : std::to_string(n);
}

// The goals: the list's load against readdir with a natural sort, the start
// against the start on an empty folder, and what each tenfold adds.
std::vector<BenchGoal> Goals()
{
    std::vector<BenchGoal> goals;
    for (int pictures : {kSmall, kLarge}) {
        const std::string size = "/" + std::to_string(pictures);
        goals.push_back({"CPhotoList::Load of " + Thousands(pictures) +
                             " pictures against readdir + natural sort, in the same rounds",
                         GoalCounter("BM_PhotoListLoadAgainstReaddir" + size, "over_readdir"), "x",
                         BenchGoal::kAtMost, 1.3});
    }
    // A comparison sort of n names costs n log n: tenfold the names at most
    // 10 x log(100,000) / log(10,000), 12.5 times the time.
    goals.push_back({"CPhotoList::Load, 10,000 -> 100,000 pictures, time (median of the "
                     "rounds' ratios)",
                     GoalCounter("BM_PhotoListGrowth", "over_" + std::to_string(kSmall)), "x",
                     BenchGoal::kAtMost, 10.0 * std::log(double(kLarge)) / std::log(double(kSmall)),
                     "n log n"});
    for (const char* run : {"BM_FirstEndAfterStart", "BM_FirstPageDownAfterStart"}) {
        goals.push_back({std::string("first ") +
                             (std::string(run) == "BM_FirstEndAfterStart" ? "End" : "Page Down") +
                             " after the start's paint, 100,000 pictures against 1,000",
                         GoalCounter(run, "over_1000"), "x", BenchGoal::kAtMost, 1.5});
    }
    const auto start = [](int pictures) {
        return GoalCounter("BM_StartToListedInTurn", StartCounter(pictures));
    };
    for (int pictures : kStartSizes) {
        BenchGoal goal{"start on " + Thousands(pictures) +
                           " pictures against an empty folder, to the dialog with the list",
                       GoalRatio(start(pictures), start(0)), "x", BenchGoal::kNone, 0};
        if (pictures == kLarge) {
            goal.bound = BenchGoal::kAtMost;
            goal.limit = 1.15;
        }
        goals.push_back(goal);
        goals.push_back(
            {"start on " + Thousands(pictures) + " pictures, time over the empty folder's",
             [start, pictures](const GoalRepetition& r) {
                 return start(pictures)(r) - start(0)(r);
             },
             "ms", BenchGoal::kNone, 0});
    }
    goals.push_back({"start on a picture among 100,000 against a picture alone, to the "
                     "picture on screen",
                     GoalCounter("BM_StartOnPictureInTurn", "over_1"), "x", BenchGoal::kAtMost,
                     1.15});
    for (size_t i = 1; i < std::size(kStartSizes); ++i)
        goals.push_back({"start " + Thousands(kStartSizes[i - 1]) + " -> " +
                             Thousands(kStartSizes[i]) + " pictures, time",
                         GoalRatio(start(kStartSizes[i]), start(kStartSizes[i - 1])), "x",
                         BenchGoal::kNone, 0, "tenfold the pictures"});
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksThenGoals<QCoreApplication>(argc, argv, Goals());
}
