// The child of the kill trials (tests/batch/FaultTrialsTest.cpp): runs one
// batch job over a folder as the program does and kills itself just before
// the file operation named by ORVANTA_TRIAL_KILL_AT (TrialHooks.h), so that
// the test kills it at moments spread over the run. Arguments: the job, the
// folder, and for "move" and "copyover" the target folder. Jobs: "rename"
// (numbering with the prefix "x-"), "f2-one" (img_003.jpg renamed to
// "renamed.jpg", as the rename dialog does), "f2" (each picture renamed alone
// as F2 does, "img_…" to "f2_…"), "format" (the folder named by shooting
// time), "convert", "move", "copyover" (copy over the target's pictures of
// the same names), "copy-over" and "move-over" (copy or move into the
// folder's "target" folder, over every picture there), "upright",
// "resize" and "delete" (every picture with its companions and its "PS"
// copy, as the delete dialog does, without undo copies). A run that ends
// prints "done <units the job reported done>" and, at the very end of the
// process, "operations <count> <the operation that removed the journal>".
#include "base/PhotoScope.h"
#include "batch/BatchRunner.h"
#include "batch/CombineOps.h"
#include "batch/CopyMovePictures.h"
#include "batch/DeleteRun.h"
#include "batch/FolderRename.h"
#include "batch/PhotoFileOps.h"
#include "batch/PictureJobs.h"
#include "batch/ResizeRun.h"
#include "batch/trial/TrialHooks.h"
#include "browser/PhotoList.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The user's answer to every clash: overwrite.
class COverwriteAll : public IFileOpsOwner
{
public:
    ConflictAnswer AskConflict(const QString&, const QString&, ConflictPolicy*, bool,
                               QString*) override
    {
        return kConflictOverwrite;
    }
    void ShowError(const QString&, const QString&) override {}
};

int RunJob(const QStringList& args, CPhotoList& list)
{
    const QString job = args[1];
    const QString folder = args[2];
    const QString target = args.value(3);
    if (job == QLatin1String("rename"))
        return SequentialRename(list, QStringLiteral("x-"), 1, 3).renamed;
    if (job == QLatin1String("f2-one")) {
        return RenamePhotoFile(folder + QStringLiteral("/img_003.jpg"),
                               folder + QStringLiteral("/renamed.jpg"), nullptr,
                               nullptr) == kRenameDone;
    }
    if (job == QLatin1String("f2")) {
        int done = 0;
        for (const QString& name : CollectScopeNames(list, SCOPE_ALL))
            done +=
                RenamePhotoFile(folder + u'/' + name, folder + QStringLiteral("/f2_") + name.mid(4),
                                nullptr, nullptr) == kRenameDone;
        return done;
    }
    if (job == QLatin1String("format")) {
        CRenameParams params;
        params.list = &list;
        CRenameReport report;
        RenameFolderByDate(params, nullptr, &report);
        return report.renamed;
    }
    if (job == QLatin1String("convert"))
        return ConvertListToJpeg(list, SCOPE_ALL, 80, false, nullptr, nullptr).converted;
    if (job == QLatin1String("copy-over") || job == QLatin1String("move-over")) {
        ConflictPolicy policy;
        COverwriteAll owner;
        return CopyOrMovePictures(folder, CollectScopeNames(list, SCOPE_ALL),
                                  folder + QStringLiteral("/target"), job.startsWith(u'm'), &owner,
                                  policy, list.GetCount())
            .done;
    }
    if ((job == QLatin1String("move") || job == QLatin1String("copyover")) && !target.isEmpty()) {
        ConflictPolicy policy;
        COverwriteAll owner;
        return CopyOrMovePictures(folder, CollectScopeNames(list, SCOPE_ALL), target,
                                  job == QLatin1String("move"), &owner, policy, list.GetCount())
            .done;
    }
    if (job == QLatin1String("delete")) {
        DeleteChoices choices;
        choices.deletePicture = choices.deleteSameTitle = choices.deleteBackup = true;
        // Without undo copies, whose writes would take most of the moments.
        return RunDeletion(list, 0, choices, nullptr, nullptr).done;
    }
    if (job == QLatin1String("upright")) {
        CBatchRunner runner;
        return RunBatchSaveUpright(runner, SCOPE_ALL, &list).done;
    }
    if (job == QLatin1String("resize")) {
        ResizeRunOptions options;
        options.scope = 0;
        options.longEdge = 300;
        options.overwrite = true;
        return RunResize(options, &list, nullptr, nullptr, nullptr).totals.done;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Registered before the journal's own end: printed after the journal went.
    std::atexit([] {
        std::printf("operations %ld %ld\n", TrialOperations(), TrialJournalEnd());
        std::fflush(stdout);
    });
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(args[2]);
    if (!list.Load())
        return 3;
    TrialStartCounting(qEnvironmentVariableIntValue("ORVANTA_TRIAL_KILL_AT"));
    const int done = RunJob(args, list);
    if (done < 0)
        return 4;
    std::printf("done %d\n", done);
    std::fflush(stdout);
    return 0;
}
