#pragma once

#include "platform/KnownFile.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// Undo and redo of picture edits, one history per file, kept as whole-file
// copies ("~ex<process id>-*.tmp") in the private temporary folder, which
// every program of the user shares. Every operation is guarded by the
// store's lock, so batch workers may push from several threads. The copies
// live until the store is destroyed, which deletes the ones it made and the
// ones left by programs that ended without deleting theirs; the copies of
// other stores, and of other running programs, stay.
//
// A history belongs to a file, not to a name: it remembers the file its last
// step left (the edit's, the undo's or the redo's), and sets that file back
// or forward only while the path still holds it, checked right before the
// new file takes its place. Another file under the name (another program's,
// or the picture's original put back) is never written over. The history
// follows its file to another name (a rename or a move of the program's or
// anyone's), and through a link it writes the file the link points to.
class CUndoManager
{
public:
    // Push results.
    static constexpr int kUnchanged = 0; // the file equals the copy at the index
    static constexpr int kCopied = 1;
    static constexpr int kFailed = 2;

    // tempFolder: where the copies go; the private temporary folder by default.
    explicit CUndoManager(const QString& tempFolder = {});
    virtual ~CUndoManager();

    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    // Copies the file before an edit overwrites it. A history whose file is
    // no longer at the path is not this file's: the file starts one of its own.
    int Push(const QString& path);
    // The edit backed up by the last Push ended. Written, the history now
    // holds the file at path as it is; else the file is as it was. Until
    // then (and for an edit that another program makes, such as an external
    // editor, which never ends here) the file the history must meet is the
    // one the user sees.
    void EndEdit(const QString& path, bool written);
    bool CanUndo(const QString& path) const;
    bool CanRedo(const QString& path) const;
    // Sets the file back or forward; false when there is nothing to do, the
    // copy fails, or the path no longer holds the file the last step left
    // (then state tells Missing or Changed); the history and the file then
    // stay as they were. seen is the file the user sees at path, which a
    // history of an edit that has not landed must meet instead; without it
    // such a history takes the file as it is.
    bool Undo(const QString& path, const platform::CFileStamp& seen = {},
              platform::KnownFileState* state = nullptr);
    bool Redo(const QString& path, const platform::CFileStamp& seen = {},
              platform::KnownFileState* state = nullptr);
    // Throws away the newest copy after a backed-up edit failed or was cancelled.
    bool DropLast(const QString& path);
    // Forgets the file's history (its copies stay until the store goes).
    bool Remove(const QString& path);
    // Moves the history to the file's new name; false when it has none. A
    // history left under the new name by a file that went elsewhere no longer
    // answers to that name.
    bool Rename(const QString& oldPath, const QString& newPath);
    // The file the history of path holds: its path and the file its last
    // step left (no stamp while an edit has not landed); empty without one.
    platform::CKnownFile KnownFile(const QString& path) const;

    QString TempFolder() const { return m_tempFolder; }

private:
    struct UndoRecord
    {
        platform::CKnownFile file; // the path and the file the last step left
        bool landed = true;        // false from a Push until its edit ends
        quint64 writesBefore = 0;  // the process's writes at the Push (platform::WritesSoFar)
        int nCurrent = 0;          // the copy that stands for the state before the file's content
        QStringList copies;        // oldest first
    };

    // The history of the file at path (its index, -1 for none): the one of
    // that name that holds the file there, else one whose file went from its
    // own name to this one (renamed: it moves here), else one of that name
    // whose edit has not ended, else one of that name whose file went.
    int FindLocked(const QString& path) const;
    // A new copy of path's file in the temporary folder; empty when it fails.
    QString CopyLocked(const QString& path);
    // Adds the file's state as the newest copy, unless it equals the copy at
    // the index (kUnchanged).
    int PushCopyLocked(UndoRecord& record);
    static bool CanUndoRecord(const UndoRecord& record);
    void DropNewestLocked(int index);
    void ForgetCopyLocked(const QString& copy);
    bool StepLocked(const QString& path, bool redo, const platform::CFileStamp& seen,
                    platform::KnownFileState* state);

    mutable std::vector<UndoRecord> m_history;
    QString m_tempFolder;
    QStringList m_made; // every copy this store made, to delete with it
    mutable std::mutex m_mutex;
};
