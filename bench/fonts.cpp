// The font browser over a folder of 1,000 font files (the TrueType fonts
// installed on this machine, under new names), on a 1920 x 1080 window of the
// offscreen platform:
// - opening the folder: from choosing it in the main dialog to the end of the
//   font window's first paint of its sample (goal: under 300 ms; only the
//   shown font is loaded);
// - next font: from the Page Down key event to the end of the paint that
//   shows the next font's sample (goal: under 30 ms).
// A user waits for every step, not for the median one: the opening's goal
// reads the slowest of a repetition's 15; the next font's reads the 95th
// percentile of its 200 steps, with the steps slower than the goal counted
// and the slowest beside it. Without an installed TrueType font there is no
// input: the benchmark fails.
#include "WidgetBenchMain.h"

#include "fonts/FontFolder.h"
#include "fonts/ui/FontView.h"
#include "frame/ui/OrvantaDlg.h"
#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFonts = 1000;
constexpr QSize kWindow(1920, 1080);
constexpr double kOpenGoalMs = 300;
constexpr double kNextGoalMs = 30;

bool g_noInput = false;

// The folder of kFonts font files: each installed TrueType font copied once,
// then linked under further names until there are kFonts.
const QString& FontFolder()
{
    static QTemporaryDir root;
    static QString folder;
    if (!folder.isEmpty() || g_noInput)
        return folder;
    QStringList installed;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << it.next();
    installed.sort();
    if (installed.isEmpty()) {
        g_noInput = true;
        return folder;
    }
    const QString path = root.filePath(QStringLiteral("fonts"));
    QDir().mkpath(path);
    QStringList copies;
    for (const QString& file : installed) {
        const QString copy = path + QStringLiteral("/c%1.ttf").arg(copies.size());
        if (QFile::copy(file, copy))
            copies << copy;
    }
    for (int i = int(copies.size()); i < kFonts; ++i) {
        const QString name = path + QStringLiteral("/l%1.ttf").arg(i);
        if (::link(QFile::encodeName(copies[i % copies.size()]).constData(),
                   QFile::encodeName(name).constData()) != 0)
            QFile::copy(copies[i % copies.size()], name);
    }
    folder = path;
    return folder;
}

// Handles events until the window painted once more than it had.
void WaitForPaint(CFontView* view, int paints)
{
    while (view->PaintCount() == paints)
        QCoreApplication::processEvents();
}

// The main dialog, opened on an empty folder.
struct Browser
{
    QTemporaryDir empty;
    std::unique_ptr<COrvantaDlg> dialog;

    Browser()
    {
        CProfile::WriteString(QStringLiteral("DirSelected"), empty.path());
        dialog = std::make_unique<COrvantaDlg>(QString(), nullptr);
        dialog->show();
        QCoreApplication::processEvents();
    }

    // Chooses the folder and shows its fonts; milliseconds to the first
    // painted sample.
    double Open(const QString& folder)
    {
        QElapsedTimer clock;
        clock.start();
        dialog->SetCurrentFolder(folder);
        dialog->OpenFontView();
        CFontView* view = dialog->GetFontView();
        view->setGeometry(QRect(QPoint(0, 0), kWindow));
        WaitForPaint(view, 0);
        return double(clock.nsecsElapsed()) / 1e6;
    }

    void Close()
    {
        if (CFontView* view = dialog->GetFontView()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &escape);
        }
        while (dialog->GetFontView())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// The median, the 95th percentile, the slowest of the steps, and how many
// steps were slower than limitMs.
void CountSteps(benchmark::State& state, std::vector<double> times, double limitMs)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[(times.size() * 95 - 1) / 100];
    state.counters["slowest_ms"] = times.back();
    state.counters["steps"] = double(times.size());
    state.counters["steps_over_goal"] =
        double(times.end() - std::upper_bound(times.begin(), times.end(), limitMs));
}

void BM_OpenFolderToFirstSample(benchmark::State& state)
{
    const QString& folder = FontFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("no installed TrueType font to copy");
        return;
    }
    Browser browser;
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = browser.Open(folder);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (browser.dialog->GetFontFolder().GetCount() != kFonts) {
            state.SkipWithError("the folder did not list every font");
            break;
        }
        browser.Close();
    }
    CountSteps(state, times, kOpenGoalMs);
    state.SetLabel(QStringLiteral("%1 fonts").arg(kFonts).toStdString());
}

void BM_NextFont(benchmark::State& state)
{
    const QString& folder = FontFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("no installed TrueType font to copy");
        return;
    }
    Browser browser;
    browser.Open(folder);
    CFontView* view = browser.dialog->GetFontView();
    CFontFolder& model = browser.dialog->GetFontFolder();
    std::vector<double> times;
    for (auto _ : state) {
        if (model.GetIndex() + 1 >= model.GetCount()) {
            state.PauseTiming();
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            const int paints = view->PaintCount();
            QCoreApplication::sendEvent(view, &home);
            WaitForPaint(view, paints);
            state.ResumeTiming();
        }
        QCoreApplication::processEvents();
        const int paints = view->PaintCount();
        QElapsedTimer clock;
        clock.start();
        QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &next);
        WaitForPaint(view, paints);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    CountSteps(state, times, kNextGoalMs);
}

} // namespace

BENCHMARK(BM_OpenFolderToFirstSample)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextFont)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int status = RunWidgetBenchmarks(
        argc, argv,
        {{"open a folder of 1,000 fonts to the first sample, slowest of 15",
          GoalCounter("BM_OpenFolderToFirstSample", "slowest_ms"), "ms", BenchGoal::kBelow,
          kOpenGoalMs},
         {"open a folder of 1,000 fonts to the first sample, median of 15",
          GoalCounter("BM_OpenFolderToFirstSample", "median_ms"), "ms", BenchGoal::kNone, 0},
         {"next font to its painted sample, 95th percentile of 200",
          GoalCounter("BM_NextFont", "p95_ms"), "ms", BenchGoal::kBelow, kNextGoalMs},
         {"next font to its painted sample, steps of 200 slower than 30 ms",
          GoalCounter("BM_NextFont", "steps_over_goal"), "", BenchGoal::kNone, 0},
         {"next font to its painted sample, slowest of 200",
          GoalCounter("BM_NextFont", "slowest_ms"), "ms", BenchGoal::kNone, 0},
         {"next font to its painted sample, median of 200", GoalCounter("BM_NextFont", "median_ms"),
          "ms", BenchGoal::kNone, 0}});
    if (g_noInput) {
        std::fprintf(stderr, "bench_fonts: no installed TrueType font under /usr/share/fonts\n");
        return 1;
    }
    return status;
}
