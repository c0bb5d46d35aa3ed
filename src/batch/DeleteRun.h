#pragma once

#include "batch/PictureDelete.h"

#include <QStringList>

#include <functional>
#include <vector>

class CFileUndoStore;
class CPhotoList;
class CUndoManager;

// One picture of the scope whose delete did not happen, and why.
struct DeleteFailure
{
    QString path;
    DeleteOutcome outcome = DeleteOutcome::Failed;
    QString line; // what the user is told of it
};

// What a run of the delete command over a scope of the photo list did.
struct DeleteRunResult
{
    // 0 the current picture is still the same, 1 it changed or went,
    // 2 nothing is left to show.
    int result = 0;
    // How many pictures were deleted (or had what was chosen done).
    int done = 0;
    // The pictures of the scope that were to go and did not: a backup or a
    // file that could not be written or deleted (they are still there), a
    // file that was no longer at its path, or another program's file there
    // (left as it is), or nothing to remove. A missing file is never
    // counted as deleted.
    std::vector<DeleteFailure> failed;
    // The pictures counted as done whose later step failed (PartlyDone).
    std::vector<DeleteFailure> partly;
};

// The lines that tell the user what did not happen: one per failure, the
// refusal of a missing or changed file ("%1 已被其他程序更改，未执行任何操作"),
// that the file was not deleted and stays where it was, or that there was
// nothing to remove; then one per picture done only in part.
QStringList DeleteFailureLines(const DeleteRunResult& run);

// The progress of a run: the number of steps, then one call per picture.
struct DeleteRunProgress
{
    std::function<void(int count)> setRange;
    std::function<void()> step;
};

// Deletes the pictures of a scope (0 all, 1 the current one, 2 the marked
// ones) with the chosen actions, each through DeletePictureFiles with its
// backups in undo. Entries go from the last index down, so that the indices
// not yet visited stay valid. With the marked ones in scope a marked current
// picture first gives way to the nearest unmarked one, which stays current.
// When "PS" copies were deleted, the folder's "PS" sub-folder goes if it is
// empty afterwards. shown, when given, is the file the user saw as the
// current picture (its path and what it was): that picture is checked
// against it right before it goes; over the marked ones each against the
// file that was marked; the others against what their paths hold as the run
// reaches them.
DeleteRunResult RunDeletion(CPhotoList& list, int scope, const DeleteChoices& choices,
                            CFileUndoStore* undo, CUndoManager* edits,
                            const DeleteRunProgress& progress = {},
                            const platform::CKnownFile* shown = nullptr);
