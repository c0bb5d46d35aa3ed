#include "viewer/PictureEdits.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/PictureJobs.h"
#include "metadata/ExifInfo.h"
#include "metadata/Orientation.h"
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/NativePath.h"

#include <QDir>

#include <memory>

namespace {

EditOutcome Saved(int status)
{
    EditOutcome out;
    out.result = status == StatusOk ? EditOutcome::Done : EditOutcome::SaveFailed;
    out.status = status;
    return out;
}

// The picture decoded is not the file the user saw.
bool NotSeen(const CPicture& picture, const platform::CFileStamp& seen)
{
    return seen.exists && !(picture.GetFileStamp() == seen);
}

} // namespace

EditOutcome RotatePictureFile(const QString& path, int angle, bool autoUpright,
                              const platform::CFileStamp& seen)
{
    EditOutcome out;
    if (angle != 90 && angle != 180 && angle != 270) {
        out.status = StatusInvalidParameter;
        return out;
    }
    // The stored pixels, as the file holds them: a lossless turn starts from
    // these and resets the orientation, so the transform to make is the one
    // the orientation asked the viewer for, then the turn the user sees. A
    // lossless turn reads only the file's DCT data, so a small decode is
    // enough for it.
    CPicture stored;
    if (stored.LoadForDisplay(path, QSize(1, 1), false) != CPicture::kLoaded) {
        out.status = StatusFileNotFound;
        return out;
    }
    if (NotSeen(stored, seen))
        return Saved(StatusFileChanged);
    const int orientation = stored.GetOrientation();
    const int shown =
        autoUpright && orientation::IsValid(orientation) ? orientation : orientation::kUpright;
    const int total = orientation::Then(shown, orientation::OfTurn(angle));
    if (total != orientation::kUpright) {
        bool reencoded = false;
        const int status = stored.TransformAndSave(total, &reencoded);
        // Done, or a failure that a new encoding would meet as well.
        if (status == StatusOk || status == StatusWin32Error || status == StatusFileChanged ||
            !stored.IsReduced()) {
            out = Saved(status);
            out.reencoded = status == StatusOk && reencoded;
            return out;
        }
        // No lossless turn for this picture: it is encoded anew from all its pixels.
        CPicture full(path, 0, 0, false);
        if (full.GetStatus() != CPicture::kLoaded) {
            out.status = StatusFileNotFound;
            return out;
        }
        if (NotSeen(full, seen))
            return Saved(StatusFileChanged);
        out = Saved(full.TransformAndSave(total, &reencoded));
        out.reencoded = reencoded;
        return out;
    }
    // The turn undoes the orientation: the stored pixels already stand as
    // they are to be seen, and only the orientation changes.
    const int status = stored.RotateAndSave(0);
    if (status != StatusInvalidParameter)
        return Saved(status);
    // An orientation the file's bytes cannot lose in place (an EXIF block
    // over two segments): what the viewer shows is encoded anew.
    CPicture upright(path, 0, 0, true);
    if (upright.GetStatus() != CPicture::kLoaded) {
        out.status = StatusFileNotFound;
        return out;
    }
    if (NotSeen(upright, seen))
        return Saved(StatusFileChanged);
    bool reencoded = false;
    out = Saved(upright.RotateAndSave(angle, &reencoded));
    out.reencoded = reencoded;
    return out;
}

EditOutcome RotateShownPicture(CPicture& shown, int angle)
{
    EditOutcome out;
    if (shown.GetStatus() != CPicture::kLoaded) {
        out.status = StatusFileNotFound;
        return out;
    }
    const int status = shown.TurnShownLossless(angle);
    // Written, or a failure that a new encoding would meet as well.
    if (status == StatusOk || status == StatusWin32Error || status == StatusFileChanged ||
        status == StatusPagesNotKept || status == StatusBlocksNotKept)
        return Saved(status);
    out.result = EditOutcome::NotApplied;
    out.status = status;
    return out;
}

EditOutcome ApplyFilterToFile(const QString& path, int effect, CExifInfo* metadata,
                              bool showMessage, const platform::CFileStamp& seen)
{
    EditOutcome out;
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded || !picture.GetImage()) {
        out.status = StatusFileNotFound;
        return out;
    }
    if (NotSeen(picture, seen))
        return Saved(StatusFileChanged);
    // A picture that cannot be written back in its own format is not
    // filtered at all: the effect would be lost at the save. Nor is a TIFF
    // file with a page that cannot hold the result in its own coding.
    const bool savable = picture.GetEncoderFormat(nullptr, false) >= 0 && !picture.IsRaw();
    if (!savable || !picture.ApplyEffect(effect, showMessage)) {
        if (!savable && showMessage)
            CImageFilter::ShowFailureMessage();
        out.result = EditOutcome::NotApplied;
        return out;
    }
    std::unique_ptr<CExifInfo> own;
    if (!metadata) {
        own = CPictureLoader::BuildMetadata(&picture);
        metadata = own.get();
    }
    // An edit always replaces the file, whether it came out larger or not.
    std::uint32_t before = 0, after = 0;
    out = Saved(picture.Save(EditQuality(picture), nullptr, &before, &after, {}, metadata, {},
                             SaveMode::Replace));
    out.oldSize = before;
    out.newSize = after;
    return out;
}

EditOutcome MinimizePictureFile(const QString& path, CExifInfo* metadata,
                                const platform::CFileStamp& seen)
{
    EditOutcome out;
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded) {
        out.status = StatusFileNotFound;
        return out;
    }
    if (NotSeen(picture, seen))
        return Saved(StatusFileChanged);
    std::unique_ptr<CExifInfo> own;
    if (!metadata) {
        own = CPictureLoader::BuildMetadata(&picture);
        metadata = own.get();
    }
    std::uint32_t before = 0, after = 0;
    // Quality 0: the encoder's own default, as the batch job uses.
    const int status = picture.Recompress(0, metadata, &before, &after, {}, {});
    out = Saved(status);
    out.oldSize = before;
    out.newSize = after;
    if (status == StatusOk && after >= before)
        out.result = EditOutcome::NotSmaller;
    return out;
}

QString FindRawOriginal(const QString& path)
{
    const QString folder = GetFileFolder(path);
    const QString title = GetFileTitle(path);
    const QString ext = GetFileExt(path);
    const QStringList names = platform::FolderFileNames(folder);
    for (const QString& name : names) {
        // "title.*", the title by its exact characters: "A.cr2" is no original of "a.jpg".
        if (name.size() <= title.size() + 1 || !name.startsWith(title) ||
            name.at(title.size()) != u'.')
            continue;
        if (name.endsWith(ext, Qt::CaseInsensitive))
            continue;
        // Only a camera RAW file is the original: a side-car or a copy beside
        // the picture is not what the command opens.
        if (IsRawFileName(name))
            return QDir(folder).filePath(name);
    }
    return {};
}
