#include "picture/UndoManager.h"

#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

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

int CUndoManager::FindLocked(const QString& path) const
{
    const platform::CFileStamp now = platform::CFileStamp::Of(path);
    const int count = int(m_history.size());
    for (int i = 0; i < count; ++i) {
        const UndoRecord& record = m_history[std::size_t(i)];
        if (record.file.path == path && record.landed && record.file.stamp == now)
            return i;
    }
    if (now.exists) {
        for (int i = 0; i < count; ++i) {
            UndoRecord& record = m_history[std::size_t(i)];
            if (record.file.path == path || !record.landed || !record.file.stamp.IsSameFileAs(now))
                continue;
            // A second name (another program's hard link) gives the file a
            // new change time too, but the file is still where the user
            // edited it: its history stays with that name.
            if (platform::CFileStamp::Of(record.file.path).IsSameFileAs(record.file.stamp))
                continue;
            // Renamed or moved: the new name gave the file a new change time.
            record.file = {path, now};
            return i;
        }
    }
    for (const bool landed : {false, true}) {
        for (int i = 0; i < count; ++i) {
            const UndoRecord& record = m_history[std::size_t(i)];
            if (record.file.path == path && record.landed == landed)
                return i;
        }
    }
    return -1;
}

QString CUndoManager::CopyLocked(const QString& path)
{
    const QString copy = platform::CreateOwnedTempFileIn(m_tempFolder, kCopyPrefix, kCopySuffix);
    if (copy.isEmpty())
        return {};
    if (!platform::CopyFile(path, copy, false)) {
        platform::RemoveFile(copy);
        return {};
    }
    m_made << copy;
    return copy;
}

void CUndoManager::ForgetCopyLocked(const QString& copy)
{
    platform::RemoveFile(copy);
    m_made.removeOne(copy);
}

int CUndoManager::Push(const QString& path)
{
    std::lock_guard lock(m_mutex);
    int index = FindLocked(path);
    // A history whose file another program replaced is that file's, not
    // this one's: its steps would write the other file's bytes over this.
    if (index >= 0) {
        const UndoRecord& found = m_history[std::size_t(index)];
        if (found.landed && !(found.file.stamp == platform::CFileStamp::Of(path)))
            index = -1;
    }
    if (index < 0) {
        const platform::CKnownFile file = platform::CKnownFile::Of(path);
        const QString copy = CopyLocked(path);
        if (copy.isEmpty())
            return kFailed;
        m_history.push_back(UndoRecord{file, false, platform::WritesSoFar(), 0, {copy}});
        return kCopied;
    }
    UndoRecord& record = m_history[std::size_t(index)];
    record.copies = record.copies.mid(0, record.nCurrent + 1);
    const int pushed = PushCopyLocked(record);
    if (pushed != kFailed) {
        // The file the edit starts from, which a failed edit leaves (after
        // another program's edit the history knew none).
        record.file.stamp = platform::CFileStamp::Of(path);
        record.landed = false;
        record.writesBefore = platform::WritesSoFar();
    }
    return pushed;
}

int CUndoManager::PushCopyLocked(UndoRecord& record)
{
    const QString copy = CopyLocked(record.file.path);
    if (copy.isEmpty())
        return kFailed;
    // Unchanged means the same bytes: an edit that keeps the size is still an edit.
    if (SameContent(copy, record.copies.at(record.nCurrent))) {
        ForgetCopyLocked(copy);
        return kUnchanged;
    }
    record.copies.append(copy);
    record.nCurrent = int(record.copies.size()) - 1;
    return kCopied;
}

void CUndoManager::EndEdit(const QString& path, bool written)
{
    std::lock_guard lock(m_mutex);
    for (UndoRecord& record : m_history) {
        if (record.file.path != path || record.landed)
            continue;
        // The file the edit wrote, not another program's put under the
        // name since: a step back must not write over that one.
        if (written)
            record.file.stamp = platform::WrittenStamp(path, record.writesBefore);
        record.landed = true;
        return;
    }
}

bool CUndoManager::CanUndoRecord(const UndoRecord& record)
{
    if (record.copies.isEmpty())
        return false;
    return record.nCurrent > 0 || record.copies.size() == 1;
}

bool CUndoManager::CanUndo(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(path);
    return index >= 0 && CanUndoRecord(m_history[std::size_t(index)]);
}

bool CUndoManager::CanRedo(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(path);
    if (index < 0)
        return false;
    const UndoRecord& record = m_history[std::size_t(index)];
    return record.nCurrent < record.copies.size() - 1;
}

void CUndoManager::DropNewestLocked(int index)
{
    UndoRecord& record = m_history[std::size_t(index)];
    record.copies.removeLast();
    record.nCurrent = std::min(record.nCurrent - 1, int(record.copies.size()) - 1);
    if (record.copies.isEmpty())
        m_history.erase(m_history.begin() + index);
    else if (record.nCurrent < 0)
        record.nCurrent = 0;
}

bool CUndoManager::StepLocked(const QString& path, bool redo, const platform::CFileStamp& seen,
                              platform::KnownFileState* state)
{
    const int index = FindLocked(path);
    if (index < 0)
        return false;
    UndoRecord& record = m_history[std::size_t(index)];
    if (redo ? record.nCurrent >= record.copies.size() - 1 : !CanUndoRecord(record))
        return false;
    // The file the last step left; one another program edits last is the
    // one the user sees.
    const platform::CKnownFile expected{
        path,
        record.landed ? record.file.stamp : (seen.exists ? seen : platform::CFileStamp::Of(path))};
    const platform::KnownFileState now = platform::CheckKnownFile(expected);
    if (now != platform::KnownFileState::Same) {
        if (state)
            *state = now;
        return false;
    }
    bool pushedNow = false;
    if (!redo && record.nCurrent == record.copies.size() - 1) {
        // The file holds a state that has no copy yet.
        const int pushed = PushCopyLocked(record);
        if (pushed == kFailed)
            return false;
        if (pushed == kUnchanged) {
            DropNewestLocked(index);
            return true;
        }
        pushedNow = true;
    }
    const int target = redo ? record.nCurrent + 1 : record.nCurrent - 1;
    CPictureLoader::WaitIdleShared(path);
    // Complete or not at all, and only over the file checked above.
    if (!platform::CopyFileOver(record.copies.at(target), path, expected.stamp)) {
        const bool changed = errno == ESTALE;
        // The history stays as it was: a copy of the file's state left behind
        // would make a retry take the unchanged file for an undone step.
        if (pushedNow) {
            ForgetCopyLocked(record.copies.takeLast());
            record.nCurrent = int(record.copies.size()) - 1;
        }
        if (changed && state)
            *state = platform::CheckKnownFile(expected) == platform::KnownFileState::Missing
                         ? platform::KnownFileState::Missing
                         : platform::KnownFileState::Changed;
        return false;
    }
    record.file = platform::CKnownFile::Of(path);
    record.landed = true;
    record.nCurrent = target;
    if (redo && record.nCurrent == record.copies.size() - 1) {
        // The file itself now holds the newest state.
        record.copies.removeLast();
        --record.nCurrent;
    }
    return true;
}

bool CUndoManager::Undo(const QString& path, const platform::CFileStamp& seen,
                        platform::KnownFileState* state)
{
    std::lock_guard lock(m_mutex);
    return StepLocked(path, false, seen, state);
}

bool CUndoManager::Redo(const QString& path, const platform::CFileStamp& seen,
                        platform::KnownFileState* state)
{
    std::lock_guard lock(m_mutex);
    return StepLocked(path, true, seen, state);
}

bool CUndoManager::DropLast(const QString& path)
{
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(path);
    if (index < 0 || !CanUndoRecord(m_history[std::size_t(index)]))
        return false;
    // The edit failed: the file is the one the history held before it.
    m_history[std::size_t(index)].landed = true;
    DropNewestLocked(index);
    return true;
}

bool CUndoManager::Remove(const QString& path)
{
    std::lock_guard lock(m_mutex);
    return std::erase_if(m_history, [&](const UndoRecord& r) { return r.file.path == path; }) > 0;
}

bool CUndoManager::Rename(const QString& oldPath, const QString& newPath)
{
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(oldPath);
    // A history of the new name whose file went before this one came (moved
    // away) is that file's alone now: it is found again only by its file.
    for (int i = 0; i < int(m_history.size()); ++i) {
        UndoRecord& other = m_history[std::size_t(i)];
        if (i != index && other.file.path == newPath && other.landed &&
            platform::CheckKnownFile(other.file) != platform::KnownFileState::Same)
            other.file.path.clear();
    }
    if (index < 0)
        return false;
    UndoRecord& record = m_history[std::size_t(index)];
    record.file.path = newPath;
    const platform::CFileStamp now = platform::CFileStamp::Of(newPath);
    if (now.IsSameFileAs(record.file.stamp))
        record.file.stamp = now;
    return true;
}

platform::CKnownFile CUndoManager::KnownFile(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(path);
    if (index < 0)
        return {};
    const UndoRecord& record = m_history[std::size_t(index)];
    return {record.file.path, record.landed ? record.file.stamp : platform::CFileStamp{}};
}
