#pragma once

class QString;

class CFileUndoStore;
class CPhotoList;
class CUndoManager;

// What the delete command does to one picture.
struct DeleteChoices
{
    bool deletePicture = false;
    bool stripExif = false;
    bool deleteSameTitle = false; // the RAW file beside a JPEG, sound notes, sidecars
    bool deleteBackup = false;    // the copy in "PS"
    bool stripXmp = false;
};

// Whether a picture's companions (its camera RAW file, sidecars, sound
// notes) go with it in a delete at once (Shift+Del, the direct delete of the
// marked ones): unless the list shows camera RAW files as pictures of their
// own. The rule of the list as it was read: shown types changed and the
// refresh put off, the list and what goes with each of its pictures still
// agree.
bool DeletesSameTitle(const CPhotoList& list);

// What the delete command's metadata options did to a picture's file.
enum class StripOutcome
{
    Stripped,       // the file lost what was asked for
    NothingToStrip, // it held none of it; the file is as it was
    Failed,         // it could not be read or written; the file is as it was
};

// The delete command's metadata options on one picture file: an edit copy
// in edits (when given) first, then strip-EXIF removes the EXIF from the file
// without decoding it (CPicture::StripMetadata) and strip-XMP the XMP of a
// JPEG (RemoveXmpFromJpeg). Stripped when either removed something.
StripOutcome StripPictureMetadata(const QString& path, bool stripExif, bool stripXmp,
                                  CUndoManager* edits);

// The delete command's work on the list's entry at index (1-based). Every
// file is backed up into undo (when given) before it is deleted, and a file
// whose backup could not be written is not deleted. A picture with a "PS"
// backup that is kept gets the backup in its place. Metadata stripping keeps
// an edit copy in edits (when given) first. Returns 0 when the entry stays
// (its file still exists), else the result of removing it from the list
// (2 when the list became empty).
int DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                       CFileUndoStore* undo, CUndoManager* edits);
