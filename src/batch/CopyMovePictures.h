#pragma once

#include "base/PhotoScope.h"
#include "batch/PhotoFileOps.h"
#include "platform/KnownFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CFileUndoStore;
class CPhotoList;

// Copies or moves pictures into another folder, each with the files that
// belong to it: the camera's thumbnail, the other files of its title that
// are not pictures themselves (sidecars, sound notes; not for a camera RAW
// picture; on a move not those a twin of the title shares: CompanionsOfPicture)
// and its backup copy in "PS". A clash of the picture's name is
// settled through the owner (the file-conflict dialog) with the run's
// policy; a companion or backup copy follows the picture's answer: it
// replaces a file of its name only when the picture replaced its target,
// else an existing file of its name stays and so does the source's
// companion (a move never drops a file to make room). Nothing is deleted
// before its copy is complete on disk.

// What became of one picture.
enum class TransferOutcome
{
    Done,      // the picture is at the target (moved: no longer at the source)
    Skipped,   // a clash answered with skip, or the target is the source itself
    Cancelled, // a clash answered with cancel: the run stops
    Failed     // the picture could not be copied or moved; source and target as they were
};

struct CopyMoveSummary
{
    int taken = 0;   // pictures the run went through
    int done = 0;    // copied or moved
    int skipped = 0; // left where they were after a clash
    int failed = 0;
    bool cancelled = false;
    // A move took every picture of the folder's list away.
    bool allMoved = false;
    // Every file that could not be copied or moved, the pictures' and their
    // companions'.
    FileOpErrors errors;
};

// The file names (title + extension) of the list's entries that a job over
// the scope takes, in list order.
QStringList CollectScopeNames(const CPhotoList& list, PhotoScope scope);

// Copies or moves folder/name to targetFolder with what belongs to it.
// finalPath receives where the picture went (when done).
TransferOutcome TransferPicture(const QString& folder, const QString& name,
                                const QString& targetFolder, bool move, IFileOpsOwner* owner,
                                ConflictPolicy& policy, FileOpErrors& errors,
                                QString* finalPath = nullptr);

// Copies or moves the named pictures of sourceFolder, in order, until the
// policy says cancel all. Nothing moves when the journal cannot be written
// (one error says why), and a journal that fails midway stops the run.
// progress (when given) is called after each picture with the number
// handled so far. allMoved compares the moved pictures with folderCount,
// the number of pictures the folder's list held. A picture among seen (as
// the user saw it) goes only while its path still holds that file, checked
// right before its files go; else it fails with the refusal in the errors,
// and nothing of it moves. A picture that replaces another (an overwrite
// answered) keeps the one it replaces, with that one's companions and "PS"
// copy, in undo (when given) as one step first.
CopyMoveSummary CopyOrMovePictures(const QString& sourceFolder, const QStringList& names,
                                   const QString& targetFolder, bool move, IFileOpsOwner* owner,
                                   ConflictPolicy& policy, int folderCount,
                                   const std::function<void(int)>& progress = {},
                                   const std::vector<platform::CKnownFile>& seen = {},
                                   CFileUndoStore* undo = nullptr);

// The report of a run with failures: how many pictures were done and how
// many failed (and were skipped), then one line per failed file (at most
// maxLines, then "……").
QString CopyMoveErrorText(const CopyMoveSummary& summary, int maxLines = 10);
