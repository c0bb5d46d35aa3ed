#include "batch/BatchJobs.h"

#include "base/Extensions.h"
#include "base/PhotoScope.h"
#include "batch/BatchProgress.h"
#include "batch/PictureJobs.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "metadata/xImageRAW.h"
#include "picture/EditSnapshot.h"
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

bool ApplyFilterAndSave(const QString& path, int effect)
{
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded || !picture.GetImage())
        return false;
    // A TIFF file's every page, each in its own coding, or nothing.
    if (!picture.ApplyEffect(effect, false))
        return false;
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    return picture.Save(EditQuality(picture), nullptr, nullptr, nullptr, {}, info.get()) ==
           StatusOk;
}

} // namespace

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
    resize.nWidth = params.nSize1;
    // "图片象素不大于": a picture within the edge is sent at its own size.
    resize.bOnlyShrink = true;
    resize.nEncoderQuality = params.nQuality;
    CBatchRunner runner(&progress);
    // The copies are overwritten in place: they are the mail's own files.
    if (params.nMode == 1) {
        params.result = RunBatchResize(runner, SCOPE_ALL, params.pList, resize);
    } else if (params.nMode == 2) {
        resize.nMaxKB = std::uint32_t(std::max(0, params.nSize2));
        params.result = RunBatchResizeToFileSize(runner, SCOPE_ALL, params.pList, resize);
    }
}

void RunFilterJob(CFilterJobParams& params, CBatchProgress& progress, CUndoManager* undo)
{
    CPhotoList* list = params.pList;
    params.result = {};
    if (!list)
        return;
    const QString name = CImageFilter::GetFilterName(params.nEffect);
    const int count = list->GetCount();
    for (int i = 1; i <= count; ++i) {
        if (list->GetMark(i) == 0)
            continue;
        if (progress.IsCancelled()) {
            ++params.result.cancelled;
            continue;
        }
        const QString path = list->GetFilePath(i);
        progress.SetStatus(name + QStringLiteral(": ") + path);
        HandleEvents();
        // No edit without its undo copy; a failed one leaves the history as it was.
        CEditSnapshot snapshot(undo, path);
        if (!snapshot.Failed() && ApplyFilterAndSave(path, params.nEffect)) {
            ++params.result.done;
        } else {
            ++params.result.failed;
            snapshot.Drop();
        }
        progress.Step();
    }
}

CBatchResult RunUndoRedoJob(bool redo, CPhotoList* list, CUndoManager* undo,
                            CBatchProgress& progress)
{
    CBatchResult result;
    if (!list || !undo)
        return result;
    const QString label = redo ? QStringLiteral("操作重做: ") : QStringLiteral("操作撤消: ");
    const int count = list->GetCount();
    for (int i = 1; i <= count; ++i) {
        if (list->GetMark(i) == 0)
            continue;
        const QString path = list->GetFilePath(i);
        progress.SetStatus(label + list->GetFileName(i));
        HandleEvents();
        const bool ok = redo ? undo->Redo(path) : undo->Undo(path);
        ++(ok ? result.done : result.failed);
        progress.Step();
    }
    return result;
}

bool HasShootingTime(const QString& path)
{
    if (IsRawFileName(path)) {
        CxImageRAW raw;
        return raw.Load(path, false, true) == CxImageRAW::kDecoded && raw.Info().m_tTimestamp != 0;
    }
    const CExifInfo info(path, false);
    QString taken;
    return !info.GetDateTakenText(taken, false).isEmpty();
}

void RunCheckNamesJob(CCheckNamesParams& params, CBatchProgress& progress)
{
    params.bResult = false;
    CPhotoList* list = params.pList;
    if (!list)
        return;
    const int count = list->GetCount();
    for (int i = 1; i <= count; ++i) {
        if (progress.IsCancelled())
            return;
        if (!IsFormattedName(list->GetBaseName(i)) && !HasShootingTime(list->GetFilePath(i)))
            return;
        progress.Step();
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
