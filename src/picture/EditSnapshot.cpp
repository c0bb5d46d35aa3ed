/*
 * Ties an undo step to a scope: construction pushes the file, and destruction ends the edit with
 * true unless the push failed or Drop or LeaveOpen came first.
 */
#include "picture/EditSnapshot.h"

#include "picture/UndoManager.h"

CEditSnapshot::CEditSnapshot(CUndoManager* undo, const QString& path)
    : m_undo(undo), m_path(path), m_result(undo ? undo->Push(path) : int(CUndoManager::kUnchanged))
{
    m_ended = !undo || m_result == CUndoManager::kFailed;
}

CEditSnapshot::~CEditSnapshot()
{
    if (!m_ended)
        m_undo->EndEdit(m_path, true);
}

bool CEditSnapshot::Failed() const
{
    return m_result == CUndoManager::kFailed;
}

void CEditSnapshot::Drop()
{
    if (!m_ended) {
        if (m_result == CUndoManager::kCopied)
            m_undo->DropLast(m_path);
        else
            m_undo->EndEdit(m_path, false);
    }
    m_ended = true;
    // Failed() answers false from here on, even after a failed push.
    m_result = CUndoManager::kUnchanged;
}

void CEditSnapshot::LeaveOpen()
{
    m_ended = true;
}
