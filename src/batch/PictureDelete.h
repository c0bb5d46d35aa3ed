#pragma once

#include "platform/KnownFile.h"

#include <QString>
#include <QStringList>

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
    Refused,        // its format cannot lose it so (why says); the file is as it was
    Failed,         // it could not be read or written; the file is as it was
};

// The delete command's metadata options on one picture file: an edit copy
// in edits (when given) first, then strip-EXIF removes the EXIF from the file
// without decoding it (CPicture::StripMetadata) and strip-XMP the XMP of a
// JPEG (RemoveXmpFromJpeg). Stripped when either removed something; the
// XMP of another format, or the EXIF of a TIFF of several pages, is
// refused with why (the file's name and the reason).
StripOutcome StripPictureMetadata(const QString& path, bool stripExif, bool stripXmp,
                                  CUndoManager* edits, QString* why = nullptr);

// What became of one picture the delete command went through.
enum class DeleteOutcome
{
    Done,       // what was chosen is done
    PartlyDone, // the picture went (or its copy took its place) and its undo is
                // kept, but a later step (a companion, a strip) failed
    Unchanged,  // there was nothing to remove, or its format cannot lose it: nothing done
    Missing,    // the picture's file is not at its path: nothing done
    Changed,    // another file is at its path (another program's): nothing done
    Failed,     // a backup, the journal or a file operation failed: nothing of it went
};

// Deletes files that belong together (a picture, its companions, its "PS"
// copy) as one unit: all are set aside under one interim title of their
// folder, the title is journalled as gone, and only then are they deleted,
// so that a kill leaves all of them or none (the next start puts them back,
// or deletes what is left). picture, when given, is the first path as it
// was seen: it is checked right before it moves, and another file there, or
// none, changes nothing. Failed when a file could not be set aside: those
// set aside come back.
DeleteOutcome DeleteFileUnit(const QStringList& paths, const platform::CKnownFile* picture);
// The same with the journal of the unit already written (JournalDeleteUnit
// with interim), so that a step that cannot be taken back may come between.
DeleteOutcome DeleteFileUnit(const QStringList& paths, const platform::CKnownFile* picture,
                             const QString& interim);
// Journals a unit of several files for DeleteFileUnit under interim (an
// InterimTitle of its first file's title); false when it cannot be written.
bool JournalDeleteUnit(const QStringList& paths, const QString& interim);

// The delete command's work on the list's entry at index (1-based). The
// picture is the file seen (shown; when not given, the file at the entry's
// path now) and is checked right before anything goes: missing, or another
// file, and nothing is done. Every file that goes (the picture, its "PS"
// copy, its companions) is backed up into one undo step (when undo is given)
// first, and goes with the others as one unit (DeleteFileUnit); a file whose
// backup could not be written is not deleted. A picture with a "PS" backup
// that is kept gets the backup in its place. Metadata stripping keeps an
// edit copy in edits (when given) first. The entry leaves the list when its
// file is gone. why receives, for every outcome but Done, the line that
// tells the user what happened to the picture.
DeleteOutcome DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                                 CFileUndoStore* undo, CUndoManager* edits,
                                 const platform::CKnownFile* seen = nullptr,
                                 QString* why = nullptr);
