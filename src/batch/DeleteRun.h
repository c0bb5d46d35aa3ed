#pragma once

#include "batch/PictureDelete.h"

#include <QStringList>

#include <functional>

class CFileUndoStore;
class CPhotoList;
class CUndoManager;

// What a run of the delete command over a scope of the photo list did.
struct DeleteRunResult
{
    // 0 the current picture is still the same, 1 it changed or went,
    // 2 nothing is left to show.
    int result = 0;
    // The files of the scope that were to go but are still there (a backup
    // that could not be written, a file that could not be deleted).
    QStringList failed;
};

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
// empty afterwards.
DeleteRunResult RunDeletion(CPhotoList& list, int scope, const DeleteChoices& choices,
                            CFileUndoStore* undo, CUndoManager* edits,
                            const DeleteRunProgress& progress = {});
