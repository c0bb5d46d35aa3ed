#pragma once

#include "GoalsBenchMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

// The main of a benchmark that builds widgets: a world of its own (profile,
// data and temporary files stay out of the user's), the windows on the
// offscreen platform unless another is asked for, on one screen of
// 1920 x 1080 (the platform's own is 800 x 600, smaller than the windows the
// benchmarks size, which then grow after their first paint). The goals are
// checked once every benchmark has run (GoalsBenchMain.h); the program's
// exit status. beforeRuns, when given, runs once the application exists,
// before them.
inline int RunWidgetBenchmarks(int argc, char** argv, const std::vector<BenchGoal>& goals = {},
                               const std::function<void()>& beforeRuns = {})
{
    static QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString sub = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(sub);
        qputenv(name, QFile::encodeName(sub));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = home.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,)"
                   R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    if (beforeRuns)
        beforeRuns();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = RunBenchmarksAndCheckGoals(goals);
    benchmark::Shutdown();
    return status;
}
