#pragma once

#include "picture/PictureResize.h"

#include <QRect>
#include <QSize>
#include <QString>

class CUndoManager;

// The output size choices of the crop dialog.
enum class CropSizeChoice
{
    PictureRatio, // the selection's own pixels (1238)
    ScreenSize,   // the selection as large as it is on screen (1239)
    LongEdge,     // a long edge of the user's choice, the screen proportions kept (1240)
};

// The selection in picture pixels: the on-screen selection (window
// coordinates, right and bottom outside) scaled from where the whole picture
// is drawn, then clipped to the picture. Empty when nothing of it is left.
QRect MapCropToPicture(const QRect& cropOnScreen, const QRect& displayRect,
                       const QSize& pictureSize);

// The size of the saved picture for the choice; longEdge counts only for
// CropSizeChoice::LongEdge.
QSize CropOutputSize(CropSizeChoice choice, const QRect& cropInPicture, const QRect& cropOnScreen,
                     int longEdge);

// What a crop writes: the source rectangle in picture pixels, the size of the
// result, the encoder quality, the metadata and strip wishes and where it goes.
struct CCropOptions
{
    QRect source;
    QSize size;
    int nEncoderQuality = 0;
    bool bKeepExif = true;
    bool bLogoStrip = false;
    LogoStripParams logo;
    // Empty: over the picture itself.
    QString folder;
    // The selection was made on the picture turned upright by its EXIF
    // orientation: it is loaded the same way and saved upright.
    bool bUpright = false;
};

// Loads the picture and its metadata, crops, scales to the output size and
// saves (in place, or into the folder under the same name, or the first free
// "title-n" where a file of the folder has it or its title). False when the
// picture cannot be loaded, the source lies outside it or the save fails;
// the file is then as it was.
bool CropPictureFile(const QString& path, const CCropOptions& options);

// Results of CropInPlace.
enum class CropResult
{
    Done,
    NoSnapshot, // the undo copy could not be made: the file was not touched
    Failed,     // the crop or the save failed: the file and its history are as they were
};

// Crops the picture over itself with an undo copy: the copy is made and
// checked first, and dropped again when the crop fails.
CropResult CropInPlace(const QString& path, const CCropOptions& options, CUndoManager& undo);
