#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

class CPropertyItems;

// A JPEG written again from its own file (a new encoding of its picture, or a
// lossless turn) keeps every metadata segment of that file (APPn and COM) in
// its order and byte for byte, and changes in them only what the new picture
// makes untrue. The EXIF block is patched in its own byte order, its
// directories and values left where they stand, so that a maker note and
// every offset in it stay valid; the colour markers follow the new coding.

// What the EXIF block is to say of the new picture; what is left unset stays
// as it was.
struct ExifRefresh
{
    // IFD0's orientation, and the thumbnail directory's where it has one.
    std::optional<std::uint16_t> orientation;
    // PixelXDimension and PixelYDimension: set to this size, or swapped.
    QSize pixelSize;
    bool swapPixelSize = false;
    // Software and DateTime: ASCII values with their NUL.
    QByteArray software;
    QByteArray dateTime;
    // The thumbnail (JPEG or uncompressed RGB) made again from these pixels,
    // or else, for a turn of the stored picture, the old one transformed as
    // this EXIF orientation asks (1 for none).
    QImage thumbnailFrom;
    int thumbnailTransform = 1;
    // The TIFF block of an EXIF segment to add when the source has none.
    QByteArray tiffWhenNone;
};

// The refresh of a new encoding of source: the items' orientation, stamp and
// the saved pixels; a source without EXIF gets a block of the stamp with the
// resolution (its JFIF density, else 72 dots an inch) and chroma positioning
// that every JPEG's EXIF holds.
ExifRefresh RefreshForReencoding(const CPropertyItems& items, const QImage& saved,
                                 const QByteArray& source);

// TRUE when the items say what the source file's items say, but for what a
// refresh writes (orientation, pixel size, stamp and thumbnail): the file's
// metadata segments can then stand for them.
bool ItemsMatchTheFile(const CPropertyItems& items, const CPropertyItems& file);

// The TIFF block of an EXIF segment with the refresh applied. A directory
// that gains an entry moves to the block's end whole; every other byte stays
// where it was. The block as it was when it cannot be read.
QByteArray RefreshExifTiff(const QByteArray& tiff, const ExifRefresh& refresh);

// The head of the new file: SOI, the source's metadata segments in their
// order (the first EXIF block refreshed, an ICC profile dropped when its
// colour space is not the new coding's, Adobe's colour transform set to the
// new coding's), then the coded file's own tables and frame; its scan
// follows from scanStart of coded. The coded file's own APPn segments give
// way, but Adobe's marker of a CMYK coding when the source has none. False
// when either is no JPEG header.
bool BuildCarriedJpegHead(const QByteArray& source, const QByteArray& coded,
                          const ExifRefresh& refresh, QByteArray* head, qsizetype* scanStart);

// The head of a losslessly turned JPEG file: the source's segments carried,
// the orientation set to 1, the pixel size swapped by a quarter turn and the
// thumbnail transformed with the picture (transform: the EXIF orientation
// that asked for the picture's).
bool BuildTurnedJpegHead(const QByteArray& source, const QByteArray& turned, int transform,
                         QByteArray* head, qsizetype* scanStart);

// The file's bytes with the orientation set to value (1 by WithOrientationReset),
// IFD0's and the thumbnail directory's, and every other byte carried: a JPEG's EXIF block patched
// in its segment (a multi-picture index follows what the picture in front of its further pictures
// grew), a TIFF file's first directory in the file. Nothing is decoded: a turn back to the stored
// pixels changes only this. Empty when the file is neither, or its orientation would not read
// value.
QByteArray WithOrientation(const QByteArray& file, int value);
QByteArray WithOrientationReset(const QByteArray& file);

// A JPEG thumbnail of the picture in the box of the old one (its size, or
// 160 x 120 when unknown), on its side when the picture stands the other way.
QByteArray MakeThumbnailJpeg(const QImage& image, const QSize& oldSize);

// The picture encoded in the colour model of the JPEG it is saved over: CMYK
// stays CMYK and grey stays grey while the picture has no colour; else, and
// over any other file, in colour.
QByteArray EncodeInModelOf(const QByteArray& source, const QImage& image, int quality);

// Components of a JPEG's frame (1 grey, 3 colour, 4 CMYK); 0 without a frame.
int JpegComponents(const QByteArray& jpeg);
