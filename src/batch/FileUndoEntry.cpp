#include "batch/FileUndoEntry.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "batch/FileUndoStore.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>

namespace {

// The first "base-i.ext" beside path that no file holds, i counting from 1.
QString FreeNameBeside(const QString& path)
{
    const QString folder = GetFileFolder(path);
    const QString title = GetFileTitle(path);
    const QString ext = GetFileExt(path);
    for (int i = 1;; ++i) {
        const QString candidate = QDir(folder).filePath(title + u'-' + QString::number(i) + ext);
        if (!FileExists(candidate))
            return candidate;
    }
}

// Copies a backup to target, which no file may hold; the folder is made
// again when it went.
bool PutBack(const QString& backup, const QString& target)
{
    platform::MakePath(GetFileFolder(target));
    return platform::CopyFile(backup, target, true);
}

} // namespace

CFileUndoEntry::CFileUndoEntry(const CFileUndoStore* store) : m_store(store) {}

CFileUndoEntry::~CFileUndoEntry()
{
    for (const auto* map : {&m_edits, &m_pictures, &m_psCopies})
        for (const auto& [file, backup] : *map)
            platform::RemoveFile(backup);
}

bool CFileUndoEntry::IsEmpty() const
{
    return m_edits.empty() && m_pictures.empty() && m_psCopies.empty();
}

QStringList CFileUndoEntry::BackupFiles() const
{
    QStringList files;
    for (const auto* map : {&m_edits, &m_pictures, &m_psCopies})
        for (const auto& [file, backup] : *map)
            files << backup;
    return files;
}

QString CFileUndoEntry::NewBackupFile() const
{
    // Created exclusively: two backups never share a name, however close in
    // time. The process's id leads the name: once it has ended (killed), the
    // next store sweeps what it left, which no run can undo any more.
    return platform::CreateTempFileIn(m_store->TempFolder(), platform::ProcessTempPrefix(),
                                      QStringLiteral(".ovTmp"));
}

bool CFileUndoEntry::CopyIn(const QString& source, std::map<QString, QString>& map)
{
    const QString backup = NewBackupFile();
    if (backup.isEmpty())
        return false;
    if (!platform::CopyFile(source, backup, false)) {
        platform::RemoveFile(backup);
        return false;
    }
    QString& slot = map[source];
    if (!slot.isEmpty())
        platform::RemoveFile(slot);
    slot = backup;
    return true;
}

bool CFileUndoEntry::Backup(const QString& folder, const QString& name, int kind)
{
    const QString path = QDir(folder).filePath(name);
    if (kind == CFileUndoStore::kEdit) {
        // A repeated edit of the same file joins the step: undo goes back to
        // the state before the first one, so its backup is the one to keep.
        if (m_edits.count(path))
            return true;
        return CopyIn(path, m_edits);
    }
    m_kind = kind;
    if (kind == CFileUndoStore::kPictureMoveAside || kind == CFileUndoStore::kPictureAndPsCopy ||
        kind == CFileUndoStore::kPicture) {
        if (!CopyIn(path, m_pictures))
            return false;
    }
    if (kind == CFileUndoStore::kPsCopy || kind == CFileUndoStore::kPictureAndPsCopy) {
        // The copy the delete takes, whose extension may differ in case.
        const QString copy = FindBackupFile(path);
        return CopyIn(copy.isEmpty() ? GetBackupPath(path) : copy, m_psCopies);
    }
    return true;
}

QString CFileUndoEntry::RestorePicture(bool& failed)
{
    if (m_pictures.empty())
        return {};
    const auto it = m_pictures.begin();
    const QString path = it->first;
    QString target = path;
    if (FileExists(path)) {
        bool movedAside = false;
        if (m_kind == CFileUndoStore::kPictureMoveAside && m_psCopies.empty()) {
            const QString ps = GetBackupPath(path);
            if (!FileExists(ps)) {
                platform::MakePath(GetFileFolder(ps));
                movedAside = platform::MoveFile(path, ps, false);
            }
        }
        if (!movedAside)
            target = FreeNameBeside(path);
    }
    if (!PutBack(it->second, target)) {
        failed = true;
        return {};
    }
    platform::RemoveFile(it->second);
    m_pictures.erase(it);
    return target;
}

QString CFileUndoEntry::RestorePsCopy(bool pictureRestored, bool& failed)
{
    if (m_psCopies.empty())
        return {};
    const auto it = m_psCopies.begin();
    const QString ps = it->first;
    const QString target = FileExists(ps) ? FreeNameBeside(ps) : ps;
    if (!PutBack(it->second, target)) {
        if (!pictureRestored)
            failed = true;
        return {};
    }
    platform::RemoveFile(it->second);
    m_psCopies.erase(it);
    // The picture the copy belongs to: beside the "PS" folder.
    return QDir(GetParentFolder(GetFileFolder(ps))).filePath(GetFileName(ps));
}

QStringList CFileUndoEntry::RestoreEdits()
{
    QStringList restored;
    for (auto it = m_edits.begin(); it != m_edits.end();) {
        // The file went with its step (Alt+Del): one that holds the name now
        // is another's and keeps it; the backup takes a free name beside it.
        const QString target = FileExists(it->first) ? FreeNameBeside(it->first) : it->first;
        if (PutBack(it->second, target)) {
            restored << target;
            platform::RemoveFile(it->second);
            it = m_edits.erase(it);
        } else {
            ++it;
        }
    }
    return restored;
}

QString CFileUndoEntry::Restore(QStringList* cameBack)
{
    bool failed = false;
    QString result = RestorePicture(failed);
    if (failed)
        return {};
    if (cameBack && !result.isEmpty())
        *cameBack << result;
    const QString owner = RestorePsCopy(!result.isEmpty(), failed);
    if (failed)
        return {};
    if (result.isEmpty())
        result = owner;

    const QStringList edits = RestoreEdits();
    if (cameBack)
        *cameBack << edits;
    if (!result.isEmpty() || edits.isEmpty())
        return result;
    // The picture the step was taken for, else the very picture that came
    // back: never another of the title that an order of extensions finds.
    if (!m_owner.isEmpty() && FileExists(m_owner))
        return m_owner;
    for (const QString& path : edits) {
        const QString ext = GetFileExt(path).mid(1);
        if (IsPictureExtension(ext) || IsRawExtension(ext))
            return path;
    }
    return {};
}
