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

// Whether a picture's companions (its camera RAW file, sidecars, sound
// notes) go with it in a delete at once (Shift+Del, the direct delete of the
// marked ones): unless the list shows camera RAW files as pictures of their
// own. The rule of the list as it was read: shown types changed and the
// refresh put off, the list and what goes with each of its pictures still
// agree.
bool DeletesSameTitle(const CPhotoList& list);

// The delete command's work on the list's entry at index (1-based). Every
// file is backed up into undo (when given) before it is deleted, and a file
// whose backup could not be written is not deleted. A picture with a "PS"
// backup that is kept gets the backup in its place. Metadata stripping keeps
// an edit copy in edits (when given) first. Returns 0 when the entry stays
// (its file still exists), else the result of removing it from the list
// (2 when the list became empty).
int DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                       CFileUndoStore* undo, CUndoManager* edits);
