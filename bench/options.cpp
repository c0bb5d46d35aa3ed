// Opening the options sheet: from constructing it to its first paint, on the
// offscreen platform, on the display page (where it opens first) and on the
// network page. Goal: under 50 ms.
#include "WidgetBenchMain.h"

#include "options/ui/ConfigSheet.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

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

void BM_OpenOptionsSheet(benchmark::State& state)
{
    CProfile::WriteInt(QStringLiteral("activeconfigpage"), static_cast<int>(state.range(0)));
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FirstPaint paint;
        CConfigSheet sheet(nullptr, ConfigSheetHost{});
        sheet.installEventFilter(&paint);
        sheet.show();
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    return RunWidgetBenchmarks(argc, argv);
}
