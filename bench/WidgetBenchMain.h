#pragma once

#include "FreshProcess.h"
#include "GoalsBenchMain.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

// The main of a benchmark that builds widgets: a world of its own (profile,
// data and temporary files stay out of the user's), the windows on the
// offscreen platform unless another is asked for, on one screen of
// 1920 x 1080 (the platform's own is 800 x 600, smaller than the windows the
// benchmarks size, which then grow after their first paint; the viewer would
// open its first picture small and then decode it whole). A plain
// QT_QPA_PLATFORM=offscreen, as tests are run, gets that screen too: only a
// platform or screen asked for in full is kept. The goals are
// checked once every benchmark has run (GoalsBenchMain.h); the program's
// exit status. beforeRuns, when given, runs once the application exists,
// before them. In a child of FreshProcess.h the application is made the same
// way and freshTask does the task and gives the child's exit status.
using FreshTask = std::function<int(const std::vector<std::string>& task)>;
inline int RunWidgetBenchmarks(int argc, char** argv, const std::vector<BenchGoal>& goals = {},
                               const std::function<void()>& beforeRuns = {},
                               const FreshTask& freshTask = {})
{
    static QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString sub = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(sub);
        qputenv(name, QFile::encodeName(sub));
    }
    platform::ReadLocalZoneOnce();
    OwnRuntimeFolder();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = home.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,)"
                   R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    const std::vector<std::string> task = FreshProcessTask(argc, argv);
    if (!task.empty())
        return freshTask ? freshTask(task) : 1;
    if (beforeRuns)
        beforeRuns();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = RunBenchmarksAndCheckGoals(goals);
    benchmark::Shutdown();
    return status;
}
