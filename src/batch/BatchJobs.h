#pragma once

#include "batch/BatchRunner.h"

#include <QString>

#include <cstdint>

class CBatchProgress;
class CPhotoList;
class CUndoManager;

// The jobs the progress dialog runs, one per constructor of the dialog.
enum class BatchJobKind
{
    JobRename,
    JobFilter,
    JobMail,
    JobUndo,
    JobRedo,
    JobCheckNames,
    JobMinimize,
    JobAutoRotate,
};

// Resizing the copies to be mailed (in place, in the temporary list).
struct CMailJobParams
{
    int nMode = 0;  // 1 to a long edge, 2 to a file size; anything else does nothing
    int nSize1 = 0; // the long edge
    int nSize2 = 0; // mode 2: the size limit in KB
    int nQuality = 0;
    CPhotoList* pList = nullptr;
    CBatchResult result; // written by the job
};

// Whether automatic naming can go ahead: every picture without a formatted
// name has a shooting time.
struct CCheckNamesParams
{
    CPhotoList* pList = nullptr;
    bool bResult = false; // written by the job
};

// One effect over the selected pictures of a list.
struct CFilterJobParams
{
    CPhotoList* pList = nullptr;
    int nEffect = 0;     // 1..19
    CBatchResult result; // written by the job
};

// Recompressing the selected pictures of the main list to save space.
struct CMinimizeJobParams
{
    std::uint32_t nDone = 0;
    std::uint32_t nSmaller = 0;
    double dBytesBefore = 0;
    double dBytesAfter = 0;
    bool bResult = false; // every picture in scope was done
    CBatchResult result;
};

// The bar's item count of a job, as the dialog sets it before the job
// starts; -1 for the rename job, which sets its own range.
int BatchJobItemCount(BatchJobKind kind, const void* params, const BatchHost& host);

// The job bodies. Each runs on the user-interface thread, reports through
// progress and handles the thread's events after each picture.
void RunMailJob(CMailJobParams& params, CBatchProgress& progress);
void RunFilterJob(CFilterJobParams& params, CBatchProgress& progress, CUndoManager* undo);
// Undo (or redo) the last edit of each selected picture of the list.
CBatchResult RunUndoRedoJob(bool redo, CPhotoList* list, CUndoManager* undo,
                            CBatchProgress& progress);
void RunCheckNamesJob(CCheckNamesParams& params, CBatchProgress& progress);
void RunMinimizeJob(CMinimizeJobParams& params, CPhotoList* list, CBatchProgress& progress);
CBatchResult RunAutoRotateJob(CPhotoList* list, CBatchProgress& progress);

// A picture has a shooting time for automatic naming: a RAW file's own time
// stamp, else the date taken of its metadata.
bool HasShootingTime(const QString& path);
