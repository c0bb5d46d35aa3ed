#pragma once

#include "picture/TiffEncoder.h"
#include "platform/FileStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QRgba64>
#include <QSize>
#include <QString>

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

class COleDateTimeSpan;
class QImage;
class CPropertyItems;
class CRawInfo;

// Metadata of a saved picture travels as the property items of the image that
// is encoded: copied, stripped, set and stamped before encoding, then written
// into the new JPEG file by our own writer; the metadata object then puts its
// XMP packet and IPTC record back into it.

// The host name in the Software stamp.
inline constexpr const char* kStampDomain = "www.orvanta.com";

// "Orvanta 4.4d(www.orvanta.com)" and, with a quality, "; ImgQuality:%i,%i"
// (user quality, encoder quality).
QString SoftwareStampText(int nEncoderQuality);

// Removes every item. True.
bool StripAllPropertyItems(CPropertyItems* image);
// Copies the items of src onto dst in src's order; with bKnownOnly only items
// the standard and GPS tag dictionary names. PixelXDimension and
// PixelYDimension take dst's size. True.
bool CopyPropertyItems(CPropertyItems* dst, const CPropertyItems& src, bool bKnownOnly);
// An ASCII item of the text in GBK with its NUL; nothing for an empty text.
void SetAsciiProperty(CPropertyItems* image, std::uint32_t tag, const QString& text);
// SHORT: the value truncated; RATIONAL and SRATIONAL: value x 100 / 100 when
// value >= 1, else value x 1,000,000 / 1,000,000. Other types set nothing.
// Returns 0, or 2 for a type it does not write.
int SetNumericProperty(CPropertyItems* image, std::uint32_t tag, std::uint16_t type, double value);
// The time as "%Y:%m:%d %H:%M:%S" in an ASCII item.
void SetDateTimeProperty(CPropertyItems* image, std::uint32_t tag, const QDateTime& time);
// Sets Software (305) to the stamp and DateTime (306) to the local time now.
bool StampSoftware(CPropertyItems* image, int nEncoderQuality);
// A RAW picture's camera record as EXIF items: unless bFixedOnly, every tag
// record of its directories but CIFF records, numbers turned into the items'
// little-endian order (the record list is then released; a Panasonic file's
// records are not EXIF tags and stay out), then the
// fixed shooting values (time, camera strings, focal length, shutter, exposure,
// aperture, F-number, ISO, orientation 1), and unless bFixedOnly its maker
// note, ICC profile, XMP packet and IPTC record as UNDEFINED items.
void WriteRawShootingData(CPropertyItems* image, CRawInfo* raw, bool bFixedOnly);
// Makes the EXIF thumbnail again from the picture that is saved, in the box of
// the old one, so that it shows the saved pixels; IFD1's orientation follows
// IFD0's. Nothing happens when there was no thumbnail.
void RemakeThumbnail(CPropertyItems* items, const QImage& image);
// Reads the quality numbers back from a Software item written by StampSoftware.
bool ReadQualityStamp(const CPropertyItems& image, int* pQuality, int* pEncoderQuality);
// "%4d:%.2d:%.2d %.2d:%.2d:%.2d" of t taken as UTC; "0000:00:00 00:00:00" for 0.
QString FormatExifDateTime(std::time_t t);

// Moves the DateTimeOriginal text found in the first kilobyte of a JPEG by the
// span (forward or back). The file is replaced whole through a temporary file,
// so a failed write leaves it as it was. False when the date is not there,
// does not parse, or the file cannot be read or written. With expected, the
// file is changed only while it is that file (else false, errno ESTALE).
bool ShiftExifDateInFile(const QString& path, bool bForward, const COleDateTimeSpan& span,
                         const platform::CFileStamp* expected = nullptr);

// Removes the XMP of a JPEG file, its packet's segment and the segments of
// its extended XMP, replacing the file whole through a temporary file; every
// other byte stays. False (file untouched) when it has none (then
// *pNoneThere is set) or cannot be read or written.
bool RemoveXmpFromJpeg(const QString& path, bool* pNoneThere = nullptr);

// The bytes of a JPEG or PNG file without its EXIF: every EXIF segment of a
// JPEG (the block with its thumbnail and maker note), a PNG's eXIf chunk.
// Nothing is decoded and every other byte stays; a multi-picture index
// follows what the picture in front of its further pictures lost. The bytes
// as they were when they hold no EXIF, or are of another type.
QByteArray WithoutExif(const QByteArray& file);

// Removes the items of a TIFF file's EXIF: the EXIF directory's (the maker
// note with them), the GPS and Interoperability directories', and the first
// directory's that say who shot the picture with what, when and how it was
// processed (description, make, model, software, time, artist, copyright).
// What describes the pixels, and the colour profile, XMP, IPTC and Photoshop
// resources, stay.
void RemoveExifItems(CPropertyItems* items);

// Builds the JPEG file to write from the encoder's output: SOI, the EXIF APP1
// segment made from the items (with the pixel dimensions of imageSize), the ICC
// profile as APP2 segments, then the encoder's own segments and scan. (The
// metadata object puts XMP and IPTC back afterwards.) Empty when the encoder's
// output is no JPEG.
QByteArray BuildJpegFile(const QByteArray& encoded, const CPropertyItems* items,
                         const QSize& imageSize);

// The same file as a new head (SOI and every segment) followed by the
// encoder's bytes from scanStart on, so that a large picture is not copied
// once more before it is written. False when the encoder's output is no JPEG.
bool BuildJpegHead(const QByteArray& encoded, const CPropertyItems* items, const QSize& imageSize,
                   QByteArray* head, qsizetype* scanStart);

// The multi-picture index (MPF) whose header (its byte-order mark) stands at
// header in a JPEG file: the offsets of its further pictures at or past from
// (counted, as the index counts them, from its header) move by delta, and the
// first picture's size becomes firstSize. False when there is no readable
// index there.
bool MoveMpfPictures(QByteArray& jpeg, std::size_t header, std::size_t from, std::int64_t delta,
                     std::uint32_t firstSize);

// The TIFF block of an EXIF APP1 segment ("II" order) holding the items in IFD0,
// the EXIF directory and the GPS directory; empty when no item is written.
QByteArray BuildExifTiff(const CPropertyItems& items, const QSize& imageSize);

// A whole TIFF file in the byte order of source, the file the items were
// read from: the pixels' strips, then IFD0 with the pixels' entries and
// every item of the picture's file but those that described its old pixel
// storage, and the EXIF, GPS and Interoperability directories. The maker
// note keeps its place in the file and every byte its directories reach,
// so that its offsets still hold.
// Later pages follow it, each with its own pixels and the entries of its
// directory but those that described its old pixel storage.
QByteArray BuildTiffFile(const CPropertyItems& items, const TiffPixels& pixels,
                         const QSize& imageSize, const QByteArray& source,
                         const std::vector<TiffPage>& laterPages = {});

// Whether BuildTiffFile can keep every block that the maker note it keeps
// points to outside itself where it points; false when one lies over the
// header or across the note (BuildTiffFile then gives nothing).
bool TiffRewriteKeepsItsBlocks(const CPropertyItems& items, const QByteArray& source);

// The chunks of a PNG file that a save of its picture writes again: those
// that describe the picture rather than the coding of its pixels (text, XMP
// and IPTC in text chunks, EXIF, colour profile and colour space,
// resolution, and every other chunk that may be copied into a changed
// picture), in front of the pixel data or behind it as the file had them.
struct PngMetadata
{
    QByteArray front;
    QByteArray back;
    // The background colour (bKGD), written again in the new file's colours.
    std::optional<QRgba64> background;
};
PngMetadata PngMetadataOf(const QByteArray& png);

// The picture coded as a PNG in the colours of the PNG file it was read
// from, where they still hold it: a palette picture whose colours fit a
// palette (the file's own entries first), a grey one as grey, each in the
// file's bits per sample or as few more as its colours need. Empty when the
// file was neither, or the picture no longer fits: the encoder's RGB then.
QByteArray EncodePngLike(const QImage& image, const QByteArray& png);

// The PNG file to write from the encoder's output: its header, palette,
// transparency and pixel data with the metadata chunks of the picture's
// file; the encoder's own other chunks give way. Empty when the encoder's
// output is no PNG.
QByteArray BuildPngFile(const QByteArray& encoded, const PngMetadata& metadata);
