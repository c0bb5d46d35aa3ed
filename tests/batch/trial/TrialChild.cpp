// The child of the kill trials (tests/batch/KillTrialsTest.cpp): runs one
// batch job over a folder as the program does, after saying "started" on
// its standard output, so that the test can kill it at a moment of its
// choosing. Arguments: the job ("rename", "convert", "move", "resize",
// "copy-over" and "move-over", which copy or move into the folder's "target"
// folder and overwrite every picture there, or "f2", which renames each
// picture alone as F2 does, "img_…" to "f2_…"), the folder, and for "move"
// the target folder.
#include "base/PhotoScope.h"
#include "batch/CombineOps.h"
#include "batch/CopyMovePictures.h"
#include "batch/PhotoFileOps.h"
#include "batch/ResizeRun.h"
#include "browser/PhotoList.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Answers every clash with overwrite.
class OverwritingOwner : public IFileOpsOwner
{
public:
    ConflictAnswer AskConflict(const QString&, const QString&, ConflictPolicy*, bool,
                               QString*) override
    {
        return kConflictOverwrite;
    }
    void ShowError(const QString&, const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString job = args[1];
    const QString folder = args[2];
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(folder);
    if (!list.Load())
        return 3;
    std::printf("started\n");
    std::fflush(stdout);
    if (job == QLatin1String("rename")) {
        SequentialRename(list, QStringLiteral("x-"), 1, 3);
    } else if (job == QLatin1String("convert")) {
        ConvertListToJpeg(list, SCOPE_ALL, 80, false, nullptr, nullptr);
    } else if (job == QLatin1String("move") && args.size() > 3) {
        ConflictPolicy policy;
        CopyOrMovePictures(folder, CollectScopeNames(list, SCOPE_ALL), args[3], true, nullptr,
                           policy, list.GetCount());
    } else if (job == QLatin1String("copy-over") || job == QLatin1String("move-over")) {
        ConflictPolicy policy;
        OverwritingOwner owner;
        CopyOrMovePictures(folder, CollectScopeNames(list, SCOPE_ALL),
                           folder + QStringLiteral("/target"), job.startsWith(u'm'), &owner, policy,
                           list.GetCount());
    } else if (job == QLatin1String("f2")) {
        for (const QString& name : CollectScopeNames(list, SCOPE_ALL))
            RenamePhotoFile(folder + u'/' + name, folder + QStringLiteral("/f2_") + name.mid(4),
                            nullptr, nullptr);
    } else if (job == QLatin1String("resize")) {
        ResizeRunOptions options;
        options.scope = 0;
        options.longEdge = 300;
        options.overwrite = true;
        RunResize(options, &list, nullptr, nullptr, nullptr);
    } else {
        return 4;
    }
    return 0;
}
