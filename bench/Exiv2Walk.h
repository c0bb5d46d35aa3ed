#pragma once

// libexiv2 reading the same files as a benchmark of ours and turning into
// text the data that stand for the texts ours makes: the reference our
// metadata benchmarks are measured against.

#ifdef ORVANTA_WITH_EXIV2
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/IptcRecord.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// What libexiv2 turns into text of one file: the data that stand for the
// texts ours makes of it, chosen once before any timing. libexiv2 reads
// much more than ours shows (the Sony a58's enciphered settings alone give
// it 6,456 values), and a pass that turned all of that into text would
// measure work ours does not do.
struct Exiv2Plan
{
    std::string path;
    // For each datum of the Exif data, in libexiv2's order: turned into text.
    std::vector<bool> exif;
    // The first so many XMP data are turned into text, and every IPTC datum.
    std::size_t xmp = 0;
    std::size_t texts = 0;    // the data libexiv2 turns into text
    std::size_t ourTexts = 0; // the texts ours makes
};

// The plan of one file, against the texts ours made of it (info, the full
// load): a standard datum (IFD0, Exif, GPS, interoperability, thumbnail
// directories) for each of our standard rows of its tag, the first one met;
// a maker-note datum for each of our maker-note rows, of its tag where one
// is, else the next one not yet taken (our rows of one field of a record,
// libexiv2's data of the record's fields); every IPTC datum, as ours turns
// each data set into text; and as many XMP data as ours has XMP rows. Our
// file-structure and ICC rows have no counterpart: ours makes them on top.
inline Exiv2Plan MakeExiv2Plan(const std::string& path, const CExifInfo& info)
{
    Exiv2Plan plan;
    plan.path = path;
    std::set<std::uint32_t> standard;
    for (const auto& [key, text] : *info.GroupMap(GROUP_STANDARD))
        standard.insert(key);
    std::set<std::uint32_t> maker;
    for (const auto& [key, text] : *info.GroupMap(GROUP_MAKERNOTE))
        maker.insert(key);
    std::size_t makerLeft = maker.size();
    for (unsigned group : {GROUP_STANDARD, GROUP_MAKERNOTE, GROUP_FILEINFO, GROUP_PHOTOSHOP,
                           GROUP_XMPSUMMARY, GROUP_ICC})
        plan.ourTexts += info.GroupMap(group)->size();
    if (const CIptcRecord* iptc = info.Iptc())
        plan.ourTexts += std::size_t(iptc->Count());
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        plan.exif.assign(std::size_t(exif.count()), false);
        std::size_t i = 0;
        for (const auto& datum : exif) {
            const std::uint32_t tag = datum.tag();
            if (Exiv2::ExifTags::isMakerGroup(datum.groupName())) {
                if (maker.erase(tag)) {
                    plan.exif[i] = true;
                    --makerLeft;
                }
            } else if (standard.erase(tag)) {
                plan.exif[i] = true;
            }
            ++i;
        }
        i = 0;
        for (const auto& datum : exif) {
            if (makerLeft > 0 && !plan.exif[i] &&
                Exiv2::ExifTags::isMakerGroup(datum.groupName())) {
                plan.exif[i] = true;
                --makerLeft;
            }
            ++i;
        }
        plan.xmp = std::min<std::size_t>(std::size_t(image->xmpData().count()),
                                         info.GroupMap(GROUP_XMPSUMMARY)->size());
        plan.texts = std::size_t(std::count(plan.exif.begin(), plan.exif.end(), true)) +
                     std::size_t(image->iptcData().count()) + plan.xmp;
    } catch (const Exiv2::AnyError&) {
    }
    return plan;
}

// The plans of the files.
inline std::vector<Exiv2Plan> Exiv2Plans(const QStringList& files)
{
    InitMetadataDictionaries();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    std::vector<Exiv2Plan> plans;
    for (const QString& path : files) {
        const CExifInfo info(path, false);
        plans.push_back(MakeExiv2Plan(QFile::encodeName(path).toStdString(), info));
    }
    return plans;
}

// One pass of libexiv2 over the files: each read, and the data of its plan
// turned into the texts a reader is shown; the number of texts.
inline std::size_t Exiv2Pass(const std::vector<Exiv2Plan>& plans)
{
    std::size_t texts = 0;
    for (const Exiv2Plan& plan : plans) {
        try {
            auto image = Exiv2::ImageFactory::open(plan.path);
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            std::size_t i = 0;
            for (const auto& datum : exif) {
                if (i < plan.exif.size() && plan.exif[i]) {
                    benchmark::DoNotOptimize(datum.print(&exif));
                    ++texts;
                }
                ++i;
            }
            for (const auto& datum : image->iptcData()) {
                benchmark::DoNotOptimize(datum.print());
                ++texts;
            }
            std::size_t xmp = 0;
            for (auto it = image->xmpData().begin(); xmp < plan.xmp; ++it, ++xmp) {
                benchmark::DoNotOptimize(it->print());
                ++texts;
            }
        } catch (const Exiv2::AnyError&) {
        }
    }
    return texts;
}

inline void CountTexts(benchmark::State& state, const std::vector<Exiv2Plan>& plans)
{
    std::size_t ours = 0;
    std::size_t theirs = 0;
    for (const Exiv2Plan& plan : plans) {
        ours += plan.ourTexts;
        theirs += plan.texts;
    }
    state.counters["files"] = double(plans.size());
    state.counters["our_texts"] = double(ours);
    state.counters["exiv2_texts"] = double(theirs);
}

// libexiv2 alone over the files, as in the comparison below.
inline void Exiv2ReadAndIterate(benchmark::State& state, const QStringList& files)
{
    const std::vector<Exiv2Plan> plans = Exiv2Plans(files);
    for (auto _ : state)
        benchmark::DoNotOptimize(Exiv2Pass(plans));
    CountTexts(state, plans);
    state.SetItemsProcessed(state.iterations() * std::int64_t(plans.size()));
}

// Ours against libexiv2 on the same files in one run, each making the same
// texts (Exiv2Plan): each iteration times a pass of ours over every file,
// then a pass of libexiv2. The counters give the median pass of each (ms),
// how many times faster ours is, the goal, and the texts each side makes.
template <typename OurPass>
void CompareWithExiv2(benchmark::State& state, const QStringList& files, OurPass ours, double goal)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<Exiv2Plan> plans = Exiv2Plans(files);
    std::vector<double> ourTimes, theirTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        ours(files);
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(Exiv2Pass(plans));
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
    CountTexts(state, plans);
    state.counters["ours_ms"] = ourMs;
    state.counters["exiv2_ms"] = theirMs;
    state.counters["times_faster"] = ourMs > 0 ? theirMs / ourMs : 0;
    state.counters["goal"] = goal;
    state.SetLabel(ourMs > 0 && theirMs / ourMs >= goal ? "goal met" : "goal NOT met");
}
#endif
