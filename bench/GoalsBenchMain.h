#pragma once

#include <benchmark/benchmark.h>

// The main of a benchmark that prints its goals' ratios once every run is
// done: App is the Qt application the benchmarks need.
template <typename App> int RunBenchmarksThenGoals(int argc, char** argv, void (*printGoals)())
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
