#pragma once

// The goals of a benchmark program, checked in one place for every program.
//
// A goal reads one figure out of each repetition (--benchmark_repetitions):
// a counter or the time per iteration of a run as the program reported it,
// or a figure made of several runs of the same repetition (a ratio). Its
// line gives the median and the worst repetition beside the goal; a goal
// that any repetition misses, or whose figure a run that was meant to give
// it did not give (the run failed, the counter is not there), makes the
// program end with a failure. A goal whose runs a --benchmark_filter left
// out is reported as not run; without a filter, a goal naming a run that
// did not run fails (a benchmark renamed without its goal).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What one run reported in one repetition.
struct GoalRun
{
    double msPerIteration = 0; // its real (or manual) time per iteration
    std::map<std::string, double> counters;
    std::string error; // why it failed; empty when it measured
};

// The runs of one repetition, by name ("BM_Name" or "BM_Name/args", the
// reported name without its options), as a goal's figure reads them. A
// figure read from a run that is not there, failed or lacks the counter is
// NaN, and the reading is remembered as the goal's fault.
class GoalRepetition
{
public:
    GoalRepetition(const std::map<std::string, GoalRun>& runs, const std::set<std::string>& ran)
        : m_runs(runs), m_ran(ran)
    {}

    double Ms(const std::string& run) const
    {
        const GoalRun* found = Find(run);
        return found ? found->msPerIteration : kNaN;
    }

    double Counter(const std::string& run, const std::string& counter) const
    {
        const GoalRun* found = Find(run);
        if (!found)
            return kNaN;
        const auto it = found->counters.find(counter);
        if (it == found->counters.end()) {
            Fault(run + " reported no " + counter);
            return kNaN;
        }
        return it->second;
    }

    // A run the figure reads did not run in the program at all.
    bool NotRun() const { return m_notRun; }
    // Why the figure could not be read; empty when it could.
    const std::string& Fault() const { return m_fault; }

private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    const GoalRun* Find(const std::string& run) const
    {
        if (!m_ran.count(run)) {
            m_notRun = true;
            return nullptr;
        }
        const auto it = m_runs.find(run);
        if (it == m_runs.end()) {
            Fault(run + " gave no repetition of this number");
            return nullptr;
        }
        if (!it->second.error.empty()) {
            Fault(run + " failed: " + it->second.error);
            return nullptr;
        }
        return &it->second;
    }

    void Fault(const std::string& why) const
    {
        if (m_fault.empty())
            m_fault = why;
    }

    const std::map<std::string, GoalRun>& m_runs;
    const std::set<std::string>& m_ran;
    mutable bool m_notRun = false;
    mutable std::string m_fault;
};

using GoalFigure = std::function<double(const GoalRepetition&)>;

// The figures goals are made of: a run's counter, a run's milliseconds per
// iteration, and the ratio of two figures of the same repetition.
inline GoalFigure GoalCounter(std::string run, std::string counter)
{
    return [run = std::move(run), counter = std::move(counter)](const GoalRepetition& r) {
        return r.Counter(run, counter);
    };
}

inline GoalFigure GoalMs(std::string run)
{
    return [run = std::move(run)](const GoalRepetition& r) { return r.Ms(run); };
}

inline GoalFigure GoalRatio(GoalFigure over, GoalFigure under)
{
    return [over = std::move(over), under = std::move(under)](const GoalRepetition& r) {
        return over(r) / under(r);
    };
}

// One goal: its text, how a repetition's figure is read, the unit it is
// printed in ("ms", "us", "MB", "x") and its bound. kNone prints the figure
// beside the note (a reference such as "linear is 2.0") and checks no limit,
// but fails like every other line when the figure was not measured.
struct BenchGoal
{
    enum Bound
    {
        kBelow,   // figure < limit
        kAtMost,  // figure <= limit
        kAtLeast, // figure >= limit
        kNone,
    };
    std::string what;
    GoalFigure figure;
    std::string unit;
    Bound bound = kBelow;
    double limit = 0;
    std::string note = {};
};

// What the runs of a program reported, repetition by repetition, and the
// check of its goals against them.
class BenchGoalBook
{
public:
    // A run's report; repetition counts from 0.
    void Add(const std::string& run, int repetition, GoalRun report)
    {
        m_ran.insert(run);
        if (repetition >= int(m_repetitions.size()))
            m_repetitions.resize(std::size_t(repetition) + 1);
        m_repetitions[std::size_t(repetition)][run] = std::move(report);
    }

    // Prints a line per goal into out; 0 when every goal that ran was met by
    // every repetition, 1 when one was missed or could not be read, or
    // (everyRunRan: no filter chose the runs) named a run that did not run.
    int Check(const std::vector<BenchGoal>& goals, std::FILE* out, bool everyRunRan) const
    {
        // Nothing ran (--benchmark_list_tests): nothing to check.
        if (m_ran.empty())
            return 0;
        int failed = 0;
        for (const BenchGoal& goal : goals)
            failed += CheckOne(goal, out, everyRunRan) ? 0 : 1;
        if (failed > 0)
            std::fprintf(out, "GOALS MISSED: %d of %zu\n", failed, goals.size());
        return failed > 0 ? 1 : 0;
    }

    // The line of one goal; false when it failed.
    bool CheckOne(const BenchGoal& goal, std::FILE* out, bool everyRunRan) const
    {
        std::vector<double> figures;
        std::string fault;
        bool notRun = false;
        // With nothing reported at all, one empty repetition tells that
        // the goal's runs did not run.
        static const std::map<std::string, GoalRun> kNothing;
        const std::size_t count = std::max<std::size_t>(1, m_repetitions.size());
        for (std::size_t i = 0; i < count; ++i) {
            const GoalRepetition repetition(m_repetitions.empty() ? kNothing : m_repetitions[i],
                                            m_ran);
            const double figure = goal.figure(repetition);
            notRun = notRun || repetition.NotRun();
            if (!repetition.Fault().empty() && fault.empty())
                fault = repetition.Fault();
            else if (!repetition.NotRun() && !std::isfinite(figure) && fault.empty())
                fault = "no finite figure";
            if (std::isfinite(figure))
                figures.push_back(figure);
        }
        if (notRun && fault.empty()) {
            std::fprintf(out, "%s: %s\n", goal.what.c_str(),
                         everyRunRan ? "NOT MEASURED (a run it reads did not run)" : "not run");
            return !everyRunRan;
        }
        if (!fault.empty() || figures.empty()) {
            std::fprintf(out, "%s: NOT MEASURED (%s)%s\n", goal.what.c_str(),
                         fault.empty() ? "nothing reported" : fault.c_str(),
                         GoalText(goal).c_str());
            // A line without a limit still claims a figure: unmeasured, it fails.
            return false;
        }
        std::vector<double> sorted = figures;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.size() % 2
                                  ? sorted[sorted.size() / 2]
                                  : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        const double worst = goal.bound == BenchGoal::kAtLeast ? sorted.front() : sorted.back();
        const long missed = std::count_if(figures.begin(), figures.end(),
                                          [&](double f) { return !Meets(goal, f); });
        std::fprintf(out, "%s: median %s, worst %s of %zu repetition%s%s", goal.what.c_str(),
                     Figure(median, goal.unit).c_str(), Figure(worst, goal.unit).c_str(),
                     figures.size(), figures.size() == 1 ? "" : "s", GoalText(goal).c_str());
        if (missed > 0)
            std::fprintf(out, ": MISSED by %ld of %zu\n", missed, figures.size());
        else
            std::fprintf(out, "\n");
        return missed == 0;
    }

    static bool Meets(const BenchGoal& goal, double figure)
    {
        switch (goal.bound) {
        case BenchGoal::kBelow:
            return figure < goal.limit;
        case BenchGoal::kAtMost:
            return figure <= goal.limit;
        case BenchGoal::kAtLeast:
            return figure >= goal.limit;
        case BenchGoal::kNone:
            break;
        }
        return true;
    }

private:
    static std::string Figure(double value, const std::string& unit)
    {
        char text[64];
        if (unit == "x")
            std::snprintf(text, sizeof text, "%.2fx", value);
        else
            std::snprintf(text, sizeof text, std::fabs(value) < 10 ? "%.2f %s" : "%.1f %s", value,
                          unit.c_str());
        return text;
    }

    static std::string GoalText(const BenchGoal& goal)
    {
        static const char* const kOperators[] = {"<", "<=", ">="};
        if (goal.bound == BenchGoal::kNone)
            return goal.note.empty() ? std::string() : " (" + goal.note + ")";
        return std::string(" (goal ") + kOperators[goal.bound] + ' ' +
               Figure(goal.limit, goal.unit) + (goal.note.empty() ? "" : ", " + goal.note) + ')';
    }

    std::vector<std::map<std::string, GoalRun>> m_repetitions;
    std::set<std::string> m_ran;
};
