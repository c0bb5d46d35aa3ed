#pragma once

#include "batch/FileConflict.h"
#include "platform/KnownFile.h"

#include <QString>
#include <QStringList>

#include <vector>

class CFolderNames;

// Copy, move, delete and rename of pictures together with their companions:
// the camera's thumbnail (".thm") beside a ".crw" or ".cr2" file, the backup
// copy in the sub-folder "PS", and the other files of the picture's title
// (sound notes, sidecars). Companions are found without regard to case.
// Every primitive that replaces, deletes or renames a file first waits until
// the pre-loader has let go of it. Nothing here uses a recycle bin: a delete
// is final, which is why callers take their undo copies first.

// The window a primitive works for: it answers name clashes (the
// file-conflict dialog) and shows errors. Without one the primitives decide
// alone and errors only reach the caller's list.
class IFileOpsOwner
{
public:
    virtual ~IFileOpsOwner() = default;
    // The answer to a clash of source with the existing target. For
    // kConflictRename outside automatic-rename mode, newTarget receives the
    // path to use; in automatic-rename mode the primitive finds a free name.
    virtual ConflictAnswer AskConflict(const QString& source, const QString& target,
                                       ConflictPolicy* policy, bool autoRename,
                                       QString* newTarget) = 0;
    virtual void ShowError(const QString& caption, const QString& text) = 0;
};

// One failure of a primitive, as the program words it.
struct FileOpError
{
    QString caption;
    QString text;
};
using FileOpErrors = std::vector<FileOpError>;

// Copies source to target, written beside the target and renamed into place.
// An existing target with ask on (and an owner) goes to the owner: skip and
// cancel give false, rename copies to the path it gives. With companion the
// source's thumbnail follows to the target's thumbnail path (its failure is
// not reported). True when the picture was copied.
bool CopyPhotoFile(const QString& source, const QString& target, bool askOnConflict,
                   IFileOpsOwner* owner, bool withCompanion, ConflictPolicy* policy);
// Moves source to target; an existing target with ask off is replaced in one
// step, so a failed move leaves both files. A skipped clash counts as done
// (true), a cancelled one does not. The thumbnail does not follow.
bool MovePhotoFile(const QString& source, const QString& target, bool askOnConflict,
                   IFileOpsOwner* owner, ConflictPolicy* policy);
// Deletes the picture (read-only or not) and, with companion, its thumbnail.
// True when the picture is gone.
bool DeletePhotoFile(const QString& path, bool withCompanion);

// RenamePhotoFile and RenameWithBackups results.
constexpr int kRenameDone = 0;
constexpr int kRenameFailed = 1;
constexpr int kRenameDeclined = 2;

// Renames a picture with its "PS" backup (RenameWithBackups), its
// thumbnail, and, unless it is a camera RAW file, every other file of its
// title that is not itself a picture (a.wav follows a.jpg, a.CR2 stays; a
// file a twin of the title shares stays with it: CompanionsOfPicture), as
// one unit: the new title is one that every file of the unit can take (a
// companion's name taken is a clash as the picture's is), and should any
// file fail to move, the unit goes back whole to its old names
// (kRenameFailed, the failure added to errors and shown through the owner).
// Equal paths do nothing; a change of case alone is a rename. newTitle
// receives the title finally taken.
// names, when given, is the snapshot of the old path's folder, used and
// kept up to date instead of reading the folder.
int RenamePhotoFile(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                    QString* newTitle, FileOpErrors* errors = nullptr,
                    CFolderNames* names = nullptr);
// The same for the picture the user saw: it moves only while its path holds
// that file, checked right before the first file moves; else nothing moves
// (kRenameFailed, the refusal shown through the owner).
int RenamePhotoFile(const platform::CKnownFile& picture, const QString& newPath,
                    IFileOpsOwner* owner, QString* newTitle);
// Renames the picture and its backup copy. A new name taken by another file
// (its title exact, its extension in any case), or a backup name taken in
// "PS", is a clash: the owner may decline it (kRenameDeclined); else the next
// free name is taken, the next sequence number for two formatted names of one
// folder, else "-1", "-2", ... after the title. Each rename is tried twice, 50 ms apart;
// when the backup cannot follow, the picture goes back to its old name, so
// the two stay together. finalTitle receives the title taken.
int RenameWithBackups(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                      QString& finalTitle, FileOpErrors* errors = nullptr,
                      CFolderNames* names = nullptr);

// Journals folder and its "PS" folder of copies (platform::NoteWriteFolder)
// before a run gives its pictures interim names. False, with the message
// for the user in message, when the journal cannot be written: the run must
// not start, as a kill would leave its interim names for good.
bool JournalRunFolder(const QString& folder, QString* message);

// Deletes a folder with everything in it (read-only files too); true when
// the folder itself is gone. Failures of single files are not reported.
bool DeleteFolderTree(const QString& folder);

// The files matching a wildcard pattern (folder + name with '*' and '?', as
// MatchesWildcard compares), folders left out. In: path and ext name
// a file and an extension (without dot) to pass over; with skipPictures set,
// picture and camera RAW files are passed over too. Out: path is the first
// match, ext the extensions of all matches joined by ",". True when one
// matched.
bool FindMatchingFile(const QString& pattern, QString& path, QString& ext,
                      const bool* skipPictures);
bool PatternExists(const QString& pattern);
// Whether a name matches a wildcard pattern of '*' and '?': the name's title
// by its exact characters, its extension without case.
bool MatchesWildcard(const QString& name, const QString& pattern);
