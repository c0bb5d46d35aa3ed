/*
 * Turns a selection drawn on screen into a cropped picture file. MapCropToPicture and
 * CropOutputSize are plain arithmetic and supply the two values a crop cannot do without, the
 * source rectangle and the output size of CCropOptions. CropPictureFile loads, crops and saves
 * with them. CropInPlace wraps that call in an undo step, which it opens before the file is
 * touched and then closes or drops by the outcome.
 */
#include "batch/CropJob.h"

#include "batch/FolderNames.h"
#include "metadata/ExifInfo.h"
#include "metadata/TiffTags.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/UndoManager.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

constexpr std::uint16_t kTypeShort = 3;

// Multiplies in 64 bits before dividing, so the product of two large sizes cannot overflow; the
// quotient is cut toward zero. from must not be 0, which both callers check first.
int Scale(int value, int to, int from)
{
    return static_cast<int>(static_cast<qint64>(value) * to / from);
}

} // namespace

QRect MapCropToPicture(const QRect& cropOnScreen, const QRect& displayRect,
                       const QSize& pictureSize)
{
    if (displayRect.width() <= 0 || displayRect.height() <= 0 || pictureSize.isEmpty())
        return {};
    const int pw = pictureSize.width();
    const int ph = pictureSize.height();
    const int dw = displayRect.width();
    const int dh = displayRect.height();
    // Edges as a window rectangle has them: right and bottom just outside.
    int left = Scale(cropOnScreen.left() - displayRect.left(), pw, dw);
    // Left plus width, because QRect::right() lies one pixel further in. With the display at x 100
    // and 800 wide, a 4000 wide picture and a selection at 300 of width 200, left becomes 1000 and
    // right 2000.
    int right = Scale(cropOnScreen.left() + cropOnScreen.width() - displayRect.left(), pw, dw);
    int top = Scale(cropOnScreen.top() - displayRect.top(), ph, dh);
    int bottom = Scale(cropOnScreen.top() + cropOnScreen.height() - displayRect.top(), ph, dh);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, pw);
    bottom = std::min(bottom, ph);
    // Clipping leaves the edges crossed for a selection wholly outside. A tiny one on an enlarged
    // picture can also collapse: 100 pixels shown 800 wide map 1 and 7 both to 0.
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

QSize CropOutputSize(CropSizeChoice choice, const QRect& cropInPicture, const QRect& cropOnScreen,
                     int longEdge)
{
    switch (choice) {
    case CropSizeChoice::PictureRatio:
        return cropInPicture.size();
    case CropSizeChoice::ScreenSize:
        return cropOnScreen.size();
    case CropSizeChoice::LongEdge:
        break;
    }
    const int w = cropOnScreen.width();
    const int h = cropOnScreen.height();
    if (w <= 0 || h <= 0 || longEdge <= 0)
        return QSize(0, 0);
    // The longer side takes longEdge exactly: 400 x 300 with 1200 gives 1200 x 900. A strip 1 wide
    // and 2000 high with 1000 gets width 0, a size CropPictureFile turns down.
    if (w <= h)
        return QSize(Scale(w, longEdge, h), longEdge);
    return QSize(longEdge, Scale(h, longEdge, w));
}

bool CropPictureFile(const QString& path, const CCropOptions& options)
{
    if (options.size.isEmpty() || options.source.isEmpty())
        return false;
    CPicture picture(path, 0, 0, options.bUpright);
    if (picture.GetStatus() != CPicture::kLoaded)
        return false;
    // The pixels are saved as they were shown: a picture turned upright on
    // load must not be turned again by its old orientation tag.
    if (picture.IsRotated())
        SetNumericProperty(&picture.GetPropertyItems(), kTagOrientation, kTypeShort, 1);
    // Into a folder, under a name no file of it has.
    if (!options.folder.isEmpty()) {
        CFolderNames names(options.folder);
        picture.SetFolderOutput(names.PathOf(names.TakeFreeName(QFileInfo(path).fileName())));
    }
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    LogoStripParams logo;
    const LogoStripParams* strip = nullptr;
    // The options are const, so the parameters are copied before pExif is pointed at this
    // picture's metadata. info owns that metadata and must outlive the save.
    if (options.bLogoStrip && info && !info->IsShootingInfoEmpty()) {
        logo = options.logo;
        logo.pExif = info.get();
        strip = &logo;
    }
    // bKeepExif decides only what is handed over as metadata; the strip can still draw on info
    // when it is false.
    return CropAndSave(picture, options.size.width(), options.size.height(), options.source,
                       options.bKeepExif ? info.get() : nullptr, options.nEncoderQuality,
                       options.folder, strip);
}

CropResult CropInPlace(const QString& path, const CCropOptions& options, CUndoManager& undo)
{
    // The original goes only once its copy is safely made.
    const int pushed = undo.Push(path);
    if (pushed == CUndoManager::kFailed)
        return CropResult::NoSnapshot;
    // An empty folder means over the picture itself, so a folder left in the options cannot send
    // the result away from the path the undo step was opened for.
    CCropOptions inPlace = options;
    inPlace.folder.clear();
    if (CropPictureFile(path, inPlace)) {
        undo.EndEdit(path, true);
        return CropResult::Done;
    }
    // A copy that only matched what was there already belongs to an earlier edit.
    if (pushed == CUndoManager::kCopied)
        undo.DropLast(path);
    else
        undo.EndEdit(path, false);
    return CropResult::Failed;
}
