// Paging through 24-megapixel pictures with the pre-loader on a 1920 x 1080
// window, and full decodes that reuse their buffers. Each benchmark measures
// its reference in the same run and reports the ratio.
//
// Goals:
// - BM_PagingMemory: peak resident memory from opening the viewer to the end
//   of paging through 30 pictures, above what the process held before the
//   viewer opened, in a fresh process each repetition, under 1.2 x the ARGB
//   size of one full picture (peak_per_picture). The other paging
//   benchmarks first take a few steps, so that the measured ones start from
//   a viewer that holds its neighbours. The window is the whole screen, as the
//   viewer's is: on a screen smaller than the window the first picture would
//   open small and then be decoded whole, which no user sees.
// - BM_PagingPreloaded: the next picture, pre-loaded, shown under 16 ms at
//   the slowest of 1,000 steps to and fro over the folder (max_ms), each key
//   pressed after the picture before has been looked at for twice the time
//   one picture's shown decode takes (look_ms): what a user paging at that
//   pace waits for, whatever the pre-loader is doing then (nothing waits for
//   it to be idle).
// - BM_PagingNotPreloaded: keys that come while the pre-loader is still
//   decoding their pictures show them, time per key, within 1.0 x the
//   reduced decode of the same pictures and its scaling to the window, what
//   showing them without a pre-loader takes, in the worst of eight blocks
//   (worst_block_ratio, see there);
//   BM_PagingNoPreloader shows the viewer's own decode against the same
//   reference. BM_PagingNotPreloadedBusy is the same with the process on two
//   processors that three busy threads share with it, as on a busy machine
//   (the pre-loader's decoders run at a lower priority; the reference decode
//   runs at the interface's).
// - BM_FullDecodeTenTimes: ten full decodes through CPicture within 1.2 x ten
//   tjDecompress2 calls into one reused buffer (ratio).
// - BM_HeldKey: a held Page Down over 200 pictures shows where the keys
//   stopped within 2.5 x one picture's shown decode of the last key
//   (over_decode, see there).
// - BM_MemoryFlatOverPaging: resident memory flat over long paging (see there).
#include "BenchApp.h"
#include "PhotoImage.h"
#include "PinnedProcessors.h"
#include "WidgetBenchMain.h"

#include "FreshProcess.h"
#include "ProcessMemory.h"
#include "TurboJpegReference.h"

#include "frame/ui/OrvantaDlg.h"
#include "metadata/JpegCodec.h"
#include "options/AppState.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/ShrinkFit.h"
#include "platform/Profile.h"
#include "viewer/ui/PhotoView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr QSize kWindow(1920, 1080);
constexpr QSize kPicture(6000, 4000);
constexpr int kPictures = 30;
// Steps before the measured paging (see above).
constexpr int kSettle = 3;
constexpr int kDistinct = 3; // distinct pictures, copied to fill the folder
// Keys against reference decodes: blocks of an uncounted key and counted ones.
constexpr int kKeyBlocks = 8;
constexpr int kKeysPerBlock = 4;
static_assert(kKeysPerBlock % 2 == 0, "long and short keys in pairs");
constexpr double kMb = 1024.0 * 1024.0;

struct Folder
{
    QTemporaryDir root;
    QString path;
    QStringList files;
};

// A folder of count pictures of the size, made once per name from a few
// distinct pictures.
const Folder& MakeFolder(const QString& name, QSize size, int count)
{
    static std::map<QString, Folder> folders;
    Folder& folder = folders[name];
    if (!folder.files.isEmpty())
        return folder;
    folder.path = folder.root.filePath(name);
    QDir().mkpath(folder.path);
    std::vector<QByteArray> encoded;
    for (int i = 0; i < kDistinct; ++i)
        encoded.push_back(jpeg_codec::Encode(MakePhoto(size.width(), size.height(), i), 90));
    for (int i = 0; i < count; ++i) {
        const QString file = folder.path + QStringLiteral("/p%1.jpg").arg(i + 1, 2, 10, QChar('0'));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(encoded[std::size_t(i % kDistinct)]);
        folder.files << file;
    }
    return folder;
}

const Folder& Pictures()
{
    // The keys' blocks go two pictures past their last key (the decoders ahead).
    return MakeFolder(
        QStringLiteral("mp24"), kPicture,
        std::max(kSettle + kPictures, kSettle + kKeyBlocks * (kKeysPerBlock + 1) + 3));
}

// A folder of count pictures named as a camera names them, each a hard
// link to one of the distinct pictures of Pictures(): as many pictures to
// page through as a held key needs, without their bytes again on the disk.
const Folder& HeldKeyFolder(int count)
{
    static Folder folder;
    if (!folder.files.isEmpty())
        return folder;
    folder.path = folder.root.filePath(QStringLiteral("held"));
    QDir().mkpath(folder.path);
    const Folder& distinct = Pictures();
    for (int i = 0; i < count; ++i) {
        const QString file = folder.path + QStringLiteral("/p%1.jpg").arg(i + 1, 3, 10, QChar('0'));
        if (::link(QFile::encodeName(distinct.files[i % kDistinct]).constData(),
                   QFile::encodeName(file).constData()) != 0)
            return folder;
        folder.files << file;
    }
    return folder;
}

// The main dialog over the folder with the viewer open on the window.
struct Viewer
{
    // beforeOpening runs once the main dialog is up and its pre-loads are
    // done, just before the viewer opens.
    explicit Viewer(bool preload, const Folder& pictures = Pictures(),
                    const std::function<void()>& beforeOpening = {})
        : folder(pictures), app(preload)
    {
        CProfile::WriteString(QStringLiteral("DirSelected"), folder.path);
        dialog = std::make_unique<COrvantaDlg>(QString(), nullptr);
        dialog->show();
        if (beforeOpening) {
            QCoreApplication::processEvents();
            if (app.Loader())
                app.Loader()->WaitIdle(QDir(folder.path).filePath(QStringLiteral("p01.jpg")));
            beforeOpening();
        }
        dialog->OpenPhotoView();
        view = dynamic_cast<CPhotoView*>(dialog->GetPhotoView());
        view->setGeometry(QRect(QPoint(0, 0), kWindow));
        view->repaint();
    }

    // One step forward; wait for the pre-loader first when asked. Returns
    // milliseconds from the key event to the end of the paint that shows
    // the new picture.
    double Step(bool waitForPreloader, bool backwards = false)
    {
        CPhotoList& list = dialog->GetPhotoList();
        if (list.GetCurrent() == (backwards ? 1 : list.GetCount()))
            return 0;
        if (waitForPreloader && app.Loader())
            app.Loader()->WaitIdle(list.GetFilePath(list.GetCurrent() + (backwards ? -1 : 1)));
        return TimedPageKey(view, !backwards);
    }

    // One step after looking at the picture shown for lookMs, the events
    // processed meanwhile as the viewer's are for a user; nothing waits for
    // the pre-loader. As Step.
    double StepAfter(double lookMs, bool backwards = false)
    {
        CPhotoList& list = dialog->GetPhotoList();
        if (list.GetCurrent() == (backwards ? 1 : list.GetCount()))
            return 0;
        QElapsedTimer looked;
        looked.start();
        while (double(looked.nsecsElapsed()) / 1e6 < lookMs) {
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        return TimedPageKey(view, !backwards);
    }

    const Folder& folder;
    BenchApp app;
    std::unique_ptr<COrvantaDlg> dialog;
    CPhotoView* view = nullptr;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The paging's peak above what the process held before the viewer opened,
// in MB: the opening, the steps that bring the pre-loader to its neighbours
// and the paging through the folder all count. The main dialog's own memory
// (its trees, fonts and icons) is held before, and so is any picture it
// pre-loaded for the viewer: the dialog on this folder pre-loads none, the
// viewer decodes its first picture as it opens.
double PagingPeakMb(const Folder& pictures)
{
    long before = 0;
    {
        Viewer viewer(true, pictures, [&before] {
            before = ProcessStatusKb("VmRSS:");
            ResetResidentPeak();
        });
        for (int i = 1; i < kSettle + kPictures; ++i)
            viewer.Step(true);
    }
    return double(ProcessStatusKb("VmHWM:") - before) / 1024.0;
}

// Each repetition in a fresh process: in this one, the memory of the runs
// before would take the pictures again unseen.
void BM_PagingMemory(benchmark::State& state)
{
    const double pictureMb = double(kPicture.width()) * kPicture.height() * 4 / kMb;
    for (auto _ : state) {
        const double peakMb = MeasureInFreshProcess({"paging", Pictures().path.toStdString()});
        if (!(peakMb > 0)) {
            state.SkipWithError("the paging's own process failed");
            return;
        }
        state.counters["peak_MB"] = peakMb;
        state.counters["picture_MB"] = pictureMb;
        state.counters["file_MB"] = double(QFile(Pictures().files[0]).size()) / kMb;
        state.counters["peak_per_picture"] = peakMb / pictureMb;
    }
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * p))];
}

void BM_PagingPreloaded(benchmark::State& state)
{
    constexpr int kSteps = 1000;
    for (auto _ : state) {
        std::vector<double> decodes;
        for (int i = 0; i < 5; ++i)
            decodes.push_back(ShownDecodeMs(Pictures().files[i % kDistinct], kWindow));
        const double lookMs = 2 * Median(decodes);
        Viewer viewer(true);
        for (int i = 0; i < kSettle; ++i)
            viewer.Step(true);
        // To and fro: at either end the direction turns.
        std::vector<double> steps;
        bool backwards = false;
        while (int(steps.size()) < kSteps) {
            const double ms = viewer.StepAfter(lookMs, backwards);
            if (ms == 0)
                backwards = !backwards;
            else
                steps.push_back(ms);
        }
        state.counters["look_ms"] = lookMs;
        state.counters["median_ms"] = Median(steps);
        state.counters["p99_ms"] = Percentile(steps, 0.99);
        state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
    }
}

// The process on two processors, with three threads that keep them busy at
// the interface's priority: what the pre-loader meets on a loaded machine.
class BusyCores
{
public:
    BusyCores()
    {
        // Threads started from here on (the viewer's, the busy ones) inherit
        // the two processors.
        for (int i = 0; i < 3; ++i)
            m_threads.emplace_back([this] {
                std::uint64_t x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005u + 1;
                benchmark::DoNotOptimize(x);
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    PinnedProcessors m_two{2};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The file in the page cache: keys and references both read it from there,
// wherever the machine may have put it since the folder was made.
void ReadWhole(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(file.readAll().size());
}

double Mean(const std::vector<double>& v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Keys pressed as soon as the picture before is painted: the pre-loader has
// just begun on the next one, and the step waits for it. The reference is
// what the key would take without a pre-loader, but the paint: the reduced
// decode of the same picture and its scaling to the size it takes on the
// window. The figure is the time per key, as a user holding the key meets
// it: with the second decoder at work the steps alternate between a long
// wait and a short one, so a block's keys come in pairs and count by their
// mean.
// Keys and references take turns in short blocks, so that both meet the same
// machine: with busy threads, the process's share of its two processors
// jumps as the scheduler places its threads, and a block on either side of
// such a jump would decide the run. A user meets every block: the goal reads
// the worst block's ratio, with the median of the blocks beside it. The first
// key of a block finds its picture pre-loaded while the references ran, and
// is not counted; nor is the first reference, which allocates its buffers
// afresh after the viewer freed its own, where the viewer's decodes reuse
// theirs.
void PagingAgainstReducedDecode(benchmark::State& state, bool preload, bool busy = false)
{
    for (auto _ : state) {
        std::unique_ptr<BusyCores> load = busy ? std::make_unique<BusyCores>() : nullptr;
        Viewer viewer(preload);
        for (int i = 0; i < kSettle; ++i)
            viewer.Step(true);
        std::vector<double> steps;
        std::vector<double> reference;
        std::vector<double> ratios;
        int shown = kSettle;
        for (int block = 0; block < kKeyBlocks; ++block) {
            for (int i = 1; i <= kKeysPerBlock + 3; ++i)
                ReadWhole(Pictures().files[shown + i]);
            viewer.Step(false);
            ++shown;
            std::vector<double> keys;
            for (int i = 0; i < kKeysPerBlock; ++i)
                keys.push_back(viewer.Step(false));
            // The references meet no decode ahead: both decoders are done.
            if (viewer.app.Loader()) {
                for (int ahead = 1; ahead <= 2; ++ahead)
                    viewer.app.Loader()->WaitIdle(Pictures().files[shown + kKeysPerBlock + ahead]);
            }
            ShownDecodeMs(Pictures().files[shown + 1], kWindow);
            std::vector<double> decodes;
            for (int i = 0; i < kKeysPerBlock; ++i)
                decodes.push_back(ShownDecodeMs(Pictures().files[++shown], kWindow));
            ratios.push_back(Mean(keys) / Mean(decodes));
            steps.insert(steps.end(), keys.begin(), keys.end());
            reference.insert(reference.end(), decodes.begin(), decodes.end());
        }
        state.counters["per_key_ms"] = Mean(steps);
        state.counters["slowest_key_ms"] = *std::max_element(steps.begin(), steps.end());
        state.counters["shown_decode_ms"] = Mean(reference);
        state.counters["ratio"] = Median(ratios);
        state.counters["worst_block_ratio"] = *std::max_element(ratios.begin(), ratios.end());
    }
}

void BM_PagingNotPreloaded(benchmark::State& state)
{
    PagingAgainstReducedDecode(state, true);
}

void BM_PagingNotPreloadedBusy(benchmark::State& state)
{
    PagingAgainstReducedDecode(state, true, true);
}

void BM_PagingNoPreloader(benchmark::State& state)
{
    PagingAgainstReducedDecode(state, false);
}

// A held key: 199 Page Downs 30 ms apart from the first of 200 pictures of
// 24 megapixels, posted from another thread with their time stamps as the
// window system queues keys, whatever the viewer is doing. Timed from the
// last key to the paint of the picture it goes to (last_paint_ms), against
// one picture's decode as the viewer shows it, the reduced decode and its
// scaling to the window (shown_decode_ms, the median of five before and five
// after the keys, on an idle process). When the keys stop, the viewer may
// have just begun a picture the keys passed; a viewer that decodes nothing
// else the keys made stale ends that one and then decodes theirs: two of
// its steps, each a little more than the bare decode and scaling (its
// metadata and paint; about 1.1 to 1.2 x, BM_PagingNoPreloader's ratio),
// so the goal is 2.5 x.
void BM_HeldKey(benchmark::State& state)
{
    constexpr int kKeys = 199;
    constexpr auto kKeyGap = std::chrono::milliseconds(30);
    constexpr qint64 kDeadlineMs = 120000;
    const Folder& pictures = HeldKeyFolder(kKeys + 1);
    if (pictures.files.size() != kKeys + 1) {
        state.SkipWithError("cannot make the held key's folder");
        return;
    }
    const auto shownDecodes = [&pictures](std::vector<double>& into) {
        for (int i = 0; i < 5; ++i)
            into.push_back(ShownDecodeMs(pictures.files[i % kDistinct], kWindow));
    };
    for (auto _ : state) {
        std::vector<double> decodes;
        shownDecodes(decodes);
        double lastPaintMs = -1;
        double keysMs = 0;
        int paints = 0;
        {
            Viewer viewer(true, pictures);
            CPhotoView* view = viewer.view;
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            std::atomic<qint64> lastKeyNs{-1};
            std::thread keys([&] {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < kKeys; ++i) {
                    std::this_thread::sleep_until(start + i * kKeyGap);
                    auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                    press->setTimestamp(quint64(clock.elapsed()) + 1);
                    QCoreApplication::postEvent(view, press);
                }
                lastKeyNs = clock.nsecsElapsed();
            });
            // The loop wakes for the keys and the paints, and at least this often.
            QTimer tick;
            tick.start(20);
            int seen = view->PaintCount();
            while (clock.elapsed() < kDeadlineMs) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (view->PaintCount() == seen)
                    continue;
                seen = view->PaintCount();
                ++paints;
                if (lastKeyNs >= 0 &&
                    viewer.dialog->GetPhotoView()->GetFullPath() == pictures.files.back() &&
                    view->HasPicture()) {
                    lastPaintMs = double(clock.nsecsElapsed() - lastKeyNs) / 1e6;
                    break;
                }
            }
            keys.join();
            keysMs = double(lastKeyNs) / 1e6;
        }
        shownDecodes(decodes);
        if (lastPaintMs < 0) {
            state.SkipWithError("the picture the keys stopped on was not painted within 120 s");
            return;
        }
        state.counters["last_paint_ms"] = lastPaintMs;
        state.counters["keys_ms"] = keysMs;
        state.counters["paints"] = paints;
        state.counters["shown_decode_ms"] = Median(decodes);
        state.counters["over_decode"] = lastPaintMs / Median(decodes);
    }
}

// Paging to and fro over 50 pictures of 6 megapixels: resident memory after
// 1,000 steps within 10 % of after 100 (flat_ratio under 1.1).
void BM_MemoryFlatOverPaging(benchmark::State& state)
{
    const Folder& pictures = MakeFolder(QStringLiteral("mp6"), QSize(3000, 2000), 50);
    for (auto _ : state) {
        Viewer viewer(true, pictures);
        bool backwards = false;
        const auto steps = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (viewer.Step(true, backwards) == 0) {
                    backwards = !backwards;
                    viewer.Step(true, backwards);
                }
            }
        };
        steps(100);
        const double after100 = double(ProcessStatusKb("VmRSS:")) / 1024.0;
        steps(900);
        const double after1000 = double(ProcessStatusKb("VmRSS:")) / 1024.0;
        state.counters["after_100_MB"] = after100;
        state.counters["after_1000_MB"] = after1000;
        state.counters["flat_ratio"] = after1000 / after100;
    }
}

void BM_FullDecodeTenTimes(benchmark::State& state)
{
    const QString path = Pictures().files[0];
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i) {
            CPicture picture(path);
            benchmark::DoNotOptimize(picture.GetImage());
        }
        const double ours = static_cast<double>(clock.nsecsElapsed()) / 1e6;

        clock.restart();
        {
            TurboJpegReference turbo(kPicture.width(), kPicture.height());
            for (int i = 0; i < 10; ++i)
                turbo.Decode(path);
        }
        const double turbo = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.counters["cpicture_ms"] = ours / 10;
        state.counters["tjdecompress2_ms"] = turbo / 10;
        state.counters["ratio"] = ours / turbo;
    }
}

} // namespace

BENCHMARK(BM_PagingMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingPreloaded)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingNotPreloaded)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingNotPreloadedBusy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingNoPreloader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryFlatOverPaging)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeTenTimes)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

const std::vector<BenchGoal>& Goals()
{
    static const std::vector<BenchGoal> goals = {
        {"paging memory, peak per picture's pixels",
         GoalCounter("BM_PagingMemory", "peak_per_picture"), "x", BenchGoal::kBelow, 1.2},
        {"pre-loaded step, slowest of 1,000", GoalCounter("BM_PagingPreloaded", "max_ms"), "ms",
         BenchGoal::kBelow, 16},
        {"key during a pre-load against decoding and scaling it at once, worst of 8 blocks",
         GoalCounter("BM_PagingNotPreloaded", "worst_block_ratio"), "x", BenchGoal::kAtMost, 1.0},
        {"key during a pre-load against decoding and scaling it at once, median of 8 blocks",
         GoalCounter("BM_PagingNotPreloaded", "ratio"), "x", BenchGoal::kNone, 0},
        {"key during a pre-load, three busy threads, against decoding and scaling it at once, "
         "worst of 8 blocks",
         GoalCounter("BM_PagingNotPreloadedBusy", "worst_block_ratio"), "x", BenchGoal::kAtMost,
         1.0},
        {"key during a pre-load, three busy threads, against decoding and scaling it at once, "
         "median of 8 blocks",
         GoalCounter("BM_PagingNotPreloadedBusy", "ratio"), "x", BenchGoal::kNone, 0},
        {"key without a pre-loader against decoding and scaling it at once",
         GoalCounter("BM_PagingNoPreloader", "ratio"), "x", BenchGoal::kNone, 0},
        {"held key, last paint after the last key against one picture's shown decode",
         GoalCounter("BM_HeldKey", "over_decode"), "x", BenchGoal::kAtMost, 2.5,
         "a step the keys passed, then theirs"},
        {"held key, last paint after the last key", GoalCounter("BM_HeldKey", "last_paint_ms"),
         "ms", BenchGoal::kNone, 0},
        {"memory after 1,000 steps against after 100",
         GoalCounter("BM_MemoryFlatOverPaging", "flat_ratio"), "x", BenchGoal::kBelow, 1.1},
        {"ten full decodes against tjDecompress2 into one buffer",
         GoalCounter("BM_FullDecodeTenTimes", "ratio"), "x", BenchGoal::kAtMost, 1.2},
    };
    return goals;
}

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Goals(), {}, [](const std::vector<std::string>& task) {
        if (task.size() != 2 || task[0] != "paging")
            return 1;
        Folder pictures;
        pictures.path = QString::fromStdString(task[1]);
        return PrintFreshProcessFigure(PagingPeakMb(pictures));
    });
}
