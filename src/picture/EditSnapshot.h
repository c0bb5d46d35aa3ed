#pragma once

#include <QString>

class CUndoManager;

// The undo copy of a file taken before an edit writes it. Drop() after a
// failed or cancelled edit removes only the copy this snapshot added: when
// the store already held the file's present state, nothing was added, and
// dropping its newest copy would lose an earlier edit's step. A snapshot
// that goes without Drop() tells the store the edit wrote the file, so that
// the history holds the file the edit left.
class CEditSnapshot
{
public:
    // Takes the copy now; a null store takes none (and never fails).
    CEditSnapshot(CUndoManager* undo, const QString& path);
    ~CEditSnapshot();
    CEditSnapshot(const CEditSnapshot&) = delete;
    CEditSnapshot& operator=(const CEditSnapshot&) = delete;

    // The copy could not be written: the edit must not go ahead.
    bool Failed() const;
    // The edit failed or was cancelled: the history is as before the snapshot.
    void Drop();
    // Another program makes the edit, later (an external editor): the
    // history then meets the file the user sees.
    void LeaveOpen();

private:
    CUndoManager* m_undo;
    QString m_path;
    int m_result;
    bool m_ended = false;
};
