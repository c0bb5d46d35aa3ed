#include "batch/PhotoFileOps.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/FolderNames.h"
#include "browser/FormattedNames.h"
#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool Exists(const QString& path)
{
    return !path.isEmpty() && ::access(platform::EncodePath(path).constData(), F_OK) == 0;
}

QString JoinName(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                             : QString(folder + QLatin1Char('/') + name);
}

QString LastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void Report(IFileOpsOwner* owner, FileOpErrors* errors, const QString& caption, const QString& text)
{
    if (errors)
        errors->push_back({caption, text});
    if (owner)
        owner->ShowError(caption, text);
}

// Picture and camera RAW files are pictures of their own: they never follow
// another picture of the same title as a companion.
bool IsPictureOrRaw(const QString& ext)
{
    return IsPictureExtension(ext) || IsRawExtension(ext);
}

// The companion's new path: the target's path with the companion's own
// extension, keeping its case (IMG_0001.THM stays upper case).
QString CompanionTarget(const QString& companion, const QString& target)
{
    if (GetCompanionPath(target).isEmpty())
        return {};
    return target.chopped(3) + companion.right(3);
}

} // namespace

bool CopyPhotoFile(const QString& source, const QString& target, bool askOnConflict,
                   IFileOpsOwner* owner, bool withCompanion, ConflictPolicy* policy)
{
    QString to = target;
    if (askOnConflict && owner && Exists(target)) {
        QString renamed;
        switch (owner->AskConflict(source, target, policy, false, &renamed)) {
        case kConflictSkip:
        case kConflictCancel:
            return false;
        case kConflictRename:
            to = renamed;
            break;
        case kConflictOverwrite:
            break;
        }
    }
    if (to.isEmpty())
        return false;
    if (Exists(to))
        CPictureLoader::WaitIdleShared(to);
    if (!platform::CopyFile(source, to, false))
        return false;
    if (withCompanion) {
        const QString companion = FindCompanionFile(source);
        const QString companionTarget = CompanionTarget(companion, to);
        if (!companion.isEmpty() && !companionTarget.isEmpty())
            platform::CopyFile(companion, companionTarget, false);
    }
    return true;
}

bool MovePhotoFile(const QString& source, const QString& target, bool askOnConflict,
                   IFileOpsOwner* owner, ConflictPolicy* policy)
{
    const bool exists = Exists(target);
    if (askOnConflict && owner && exists) {
        QString renamed;
        switch (owner->AskConflict(source, target, policy, false, &renamed)) {
        case kConflictSkip:
            return true;
        case kConflictCancel:
            return false;
        case kConflictRename:
            CPictureLoader::WaitIdleShared(source);
            return !renamed.isEmpty() && platform::MoveFile(source, renamed, false);
        case kConflictOverwrite:
            break;
        }
    }
    CPictureLoader::WaitIdleShared(source);
    if (exists)
        CPictureLoader::WaitIdleShared(target);
    // The target is replaced by the rename itself: it is never gone while
    // the source is still under its old name.
    return platform::MoveFile(source, target, exists);
}

bool DeletePhotoFile(const QString& path, bool withCompanion)
{
    const QString companion = withCompanion ? FindCompanionFile(path) : QString();
    CPictureLoader::WaitIdleShared(path);
    if (path.isEmpty() || ::unlink(platform::EncodePath(path).constData()) != 0)
        return false;
    if (!companion.isEmpty())
        ::unlink(platform::EncodePath(companion).constData());
    return true;
}

namespace {

// The free title for a clash: the next sequence number of a formatted name,
// else the title with "-n". Empty when the new title does not read as a
// dated formatted name although both are formatted.
QString FindFreeTitle(const QString& oldTitle, const QString& newTitle, bool sameFolder,
                      const std::function<bool(const QString&)>& isFree)
{
    if (sameFolder && IsFormattedName(oldTitle) && IsFormattedName(newTitle)) {
        QString key, summary, detail;
        unsigned sequence = 0;
        if (!ParseFormattedName(newTitle, key, sequence, summary, detail))
            return {};
        for (unsigned n = sequence + 1; n != sequence; ++n) {
            const QString title = FormatDatedName(key, n, summary, detail);
            if (isFree(title))
                return title;
        }
        return {};
    }
    for (unsigned n = 1; n != 0; ++n) {
        const QString title = newTitle + QStringLiteral("-%1").arg(n);
        if (isFree(title))
            return title;
    }
    return {};
}

// One rename tried twice, 50 ms apart, as a file held for a moment by
// another program (a virus scanner, an indexer) lets go again.
bool MoveTwice(const QString& from, const QString& to, QString& error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        CPictureLoader::WaitIdleShared(from);
        if (platform::MoveFile(from, to, false))
            return true;
        error = QStringLiteral("%1 → %2: %3").arg(from, to, LastErrorText());
        if (attempt == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

int RenameWithBackups(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                      QString& finalTitle, FileOpErrors* errors, CFolderNames* names)
{
    const QString oldFolder = GetFileFolder(oldPath);
    const QString oldName = GetFileName(oldPath);
    const QString newFolder = GetFileFolder(newPath);
    const QString newExt = GetFileExt(newPath);
    QString title = GetFileTitle(newPath);
    finalTitle = title;

    std::unique_ptr<CFolderNames> own;
    if (!names || names->Folder() != oldFolder) {
        own = std::make_unique<CFolderNames>(oldFolder);
        names = own.get();
    }
    const bool sameFolder = newFolder == oldFolder;
    std::unique_ptr<CFolderNames> target;
    if (!sameFolder)
        target = std::make_unique<CFolderNames>(newFolder);
    CFolderNames& newNames = sameFolder ? *names : *target;

    CFolderNames* oldBackups = names->Backups();
    const QString backupOldName = oldBackups ? oldBackups->Find(oldName) : QString();
    const bool hasBackup = !backupOldName.isEmpty();
    CFolderNames* newBackups = hasBackup ? newNames.Backups() : nullptr;
    const auto backupTaken = [&](const QString& name) {
        return newBackups &&
               newBackups->ContainsOther(name, sameFolder ? backupOldName : QString());
    };
    // The old file itself is no clash: a change of case renames it in place.
    const auto taken = [&](const QString& name) {
        return newNames.ContainsOther(name, sameFolder ? oldName : QString()) ||
               (hasBackup && backupTaken(name));
    };

    if (taken(title + newExt)) {
        if (owner) {
            const QString clashing = newNames.ContainsOther(title + newExt, oldName)
                                         ? JoinName(newFolder, newNames.Find(title + newExt))
                                         : newBackups->PathOf(newBackups->Find(title + newExt));
            if (owner->AskConflict(oldPath, clashing, nullptr, true, nullptr) != kConflictRename)
                return kRenameDeclined;
        }
        title = FindFreeTitle(GetFileTitle(oldPath), title, sameFolder,
                              [&](const QString& t) { return !taken(t + newExt); });
        if (title.isEmpty())
            return kRenameFailed;
    }

    // A picture taking or leaving an interim title: the title the files of
    // that interim title are to have (the old one, which the interim title
    // may be too short to keep whole; the new one) is journalled first, so
    // that they all get it should the run be killed before they have moved.
    const QString oldTitle = GetFileTitle(oldPath);
    if (sameFolder && platform::IsOwnInterimOrTempName(title))
        platform::NoteInterimTitle(title, oldTitle);
    else if (sameFolder && platform::IsOwnInterimOrTempName(oldTitle))
        platform::NoteInterimTitle(oldTitle, title);
    const QString newName = title + newExt;
    const QString to = JoinName(newFolder, newName);
    QString error;
    if (!MoveTwice(oldPath, to, error)) {
        Report(owner, errors, QStringLiteral("重命名失败！"), error);
        return kRenameFailed;
    }
    names->Remove(oldName);
    newNames.Add(newName);
    if (hasBackup) {
        QString backupTo;
        if (newBackups) {
            backupTo = newBackups->PathOf(newName);
        } else {
            // The new folder has no "PS" folder yet: the backup brings one.
            platform::MakePath(JoinName(newFolder, QStringLiteral("PS")));
            backupTo = JoinName(JoinName(newFolder, QStringLiteral("PS")), newName);
        }
        if (!MoveTwice(oldBackups->PathOf(backupOldName), backupTo, error)) {
            // A picture apart from its backup would lose it: it goes back.
            QString ignored;
            if (MoveTwice(to, oldPath, ignored)) {
                newNames.Remove(newName);
                names->Add(oldName);
            }
            Report(owner, errors, QStringLiteral("重命名失败！"), error);
            return kRenameFailed;
        }
        oldBackups->Remove(backupOldName);
        if (newBackups)
            newBackups->Add(newName);
    }
    finalTitle = title;
    return kRenameDone;
}

int RenamePhotoFile(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                    QString* newTitle, FileOpErrors* errors, CFolderNames* names)
{
    if (oldPath == newPath)
        return kRenameDone;
    const QString oldFolder = GetFileFolder(oldPath);
    std::unique_ptr<CFolderNames> own;
    if (!names || names->Folder() != oldFolder) {
        own = std::make_unique<CFolderNames>(oldFolder);
        names = own.get();
    }
    QString finalTitle;
    const int result = RenameWithBackups(oldPath, newPath, owner, finalTitle, errors, names);
    if (newTitle)
        *newTitle = finalTitle;
    if (result != kRenameDone)
        return result;

    const QString oldTitle = GetFileTitle(oldPath);
    const QString oldExt = GetFileExt(oldPath).mid(1);
    const QString newBase = JoinName(GetFileFolder(newPath), finalTitle);
    const bool sameFolder = GetFileFolder(newPath) == oldFolder;
    const auto follow = [&](const QString& name, const QString& caption) {
        const QString to = newBase + QLatin1Char('.') + GetFileExt(name).mid(1);
        QString error;
        if (MoveTwice(names->PathOf(name), to, error)) {
            if (sameFolder)
                names->Rename(name, GetFileName(to));
            else
                names->Remove(name);
        } else {
            Report(owner, errors, caption + names->PathOf(name) + QStringLiteral("”重命名失败！"),
                   error);
        }
    };

    QString thumbnail;
    if (!GetCompanionPath(oldPath).isEmpty()) {
        thumbnail = names->Find(GetFileName(GetCompanionPath(oldPath)));
        if (!thumbnail.isEmpty())
            follow(thumbnail, QStringLiteral("缩略图“"));
    }
    if (!IsRawExtension(oldExt)) {
        for (const QString& name : names->FilesWithTitle(oldTitle)) {
            const QString ext = GetFileExt(name).mid(1);
            if (name == thumbnail || ext.compare(oldExt, Qt::CaseInsensitive) == 0 ||
                IsPictureOrRaw(ext))
                continue;
            follow(name, QStringLiteral("原始格式图片“"));
        }
    }
    return kRenameDone;
}

namespace {

bool RemoveTree(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (dir) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = folder + '/' + name;
            struct stat st
            {
            };
            if (::lstat(path.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                ::chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU);
                RemoveTree(path);
            } else {
                CPictureLoader::WaitIdleShared(platform::DecodePath(path));
                ::unlink(path.constData());
            }
        }
        ::closedir(dir);
    }
    return ::rmdir(folder.constData()) == 0;
}

} // namespace

bool DeleteFolderTree(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return !path.isEmpty() && RemoveTree(platform::EncodePath(path));
}

bool MatchesWildcard(const QString& name, const QString& pattern)
{
    // Iterative matching with one back-track point for the last '*'.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                   (pattern[p] != QLatin1Char('*') &&
                                    pattern[p].toCaseFolded() == name[n].toCaseFolded()))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool FindMatchingFile(const QString& pattern, QString& path, QString& ext, const bool* skipPictures)
{
    const QString skipPath = path;
    const QString skipExt = ext;
    path.clear();
    ext.clear();
    const QString folder = GetFileFolder(pattern);
    const QString namePattern = GetFileName(pattern);
    const CFolderNames names(folder);
    QStringList found;
    for (const QString& name : names.Files()) {
        if (!MatchesWildcard(name, namePattern))
            continue;
        const QString fileExt = GetFileExt(name).mid(1);
        const QString full = JoinName(folder, name);
        if (fileExt.compare(skipExt, Qt::CaseInsensitive) == 0 && !skipExt.isEmpty())
            continue;
        if (full.compare(skipPath, Qt::CaseInsensitive) == 0)
            continue;
        if (skipPictures && *skipPictures && IsPictureOrRaw(fileExt))
            continue;
        if (path.isEmpty())
            path = full;
        found << fileExt;
    }
    ext = found.join(QLatin1Char(','));
    return !path.isEmpty();
}

bool PatternExists(const QString& pattern)
{
    QString path, ext;
    return FindMatchingFile(pattern, path, ext, nullptr);
}
