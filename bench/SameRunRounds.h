#pragma once

// Ours and its peers timed in the same run: each iteration is a round that
// times every side once, the order turning from round to round, so that no
// side always runs first (on caches the one before warmed, a disk it left
// busy, processors the one before left idle) and a change of the machine's
// load meets every side alike. The rounds are a whole number of turns of the
// order: with two sides and three rounds, two of the three would run the
// sides in one order, and the median would be that order's. A side's figure
// is the median of its rounds, a ratio the median of the rounds' ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

struct RoundSide
{
    // The counters' name: "<name>_ms", and "over_<name>" for a peer.
    std::string name;
    // One timed run of the side's work in milliseconds (what it prepares or
    // clears around the work untimed); NaN when the work failed.
    std::function<double()> timeMs;
};

inline double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the state's iterations as rounds over the sides, sides[0] being ours,
// and reports "<name>_ms" for each side and "over_<peer>" (ours over the
// peer) for each peer. The iteration's time is the round's (use manual time).
// Fails unless the iterations are a multiple of the sides.
inline void TimeInRounds(benchmark::State& state, const std::vector<RoundSide>& sides)
{
    if (state.max_iterations % benchmark::IterationCount(sides.size()) != 0) {
        state.SkipWithError(("the rounds are no whole number of turns of the " +
                             std::to_string(sides.size()) + " sides")
                                .c_str());
        return;
    }
    std::vector<std::vector<double>> times(sides.size());
    std::vector<std::vector<double>> ratios(sides.size());
    std::size_t round = 0;
    for (auto _ : state) {
        std::vector<double> ms(sides.size());
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (round + k) % sides.size();
            ms[side] = sides[side].timeMs();
            if (!(ms[side] > 0)) {
                state.SkipWithError((sides[side].name + " failed").c_str());
                return;
            }
        }
        ++round;
        double total = 0;
        for (std::size_t side = 0; side < sides.size(); ++side) {
            times[side].push_back(ms[side]);
            ratios[side].push_back(ms[0] / ms[side]);
            total += ms[side];
        }
        state.SetIterationTime(total / 1000);
    }
    for (std::size_t side = 0; side < sides.size(); ++side) {
        state.counters[sides[side].name + "_ms"] = MedianOf(times[side]);
        if (side > 0)
            state.counters["over_" + sides[side].name] = MedianOf(ratios[side]);
    }
}
