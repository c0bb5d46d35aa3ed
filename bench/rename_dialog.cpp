// The rename dialog over a folder of 1,000 pictures, on the offscreen
// platform: one keystroke in the number field and the refresh of the
// reference previews that follows it (where the new name sorts among the
// 1,000 names, the neighbours' captions, and the one picture that comes into
// view when the pair moves). Each keystroke is timed on its own, as the user
// waits for each: goal, the slowest of a repetition's keystrokes under 5 ms.
#include "WidgetBenchMain.h"

#include "batch/RenameForm.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"
#include "viewer/ui/PictureBox.h"
#include "viewer/ui/RenameDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPictures = 1000;

// 1,000 formatted names of one day, numbers 5, 15, ... 9995: hard links to
// one real 640 x 480 photograph, so that each preview decodes a real JPEG.
struct Folder
{
    Folder()
    {
        const QString sample = dir.filePath(QStringLiteral("sample.jpg"));
        QFile::copy(QStringLiteral(ORVANTA_TEST_DATA_DIR "/DSCN0010.jpg"), sample);
        for (int i = 0; i < kPictures; ++i) {
            const QString name =
                QStringLiteral("2009-03-01+%1.jpg").arg(5 + 10 * i, 4, 10, QLatin1Char('0'));
            ::link(QFile::encodeName(sample).constData(),
                   QFile::encodeName(dir.filePath(name)).constData());
        }
        QFile::remove(sample);
        list.SetPictureFilter();
        list.WatchFolder(dir.path());
        list.Load();
    }
    QTemporaryDir dir;
    CPhotoList list;
};

std::unique_ptr<CRenameDlg> OpenDialog(Folder& folder)
{
    CProfile::WriteInt(QStringLiteral("RenameDateChoice"), 0);
    folder.list.SetCurrent(500);
    auto dialog = std::make_unique<CRenameDlg>(nullptr, &folder.list, true, folder.dir.path(),
                                               folder.list.GetBaseName(500), QStringLiteral("jpg"),
                                               std::nullopt);
    dialog->show();
    QApplication::processEvents();
    dialog->RefreshPreviews(true);
    return dialog;
}

// Up pressed in the number field, each keystroke timed with the refresh it
// brings; every `wrap` keys the number goes back by `wrap` steps, untimed.
// Reports the mean and the slowest keystroke.
void TypeInNumberField(benchmark::State& state, CRenameDlg& dialog, int step, int wrap)
{
    auto* number = dialog.findChild<QSpinBox*>(QStringLiteral("Number"));
    number->setSingleStep(step);
    std::vector<double> times;
    for (auto _ : state) {
        if (int(times.size() + 1) % wrap == 0)
            number->setValue(number->value() - wrap * step);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(number, Qt::Key_Up);
        dialog.RefreshPreviews();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["keys"] = double(times.size());
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end());
}

// Typing in the number field: Up raises the number by one, so every tenth
// keystroke moves the name past a neighbour.
void BM_RenameKeystrokeAndPreviewRefresh(benchmark::State& state)
{
    Folder folder;
    auto dialog = OpenDialog(folder);
    TypeInNumberField(state, *dialog, 1, 2000);
}
BENCHMARK(BM_RenameKeystrokeAndPreviewRefresh)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The worst case: each keystroke moves the pair by one picture, which brings
// one new picture into view.
void BM_RenameKeystrokeMovingThePair(benchmark::State& state)
{
    Folder folder;
    auto dialog = OpenDialog(folder);
    TypeInNumberField(state, *dialog, 10, 400);
    // The pair did move, and the box shows a decoded picture.
    state.counters["last_pair"] = dialog->GetNeighbours().first;
    state.counters["shown"] = dialog->GetPreview(2) && dialog->GetPreview(2)->HasPicture();
}
BENCHMARK(BM_RenameKeystrokeMovingThePair)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The rules alone: the name the fields describe and where it sorts.
void BM_RenameFormNamePosition(benchmark::State& state)
{
    std::vector<QString> names;
    for (int i = 0; i < kPictures; ++i)
        names.push_back(QStringLiteral("2009-03-01+%1").arg(5 + 10 * i, 4, 10, QLatin1Char('0')));
    QTemporaryDir dir;
    CRenameForm form;
    CRenameForm::Picture picture;
    picture.folder = dir.path();
    picture.title = names[500];
    picture.ext = QStringLiteral("jpg");
    form.Open(picture, true, SCOPE_CURRENT, COleDateTime(2009, 3, 1, 0, 0, 0));
    unsigned n = 0;
    for (auto _ : state) {
        form.EditSequence(n++ % 9999);
        benchmark::DoNotOptimize(form.BuildFileName());
        benchmark::DoNotOptimize(form.NamePosition(names));
    }
}
BENCHMARK(BM_RenameFormNamePosition);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(
        argc, argv,
        {{"keystroke and preview refresh, slowest of 2,000",
          GoalCounter("BM_RenameKeystrokeAndPreviewRefresh", "slowest_ms"), "ms", BenchGoal::kBelow,
          5},
         {"keystroke and preview refresh, mean", GoalMs("BM_RenameKeystrokeAndPreviewRefresh"),
          "ms", BenchGoal::kNone, 0},
         {"keystroke moving the pair, slowest of 400",
          GoalCounter("BM_RenameKeystrokeMovingThePair", "slowest_ms"), "ms", BenchGoal::kBelow, 5},
         {"keystroke moving the pair, mean", GoalMs("BM_RenameKeystrokeMovingThePair"), "ms",
          BenchGoal::kNone, 0}});
}
