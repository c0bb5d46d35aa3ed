/*
 * Runs the delete command over all pictures, the current one or the marked ones, and reports what
 * became of them. RunDeletion picks the entries and passes each to DeleteEntry, which settles the
 * file identity to check against, calls DeletePictureFiles and sorts the outcome into the shared
 * DeleteRunResult. After the entries, RunDeletion works out from the list, or from the disk for a
 * single picture, whether the viewer still has the same picture to show. DeleteFailureLines later
 * turns the collected failures into text.
 */
#include "batch/DeleteRun.h"

#include "base/PathUtils.h"
#include "browser/PhotoList.h"
#include "platform/NativePath.h"

#include <QDir>

#include <unistd.h>

namespace {

void DeleteEntry(CPhotoList& list, int index, const DeleteChoices& choices, CFileUndoStore* undo,
                 CUndoManager* edits, const platform::CKnownFile* shown, DeleteRunResult& run,
                 bool byMarks = false)
{
    // Read before the delete, since afterwards the index may stand for another entry or for none.
    const QString path = list.GetFilePath(index);
    // Over the marked pictures each is the file that was marked (the shown
    // one too); else the shown picture is the file shown, and any other the
    // file its path holds as the run reaches it.
    const platform::CKnownFile marked =
        byMarks && list.GetMark(index) != 0 ? list.GetMarkedFile(index) : platform::CKnownFile{};
    // seen may point at the local marked, which therefore has to live until the delete returns. A
    // marked entry without a recorded file falls back to shown when the paths agree, else to null.
    const platform::CKnownFile* seen = !marked.IsEmpty()              ? &marked
                                       : shown && shown->path == path ? shown
                                                                      : nullptr;
    QString why;
    const DeleteOutcome outcome = DeletePictureFiles(list, index, choices, undo, edits, seen, &why);
    if (outcome == DeleteOutcome::Done || outcome == DeleteOutcome::PartlyDone)
        ++run.done;
    // A partly done picture is counted in done and listed in partly as well, so done plus the size
    // of failed equals the entries handled.
    if (outcome == DeleteOutcome::PartlyDone)
        run.partly.push_back({path, outcome, why});
    else if (outcome != DeleteOutcome::Done)
        run.failed.push_back({path, outcome, why});
}

} // namespace

QStringList DeleteFailureLines(const DeleteRunResult& run)
{
    QStringList lines;
    for (const DeleteFailure& failure : run.failed) {
        const platform::CKnownFile file{failure.path, {}};
        // The reason given by the delete itself wins; the texts by outcome below serve only
        // failures that came without one.
        if (!failure.line.isEmpty()) {
            lines << failure.line;
            continue;
        }
        switch (failure.outcome) {
        case DeleteOutcome::Missing:
            lines << platform::KnownFileRefusal(file, platform::KnownFileState::Missing);
            break;
        case DeleteOutcome::Changed:
            lines << platform::KnownFileRefusal(file, platform::KnownFileState::Changed);
            break;
        case DeleteOutcome::Done:
        case DeleteOutcome::PartlyDone:
        case DeleteOutcome::Unchanged:
        case DeleteOutcome::Failed:
            lines << QStringLiteral("%1 未能删除，仍保留在原处")
                         .arg(platform::DisplayName(GetFileName(failure.path)));
            break;
        }
    }
    for (const DeleteFailure& partly : run.partly)
        lines << partly.line;
    return lines;
}

DeleteRunResult RunDeletion(CPhotoList& list, int scope, const DeleteChoices& choices,
                            CFileUndoStore* undo, CUndoManager* edits,
                            const DeleteRunProgress& progress, const platform::CKnownFile* shown)
{
    DeleteRunResult run;
    const QString folder = list.GetFolder();
    // Calling an empty std::function throws, so both callbacks are tested before use and a caller
    // may leave either out.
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
            DeleteEntry(list, i, choices, undo, edits, shown, run);
            step();
        }
        // Never 0 for this scope, even when each delete failed and the list is as long as before.
        run.result = list.GetCount() == 0 ? 2 : 1;
    } else if (scope == 1) {
        setRange(1);
        // The current picture is the one the user saw, wherever the list
        // holds it now; gone from the list, it is a failure.
        int index = list.GetCurrent();
        if (shown && list.GetFilePath(index) != shown->path) {
            index = list.FindIndex(GetFileName(shown->path));
            // The lookup goes by file name alone, so the full path is compared again. Index 0
            // stands for no entry, as entries count from 1.
            if (list.GetFilePath(index) != shown->path)
                index = 0;
        }
        const QString path = index >= 1 ? list.GetFilePath(index) : QString();
        if (index >= 1) {
            DeleteEntry(list, index, choices, undo, edits, shown, run);
        } else if (shown) {
            const platform::KnownFileState state = platform::CheckKnownFile(*shown);
            run.failed.push_back({shown->path,
                                  state == platform::KnownFileState::Changed
                                      ? DeleteOutcome::Changed
                                      : DeleteOutcome::Missing,
                                  {}});
        }
        step();
        if (list.GetCount() == 0)
            run.result = 2;
        else
            run.result = path.isEmpty() || platform::PathExists(path) ? 0 : 1;
    } else {
        setRange(list.GetSelectedCount());
        // This has to come before the name is noted below, so that the name belongs to a picture
        // that is not about to be deleted.
        if (list.GetMark(list.GetCurrent()) != 0)
            list.GoNearestUnselected();
        // Kept by name because the deletes shift the indices; the name is looked up again at the
        // end to tell whether that picture is still listed.
        const QString base = list.GetCurrentBaseName();
        const QString ext = list.GetCurrentExt();
        for (int i = list.GetCount(); i >= 1; --i) {
            // Should one delete take several entries out, i can lie past the end of the list, so
            // the count is tested before the mark is read.
            if (i > list.GetCount() || list.GetMark(i) == 0)
                continue;
            DeleteEntry(list, i, choices, undo, edits, shown, run, true);
            step();
        }
        // Only an empty list closes the viewer: a picture whose delete
        // failed is still there to be shown.
        if (list.GetCount() == 0)
            run.result = 2;
        else
            run.result = list.FindEntry(base, ext) ? 0 : 1;
    }
    // With an empty folder the path would be relative to the working directory, and a "PS" there
    // could be removed instead.
    if (choices.deleteBackup && !folder.isEmpty()) {
        // rmdir removes only an empty folder: other copies keep it.
        ::rmdir(platform::EncodePath(QDir(folder).filePath(QStringLiteral("PS"))).constData());
    }
    return run;
}
