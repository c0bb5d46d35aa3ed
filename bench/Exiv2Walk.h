#pragma once

// libexiv2 reading the same files as a benchmark of ours and turning every
// datum into text: the reference our metadata benchmarks are measured against.

#ifdef ORVANTA_WITH_EXIV2
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <string>
#include <vector>

inline void Exiv2ReadAndIterate(benchmark::State& state, const QStringList& files)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    std::vector<std::string> paths;
    for (const QString& path : files)
        paths.push_back(QFile::encodeName(path).toStdString());
    std::size_t data = 0;
    for (auto _ : state) {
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
    }
    state.counters["files"] = double(paths.size());
    state.counters["data/iter"] = double(data) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * paths.size());
}
#endif
