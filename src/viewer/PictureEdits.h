#pragma once

#include "platform/FileStamp.h"

#include <QString>

#include <cstdint>

class CExifInfo;
class CPicture;

// The in-place edits of the viewer's picture commands, without widgets: each
// works on the file at a path and leaves it as it was when it fails.

// What an edit of a file came to.
struct EditOutcome
{
    enum Result
    {
        Done,
        NotApplied, // the effect cannot work on this picture; nothing written
        LoadFailed,
        SaveFailed, // status holds the save's code; the file is as it was
        NotSmaller, // minimising: the file is as small as it gets
    };
    Result result = LoadFailed;
    int status = 0;
    bool reencoded = false; // a turn that could not keep the JPEG data
    std::uint32_t oldSize = 0;
    std::uint32_t newSize = 0;
};

// The edits of a file below decode it afresh; given the identity of the file
// the user saw (seen), bytes of another file are never edited: SaveFailed
// with StatusFileChanged then, and the save itself writes only over the file
// decoded.

// Turns the picture by 90, 180 or 270 degrees clockwise, as it is shown
// (upright by its EXIF orientation when autoUpright), and saves it with the
// orientation reset: a JPEG keeps its DCT data wherever its size allows. A
// turn that brings the stored pixels back (orientation 6 turned left) changes
// only the orientation.
EditOutcome RotatePictureFile(const QString& path, int angle, bool autoUpright,
                              const platform::CFileStamp& seen = {});

// The same turn of the picture the viewer shows, without decoding it again:
// the file's DCT data turns losslessly from the bytes the picture was decoded
// from (once they are checked to be still the file's), and the shown image,
// at whatever scale it was decoded, turns in memory with it. NotApplied when
// the turn cannot be lossless; nothing is written then, and RotatePictureFile
// encodes the picture anew.
EditOutcome RotateShownPicture(CPicture& shown, int angle);

// Loads the file at its own size, runs effect 1..19 on it and saves it in
// place with its own quality stamp (else the default edit quality) and the
// metadata (XMP and IPTC) of metadata, or of the file when that is null.
// showMessage: the effect's failure notifier speaks when it cannot work.
EditOutcome ApplyFilterToFile(const QString& path, int effect, CExifInfo* metadata,
                              bool showMessage, const platform::CFileStamp& seen = {});

// Re-encodes the picture at its own size; the file is replaced only by a
// smaller one.
EditOutcome MinimizePictureFile(const QString& path, CExifInfo* metadata,
                                const platform::CFileStamp& seen = {});

// The RAW original of a picture: the first file in its folder with the same
// base name and another extension (compared without case), in name order;
// empty when there is none.
QString FindRawOriginal(const QString& path);
