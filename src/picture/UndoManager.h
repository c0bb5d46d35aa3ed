#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>

// Undo and redo of picture edits, one history per file, kept as whole-file
// copies ("~ex<process id>-*.tmp") in the private temporary folder, which
// every program of the user shares. Every operation is guarded by the
// store's lock, so batch workers may push from several threads. The copies
// live until the store is destroyed, which deletes the ones it made and the
// ones left by programs that ended without deleting theirs; the copies of
// other stores, and of other running programs, stay.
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

    // Copies the file before an edit overwrites it.
    int Push(const QString& path);
    bool CanUndo(const QString& path) const;
    bool CanRedo(const QString& path) const;
    // Sets the file back or forward; false when there is nothing to do or the
    // copy fails (the history then stays where it was).
    bool Undo(const QString& path);
    bool Redo(const QString& path);
    // Throws away the newest copy after a backed-up edit failed or was cancelled.
    bool DropLast(const QString& path);
    // Forgets the file's history (its copies stay until the store goes).
    bool Remove(const QString& path);
    // Moves the history to the file's new name.
    bool Rename(const QString& oldPath, const QString& newPath);

    QString TempFolder() const { return m_tempFolder; }

private:
    struct UndoRecord
    {
        int nCurrent = 0;   // the copy that stands for the state before the file's content
        QStringList copies; // oldest first
    };

    int PushLocked(const QString& path);
    bool CanUndoLocked(const QString& path) const;
    void DropNewestLocked(const QString& path);

    std::map<QString, UndoRecord> m_history; // paths compared case-sensitively
    QString m_tempFolder;
    QStringList m_made; // every copy this store made, to delete with it
    mutable std::mutex m_mutex;
};
