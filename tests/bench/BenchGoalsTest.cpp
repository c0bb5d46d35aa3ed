// The benchmarks' goal lines: each goal read from every repetition, the
// median and the worst printed, and any repetition that misses fails.
#include "BenchGoals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Report
{
    bool met = false;
    std::string line;
};

// The line of goal over the book, and whether it passed.
Report CheckOne(const BenchGoalBook& book, const BenchGoal& goal, bool everyRunRan = true)
{
    std::FILE* out = std::tmpfile();
    Report report;
    report.met = book.CheckOne(goal, out, everyRunRan);
    std::rewind(out);
    char text[512] = {};
    report.line = std::fgets(text, sizeof text, out) ? text : "";
    std::fclose(out);
    return report;
}

GoalRun Reported(double ms, std::map<std::string, double> counters = {}, std::string error = {})
{
    return GoalRun{ms, std::move(counters), std::move(error)};
}

// Three repetitions of a run whose slowest open is its counter.
BenchGoalBook SlowestOpens(std::vector<double> maxMs)
{
    BenchGoalBook book;
    for (std::size_t i = 0; i < maxMs.size(); ++i)
        book.Add("BM_Open/0", int(i), Reported(1, {{"max_ms", maxMs[i]}}));
    return book;
}

const BenchGoal kSlowestOpen{"slowest open", GoalCounter("BM_Open/0", "max_ms"), "ms",
                             BenchGoal::kBelow, 50};

} // namespace

TEST(BenchGoals, EveryRepetitionCountsAndTheWorstIsPrintedBesideTheMedian)
{
    const struct
    {
        std::vector<double> figures;
        bool met;
        const char* line;
    } cases[] = {
        // The first repetition over the goal, the last under it: missed.
        {{85.6, 10.9, 12.0},
         false,
         "slowest open: median 12.0 ms, worst 85.6 ms of 3 repetitions (goal < 50.0 ms): "
         "MISSED by 1 of 3\n"},
        {{10.9, 12.0, 11.5},
         true,
         "slowest open: median 11.5 ms, worst 12.0 ms of 3 repetitions (goal < 50.0 ms)\n"},
        {{7.25},
         true,
         "slowest open: median 7.25 ms, worst 7.25 ms of 1 repetition (goal < 50.0 ms)\n"},
        // The bound itself misses a goal of "under".
        {{50.0, 49.0},
         false,
         "slowest open: median 49.5 ms, worst 50.0 ms of 2 repetitions (goal < 50.0 ms): "
         "MISSED by 1 of 2\n"},
    };
    for (const auto& c : cases) {
        const Report report = CheckOne(SlowestOpens(c.figures), kSlowestOpen);
        EXPECT_EQ(report.met, c.met) << report.line;
        EXPECT_EQ(report.line, c.line);
    }
}

TEST(BenchGoals, ALowerBoundsWorstIsItsSmallestAndRatiosPairRepetitions)
{
    BenchGoalBook book;
    // Ours 1.0 and 1.5 ms, theirs 3.5 and 3.0 ms: 3.5x and 2.0x faster.
    book.Add("Ours", 0, Reported(1.0));
    book.Add("Ours", 1, Reported(1.5));
    book.Add("Theirs", 0, Reported(3.5));
    book.Add("Theirs", 1, Reported(3.0));
    const BenchGoal faster{"times as fast", GoalRatio(GoalMs("Theirs"), GoalMs("Ours")), "x",
                           BenchGoal::kAtLeast, 3};
    const Report report = CheckOne(book, faster);
    EXPECT_FALSE(report.met);
    EXPECT_EQ(report.line, "times as fast: median 2.75x, worst 2.00x of 2 repetitions "
                           "(goal >= 3.00x): MISSED by 1 of 2\n");

    // A figure without a goal is printed and never fails.
    const BenchGoal growth{"growth", GoalRatio(GoalMs("Ours"), GoalMs("Theirs")),
                           "x",      BenchGoal::kNone,
                           0,        "linear is 2.00x"};
    const Report shown = CheckOne(book, growth);
    EXPECT_TRUE(shown.met);
    EXPECT_EQ(shown.line, "growth: median 0.39x, worst 0.50x of 2 repetitions (linear is 2.00x)\n");
}

TEST(BenchGoals, AFigureThatWasNotMeasuredFails)
{
    BenchGoalBook book;
    book.Add("BM_Open/0", 0, Reported(1, {{"max_ms", 10}}));
    book.Add("BM_Open/0", 1, Reported(0, {}, "no installed TrueType font to copy"));
    book.Add("BM_Other", 0, Reported(1));
    const struct
    {
        BenchGoal goal;
        bool everyRunRan;
        bool met;
        const char* line;
    } cases[] = {
        {kSlowestOpen, true, false,
         "slowest open: NOT MEASURED (BM_Open/0 failed: no installed TrueType font to copy) "
         "(goal < 50.0 ms)\n"},
        {{"other", GoalCounter("BM_Other", "max_ms"), "ms", BenchGoal::kBelow, 50},
         true,
         false,
         "other: NOT MEASURED (BM_Other reported no max_ms) (goal < 50.0 ms)\n"},
        // A run left out by a filter; the same run missing from a whole run
        // of the program is a goal that names a run no longer there.
        {{"gone", GoalMs("BM_Gone"), "ms", BenchGoal::kBelow, 50}, false, true, "gone: not run\n"},
        {{"gone", GoalMs("BM_Gone"), "ms", BenchGoal::kBelow, 50},
         true,
         false,
         "gone: NOT MEASURED (a run it reads did not run)\n"},
        // A report-only line claims a figure too: unmeasured, it fails.
        {{"growth", GoalCounter("BM_Open/0", "max_ms"), "ms", BenchGoal::kNone, 0, "linear is 2"},
         true,
         false,
         "growth: NOT MEASURED (BM_Open/0 failed: no installed TrueType font to copy) "
         "(linear is 2)\n"},
        {{"ratio", GoalRatio(GoalMs("BM_Other"), GoalCounter("BM_Other", "max_ms")), "x",
          BenchGoal::kNone, 0},
         true,
         false,
         "ratio: NOT MEASURED (BM_Other reported no max_ms)\n"},
        {{"gone", GoalMs("BM_Gone"), "ms", BenchGoal::kNone, 0},
         true,
         false,
         "gone: NOT MEASURED (a run it reads did not run)\n"},
        {{"gone", GoalMs("BM_Gone"), "ms", BenchGoal::kNone, 0}, false, true, "gone: not run\n"},
    };
    for (const auto& c : cases) {
        const Report report = CheckOne(book, c.goal, c.everyRunRan);
        EXPECT_EQ(report.met, c.met) << report.line;
        EXPECT_EQ(report.line, c.line);
    }
}

TEST(BenchGoals, TheCheckFailsWhenOneGoalFails)
{
    const BenchGoalBook missed = SlowestOpens({85.6, 10.9});
    const BenchGoalBook met = SlowestOpens({10.9, 12.0});
    const BenchGoal growth{"growth", GoalCounter("BM_Open/0", "max_ms"), "ms", BenchGoal::kNone, 0};
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(missed.Check({growth, kSlowestOpen}, out, true), 1);
    EXPECT_EQ(met.Check({growth, kSlowestOpen}, out, true), 0);
    // Nothing ran (the benchmarks were only listed): nothing to check.
    EXPECT_EQ(BenchGoalBook().Check({kSlowestOpen}, out, true), 0);
    std::rewind(out);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        text += line;
    std::fclose(out);
    EXPECT_NE(text.find("GOALS MISSED: 1 of 2\n"), std::string::npos) << text;
}
