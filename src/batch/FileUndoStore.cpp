#include "batch/FileUndoStore.h"

#include "batch/FileUndoEntry.h"
#include "platform/TempFolder.h"

namespace {

// The file of the previous backup request of any store (folder and name run
// together): only to recognise a repeat.
QString g_lastKey;

} // namespace

CFileUndoStore::CFileUndoStore() : m_tempFolder(platform::PrivateTempFolder())
{
    // Backups of processes that ended without their store (a kill) belong
    // to no undo step any more.
    platform::SweepEndedProcessFiles(QStringLiteral(".ovTmp"));
}

CFileUndoStore::~CFileUndoStore() = default;

bool CFileUndoStore::Backup(const QString& folder, const QString& name, int kind)
{
    const QString key = folder + name;
    // A repeat joins the newest step when that step holds edits; with no
    // step left (an undo took it) the edit gets a step of its own rather
    // than going without a backup.
    if (kind == kEdit && key == g_lastKey && !m_stack.empty()) {
        if (m_stack.back()->HoldsEdits()) {
            g_lastKey = key;
            return m_stack.back()->Backup(folder, name, kind);
        }
    }
    g_lastKey = key;
    auto entry = std::make_unique<CFileUndoEntry>(this);
    if (!entry->Backup(folder, name, kind))
        return false;
    m_stack.push_back(std::move(entry));
    return true;
}

bool CFileUndoStore::BackupGroup(const QString& folder, const QStringList& names,
                                 const QString& owner)
{
    if (names.isEmpty())
        return false;
    g_lastKey.clear();
    auto entry = std::make_unique<CFileUndoEntry>(this);
    entry->SetOwner(owner);
    for (const QString& name : names)
        if (!entry->Backup(folder, name, kEdit))
            return false;
    m_stack.push_back(std::move(entry));
    return true;
}

bool CFileUndoStore::BackupUnit(const QString& folder, const QString& name, int kind,
                                const QStringList& others)
{
    g_lastKey.clear();
    auto entry = std::make_unique<CFileUndoEntry>(this);
    if (!entry->Backup(folder, name, kind))
        return false;
    for (const QString& other : others)
        if (!entry->Backup(folder, other, kEdit))
            return false;
    m_stack.push_back(std::move(entry));
    return true;
}

void CFileUndoStore::DropNewest()
{
    if (!m_stack.empty())
        m_stack.pop_back();
}

void CFileUndoStore::ForgetInNewest(const QStringList& paths)
{
    if (m_stack.empty())
        return;
    for (const QString& path : paths)
        m_stack.back()->Forget(path);
    if (m_stack.back()->IsEmpty())
        m_stack.pop_back();
}

void CFileUndoStore::SetMovedAsideInNewest(const platform::CKnownFile& copy)
{
    if (!m_stack.empty())
        m_stack.back()->SetMovedAside(copy);
}

bool CFileUndoStore::CanUndo(bool* restoresEdit) const
{
    if (restoresEdit)
        *restoresEdit = !m_stack.empty() && m_stack.back()->HoldsEdits();
    return !m_stack.empty();
}

QString CFileUndoStore::Undo(QStringList* cameBack)
{
    while (!m_stack.empty()) {
        CFileUndoEntry& entry = *m_stack.back();
        const QString shown = entry.Restore(cameBack);
        const bool done = entry.IsEmpty();
        if (done)
            m_stack.pop_back();
        if (!shown.isEmpty())
            return shown;
        // Backups that could not be put back stay for another try.
        if (!done)
            return {};
    }
    return {};
}

const CFileUndoEntry* CFileUndoStore::NewestStep() const
{
    return m_stack.empty() ? nullptr : m_stack.back().get();
}
