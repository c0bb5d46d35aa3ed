// Next-picture latency of the viewer: from the Page Down key event to the
// painted frame, on a 1920 x 1080 window of the offscreen platform, for 12-
// and 24-megapixel JPEGs generated at run time. Pre-loaded: the pre-loader
// holds the next picture. Not pre-loaded: there is no pre-loader, so the key
// press decodes. The reduced decode of the same pictures (what the viewer
// has to do at least when nothing is pre-loaded) is timed in turn with those
// steps, in the same rounds.
//
// Goals: pre-loaded under 16 ms at the slowest of 1,000 steps (max_ms); not
// pre-loaded within 1.3 x the reduced decode.
#include "BenchApp.h"
#include "PhotoImage.h"
#include "SameRunRounds.h"
#include "WidgetBenchMain.h"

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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QSize kWindow(1920, 1080);
constexpr int kPicturesPerFolder = 4;

struct Folder
{
    QString path;
    QStringList files;
};

QTemporaryDir& Root()
{
    static QTemporaryDir root;
    return root;
}

const Folder& PictureFolder(int megapixels)
{
    static std::map<int, Folder> folders;
    Folder& folder = folders[megapixels];
    if (!folder.files.isEmpty())
        return folder;
    const QSize size = megapixels == 24 ? QSize(6000, 4000) : QSize(4000, 3000);
    folder.path = Root().filePath(QStringLiteral("mp%1").arg(megapixels));
    QDir().mkpath(folder.path);
    for (int i = 0; i < kPicturesPerFolder; ++i) {
        const QString file = folder.path + QStringLiteral("/p%1.jpg").arg(i + 1);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(jpeg_codec::Encode(MakePhoto(size.width(), size.height(), i), 90));
        folder.files << file;
    }
    return folder;
}

// The main dialog over a folder with the viewer open full size.
struct Viewer
{
    Viewer(int megapixels, bool preload) : folder(PictureFolder(megapixels)), app(preload)
    {
        CProfile::WriteString(QStringLiteral("DirSelected"), folder.path);
        dialog = std::make_unique<COrvantaDlg>(QString(), nullptr);
        dialog->show();
        dialog->OpenPhotoView();
        view = dynamic_cast<CPhotoView*>(dialog->GetPhotoView());
        view->setGeometry(QRect(QPoint(0, 0), kWindow));
        view->repaint();
        // The first neighbour was asked for before the window had its full
        // size; one step brings the pre-loader to the state it is in while
        // the user pages.
        Step();
    }

    // One step forward, or back at the end; returns milliseconds from the key
    // event to the end of the paint that shows the new picture.
    double Step()
    {
        CPhotoList& list = dialog->GetPhotoList();
        if (list.GetCurrent() == list.GetCount())
            forward = false;
        else if (list.GetCurrent() == 1)
            forward = true;
        const int target = list.GetCurrent() + (forward ? 1 : -1);
        if (app.Loader())
            app.Loader()->WaitIdle(list.GetFilePath(target));
        return TimedPageKey(view, forward);
    }

    const Folder& folder;
    BenchApp app;
    std::unique_ptr<COrvantaDlg> dialog;
    CPhotoView* view = nullptr;
    bool forward = true;
};

void BM_NextPicture(benchmark::State& state)
{
    const int megapixels = static_cast<int>(state.range(0));
    const bool preload = state.range(1) != 0;
    Viewer viewer(megapixels, preload);
    double slowest = 0;
    for (auto _ : state) {
        const double ms = viewer.Step();
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["max_ms"] = slowest;
    state.SetLabel(QStringLiteral("%1 MP, %2")
                       .arg(megapixels)
                       .arg(preload ? "pre-loaded" : "not pre-loaded")
                       .toStdString());
}

// Without a pre-loader, a step decodes the picture it shows: each round
// times a step and the reduced decode of the picture shown (what the viewer
// has to do at least: the file read and decoded at the DCT scale that covers
// its size on the window), in turn, in one run.
void BM_NextPictureAgainstReducedDecode(benchmark::State& state)
{
    const int megapixels = static_cast<int>(state.range(0));
    Viewer viewer(megapixels, false);
    TimeInRounds(state, {{"step", [&] { return viewer.Step(); }},
                         {"reduced_decode", [&] {
                              return ReducedDecodeMs(viewer.dialog->GetPhotoView()->GetFullPath(),
                                                     kWindow);
                          }}});
    state.SetLabel(QStringLiteral("%1 MP").arg(megapixels).toStdString());
}

} // namespace

// A fixed number of steps: the time measured leaves out the wait for the
// pre-loader, so a minimum time would take hundreds of whole decodes. The
// pre-loaded steps go to and fro over the folder 1,000 times.
BENCHMARK(BM_NextPicture)
    ->ArgsProduct({{12, 24}, {1}})
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPictureAgainstReducedDecode)
    ->Arg(12)
    ->Arg(24)
    ->UseManualTime()
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond);

// Pre-loaded steps at their slowest; steps without a pre-loader against the
// reduced decode of the same pictures.
std::vector<BenchGoal> Goals()
{
    std::vector<BenchGoal> goals;
    for (int megapixels : {12, 24}) {
        const std::string mp = std::to_string(megapixels);
        goals.push_back({"next picture, " + mp + " MP, pre-loaded, slowest of the steps",
                         GoalCounter("BM_NextPicture/" + mp + "/1", "max_ms"), "ms",
                         BenchGoal::kBelow, 16});
        goals.push_back(
            {"next picture, " + mp +
                 " MP, not pre-loaded, against the reduced decode in the same rounds",
             GoalCounter("BM_NextPictureAgainstReducedDecode/" + mp, "over_reduced_decode"), "x",
             BenchGoal::kAtMost, 1.3});
    }
    return goals;
}

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Goals());
}
