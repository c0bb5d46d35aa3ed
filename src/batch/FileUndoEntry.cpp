#include "batch/FileUndoEntry.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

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

// The file's bytes by their hash; empty when it cannot be read.
QByteArray HashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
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

void CFileUndoEntry::SetMovedAside(const platform::CKnownFile& copy)
{
    m_movedAside = copy;
    m_movedAsideHash = HashOf(copy.path);
}

void CFileUndoEntry::Forget(const QString& path)
{
    for (auto* map : {&m_edits, &m_pictures, &m_psCopies}) {
        const auto it = map->find(path);
        if (it == map->end())
            continue;
        platform::RemoveFile(it->second);
        map->erase(it);
    }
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

QString CFileUndoEntry::UnitPath() const
{
    if (!m_pictures.empty())
        return m_pictures.begin()->first;
    if (!m_owner.isEmpty())
        return m_owner;
    if (!m_psCopies.empty()) {
        const QString ps = m_psCopies.begin()->first;
        return QDir(GetParentFolder(GetFileFolder(ps))).filePath(GetFileName(ps));
    }
    return m_edits.empty() ? QString() : m_edits.begin()->first;
}

std::map<QString, QString> CFileUndoEntry::UnitTargets() const
{
    std::map<QString, QString> targets;
    const QString unit = UnitPath();
    const QString folder = GetFileFolder(unit);
    const QString psFolder = GetFileFolder(GetBackupPath(unit));
    const QString title = GetFileTitle(unit);
    // A member of the unit: a file of its title in its folder or in its "PS".
    const auto isMember = [&](const QString& path) {
        const QString at = GetFileFolder(path);
        return GetFileTitle(path) == title && (at == folder || at == psFolder);
    };
    const CFolderNames names(folder);
    CFolderNames psNames(psFolder);
    std::vector<QString> members;
    for (const auto* map : {&m_pictures, &m_psCopies, &m_edits})
        for (const auto& [path, backup] : *map)
            if (isMember(path))
                members.push_back(path);
    const auto renamed = [&](const QString& path, const QString& t) {
        return QDir(GetFileFolder(path)).filePath(t + GetFileExt(path));
    };
    // Its own title while every member's name is free; else the first
    // "title-n" of no file at all, nor of a copy left in "PS", so that no
    // member comes back beside another picture or as another's companion.
    const auto fits = [&](const QString& t) {
        if (t != title &&
            (!names.FilesWithTitle(t).isEmpty() || !psNames.FilesWithTitle(t).isEmpty()))
            return false;
        return std::none_of(members.begin(), members.end(),
                            [&](const QString& path) { return FileExists(renamed(path, t)); });
    };
    QString taken = title;
    for (int n = 1; !fits(taken); ++n)
        taken = title + u'-' + QString::number(n);
    for (const QString& path : members)
        targets[path] = renamed(path, taken);
    return targets;
}

QString CFileUndoEntry::TargetOf(const std::map<QString, QString>& targets, const QString& path)
{
    const auto it = targets.find(path);
    if (it != targets.end())
        return it->second;
    return FileExists(path) ? FreeNameBeside(path) : path;
}

QString CFileUndoEntry::RestorePicture(const std::map<QString, QString>& targets, bool& failed)
{
    if (m_pictures.empty())
        return {};
    const auto it = m_pictures.begin();
    const QString target = TargetOf(targets, it->first);
    if (!PutBack(it->second, target)) {
        failed = true;
        return {};
    }
    platform::RemoveFile(it->second);
    m_pictures.erase(it);
    return target;
}

QString CFileUndoEntry::RestorePsCopy(const std::map<QString, QString>& targets,
                                      bool pictureRestored, bool& failed)
{
    if (m_psCopies.empty())
        return {};
    const auto it = m_psCopies.begin();
    const QString target = TargetOf(targets, it->first);
    if (!PutBack(it->second, target)) {
        if (!pictureRestored)
            failed = true;
        return {};
    }
    platform::RemoveFile(it->second);
    m_psCopies.erase(it);
    // The picture the copy belongs to: beside the "PS" folder.
    return QDir(GetParentFolder(GetFileFolder(target))).filePath(GetFileName(target));
}

QStringList CFileUndoEntry::RestoreEdits(const std::map<QString, QString>& targets)
{
    QStringList restored;
    for (auto it = m_edits.begin(); it != m_edits.end();) {
        // The file went with its step (Alt+Del): one that holds the name now
        // is another's and keeps it; the unit takes a free title.
        const QString target = TargetOf(targets, it->first);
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

// The copy of "PS" that took the deleted picture's place goes back to "PS"
// first, while its old place there is free.
void CFileUndoEntry::MoveAsideBack()
{
    if (m_kind != CFileUndoStore::kPictureMoveAside || m_pictures.empty() || !m_psCopies.empty())
        return;
    // Only the copy the delete put there: a file another program put under
    // the name since stays, and the picture comes back under a free title.
    const QString path = m_pictures.begin()->first;
    const QString ps = GetBackupPath(path);
    if (m_movedAside.IsEmpty() || m_movedAside.path != path || FileExists(ps))
        return;
    platform::CKnownFile copy = m_movedAside;
    if (platform::CheckKnownFile(copy) != platform::KnownFileState::Same) {
        copy = platform::CKnownFile::Of(path);
        if (HashOf(path) != m_movedAsideHash)
            return;
    }
    platform::MakePath(GetFileFolder(ps));
    platform::GatedRename(copy, ps);
}

QString CFileUndoEntry::Restore(QStringList* cameBack)
{
    MoveAsideBack();
    const std::map<QString, QString> targets = UnitTargets();
    bool failed = false;
    QString result = RestorePicture(targets, failed);
    if (failed)
        return {};
    if (cameBack && !result.isEmpty())
        *cameBack << result;
    const QString owner = RestorePsCopy(targets, !result.isEmpty(), failed);
    if (failed)
        return {};
    if (result.isEmpty())
        result = owner;

    const QStringList edits = RestoreEdits(targets);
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
