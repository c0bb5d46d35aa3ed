/*
 * Holds the bodies of the batch jobs over a photo list. Each job but the name check builds a
 * CBatchRunner on the progress object, gives it a per-file function or passes it to a RunBatch
 * function, and hands the counts back. The name check walks its list itself on the calling thread.
 * The per-file functions read their job through ParamsAs, an unchecked cast, so the pointer given
 * to SetItemFunc must be of the type they ask for.
 */
#include "batch/BatchJobs.h"

#include "base/Extensions.h"
#include "base/PhotoScope.h"
#include "batch/BatchProgress.h"
#include "batch/PictureJobs.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "metadata/xImageRAW.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/UndoManager.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

void HandleEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int SelectedCount(const CPhotoList* list)
{
    return list ? list->GetSelectedCount() : 0;
}

int AllCount(const CPhotoList* list)
{
    return list ? list->GetCount() : 0;
}

// One effect over one marked picture, which must still be the file marked.
BatchItemResult BatchFilterFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded || !picture.GetImage())
        return BatchItemResult::Failed;
    // The stamp belongs to the file as it was decoded, so a file replaced between the run's own
    // check and this load is noticed before anything is written.
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    // A TIFF file's every page, each in its own coding, or nothing.
    if (!picture.ApplyEffect(runner.ParamsAs<CFilterJobParams>().nEffect, false))
        return BatchItemResult::Failed;
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    const int status =
        picture.Save(EditQuality(picture), nullptr, nullptr, nullptr, {}, info.get());
    // A file that changed under Save ends as Changed, which the run counts as skipped and not as
    // failed.
    return status == StatusOk            ? BatchItemResult::Done
           : status == StatusFileChanged ? BatchItemResult::Changed
                                         : BatchItemResult::Failed;
}

// Read back by BatchUndoRedoFile through ParamsAs. It lives on the stack of RunUndoRedoJob, which
// is long enough because RunFiles returns after its threads have ended.
struct UndoRedoJob
{
    CUndoManager* undo = nullptr;
    bool redo = false;
};

// Sets one marked picture back or forward; the store writes only over the
// file marked, which must be the one its last step left.
BatchItemResult BatchUndoRedoFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& job = runner.ParamsAs<UndoRedoJob>();
    // A picture with no step in the asked direction is skipped, so a mixed selection can still end
    // without failures.
    if (!(job.redo ? job.undo->CanRedo(path) : job.undo->CanUndo(path)))
        return BatchItemResult::Skipped;
    // Starts as Same so that a step that fails without setting it reads as Failed; another value
    // means the file on disk was not the expected one.
    platform::KnownFileState refused = platform::KnownFileState::Same;
    const platform::CFileStamp marked = runner.StartFile(nThread);
    if (job.redo ? job.undo->Redo(path, marked, &refused) : job.undo->Undo(path, marked, &refused))
        return BatchItemResult::Done;
    return refused != platform::KnownFileState::Same ? BatchItemResult::Changed
                                                     : BatchItemResult::Failed;
}

} // namespace

// params is cast by kind without a check. It must point to the matching struct for the filter,
// mail and name check jobs; the other kinds do not read it.
int BatchJobItemCount(BatchJobKind kind, const void* params, const BatchHost& host)
{
    switch (kind) {
    case BatchJobKind::JobRename:
        return -1;
    case BatchJobKind::JobFilter:
        return SelectedCount(static_cast<const CFilterJobParams*>(params)->pList);
    case BatchJobKind::JobMail:
        return AllCount(static_cast<const CMailJobParams*>(params)->pList);
    case BatchJobKind::JobUndo:
    case BatchJobKind::JobRedo:
        return AllCount(host.mainList);
    case BatchJobKind::JobCheckNames:
        return AllCount(static_cast<const CCheckNamesParams*>(params)->pList);
    case BatchJobKind::JobMinimize:
    case BatchJobKind::JobAutoRotate:
        return SelectedCount(host.mainList);
    }
    return 0;
}

void RunMailJob(CMailJobParams& params, CBatchProgress& progress)
{
    CResizeJobParams resize;
    // Set before the mode is looked at, so the long edge goes along with the file size mode too.
    resize.nWidth = params.nSize1;
    // "图片象素不大于": a picture within the edge is sent at its own size.
    resize.bOnlyShrink = true;
    resize.nEncoderQuality = params.nQuality;
    CBatchRunner runner(&progress);
    // The copies are overwritten in place: they are the mail's own files.
    if (params.nMode == 1) {
        params.result = RunBatchResize(runner, SCOPE_ALL, params.pList, resize);
    } else if (params.nMode == 2) {
        // A negative limit becomes 0 first; converted directly, -1 would turn into 4294967295 KB.
        resize.nMaxKB = std::uint32_t(std::max(0, params.nSize2));
        params.result = RunBatchResizeToFileSize(runner, SCOPE_ALL, params.pList, resize);
    }
}

void RunFilterJob(CFilterJobParams& params, CBatchProgress& progress, CUndoManager* undo)
{
    // Cleared before the list is checked, so a null list does not leave the counts of an earlier
    // run behind.
    params.result = {};
    if (!params.pList)
        return;
    CBatchRunner runner(&progress);
    runner.SetItemFunc(&BatchFilterFile, &params);
    runner.SetStatusPrefix(CImageFilter::GetFilterName(params.nEffect) + QStringLiteral(": "));
    // The list goes in twice: once to collect the files as they were marked, and once as marks, so
    // that a mark follows the file the run writes. Without the second, another effect on the same
    // selection would find other stamps and leave the pictures alone as Changed.
    params.result = runner.RunFiles(CBatchRunner::CollectFiles(SCOPE_SELECTED, params.pList), undo,
                                    params.pList);
}

CBatchResult RunUndoRedoJob(bool redo, CPhotoList* list, CUndoManager* undo,
                            CBatchProgress& progress)
{
    // The empty result returned here has no failures and no cancelled items, so AllDone is true
    // for it.
    if (!list || !undo)
        return {};
    const UndoRedoJob job{undo, redo};
    CBatchRunner runner(&progress);
    runner.SetItemFunc(&BatchUndoRedoFile, &job);
    runner.SetStatusPrefix(redo ? QStringLiteral("操作重做: ") : QStringLiteral("操作撤消: "));
    // One history, one step at a time, in the list's order.
    runner.SetThreadLimit(1);
    // A step back is no edit of its own: it stages no undo copy.
    return runner.RunFiles(CBatchRunner::CollectFiles(SCOPE_SELECTED, list), nullptr, list);
}

bool HasShootingTime(const QString& path)
{
    if (IsRawFileName(path)) {
        CxImageRAW raw;
        // A RAW file that cannot be decoded, or whose time stamp is 0, has no shooting time; its
        // metadata is not tried instead.
        return raw.Load(path, false, true) == CxImageRAW::kDecoded && raw.Info().m_tTimestamp != 0;
    }
    const CExifInfo info(path, false);
    QString taken;
    return !info.GetDateTakenText(taken, false).isEmpty();
}

void RunCheckNamesJob(CCheckNamesParams& params, CBatchProgress& progress)
{
    // Stays false on each early return: a null list, a cancel or the first picture with neither a
    // formatted name nor a time. An empty list passes the loop and ends as true, unless cancelled.
    params.bResult = false;
    CPhotoList* list = params.pList;
    if (!list)
        return;
    const int count = list->GetCount();
    for (int i = 1; i <= count; ++i) {
        if (progress.IsCancelled())
            return;
        // The name is tested first, since a formatted one saves opening the file.
        if (!IsFormattedName(list->GetBaseName(i)) && !HasShootingTime(list->GetFilePath(i)))
            return;
        progress.Step();
        // Lets a press of Cancel be handled, so that the next turn of the loop can see it.
        HandleEvents();
    }
    // A press of Cancel during the last picture still counts.
    params.bResult = !progress.IsCancelled();
}

void RunMinimizeJob(CMinimizeJobParams& params, CPhotoList* list, CBatchProgress& progress)
{
    CResizeJobStats stats;
    CBatchRunner runner(&progress);
    params.result = RunBatchRecompress(runner, SCOPE_SELECTED, list, stats);
    // Skipped pictures do not count against this: 5 done and 2 skipped still give true, while one
    // failed or cancelled picture gives false.
    params.bResult = params.result.AllDone();
    const CResizeJobStats::Slot total = stats.Sum();
    params.nDone = total.done;
    params.nSmaller = total.smaller;
    params.dBytesBefore = total.bytesBefore;
    params.dBytesAfter = total.bytesAfter;
}

CBatchResult RunAutoRotateJob(CPhotoList* list, CBatchProgress& progress)
{
    CBatchRunner runner(&progress);
    return RunBatchSaveUpright(runner, SCOPE_SELECTED, list);
}
