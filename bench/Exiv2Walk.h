#pragma once

// libexiv2 reading the same files as a benchmark of ours and turning every
// datum into text: the reference our metadata benchmarks are measured against.

#ifdef ORVANTA_WITH_EXIV2
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

inline std::vector<std::string> Exiv2Paths(const QStringList& files)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    std::vector<std::string> paths;
    for (const QString& path : files)
        paths.push_back(QFile::encodeName(path).toStdString());
    return paths;
}

// One pass of libexiv2 over the files; the number of data it turned into text.
inline std::size_t Exiv2Pass(const std::vector<std::string>& paths)
{
    std::size_t data = 0;
    for (const std::string& path : paths) {
        try {
            auto image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            for (const auto& datum : image->exifData()) {
                benchmark::DoNotOptimize(datum.toString());
                ++data;
            }
            for (const auto& datum : image->iptcData()) {
                benchmark::DoNotOptimize(datum.toString());
                ++data;
            }
            for (const auto& datum : image->xmpData()) {
                benchmark::DoNotOptimize(datum.toString());
                ++data;
            }
        } catch (const Exiv2::AnyError&) {
        }
    }
    return data;
}

inline void Exiv2ReadAndIterate(benchmark::State& state, const QStringList& files)
{
    const std::vector<std::string> paths = Exiv2Paths(files);
    std::size_t data = 0;
    for (auto _ : state)
        data += Exiv2Pass(paths);
    state.counters["files"] = double(paths.size());
    state.counters["data/iter"] = double(data) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}

// Ours against libexiv2 on the same files in one run: each iteration times a
// pass of ours over every file, then a pass of libexiv2. The counters give the
// median pass of each (ms), how many times faster ours is, and the goal.
template <typename OurPass>
void CompareWithExiv2(benchmark::State& state, const QStringList& files, OurPass ours, double goal)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<std::string> paths = Exiv2Paths(files);
    std::vector<double> ourTimes, theirTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        ours(files);
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(Exiv2Pass(paths));
        const auto end = Clock::now();
        ourTimes.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        theirTimes.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    const auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2),
                         times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    const double ourMs = median(ourTimes);
    const double theirMs = median(theirTimes);
    state.counters["files"] = double(paths.size());
    state.counters["ours_ms"] = ourMs;
    state.counters["exiv2_ms"] = theirMs;
    state.counters["times_faster"] = ourMs > 0 ? theirMs / ourMs : 0;
    state.counters["goal"] = goal;
    state.SetLabel(ourMs > 0 && theirMs / ourMs >= goal ? "goal met" : "goal NOT met");
}
#endif
