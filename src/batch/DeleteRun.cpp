#include "batch/DeleteRun.h"

#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "browser/PhotoList.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

void DeleteEntry(CPhotoList& list, int index, const DeleteChoices& choices, CFileUndoStore* undo,
                 CUndoManager* edits, DeleteRunResult& run)
{
    const QString path = list.GetFilePath(index);
    // A kept "PS" copy takes the deleted picture's place: then the picture's
    // name is rightly there afterwards, and the copy is what must be gone.
    const QString backup =
        choices.deletePicture && !choices.deleteBackup ? FindBackupFile(path) : QString();
    DeletePictureFiles(list, index, choices, undo, edits);
    const QString mustBeGone = backup.isEmpty() ? path : backup;
    if (choices.deletePicture && FileExists(mustBeGone))
        run.failed << path;
}

} // namespace

DeleteRunResult RunDeletion(CPhotoList& list, int scope, const DeleteChoices& choices,
                            CFileUndoStore* undo, CUndoManager* edits,
                            const DeleteRunProgress& progress)
{
    DeleteRunResult run;
    const QString folder = list.GetFolder();
    auto setRange = [&](int n) {
        if (progress.setRange)
            progress.setRange(n);
    };
    auto step = [&] {
        if (progress.step)
            progress.step();
    };
    if (scope == 0) {
        const int count = list.GetCount();
        setRange(count);
        for (int i = count; i >= 1; --i) {
            DeleteEntry(list, i, choices, undo, edits, run);
            step();
        }
        run.result = list.GetCount() == 0 ? 2 : 1;
    } else if (scope == 1) {
        setRange(1);
        const QString path = list.GetCurrentPath();
        if (list.GetCurrent() >= 1)
            DeleteEntry(list, list.GetCurrent(), choices, undo, edits, run);
        step();
        if (list.GetCount() == 0)
            run.result = 2;
        else
            run.result = path.isEmpty() || FileExists(path) ? 0 : 1;
    } else {
        setRange(list.GetSelectedCount());
        if (list.GetMark(list.GetCurrent()) != 0)
            list.GoNearestUnselected();
        const QString base = list.GetCurrentBaseName();
        const QString ext = list.GetCurrentExt();
        for (int i = list.GetCount(); i >= 1; --i) {
            if (i > list.GetCount() || list.GetMark(i) == 0)
                continue;
            DeleteEntry(list, i, choices, undo, edits, run);
            step();
        }
        // Only an empty list closes the viewer: a picture whose delete
        // failed is still there to be shown.
        if (list.GetCount() == 0)
            run.result = 2;
        else
            run.result = list.FindEntry(base, ext) ? 0 : 1;
    }
    if (choices.deleteBackup && !folder.isEmpty()) {
        // rmdir removes only an empty folder: other copies keep it.
        ::rmdir(platform::EncodePath(QDir(folder).filePath(QStringLiteral("PS"))).constData());
    }
    return run;
}
