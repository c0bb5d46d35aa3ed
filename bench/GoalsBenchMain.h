#pragma once

#include "BenchGoals.h"

#include "platform/LocalZone.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Passes every report on to the display the flags choose (--benchmark_format)
// and keeps what each repetition of each run measured for the goals.
class GoalReporter : public benchmark::BenchmarkReporter
{
public:
    explicit GoalReporter(BenchGoalBook& book)
        : m_display(benchmark::CreateDefaultDisplayReporter()), m_book(book)
    {}

    bool ReportContext(const Context& context) override
    {
        return m_display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            GoalRun report;
            if (run.iterations > 0)
                report.msPerIteration =
                    run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
            for (const auto& [name, counter] : run.counters)
                report.counters[name] = counter.value;
            if (run.error_occurred)
                report.error = run.error_message.empty() ? "failed" : run.error_message;
            const std::string& args = run.run_name.args;
            m_book.Add(run.run_name.function_name + (args.empty() ? "" : "/" + args),
                       int(std::max<std::int64_t>(0, run.repetition_index)), std::move(report));
        }
        m_display->ReportRuns(runs);
    }

    void Finalize() override { m_display->Finalize(); }

private:
    // The library's own display, which it keeps for the whole process.
    benchmark::BenchmarkReporter* m_display;
    BenchGoalBook& m_book;
};

// Runs the benchmarks the flags select, then prints the goals' lines; the
// program's exit status (1 when a goal was missed).
inline int RunBenchmarksAndCheckGoals(const std::vector<BenchGoal>& goals)
{
    BenchGoalBook book;
    GoalReporter reporter(book);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    const std::string filter = benchmark::GetBenchmarkFilter();
    const bool everyRunRan = filter.empty() || filter == "." || filter == "all";
    const int status = book.Check(goals, stdout, everyRunRan);
    std::fflush(stdout);
    return status;
}

// For the programs that need no Qt application.
struct NoApplication
{
    NoApplication(int&, char**) {}
};

// A runtime folder of the process's own (mode 0700) where the session gives
// none, as a desktop session does; else Qt says at each start that it made
// one up, among the figures. Children started since inherit it.
inline void OwnRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    static QTemporaryDir folder;
    if (folder.isValid() &&
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
}

// The main of a benchmark program with goals: App is the Qt application its
// benchmarks need.
template <typename App>
int RunBenchmarksThenGoals(int argc, char** argv, const std::vector<BenchGoal>& goals)
{
    // As the program's own main does first.
    platform::ReadLocalZoneOnce();
    OwnRuntimeFolder();
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = RunBenchmarksAndCheckGoals(goals);
    benchmark::Shutdown();
    return status;
}
