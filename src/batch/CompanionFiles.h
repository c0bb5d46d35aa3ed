#pragma once

#include <QString>
#include <QStringList>

class CFileUndoStore;

// The other files of a picture's title in its folder (the title compared
// without case, folders left out), by name: known holds the companion types
// a camera or an editor writes beside a picture (camera RAW files, XMP
// sidecars, thumbnails, sound notes), others every other file, which the
// user is asked about before it goes. Files ending in the picture's own
// extension are neither.
struct CompanionFiles
{
    QStringList known;
    QStringList others;
};
CompanionFiles FindCompanionFiles(const QString& picturePath);
bool IsKnownCompanionExtension(const QString& ext);

// Deletes the named files of folder (companions of one picture) after
// backing them all up as one undo step, so that one undo brings them all
// back; they go as one unit (DeleteFileUnit). Nothing is deleted when the
// backup cannot be written (false). deletedExts receives the extensions
// (without dot) of the files deleted, failed the names of those that could
// not be deleted (all of them: one that cannot go keeps the others). owner:
// the picture they belong to, which the undo shows again.
bool DeleteCompanions(const QString& folder, const QStringList& names, CFileUndoStore& undo,
                      QStringList* deletedExts, QStringList* failed, const QString& owner = {});
