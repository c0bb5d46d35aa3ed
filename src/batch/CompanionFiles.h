#pragma once

#include <QString>
#include <QStringList>

class CFileUndoStore;
class CFolderNames;

// The other files of a picture's title in its folder (the title compared
// by its exact characters, folders left out), by name: known holds the
// companion types a camera or an editor writes beside a picture (camera RAW
// files, XMP sidecars, thumbnails, sound notes), others every other file,
// which the user is asked about before it goes. Files ending in the
// picture's own extension are neither.
struct CompanionFiles
{
    QStringList known;
    QStringList others;
};

// What a road does with a picture's files: a delete or a move takes them
// from the picture's title, a copy leaves them where they are.
enum class CompanionRoad
{
    Delete, // the delete commands: a camera RAW file beside a picture goes along
    Move,   // moves, renames and numbering: a camera RAW file stays
    Copy,   // as a move, but the source keeps every file
};

// The one rule of what belongs to the picture called name in the folder
// names lists, for every road: the camera thumbnail of a ".crw" or ".cr2"
// picture always; for any other picture the files of its title that are no
// pictures themselves (and on a delete the camera RAW files beside it and,
// in others, the other files of the title). A companion shared with a twin
// (another picture of the title, "a.JPG" beside "a.jpg" or "d.jpg" beside
// "d.png") stays with the twin on a road that takes files away: it is the
// twin's as much as the picture's. A copy takes it along, and so does a
// road that takes the twins too (goingAlong names them).
CompanionFiles CompanionsOfPicture(const CFolderNames& names, const QString& name,
                                   CompanionRoad road, const QStringList& goingAlong = {});
// The twins of the picture called name: the other pictures of its title in
// the folder names lists ("a.JPG" beside "a.jpg", the JPEG beside a camera
// RAW file), each a picture of its own that is never another's companion on
// a move; a run that takes two of them moves them as one unit.
QStringList TwinsOfPicture(const CFolderNames& names, const QString& name);
// The same for the picture at picturePath on a delete, reading its folder.
CompanionFiles FindCompanionFiles(const QString& picturePath);
bool IsKnownCompanionExtension(const QString& ext);
// What an overwrite of the picture at path replaces besides it, as the
// question names it: its companions on a move, then its "PS" copy
// ("PS/a.jpg").
QStringList ReplacedWithPicture(const QString& path);

// Deletes the named files of folder (companions of one picture) after
// backing them all up as one undo step, so that one undo brings them all
// back; they go as one unit (DeleteFileUnit). Nothing is deleted when the
// backup cannot be written (false). deletedExts receives the extensions
// (without dot) of the files deleted, failed the names of those that could
// not be deleted (all of them: one that cannot go keeps the others). owner:
// the picture they belong to, which the undo shows again.
bool DeleteCompanions(const QString& folder, const QStringList& names, CFileUndoStore& undo,
                      QStringList* deletedExts, QStringList* failed, const QString& owner = {});
