#include "picture/UndoManager.h"

#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/TempFolder.h"

#include <QFile>

namespace {

const QString kCopyPrefix = QStringLiteral("~ex");
const QString kCopySuffix = QStringLiteral(".tmp");

// Whether two files hold the same bytes.
bool SameContent(const QString& a, const QString& b)
{
    QFile fa, fb;
    if (!platform::OpenFile(fa, a, QIODevice::ReadOnly) ||
        !platform::OpenFile(fb, b, QIODevice::ReadOnly))
        return false;
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        const QByteArray cb = fb.read(kChunk);
        if (ca.isEmpty() || ca != cb)
            return false;
    }
    return fb.atEnd();
}

// Copies a copy back over the picture: complete or not at all.
bool CopyBack(const QString& copy, const QString& path)
{
    CPictureLoader::WaitIdleShared(path);
    return platform::CopyFile(copy, path, false);
}

} // namespace

CUndoManager::CUndoManager(const QString& tempFolder)
    : m_tempFolder(tempFolder.isEmpty() ? platform::PrivateTempFolder() : tempFolder)
{}

CUndoManager::~CUndoManager()
{
    std::lock_guard lock(m_mutex);
    m_history.clear();
    for (const QString& copy : m_made)
        platform::RemoveFile(copy);
    if (!m_tempFolder.isEmpty())
        platform::SweepEndedProcessFiles(m_tempFolder, kCopyPrefix, kCopySuffix);
}

int CUndoManager::Push(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return PushLocked(path);
}

int CUndoManager::PushLocked(const QString& path)
{
    const QString copy = platform::CreateOwnedTempFileIn(m_tempFolder, kCopyPrefix, kCopySuffix);
    if (copy.isEmpty())
        return kFailed;
    if (!platform::CopyFile(path, copy, false)) {
        platform::RemoveFile(copy);
        return kFailed;
    }
    m_made << copy;
    auto it = m_history.find(path);
    if (it == m_history.end()) {
        m_history.emplace(path, UndoRecord{0, {copy}});
        return kCopied;
    }
    UndoRecord& record = it->second;
    record.copies = record.copies.mid(0, record.nCurrent + 1);
    // Unchanged means the same bytes: an edit that keeps the size is still an edit.
    if (SameContent(path, record.copies.at(record.nCurrent))) {
        platform::RemoveFile(copy);
        m_made.removeLast();
        return kUnchanged;
    }
    record.copies.append(copy);
    record.nCurrent = int(record.copies.size()) - 1;
    return kCopied;
}

bool CUndoManager::CanUndoLocked(const QString& path) const
{
    const auto it = m_history.find(path);
    if (it == m_history.end() || it->second.copies.isEmpty())
        return false;
    return it->second.nCurrent > 0 || it->second.copies.size() == 1;
}

bool CUndoManager::CanUndo(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return CanUndoLocked(path);
}

bool CUndoManager::CanRedo(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_history.find(path);
    return it != m_history.end() && it->second.nCurrent < it->second.copies.size() - 1;
}

void CUndoManager::DropNewestLocked(const QString& path)
{
    auto it = m_history.find(path);
    if (it == m_history.end())
        return;
    UndoRecord& record = it->second;
    record.copies.removeLast();
    record.nCurrent = std::min(record.nCurrent - 1, int(record.copies.size()) - 1);
    if (record.copies.isEmpty())
        m_history.erase(it);
    else if (record.nCurrent < 0)
        record.nCurrent = 0;
}

bool CUndoManager::Undo(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (!CanUndoLocked(path))
        return false;
    UndoRecord* record = &m_history.at(path);
    bool pushedNow = false;
    if (record->nCurrent == record->copies.size() - 1) {
        // The file holds a state that has no copy yet.
        const int pushed = PushLocked(path);
        if (pushed == kFailed)
            return false;
        if (pushed == kUnchanged) {
            DropNewestLocked(path);
            return true;
        }
        record = &m_history.at(path);
        pushedNow = true;
    }
    const int previous = record->nCurrent;
    if (CopyBack(record->copies.at(previous - 1), path)) {
        record->nCurrent = previous - 1;
        return true;
    }
    // The history stays as it was: a copy of the file's state left behind
    // would make a retry take the unchanged file for an undone step.
    if (pushedNow) {
        const QString copy = record->copies.takeLast();
        platform::RemoveFile(copy);
        m_made.removeOne(copy);
        record->nCurrent = int(record->copies.size()) - 1;
    }
    return false;
}

bool CUndoManager::Redo(const QString& path)
{
    std::lock_guard lock(m_mutex);
    auto it = m_history.find(path);
    if (it == m_history.end() || it->second.nCurrent >= it->second.copies.size() - 1)
        return false;
    UndoRecord& record = it->second;
    if (!CopyBack(record.copies.at(record.nCurrent + 1), path))
        return false;
    ++record.nCurrent;
    if (record.nCurrent == record.copies.size() - 1) {
        // The file itself now holds the newest state.
        record.copies.removeLast();
        --record.nCurrent;
    }
    return true;
}

bool CUndoManager::DropLast(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (!CanUndoLocked(path))
        return false;
    DropNewestLocked(path);
    return true;
}

bool CUndoManager::Remove(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return m_history.erase(path) > 0;
}

bool CUndoManager::Rename(const QString& oldPath, const QString& newPath)
{
    std::lock_guard lock(m_mutex);
    auto it = m_history.find(oldPath);
    if (it == m_history.end())
        return false;
    UndoRecord record = std::move(it->second);
    m_history.erase(it);
    m_history[newPath] = std::move(record);
    return true;
}
