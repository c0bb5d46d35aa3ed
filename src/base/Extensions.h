#pragma once

#include <QStringList>
#include <QStringView>

// The extension lists of the program, built once and read-only afterwards:
// lower case, without the dot, in their fixed order.

// The 12 picture extensions: jpg jpeg jpe jfif bmp dib rle tif tiff gif wmf png.
const QStringList& PictureExtensions();
// The 19 camera RAW extensions: nef cr2 crw raw arw mrw raf dcr kdc orf erf
// 3fr dng pef sr2 mef rw2 mos nrw.
const QStringList& RawExtensions();
// The 2 font extensions: ttf ttc.
const QStringList& FontExtensions();

// Whether an extension (without its dot) is in a list, without regard to case.
bool IsPictureExtension(QStringView ext);
bool IsRawExtension(QStringView ext);
bool IsFontExtension(QStringView ext);

// Whether a file of a picture's title with the extension other would be
// taken for one of that picture's companions, or clash with it (both
// extensions without their dots): a file of the picture's own extension in
// any case, any file that is not a picture (a sidecar, a thumbnail, a sound
// note), a camera RAW file beside any other picture and any picture beside
// a camera RAW file (its twin, which a delete takes along). Only two
// pictures of different kinds, neither of them RAW, are strangers.
bool BelongsWithPicture(QStringView pictureExt, QStringView other);

// Whether a file name, a path or a bare extension ends in a camera RAW
// extension, without regard to case. The extension must be the whole text or
// follow a dot: "a.CR2", ".nef" and "dng" are RAW, "a.draw" is not.
bool IsRawFileName(QStringView name);
