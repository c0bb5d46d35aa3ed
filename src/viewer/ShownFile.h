#pragma once

#include "platform/FileStamp.h"

#include <QString>

// The file the viewer shows: its folder, its exact name and which bytes were
// decoded (device, inode, size, time). Every command on "the current picture"
// acts on this file; the photo list's place is found again from it by name.
struct CShownFile
{
    QString folder;
    QString name;
    QString ext;
    platform::CFileStamp stamp;

    bool IsEmpty() const { return name.isEmpty() && ext.isEmpty(); }
    QString FileName() const { return name + u'.' + ext; }
    QString Path() const;
    // The file at the path is still the one decoded: not removed, replaced
    // by another file or rewritten since.
    bool IsStillOnDisk() const;
};

class CPhotoList;

// The entry of the list (1-based) that is the shown file under another name
// of the same extension (renamed: the same device, inode, size and
// modification time; the rename gave it a new change time); 0 when none.
int FindRenamedEntry(const CPhotoList& list, const CShownFile& shown);

// Folders compare as the file system does, however the path was spelt (a
// trailing slash, a "." step).
bool IsSameFolder(const QString& a, const QString& b);
