// The viewer's picture edits on camera-sized pictures: the lossless quarter
// turn against jpegtran on the same file in the same run, and each of the
// nineteen filters with its save. The pictures are generated at run time.
//
// The rotate command (BM_Rotate90_Command) runs as the user meets it: Shift+
// Right on a 1920 x 1080 viewer showing the picture, from the key event to
// the painted turned picture, with the undo copy and the synced writes.
// Goal: within 1.2 x jpegtran run as a process on the same file; jpegtran runs
// after each turn in the same iteration and the counter "ratio" is the figure.
#include "BenchApp.h"
#include "PhotoImage.h"
#include "WidgetBenchMain.h"

#include "frame/ui/OrvantaDlg.h"
#include "metadata/JpegCodec.h"
#include "options/AppState.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/Profile.h"
#include "viewer/PictureEdits.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/PictureEditCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A JPEG of that size, written once per run.
QString Picture(int w, int h)
{
    const QString path = Folder().filePath(QStringLiteral("source-%1x%2.jpg").arg(w).arg(h));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg_codec::Encode(MakePhoto(w, h, 0, 28), 90));
    }
    return path;
}

QString Work(const QString& source)
{
    const QString work = Folder().filePath(QStringLiteral("work.jpg"));
    QFile::remove(work);
    QFile::copy(source, work);
    return work;
}

// 24 megapixels, a whole number of blocks each way: the turn can be lossless.
QString Source24()
{
    return Picture(6000, 4000);
}

// The turn of a file by its path (what the command falls back to when the
// shown picture cannot be turned): the file read, a small decode, the
// transform and the synced write; no undo copy, nothing shown.
void BM_Rotate90_File(benchmark::State& state)
{
    const QString source = Source24();
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = Work(source);
        state.ResumeTiming();
        const EditOutcome out = RotatePictureFile(work, 90, true);
        if (out.result != EditOutcome::Done || out.reencoded)
            state.SkipWithError("the turn was not lossless");
    }
}

// jpegtran's lossless quarter turn of the file, run as a process; its time in
// milliseconds, or -1 when it is missing or failed.
double JpegtranMs(const QString& source)
{
    static const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
    if (jpegtran.isEmpty())
        return -1;
    const QString target = Folder().filePath(QStringLiteral("jpegtran.jpg"));
    QElapsedTimer clock;
    clock.start();
    const int rc = QProcess::execute(jpegtran, {QStringLiteral("-rotate"), QStringLiteral("90"),
                                                QStringLiteral("-copy"), QStringLiteral("all"),
                                                QStringLiteral("-outfile"), target, source});
    return rc == 0 ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Shift+Right on the viewer, once per iteration: each turns the picture by
// another quarter, always losslessly (both sides are whole blocks).
void BM_Rotate90_Command(benchmark::State& state)
{
    const QString folder = Folder().filePath(QStringLiteral("command"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/picture.jpg");
    QFile::remove(path);
    QFile::copy(Source24(), path);
    BenchApp app(true);
    CProfile::WriteString(QStringLiteral("DirSelected"), folder);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    dialog.OpenPhotoView();
    CPhotoView* view = dynamic_cast<CPhotoView*>(dialog.GetPhotoView());
    view->setGeometry(QRect(0, 0, 1920, 1080));
    // Opened again at the window's size, as the program opens it on a screen
    // of that size: decoded at the scale that covers it.
    dialog.GetPhotoView()->OpenPicture(folder, QStringLiteral("picture"), QStringLiteral("jpg"),
                                       true);
    view->repaint();
    QCoreApplication::processEvents();
    if (!view->GetPicture() || !view->GetPicture()->IsReduced()) {
        state.SkipWithError("the picture was not decoded at the screen's scale");
        return;
    }
    const int decodes = CPicture::DecodeCount();
    double commandMs = 0;
    double jpegtranMs = 0;
    for (auto _ : state) {
        const QSize before = view->GetPicture()->GetFullSize();
        const int paints = view->PaintCount();
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
        QCoreApplication::sendEvent(view, &press);
        while (view->PaintCount() == paints)
            QCoreApplication::processEvents();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        commandMs += ms;
        if (!view->GetPicture() || view->GetPicture()->GetFullSize() != before.transposed())
            state.SkipWithError("the picture was not turned");
        // jpegtran on the same file right after, so that both meet the same
        // load of a shared machine: the ratio is the goal's figure.
        const double other = JpegtranMs(path);
        if (other < 0)
            state.SkipWithError("jpegtran is missing (libjpeg-turbo-progs) or failed");
        jpegtranMs += other;
    }
    if (jpegtranMs > 0) {
        state.counters["jpegtran_ms"] =
            benchmark::Counter(jpegtranMs, benchmark::Counter::kAvgIterations);
        state.counters["ratio"] = commandMs / jpegtranMs;
    }
    // Pictures decoded by the turns (the in-memory turn decodes none; a
    // turned picture too small for the screen is decoded at its scale).
    state.counters["decodes"] =
        benchmark::Counter(CPicture::DecodeCount() - decodes, benchmark::Counter::kAvgIterations);
    QCoreApplication::processEvents();
}

void BM_Rotate90_Jpegtran(benchmark::State& state)
{
    const QString source = Source24();
    for (auto _ : state) {
        if (JpegtranMs(source) < 0)
            state.SkipWithError("jpegtran is missing (libjpeg-turbo-progs) or failed");
    }
}

// Each filter with the load and the save of a 12-megapixel picture, on one core.
void BM_FilterAndSave12Mp(benchmark::State& state)
{
    const int effect = int(state.range(0));
    state.SetLabel(CImageFilter::GetFilterName(effect).toStdString());
    const QString source = Picture(4000, 3000);
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = Work(source);
        state.ResumeTiming();
        const EditOutcome out = ApplyFilterToFile(work, effect, nullptr, false);
        if (out.result != EditOutcome::Done)
            state.SkipWithError("the filter was not saved");
    }
}

} // namespace

BENCHMARK(BM_Rotate90_File)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Rotate90_Command)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Rotate90_Jpegtran)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterAndSave12Mp)
    ->DenseRange(CImageFilter::kFirstFilter, CImageFilter::kLastFilter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(
        argc, argv,
        {{"quarter turn command against jpegtran", GoalCounter("BM_Rotate90_Command", "ratio"), "x",
          BenchGoal::kAtMost, 1.2}});
}
