#pragma once

#include "platform/FileStamp.h"

#include <QString>

namespace platform {

// A file as the user saw or chose it, or as the program's own last write
// left it: the exact path the user saw (a link stays a link) and the
// identity of the file at it (links followed). Whatever is remembered and
// acted on later (an undo entry, a mark, a dialog's choice, a backup copy)
// holds one, and is acted on only while the path still holds that file.
struct CKnownFile
{
    QString path;
    CFileStamp stamp;

    // The file at path now.
    static CKnownFile Of(const QString& path);

    bool IsEmpty() const { return path.isEmpty(); }
    bool operator==(const CKnownFile&) const = default;
};

enum class KnownFileState
{
    Same,    // the path holds the file remembered
    Missing, // nothing is at the path
    Changed, // another file, or the file rewritten since
};

// Whether the path holds the remembered file right now. Asked right before
// the system call that writes, renames or deletes it.
KnownFileState CheckKnownFile(const CKnownFile& file);

// What a refusal tells the user: the file's name, and that it changed or is
// missing, and that nothing was done.
QString KnownFileRefusal(const CKnownFile& file, KnownFileState state);

// The file operations on a remembered file, each after the check right
// before its system call. A refusal changes nothing: false, with state (when
// given) set to Missing or Changed and errno ENOENT or ESTALE. A failure of
// the system call itself leaves state Same and errno as the call set it.

// Moves the file to a free name (across file systems too); a file at to is
// never replaced (EEXIST).
bool GatedRename(const CKnownFile& from, const QString& to, KnownFileState* state = nullptr);
// The file at from takes over's place: over goes, in one rename, while both
// are the files remembered (state tells the first that is not). A link at
// over.path is replaced as a name.
bool GatedReplace(const CKnownFile& from, const CKnownFile& over, KnownFileState* state = nullptr);
// Deletes the name (a link, not its target).
bool GatedUnlink(const CKnownFile& file, KnownFileState* state = nullptr);

} // namespace platform
