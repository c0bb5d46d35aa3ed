#pragma once

#include "batch/BatchRunner.h"

#include <QString>
#include <QStringList>

#include <functional>

class CBatchProgress;
class CFileUndoStore;
class COleDateTimeSpan;
class CPhotoList;
class CUndoManager;

// The four operations of the combined-processing dialog, each over a scope
// of the main photo list (SCOPE_ALL, SCOPE_CURRENT or SCOPE_SELECTED).
// A single file that fails is counted or skipped; no operation stops on it.

// The last component of the folder path followed by "-": the default prefix
// of sequential names.
QString MakeFolderPrefix(const QString& folder);

// The new base names of sequential naming, one per old base name in list
// order. The number starts at 1 and grows by step; digits > 0 pads it with
// zeros to that width. Another extension of the previous picture's title
// keeps its number; an old name made of the prefix, digits and a rest keeps
// the rest, and one whose old number equals the previous picture's old
// number keeps the previous new number. exts (same length) keeps two files
// from ever being given one name: such a file takes the next number.
QStringList SequentialNames(const QStringList& baseNames, const QStringList& exts,
                            const QString& prefix, int step, int digits);

struct SequentialRenameResult
{
    int total = 0;
    int renamed = 0;      // under their sequential names
    int failed = 0;       // under their old names
    QStringList failures; // their paths before the run
    // Renamed, but under another free name than their sequential one (taken
    // by a file of another program): "old name → new name".
    QStringList otherNames;
    QString stopped; // why no picture was renamed (the journal cannot be written)
};

// Renames every picture of the list (scope all) to its sequential name in
// two passes, so that a new name never meets an old one: first to a hidden
// interim name (platform::InterimTitle), then to the final name; a picture
// that cannot take its final name goes back to its old one. A kill in
// between leaves only interim names, which the next start puts back, or
// sends after their picture (platform::RecoverEndedWrites). Companions (the
// thumbnail of a camera RAW file, the "PS" backup, sound notes) follow each
// picture as one unit, and a picture counts as renamed only when they all
// did. When the journal cannot be written no file moves (stopped says why).
// The list's names are updated.
SequentialRenameResult SequentialRename(CPhotoList& list, const QString& prefix, int step,
                                        int digits, CBatchProgress* progress = nullptr);

struct DeleteSmallResult
{
    int total = 0;
    int deleted = 0;
    QStringList unreadable; // could not be decoded: kept
    QStringList failed;     // small, but still there (no backup, no delete)
};

// Deletes the pictures in scope whose longer side is below minSide, each with
// its companions and with its backup in undo first (a picture whose backup
// could not be written stays). A picture whose size cannot be read stays.
DeleteSmallResult DeleteSmallPictures(CPhotoList& list, int scope, int minSide,
                                      CFileUndoStore* undo, CUndoManager* edits,
                                      CBatchProgress* progress = nullptr);

struct ConvertResult
{
    int total = 0;
    int converted = 0;
    int failed = 0;
    int skipped = 0;        // JPEG files already, or no free JPEG name
    QStringList notDeleted; // converted sources that were to go and stayed
    QString firstTitle;     // the first picture's base name, to show its JPEG afterwards
    CBatchResult run;       // the runner's account, with the failed files
};

// Converts the pictures in scope to JPEG files beside them (JPEG files are
// passed over) on the parallel batch runner. With deleteOriginal, the source
// of each converted picture is then deleted with its backup in undo; one
// converted under another title first takes that title with its companions,
// which stay with the converted picture (else it is not deleted).
ConvertResult ConvertListToJpeg(CPhotoList& list, int scope, int quality, bool deleteOriginal,
                                CFileUndoStore* undo, CUndoManager* edits,
                                CBatchProgress* progress = nullptr);

// The files of the list in scope, in list order.
QStringList ScopePaths(CPhotoList& list, int scope);

// Moves the EXIF shooting time of each file by span, later or earlier.
// snapshot is called before each file (false: the file is left alone) and
// dropSnapshot after a file that could not be shifted. Returns the number
// of files adjusted.
int ShiftExifTimes(const QStringList& paths, const COleDateTimeSpan& span, bool later,
                   const std::function<bool(const QString&)>& snapshot = {},
                   const std::function<void(const QString&)>& dropSnapshot = {},
                   CBatchProgress* progress = nullptr);
// The same over files as the user chose them (CBatchRunner::CollectFiles):
// a file whose path no longer holds it is left alone and not counted.
// unsynced, when given, receives the files adjusted whose folder could not
// be synced after (done, and counted, but a power cut may undo them).
int ShiftExifTimes(const std::vector<platform::CKnownFile>& files, const COleDateTimeSpan& span,
                   bool later, const std::function<bool(const QString&)>& snapshot = {},
                   const std::function<void(const QString&)>& dropSnapshot = {},
                   CBatchProgress* progress = nullptr, QStringList* unsynced = nullptr);
