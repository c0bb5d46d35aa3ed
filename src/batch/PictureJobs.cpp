#include "batch/PictureJobs.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/FolderNames.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "picture/JpegQuality.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMaxFreeNameTries = 9999;

// "a.JPG" takes the name "a.jpg"; "A.jpg" does not.
bool ExistsExtNoCase(const QString& path)
{
    return platform::PathExists(path) || !platform::FindPathExtNoCase(path).isEmpty();
}

// The strip goes only on pictures whose metadata can fill it.
const LogoStripParams* StripFor(bool wanted, const LogoStripParams& base, CExifInfo* info,
                                LogoStripParams* out)
{
    if (!wanted || !info || info->IsShootingInfoEmpty())
        return nullptr;
    *out = base;
    out->pExif = info;
    return out;
}

// Decodes for a resize to a long edge: a JPEG at the smallest libjpeg scale
// that still leaves twice the target, so the smooth scale has room to work.
int LoadForResize(CPicture& picture, const QString& path, int longEdge)
{
    if (longEdge > 0 && longEdge <= (1 << 14))
        return picture.LoadForDisplay(path, QSize(2 * longEdge, 2 * longEdge), false);
    return picture.Load(path, 0, 0, false);
}

// A result of a run into an output folder takes a name the run holds there,
// so that it never writes over a file it did not make; true when that is
// not the picture's own (counted once the result is written).
bool ClaimFolderOutput(CPicture& picture, const CBatchRunner& runner, const QString& prefix)
{
    if (runner.OutputFolder().isEmpty())
        return false;
    bool renamed = false;
    picture.SetFolderOutput(runner.ClaimOutput(
        runner.OutputFolder(), prefix + QFileInfo(picture.GetPath()).fileName(), &renamed));
    return renamed;
}

BatchItemResult CountedDone(const CBatchRunner& runner, bool renamed)
{
    if (renamed)
        runner.CountRenamed();
    return BatchItemResult::Done;
}

void GiveBackTimes(const QString& path, const platform::FileAttributeData& before)
{
    QFile file;
    if (!platform::OpenFile(file, path, QIODevice::ReadOnly))
        return;
    file.setFileTime(platform::FileTimeToQDateTime(before.lastAccessTime),
                     QFileDevice::FileAccessTime);
    file.setFileTime(platform::FileTimeToQDateTime(before.lastWriteTime),
                     QFileDevice::FileModificationTime);
}

} // namespace

CResizeJobStats::Slot CResizeJobStats::Sum() const
{
    Slot total;
    for (const Padded& p : m_slots) {
        total.done += p.slot.done;
        total.smaller += p.slot.smaller;
        total.bytesBefore += p.slot.bytesBefore;
        total.bytesAfter += p.slot.bytesAfter;
    }
    return total;
}

QString MinimizeReportText(const CResizeJobStats::Slot& sizes, const CBatchResult& totals)
{
    QString text = QStringLiteral("待处理 %1 张图片，原总大小 %2\r\n成功缩小 %3 张图片，"
                                  "现总大小为 %4")
                       .arg(sizes.done)
                       .arg(FormatFileSize(std::uint64_t(sizes.bytesBefore)))
                       .arg(sizes.smaller)
                       .arg(FormatFileSize(std::uint64_t(sizes.bytesAfter)));
    if (!totals.Clean())
        text += u'\n' + BatchResultText(totals);
    return text;
}

std::uint32_t CConvertJobStats::TotalConverted() const
{
    std::uint32_t n = 0;
    for (const Padded& p : m_slots)
        n += p.converted;
    return n;
}

std::uint32_t CConvertJobStats::TotalFailed() const
{
    std::uint32_t n = 0;
    for (const Padded& p : m_slots)
        n += p.failed;
    return n;
}

std::uint32_t CConvertJobStats::TotalSkipped() const
{
    std::uint32_t n = 0;
    for (const Padded& p : m_slots)
        n += p.skipped;
    return n;
}

QString ConvertTargetPath(const QString& path, const QStringList& taken)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    const QString base = path.left(dot);
    const auto takenByRun = [&](const QString& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const QString& other) {
            return platform::SameNameExtNoCase(other, candidate);
        });
    };
    // A copy of the name left in "PS" would be taken for the new JPEG's
    // unedited original: the name is not free.
    const auto free = [&](const QString& candidate) {
        return !ExistsExtNoCase(candidate) && !takenByRun(candidate) &&
               !ExistsExtNoCase(GetBackupPath(candidate));
    };
    QString candidate = base + QStringLiteral(".jpg");
    if (free(candidate))
        return candidate;
    CFolderNames names(path.left(slash));
    const CFolderNames* backups = names.Backups();
    for (int n = 1; n <= kMaxFreeNameTries; ++n) {
        candidate = base + QStringLiteral("(%1).jpg").arg(n);
        const QString title = GetFileTitle(candidate);
        // A new title: a file of it already there (another picture's sidecar)
        // would come to belong to the converted picture, and a copy of it
        // left in "PS" to the source, which takes the title before it goes.
        if (free(candidate) && names.FilesWithTitle(title).isEmpty() &&
            (!backups || backups->FilesWithTitle(title).isEmpty()))
            return candidate;
    }
    return {};
}

QString CConvertJobStats::ClaimTarget(const QString& source) const
{
    const std::lock_guard lock(m_lock);
    const QString target = ConvertTargetPath(source, m_claimed);
    if (!target.isEmpty())
        m_claimed << target;
    return target;
}

void CConvertJobStats::NoteConverted(const ConvertedSource& converted) const
{
    const std::lock_guard lock(m_lock);
    m_converted.push_back(converted);
}

std::vector<CConvertJobStats::ConvertedSource> CConvertJobStats::ConvertedSources() const
{
    const std::lock_guard lock(m_lock);
    return m_converted;
}

BatchItemResult BatchResizeFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& params = runner.ParamsAs<CResizeJobParams>();
    CPicture picture;
    const int box = params.bKeepProportions ? params.nWidth : 0;
    if (LoadForResize(picture, path, box) != CPicture::kLoaded)
        return BatchItemResult::Failed;
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    const QSize full = picture.GetFullSize();
    const QSize size =
        ResizeTargetSize(full, params.nWidth, params.nHeight, params.bKeepProportions);
    if (!size.isValid())
        return BatchItemResult::Failed;
    // "Only shrink": a picture smaller than asked is left as it is, and
    // nothing is written for it, not even into an output folder.
    if (params.bOnlyShrink && (full.width() < size.width() || full.height() < size.height()))
        return BatchItemResult::Skipped;

    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    LogoStripParams logo;
    const LogoStripParams* strip = StripFor(params.bLogoStrip, params.logo, info.get(), &logo);
    std::uint32_t before = 0, after = 0;
    const bool renamed = ClaimFolderOutput(picture, runner, params.strPrefix);
    if (!ResizeToSize(picture, size.width(), size.height(), params.bKeepExif ? info.get() : nullptr,
                      params.nEncoderQuality, &before, &after, runner.OutputFolder(), strip,
                      params.strPrefix))
        return picture.IsFileUnchanged() ? BatchItemResult::Failed : BatchItemResult::Changed;
    if (params.pStats) {
        CResizeJobStats::Slot& slot = params.pStats->At(nThread);
        ++slot.done;
        if (after < before)
            ++slot.smaller;
        slot.bytesBefore += before;
        slot.bytesAfter += after;
    }
    return CountedDone(runner, renamed);
}

BatchItemResult BatchResizeToFileSize(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& params = runner.ParamsAs<CResizeJobParams>();
    const std::uint32_t limit = params.nMaxKB << 10;
    if (limit == 0)
        return BatchItemResult::Failed;
    CPicture picture;
    const bool large = platform::FileSize(path) > qint64(limit);
    const int status =
        large ? LoadForResize(picture, path, params.nWidth) : picture.Load(path, 0, 0, false);
    if (status != CPicture::kLoaded)
        return BatchItemResult::Failed;
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    // "Only shrink": a long edge beyond the picture's own keeps its size.
    int longEdge = params.nWidth;
    if (params.bOnlyShrink && longEdge > 0) {
        const QSize full = picture.GetFullSize();
        longEdge = std::min(longEdge, std::max(full.width(), full.height()));
    }
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    LogoStripParams logo;
    const LogoStripParams* strip = StripFor(params.bLogoStrip, params.logo, info.get(), &logo);
    const bool renamed = ClaimFolderOutput(picture, runner, params.strPrefix);
    const int fits = ResizeToFileSize(
        picture, [&runner] { return runner.IsCancelled(); }, longEdge, params.nStep, limit,
        params.bKeepExif ? info.get() : nullptr, params.nEncoderQuality, runner.OutputFolder(),
        strip, params.strPrefix);
    switch (fits) {
    case kResizeFits:
        return CountedDone(runner, renamed);
    case kResizeLimitNotMet:
        return BatchItemResult::LimitNotMet;
    default:
        return picture.IsFileUnchanged() ? BatchItemResult::Failed : BatchItemResult::Changed;
    }
}

BatchItemResult BatchRecompressFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& stats = runner.ParamsAs<CResizeJobStats>();
    platform::FileAttributeData times;
    const bool haveTimes = platform::GetFileAttributesEx(path, &times);
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded)
        return BatchItemResult::Failed;
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    const std::unique_ptr<CExifInfo> info =
        stats.bKeepExif ? CPictureLoader::BuildMetadata(&picture) : nullptr;
    std::uint32_t before = 0, after = 0;
    const bool renamed = ClaimFolderOutput(picture, runner, {});
    // Quality 0: the encoder's own default; a result that is not smaller
    // leaves the file as it is.
    const int recompressed =
        picture.Recompress(0, info.get(), &before, &after, runner.OutputFolder(), {});
    if (recompressed == StatusFileChanged)
        return BatchItemResult::Changed;
    if (recompressed != StatusOk)
        return BatchItemResult::Failed;
    CResizeJobStats::Slot& slot = stats.At(nThread);
    ++slot.done;
    if (after < before)
        ++slot.smaller;
    slot.bytesBefore += before;
    slot.bytesAfter += after;
    // In place, a result that is not smaller was not written: the file is
    // as it was (an output folder gets the picture as it is).
    if (after >= before && runner.OutputFolder().isEmpty())
        return BatchItemResult::Skipped;
    // A smaller file is still the same photograph: it keeps its times (the
    // creation time cannot be set on this system).
    if (haveTimes)
        GiveBackTimes(SaveTargetPath(picture, runner.OutputFolder(), {}), times);
    return CountedDone(runner, renamed);
}

BatchItemResult BatchSaveUprightFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded)
        return BatchItemResult::Failed;
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    switch (picture.SaveUpright()) {
    case 0:
        return BatchItemResult::Done;
    case 2:
        return BatchItemResult::Skipped; // upright already
    case CPicture::kFileChanged:
        return BatchItemResult::Changed;
    default:
        return BatchItemResult::Failed;
    }
}

BatchItemResult BatchConvertToJpegFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& stats = runner.ParamsAs<CConvertJobStats>();
    if (IsJpegFileName(path))
        return BatchItemResult::Skipped;
    // Never over another file: a JPEG of the same name keeps its bytes, and
    // the conversion takes the next free name, one no other source of the
    // run takes.
    const QString target = stats.ClaimTarget(path);
    if (target.isEmpty()) {
        ++stats.Skipped(nThread);
        return BatchItemResult::Skipped;
    }
    const platform::CFileStamp read = platform::CFileStamp::Of(path);
    bool converted = false;
    if (!IsRawFileName(path)) {
        // The copy is converted under a temporary name (a kill leaves no
        // other format's bytes under a ".jpg" name; the next start removes
        // it) and takes its name only as a finished JPEG.
        const QString work =
            platform::TempFilePath(QFileInfo(target).path(), QFileInfo(target).fileName());
        if (!platform::CopyFile(path, work, true, false)) {
            ++stats.Failed(nThread);
            return BatchItemResult::Failed;
        }
        {
            CPicture copy(work);
            converted = copy.GetStatus() == CPicture::kLoaded &&
                        copy.SaveDroppingMetadata(stats.nQuality) == StatusOk;
        }
        converted = converted && platform::RenameNoReplace(platform::EncodePath(work),
                                                           platform::EncodePath(target));
        if (converted)
            platform::SyncFolderOfLanded(target);
        else
            platform::RemoveFile(work);
    } else {
        CPicture picture(path);
        picture.SetFolderOutput(target);
        converted = picture.GetStatus() == CPicture::kLoaded &&
                    picture.SaveDroppingMetadata(stats.nQuality) == StatusOk;
    }
    if (!converted) {
        ++stats.Failed(nThread);
        return BatchItemResult::Failed;
    }
    ++stats.Converted(nThread);
    if (stats.bDeleteOriginal)
        stats.NoteConverted({path, read, target});
    return BatchItemResult::Done;
}

BatchItemResult BatchCropFile(const QString& path, const CBatchRunner& runner, int nThread)
{
    const auto& params = runner.ParamsAs<CCropJobParams>();
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded)
        return BatchItemResult::Failed;
    if (!runner.IsStartFile(nThread, picture.GetFileStamp()))
        return BatchItemResult::Changed;
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    LogoStripParams logo;
    const LogoStripParams* strip = StripFor(params.bLogoStrip, params.logo, info.get(), &logo);
    const bool renamed = ClaimFolderOutput(picture, runner, {});
    return CropAndSave(picture, params.size.width(), params.size.height(), params.source,
                       info.get(), params.nEncoderQuality, runner.OutputFolder(), strip)
               ? CountedDone(runner, renamed)
               : BatchItemResult::Failed;
}

CBatchResult RunBatchResize(CBatchRunner& runner, int scope, CPhotoList* list,
                            const CResizeJobParams& params)
{
    runner.SetItemFunc(&BatchResizeFile, &params);
    return runner.Run(scope, list);
}

CBatchResult RunBatchResizeToFileSize(CBatchRunner& runner, int scope, CPhotoList* list,
                                      const CResizeJobParams& params)
{
    runner.SetItemFunc(&BatchResizeToFileSize, &params);
    return runner.Run(scope, list);
}

CBatchResult RunBatchRecompress(CBatchRunner& runner, int scope, CPhotoList* list,
                                const CResizeJobStats& stats)
{
    runner.SetItemFunc(&BatchRecompressFile, &stats);
    return runner.Run(scope, list);
}

CBatchResult RunBatchSaveUpright(CBatchRunner& runner, int scope, CPhotoList* list)
{
    runner.SetItemFunc(&BatchSaveUprightFile, nullptr);
    return runner.Run(scope, list);
}

CBatchResult RunBatchConvertToJpeg(CBatchRunner& runner, int scope, CPhotoList* list,
                                   const CConvertJobStats& stats)
{
    runner.SetItemFunc(&BatchConvertToJpegFile, &stats);
    return runner.Run(scope, list);
}

int EditQuality(const CPicture& picture)
{
    int quality = 0;
    int encoder = 0;
    if (ReadQualityStamp(picture.GetPropertyItems(), &quality, &encoder) && encoder >= 1 &&
        encoder <= 100)
        return encoder;
    return GetDefaultEncoderQuality();
}
