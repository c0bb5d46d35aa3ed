#pragma once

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

// The delete command's work on the list's entry at index (1-based). Every
// file is backed up into undo (when given) before it is deleted, and a file
// whose backup could not be written is not deleted. A picture with a "PS"
// backup that is kept gets the backup in its place. Metadata stripping keeps
// an edit copy in edits (when given) first. Returns 0 when the entry stays
// (its file still exists), else the result of removing it from the list
// (2 when the list became empty).
int DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                       CFileUndoStore* undo, CUndoManager* edits);
