/*
 * Runs batch jobs through their progress dialog and compares what the dialog and the parameter
 * structs report with the files on disk. A test builds a folder of sample pictures with every
 * entry marked, hands the list to the dialog through the job's parameters or through the batch
 * host, and sets the start delay before the dialog is shown. DoModal then returns once the job has
 * ended, so results and files are read only after it. File bytes are taken beforehand wherever a
 * test has to tell a changed picture from an untouched one.
 */
#include "batch/ui/BatchProgressDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/FlatProgressCtrl.h"
#include "batch/BatchJobs.h"
#include "batch/BatchRunner.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "metadata/JpegCodec.h"
#include "picture/Picture.h"
#include "picture/UndoManager.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// A folder of sample pictures loaded into a photo list, every entry selected.
struct SampleFolder : testing_support::PictureFolder
{
    // With one copy the samples keep their own names. With more, a prefix keeps the copies apart:
    // two copies of Canon.jpg become c0_Canon.jpg and c1_Canon.jpg. Load comes after the copying
    // so that the list sees all the files, and the marking comes last because it applies to loaded
    // entries.
    explicit SampleFolder(const QStringList& samples, int copies = 1)
    {
        for (int c = 0; c < copies; ++c)
            for (const QString& s : samples)
                Copy(s, copies == 1 ? s : QStringLiteral("c%1_%2").arg(c).arg(s));
        EXPECT_TRUE(Load());
        list.SetAllMarks(1);
    }
    // List entries are numbered from 1 to GetCount() inclusive, so a loop from 0 would miss the
    // last picture.
    QStringList Paths() const
    {
        QStringList paths;
        for (int i = 1; i <= list.GetCount(); ++i)
            paths << list.GetFilePath(i);
        return paths;
    }
};

// Installs a batch host for one scope and clears it at the end, so that no later test finds a host
// whose pointers have died. Declare it after the objects the host points to: it is then destroyed
// before them.
struct HostGuard
{
    explicit HostGuard(BatchHost host)
    {
        // The function keeps its own copy of the host, since the constructor's argument is gone by
        // the time a job asks for it.
        SetBatchHost([host] { return host; });
    }
    ~HostGuard() { SetBatchHost({}); }
};

const QStringList kSamples = {QStringLiteral("DSCN0010.jpg"), QStringLiteral("BlueSquare.jpg"),
                              QStringLiteral("Canon.jpg"), QStringLiteral("orientation6.jpg"),
                              QStringLiteral("exif_thumbnail.jpg")};

// Finds the button by its object name and gives null if there is none, so a caller has to check
// before using it or be sure that the button exists.
QPushButton* CancelButton(const CBatchProgressDlg& dlg)
{
    return dlg.findChild<QPushButton*>(QStringLiteral("IDCANCEL"));
}

} // namespace

// Builds one dialog for each kind of job and compares the Cancel button and the Escape key with
// what the job allows. Rename, undo and redo must refuse both. The dialogs are shown without
// DoModal, so the test keeps control while they are open.
TEST(BatchProgressDlg, CancelAndEscapeWorkOnlyForJobsThatCanStop)
{
    // These structs are declared outside the table because its functions capture them by reference
    // and the dialogs receive their addresses.
    CMailJobParams mail;
    CCheckNamesParams check;
    CFilterJobParams filter;
    filter.nEffect = 1;
    CMinimizeJobParams minimize;
    struct Row
    {
        const char* what;
        // A function rather than a finished dialog, so that each dialog is created only in its own
        // turn of the loop and destroyed at the end of it.
        std::function<std::unique_ptr<CBatchProgressDlg>()> make;
        bool cancellable;
    };
    const Row rows[] = {
        {"rename",
         [] {
             // The cast selects the rename constructor. A bare nullptr would fit the constructors
             // for the other parameter structs just as well and would not compile.
             return std::make_unique<CBatchProgressDlg>(nullptr,
                                                        static_cast<CRenameParams*>(nullptr));
         },
         false},
        {"undo", [] { return std::make_unique<CBatchProgressDlg>(nullptr, BatchJobKind::JobUndo); },
         false},
        {"redo", [] { return std::make_unique<CBatchProgressDlg>(nullptr, BatchJobKind::JobRedo); },
         false},
        {"mail", [&] { return std::make_unique<CBatchProgressDlg>(nullptr, &mail); }, true},
        {"check", [&] { return std::make_unique<CBatchProgressDlg>(nullptr, &check); }, true},
        {"filter", [&] { return std::make_unique<CBatchProgressDlg>(nullptr, &filter); }, true},
        {"minimize", [&] { return std::make_unique<CBatchProgressDlg>(nullptr, &minimize); }, true},
        {"auto-rotate",
         [] { return std::make_unique<CBatchProgressDlg>(nullptr, BatchJobKind::JobAutoRotate); },
         true},
    };
    for (const Row& r : rows) {
        std::unique_ptr<CBatchProgressDlg> dlg = r.make();
        dlg->SetStartDelay(60000); // the job must not start under the test
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_EQ(dlg->GetTitle(), QStringLiteral("处理")) << r.what;
        // An assertion that ends the test, because the next line dereferences the button.
        ASSERT_NE(CancelButton(*dlg), nullptr);
        EXPECT_EQ(CancelButton(*dlg)->isEnabled(), r.cancellable) << r.what;
        // Escape goes to the dialog itself. It may record a cancellation, but the window has to
        // stay open in either case, so visibility and IsCancelled are checked separately.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible()) << r.what << ": Escape never closes the dialog";
        EXPECT_EQ(dlg->IsCancelled(), r.cancellable) << r.what;
        dlg->hide();
    }
}

TEST(BatchProgressDlg, FilterWithoutSelectionEndsAtOnce)
{
    SampleFolder folder({QStringLiteral("DSCN0010.jpg")});
    // Takes back the marks that the fixture set, leaving a loaded list with nothing selected.
    folder.list.SetAllMarks(0);
    const QByteArray before = ReadFile(folder.Paths().first());
    CFilterJobParams params;
    params.pList = &folder.list;
    params.nEffect = 1;
    CBatchProgressDlg dlg(nullptr, &params);
    dlg.SetStartDelay(0);
    // An empty selection still ends with IDOK. That nothing was done shows in the bar at 0, the
    // total of 0 and the unchanged bytes.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetBar()->GetPos(), 0);
    EXPECT_EQ(params.result.Total(), 0);
    EXPECT_EQ(ReadFile(folder.Paths().first()), before);
}

TEST(BatchProgressDlg, CheckNamesAnswersAndCancelMakesItFalse)
{
    // Six copies leave pictures to check after the first, so a cancellation at position 1 arrives
    // while the job still has work.
    SampleFolder dated({QStringLiteral("DSCN0010.jpg")}, 6);
    struct Row
    {
        const char* what;
        bool cancel;
        bool expected;
    };
    // Both rows use the same list, so a different answer can come only from the cancellation.
    for (const Row& r : {Row{"to the end", false, true}, Row{"cancelled", true, false}}) {
        CCheckNamesParams params;
        params.pList = &dated.list;
        CBatchProgressDlg dlg(nullptr, &params);
        dlg.SetStartDelay(0);
        // Cancel is pressed once the check has gone past its first picture.
        QTimer presser;
        if (r.cancel) {
            // A timer with interval 0 fires on each turn of the event loop, which DoModal keeps
            // running. It polls the bar and clicks once the position reaches 1. It is declared
            // after the dialog and so is gone before the dialog it refers to.
            QObject::connect(&presser, &QTimer::timeout, [&] {
                if (dlg.GetBar()->GetPos() >= 1)
                    CancelButton(dlg)->click();
            });
            presser.start(0);
        }
        // The return code is IDOK for a cancelled check too, so only bResult tells a full pass
        // from a broken one.
        EXPECT_EQ(dlg.DoModal(), IDOK) << r.what;
        EXPECT_EQ(params.bResult, r.expected) << r.what;
    }

    // A picture with neither a formatted name nor a shooting time says no.
    SampleFolder undated({QStringLiteral("PNG.png")});
    CCheckNamesParams params;
    params.pList = &undated.list;
    CBatchProgressDlg dlg(nullptr, &params);
    dlg.SetStartDelay(0);
    dlg.DoModal();
    EXPECT_FALSE(params.bResult);
}

TEST(BatchProgressDlg, MinimizeRecompressesTheSelectedPicturesWithUndo)
{
    // Enough pictures for several workers: the totals sum every slot.
    SampleFolder folder(kSamples, 3);
    // Declared before the undo manager that works in it, so the folder outlives the manager.
    TempDir undoDir;
    CUndoManager undo(undoDir.Path());
    // The minimize parameters are given no list below. The job reaches the pictures and the undo
    // manager through this host.
    HostGuard host({&folder.list, &undo});
    std::map<QString, QByteArray> before;
    double bytesBefore = 0;
    // Keeps the original bytes of every file, both for the expected total and for the comparison
    // after the run.
    for (const QString& path : folder.Paths()) {
        before[path] = ReadFile(path);
        bytesBefore += before[path].size();
    }
    const int count = folder.list.GetCount();
    // Five samples times three copies. A sample missing from the list would otherwise weaken the
    // sums below unnoticed.
    ASSERT_EQ(count, 15);

    CMinimizeJobParams params;
    CBatchProgressDlg dlg(nullptr, &params);
    dlg.SetStartDelay(0);
    ASSERT_EQ(dlg.DoModal(), IDOK);

    EXPECT_TRUE(params.bResult);
    // Done and skipped together have to account for all 15 pictures, while nDone counts both
    // kinds.
    EXPECT_EQ(params.result.done + params.result.skipped, count);
    EXPECT_EQ(params.nDone, std::uint32_t(count));
    EXPECT_GE(params.nSmaller, 1u);
    // The totals are doubles but hold whole numbers of bytes, so the order in which workers'
    // shares are added does not alter the sum at these sizes.
    EXPECT_DOUBLE_EQ(params.dBytesBefore, bytesBefore);
    EXPECT_EQ(dlg.GetBar()->GetPos(), count);
    double bytesAfter = 0;
    int changed = 0;
    for (const QString& path : folder.Paths()) {
        const QByteArray now = ReadFile(path);
        bytesAfter += now.size();
        EXPECT_LE(now.size(), before[path].size()) << path.toStdString();
        // A smaller file proves little by itself, so each one is loaded again to show that it is
        // still a readable picture.
        CPicture picture(path);
        EXPECT_EQ(picture.GetStatus(), CPicture::kLoaded) << path.toStdString();
        // Each changed picture can be set back; one left as it was has
        // nothing to undo.
        changed += now != before[path];
        EXPECT_EQ(undo.CanUndo(path), now != before[path]) << path.toStdString();
    }
    EXPECT_DOUBLE_EQ(params.dBytesAfter, bytesAfter);
    // The counts are the files: done the ones written, skipped the others.
    EXPECT_EQ(params.result.done, changed);
    // If 12 of the 15 files had changed, done and nSmaller would both have to be 12, and skipped 3
    // by the sum checked above.
    EXPECT_EQ(params.nSmaller, std::uint32_t(changed));
}

TEST(BatchProgressDlg, MailResizesTheCopiesInPlace)
{
    SampleFolder copies(kSamples);
    std::map<QString, QByteArray> before;
    for (const QString& path : copies.Paths())
        before[path] = ReadFile(path);
    CMailJobParams params;
    // Mode 1 with a size of 200 limits the longer edge to 200 pixels, as the checks after the run
    // show.
    params.nMode = 1;
    params.nSize1 = 200;
    params.nQuality = 85;
    params.pList = &copies.list;
    CBatchProgressDlg dlg(nullptr, &params);
    dlg.SetStartDelay(0);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.GetResult());
    // "图片象素不大于" only shrinks: a picture within the edge is sent as it
    // is, skipped and not counted as resized.
    int shrunk = 0;
    for (const QString& path : copies.Paths()) {
        // The old size comes from the saved bytes, because the job has already written over the
        // file.
        const QSize was = jpeg_codec::ImageSize(before[path]);
        const QSize size = jpeg_codec::ImageSize(ReadFile(path));
        if (std::max(was.width(), was.height()) < 200) {
            EXPECT_EQ(ReadFile(path), before[path]) << path.toStdString();
        } else {
            // The longer edge has to land on 200 exactly, whichever side it is: an 800 by 600
            // picture would become 200 wide.
            EXPECT_EQ(std::max(size.width(), size.height()), 200) << path.toStdString();
            ++shrunk;
        }
    }
    // Without at least one larger sample the loop would prove nothing about resizing.
    EXPECT_GT(shrunk, 0);
    EXPECT_EQ(params.result.done, shrunk);
    EXPECT_EQ(params.result.skipped, copies.list.GetCount() - shrunk);
}

TEST(BatchProgressDlg, RenameRunsThroughTheDialogAndReportsWhatItDid)
{
    // Three copies of one photo carry the same metadata, so the job has to keep their new names
    // apart.
    SampleFolder folder({QStringLiteral("DSCN0010.jpg")}, 3);
    CRenameParams params;
    params.list = &folder.list;
    CBatchProgressDlg dlg(nullptr, &params);
    dlg.SetStartDelay(0);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.GetResult());
    EXPECT_EQ(dlg.GetRenameReport().renamed, 3);
    EXPECT_EQ(dlg.GetRenameReport().failed, 0);
    const QStringList names = QDir(folder.dir.Path()).entryList(QDir::Files, QDir::Name);
    // Three files left in the folder show that no rename replaced another picture. This would not
    // follow from the report's count alone.
    ASSERT_EQ(names.size(), 3);
    for (const QString& name : names)
        EXPECT_TRUE(IsFormattedName(QFileInfo(name).completeBaseName())) << name.toStdString();
}
