// Natural-order sorting of a folder's worth of file names, against a plain
// byte-wise sort of the same names in the same run, and a GBK round trip.
#include "base/TextUtils.h"
#include "platform/Gbk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// 10,000 names as a camera folder and a renamed folder hold them, shuffled.
QStringList MakeNames()
{
    QStringList names;
    const char16_t* places[] = {u"西湖", u"断桥", u"北京", u"Beach", u"重庆", u"home"};
    // The remainder by 5 picks the form, so each of the five forms gets 2,000 names.
    for (int i = 0; i < 10000; ++i) {
        switch (i % 5) {
        case 0:
            names << QString::asprintf("IMG_%04d.JPG", i);
            break;
        case 1:
            // The largest i here is 9996, giving 69972, so the remainder leaves every number as it
            // is.
            names << QString::asprintf("dsc%05d.jpg", i * 7 % 100000);
            break;
        case 2:
            // For i = 7 this gives "2008-08-08+0007（断桥：北京）.jpg"; the last arg call fills both
            // places in one pass.
            names << QStringLiteral("2008-%1-%2+%3（%4：%5）.jpg")
                         .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                         .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(QString::fromUtf16(places[i % 6]),
                              QString::fromUtf16(places[(i + 1) % 6]));
            break;
        case 3:
            // The number has no padding, so bytes put Beach123.png ahead of Beach3.png.
            names << QString::fromUtf16(places[i % 6]) + QString::number(i) + ".png";
            break;
        default:
            names << QStringLiteral("Scan %1 page %2.tif").arg(i / 30).arg(i % 30);
            break;
        }
    }
    // The fixed seed makes the shuffle repeat from run to run with the same standard library.
    std::mt19937 random(42);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

const QStringList& Names()
{
    // Built on the first call and then shared, so every benchmark works on the same names in the
    // same order.
    static const QStringList names = MakeNames();
    return names;
}

void BM_NaturalSort(benchmark::State& state)
{
    for (auto _ : state) {
        // The copy shares its data until the non-const begin() detaches it, so each iteration
        // sorts shuffled names and its time includes that detach.
        QStringList names = Names();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return CompareNatural(a, b) < 0; });
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * Names().size());
}
BENCHMARK(BM_NaturalSort)->Unit(benchmark::kMillisecond);

void BM_ByteSort(benchmark::State& state)
{
    std::vector<std::string> source;
    // The conversion to UTF-8 stays outside the timed loop.
    for (const QString& name : Names())
        source.push_back(name.toStdString());
    for (auto _ : state) {
        // A fresh copy, inside the timing; sorting in place would hand later iterations sorted
        // input.
        std::vector<std::string> names = source;
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * Names().size());
}
BENCHMARK(BM_ByteSort)->Unit(benchmark::kMillisecond);

void BM_GbkRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& name : Names()) {
            const QByteArray gbk = platform::ToGbk(name);
            benchmark::DoNotOptimize(platform::FromGbk(gbk));
        }
    }
    // Counts names, while the reported time is for the whole list.
    state.SetItemsProcessed(state.iterations() * Names().size());
}
BENCHMARK(BM_GbkRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
