#include "picture/EditSnapshot.h"

#include "picture/UndoManager.h"

CEditSnapshot::CEditSnapshot(CUndoManager* undo, const QString& path)
    : m_undo(undo), m_path(path), m_result(undo ? undo->Push(path) : int(CUndoManager::kUnchanged))
{}

bool CEditSnapshot::Failed() const
{
    return m_result == CUndoManager::kFailed;
}

void CEditSnapshot::Drop()
{
    if (m_undo && m_result == CUndoManager::kCopied)
        m_undo->DropLast(m_path);
    m_result = CUndoManager::kUnchanged;
}
