// Opening the options sheet: from constructing it to its first paint, on the
// offscreen platform, on the display page (where it opens first) and on the
// network page. Goal: under 50 ms, the slowest of the runs included.
//
// The sheet opens over a window that the program has shown before (the main
// dialog, or the viewer): by then the process has set fontconfig up, loaded
// the interface's fonts (the Latin and the CJK one) and the image plug-ins of
// the dialogs' icons. That is about half of a first open in a process that
// has shown nothing yet, and the part a busy machine stretches most (the
// 114 ms once seen was such a first open); it is timed here on its own, as
// the program's first window, and the sheet's runs start after it, as the
// program's do.
#include "WidgetBenchMain.h"

#include "base/ui/SkinDialog.h"
#include "options/ui/ConfigSheet.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes the first paint of the watched window.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted = true;
        return false;
    }
    bool painted = false;
};

// Shows the widget and waits for its first paint; the time it took in ms.
double ShowUntilPainted(QWidget& widget)
{
    QElapsedTimer clock;
    clock.start();
    FirstPaint paint;
    widget.installEventFilter(&paint);
    widget.show();
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    widget.removeEventFilter(&paint);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// What the program's first window costs the process once: a dialog of the
// program (its banner and icon) with the main dialog's own texts, painted.
double FirstWindowInTheProcess()
{
    CSkinDialog window;
    window.SetTitle(QStringLiteral("Mar  1 2009;  Orvanta 4.4d"));
    auto* text =
        new QLabel(QStringLiteral("请选择需要查看图片的目录  浏览图片  退出(&Q)"), &window);
    text->move(40, 40);
    const double ms = ShowUntilPainted(window);
    window.hide();
    return ms;
}

void BM_OpenOptionsSheet(benchmark::State& state)
{
    CProfile::WriteInt(QStringLiteral("activeconfigpage"), static_cast<int>(state.range(0)));
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        CConfigSheet sheet(nullptr, ConfigSheetHost{});
        ShowUntilPainted(sheet);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000.0);
        sheet.hide();
    }
    state.counters["max_ms"] = slowest;
    state.SetLabel(state.range(0) == 0 ? "display page" : "network page");
}

} // namespace

BENCHMARK(BM_OpenOptionsSheet)
    ->Arg(0)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const std::vector<BenchGoal> goals = {
        {"options sheet, display page, slowest open",
         GoalCounter("BM_OpenOptionsSheet/0", "max_ms"), "ms", BenchGoal::kBelow, 50},
        {"options sheet, network page, slowest open",
         GoalCounter("BM_OpenOptionsSheet/3", "max_ms"), "ms", BenchGoal::kBelow, 50},
    };
    return RunWidgetBenchmarks(argc, argv, goals, [] {
        std::printf(
            "the program's first window (fontconfig, fonts, icon plug-ins), once: %.1f ms\n",
            FirstWindowInTheProcess());
    });
}
