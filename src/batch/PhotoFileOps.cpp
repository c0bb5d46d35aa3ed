#include "batch/PhotoFileOps.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/CompanionFiles.h"
#include "batch/FolderNames.h"
#include "browser/FormattedNames.h"
#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/KnownFile.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
    // The file a clash's overwrite goes over: the one the question showed.
    platform::CKnownFile clash;
    if (askOnConflict && owner && Exists(target)) {
        QString renamed;
        const platform::CKnownFile shown = platform::CKnownFile::Of(target);
        switch (owner->AskConflict(source, target, policy, false, &renamed)) {
        case kConflictSkip:
        case kConflictCancel:
            return false;
        case kConflictRename:
            to = renamed;
            break;
        case kConflictOverwrite:
            clash = shown;
            break;
        }
    }
    if (to.isEmpty())
        return false;
    if (Exists(to))
        CPictureLoader::WaitIdleShared(to);
    const bool copied = clash.IsEmpty() ? platform::CopyFile(source, to, false)
                                        : platform::CopyFileOver(source, to, clash.stamp);
    if (!copied)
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
        const platform::CKnownFile shown = platform::CKnownFile::Of(target);
        switch (owner->AskConflict(source, target, policy, false, &renamed)) {
        case kConflictSkip:
            return true;
        case kConflictCancel:
            return false;
        case kConflictRename:
            CPictureLoader::WaitIdleShared(source);
            return !renamed.isEmpty() && platform::MoveFile(source, renamed, false);
        case kConflictOverwrite:
            // Over the file the question showed only, checked right before.
            CPictureLoader::WaitIdleShared(source);
            CPictureLoader::WaitIdleShared(target);
            return platform::GatedReplace(platform::CKnownFile::Of(source), shown);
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
// another program (a virus scanner, an indexer) lets go again. With seen,
// each try goes only while from still holds the file seen, checked right
// before it: the wait is time for another program to put its own there.
bool MoveTwice(const QString& from, const QString& to, QString& error,
               const platform::CFileStamp* seen = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        CPictureLoader::WaitIdleShared(from);
        const platform::CKnownFile picture{from, seen ? *seen : platform::CFileStamp{}};
        platform::KnownFileState state = platform::KnownFileState::Same;
        if (seen ? platform::GatedRename(picture, to, &state) : platform::MoveFile(from, to, false))
            return true;
        if (state != platform::KnownFileState::Same) {
            error = platform::KnownFileRefusal(picture, state);
            return false;
        }
        error = QStringLiteral("%1 → %2: %3").arg(from, to, LastErrorText());
        if (attempt == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

namespace {

// The companions that follow a picture's renames, by name in its folder.
QStringList FollowingCompanions(const QString& oldPath, const CFolderNames& names)
{
    return CompanionsOfPicture(names, GetFileName(oldPath), CompanionRoad::Move).known;
}

// One file of a unit that has moved, to be moved back should a later one fail.
struct MovedFile
{
    QString from;
    QString to;
};

// Moves the files already moved back, the last first: the unit stays whole
// under its old names.
void MoveBack(const std::vector<MovedFile>& moved)
{
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        QString ignored;
        MoveTwice(it->to, it->from, ignored);
    }
}

// Renames a picture, its backup copy and the companions named, as one unit:
// the new title is one free for every file of the unit, and should any file
// fail to move, those moved already go back.
int RenameUnit(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
               QString& finalTitle, FileOpErrors* errors, CFolderNames* names,
               const QStringList& companions, const platform::CFileStamp* seen = nullptr)
{
    const QString oldFolder = GetFileFolder(oldPath);
    const QString oldName = GetFileName(oldPath);
    const QString newFolder = GetFileFolder(newPath);
    const QString newExt = GetFileExt(newPath);
    QString title = GetFileTitle(newPath);
    finalTitle = title;

    const bool sameFolder = newFolder == oldFolder;
    std::unique_ptr<CFolderNames> target;
    if (!sameFolder)
        target = std::make_unique<CFolderNames>(newFolder);
    CFolderNames& newNames = sameFolder ? *names : *target;

    CFolderNames* oldBackups = names->Backups();
    const QString backupOldName = names->BackupOf(oldName);
    const bool hasBackup = !backupOldName.isEmpty();
    CFolderNames* newBackups = hasBackup ? newNames.Backups() : nullptr;
    const auto backupTaken = [&](const QString& name) {
        return newBackups &&
               newBackups->ContainsOther(name, sameFolder ? backupOldName : QString());
    };
    const auto companionName = [](const QString& companion, const QString& t) -> QString {
        return t + QLatin1Char('.') + GetFileExt(companion).mid(1);
    };
    // Every name the unit would take is checked before the first file moves.
    // The old files themselves are no clash: a change of case renames them in place.
    const auto companionTaken = [&](const QString& t) {
        return std::any_of(companions.begin(), companions.end(), [&](const QString& companion) {
            return newNames.ContainsOther(companionName(companion, t),
                                          sameFolder ? companion : QString());
        });
    };
    // A title that another picture's sidecar, copy or twin holds is not free
    // either: the picture would take them for its own. The files of its own
    // title are its own.
    const auto strangerHolds = [&](const QString& t) {
        return !(sameFolder && t == GetFileTitle(oldPath)) && newNames.HoldsCompanionOf(t, newExt);
    };
    const auto taken = [&](const QString& t) {
        return newNames.ContainsOther(t + newExt, sameFolder ? oldName : QString()) ||
               (hasBackup && backupTaken(t + newExt)) || companionTaken(t) || strangerHolds(t);
    };

    if (taken(title)) {
        if (owner) {
            QString clashing = newNames.PathOf(newNames.Find(title + newExt));
            if (!newNames.ContainsOther(title + newExt, sameFolder ? oldName : QString())) {
                clashing = backupTaken(title + newExt)
                               ? newBackups->PathOf(newBackups->Find(title + newExt))
                               : QString();
                for (const QString& companion : companions)
                    if (clashing.isEmpty() &&
                        newNames.ContainsOther(companionName(companion, title),
                                               sameFolder ? companion : QString()))
                        clashing = newNames.PathOf(newNames.Find(companionName(companion, title)));
                if (clashing.isEmpty() && !newNames.FilesWithTitle(title).isEmpty())
                    clashing = newNames.PathOf(newNames.FilesWithTitle(title).front());
            }
            if (owner->AskConflict(oldPath, clashing, nullptr, true, nullptr) != kConflictRename)
                return kRenameDeclined;
        }
        title = FindFreeTitle(GetFileTitle(oldPath), title, sameFolder,
                              [&](const QString& t) { return !taken(t); });
        if (title.isEmpty())
            return kRenameFailed;
    }

    // A picture taking or leaving an interim title: the title the files of
    // that interim title are to have (the old one, which the interim title
    // may be too short to keep whole; the new one) is journalled first, so
    // that they all get it should the run be killed before they have moved.
    // A title that cannot be journalled is not taken.
    const QString oldTitle = GetFileTitle(oldPath);
    // What each file of the unit is: a file the next start finds under the
    // title, gone ahead or left behind, is known as the unit's own.
    QStringList unitFiles{oldPath};
    if (hasBackup)
        unitFiles << oldBackups->PathOf(backupOldName);
    for (const QString& companion : companions)
        unitFiles << names->PathOf(companion);
    bool noted = true;
    if (sameFolder && platform::IsOwnInterimOrTempName(title))
        noted = platform::NoteInterimTitle(title, oldTitle, unitFiles);
    else if (sameFolder && platform::IsOwnInterimOrTempName(oldTitle))
        // Back to the title the interim one keeps, a kill would give it anyway:
        // a journal that can no longer be written does not keep it hidden.
        noted = platform::NoteInterimTitle(oldTitle, title, unitFiles) ||
                platform::TitleKeptBy(oldTitle) == title;
    const QString newName = title + newExt;
    const QString to = JoinName(newFolder, newName);
    QString backupTo;
    if (hasBackup)
        backupTo = newBackups ? newBackups->PathOf(newName)
                              : JoinName(JoinName(newFolder, QStringLiteral("PS")), newName);
    // Any other rename of several files is journalled as a unit, so that a
    // kill between its files is completed or taken back at the next start.
    // A picture alone moves in one step and needs no journal.
    quint64 unit = 0;
    if (noted && (hasBackup || !companions.isEmpty()) &&
        !(sameFolder && (platform::IsOwnInterimOrTempName(title) ||
                         platform::IsOwnInterimOrTempName(oldTitle)))) {
        std::vector<platform::UnitMove> steps{{oldPath, to, false, false, {}}};
        if (hasBackup)
            steps.push_back({oldBackups->PathOf(backupOldName), backupTo, false, false, {}});
        for (const QString& companion : companions)
            steps.push_back({names->PathOf(companion),
                             JoinName(newFolder, companionName(companion, title)),
                             false,
                             false,
                             {}});
        noted = platform::NoteUnitMove(steps, &unit);
    }
    if (!noted) {
        Report(owner, errors, QStringLiteral("重命名失败！"),
               QStringLiteral("%1: %2").arg(platform::WriteJournalFolder(), LastErrorText()));
        return kRenameFailed;
    }

    std::vector<MovedFile> moved;
    QString error;
    const auto fail = [&] {
        MoveBack(moved);
        Report(owner, errors, QStringLiteral("重命名失败！"), error);
        return kRenameFailed;
    };
    // The picture the user saw, right before it moves: never another file
    // put under its name meanwhile.
    // A picture leaving its interim title for a new one: its copy and
    // companions take their new names as second names first, the picture
    // moves, then their interim names go. A kill in between leaves nothing
    // a folder read cannot put right without the journal: an interim file
    // that shares its file with a name of the folder is the unit's own.
    std::vector<MovedFile> linked;
    if (sameFolder && platform::IsOwnInterimOrTempName(oldTitle) &&
        platform::TitleKeptBy(oldTitle) != title) {
        if (hasBackup && !newBackups)
            platform::MakePath(JoinName(newFolder, QStringLiteral("PS")));
        std::vector<MovedFile> ahead;
        if (hasBackup)
            ahead.push_back({oldBackups->PathOf(backupOldName), backupTo});
        for (const QString& companion : companions)
            ahead.push_back(
                {names->PathOf(companion), JoinName(newFolder, companionName(companion, title))});
        for (const MovedFile& file : ahead) {
            if (::link(platform::EncodePath(file.from).constData(),
                       platform::EncodePath(file.to).constData()) != 0)
                break;
            linked.push_back(file);
        }
        // A file system without hard links, or a name taken: one rename each.
        if (linked.size() != ahead.size()) {
            for (const MovedFile& file : linked)
                ::unlink(platform::EncodePath(file.to).constData());
            linked.clear();
        }
    }
    if (!MoveTwice(oldPath, to, error, seen)) {
        for (const MovedFile& file : linked)
            ::unlink(platform::EncodePath(file.to).constData());
        return fail();
    }
    moved.push_back({oldPath, to});
    if (!linked.empty()) {
        for (const MovedFile& file : linked)
            ::unlink(platform::EncodePath(file.from).constData());
    } else if (hasBackup) {
        // The new folder has no "PS" folder yet: the backup brings one.
        if (!newBackups)
            platform::MakePath(JoinName(newFolder, QStringLiteral("PS")));
        // A picture apart from its backup would lose it: it goes back.
        if (!MoveTwice(oldBackups->PathOf(backupOldName), backupTo, error))
            return fail();
        moved.push_back({oldBackups->PathOf(backupOldName), backupTo});
    }
    for (const QString& companion : linked.empty() ? companions : QStringList()) {
        const QString from = names->PathOf(companion);
        const QString companionTo = JoinName(newFolder, companionName(companion, title));
        if (!MoveTwice(from, companionTo, error))
            return fail();
        moved.push_back({from, companionTo});
    }

    names->Remove(oldName);
    newNames.Add(newName);
    if (hasBackup) {
        oldBackups->Remove(backupOldName);
        if (newBackups)
            newBackups->Add(newName);
    }
    for (const QString& companion : companions) {
        names->Remove(companion);
        newNames.Add(companionName(companion, title));
    }
    if (unit != 0)
        platform::NoteUnitLanded(unit);
    finalTitle = title;
    return kRenameDone;
}

// The folder's names: the snapshot given when it is the old path's, else one read now.
CFolderNames* NamesOf(const QString& oldPath, CFolderNames* names,
                      std::unique_ptr<CFolderNames>& own)
{
    const QString oldFolder = GetFileFolder(oldPath);
    if (names && names->Folder() == oldFolder)
        return names;
    own = std::make_unique<CFolderNames>(oldFolder);
    return own.get();
}

} // namespace

int RenameWithBackups(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                      QString& finalTitle, FileOpErrors* errors, CFolderNames* names)
{
    std::unique_ptr<CFolderNames> own;
    return RenameUnit(oldPath, newPath, owner, finalTitle, errors, NamesOf(oldPath, names, own),
                      {});
}

namespace {

int RenamePicture(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                  QString* newTitle, FileOpErrors* errors, CFolderNames* names,
                  const platform::CFileStamp* seen)
{
    if (oldPath == newPath)
        return kRenameDone;
    std::unique_ptr<CFolderNames> own;
    names = NamesOf(oldPath, names, own);
    QString finalTitle;
    const int result = RenameUnit(oldPath, newPath, owner, finalTitle, errors, names,
                                  FollowingCompanions(oldPath, *names), seen);
    if (newTitle)
        *newTitle = finalTitle;
    return result;
}

} // namespace

int RenamePhotoFile(const QString& oldPath, const QString& newPath, IFileOpsOwner* owner,
                    QString* newTitle, FileOpErrors* errors, CFolderNames* names)
{
    return RenamePicture(oldPath, newPath, owner, newTitle, errors, names, nullptr);
}

int RenamePhotoFile(const platform::CKnownFile& picture, const QString& newPath,
                    IFileOpsOwner* owner, QString* newTitle)
{
    return RenamePicture(picture.path, newPath, owner, newTitle, nullptr, nullptr, &picture.stamp);
}

bool JournalRunFolder(const QString& folder, QString* message)
{
    const QString backups = JoinName(folder, QStringLiteral("PS"));
    if (platform::NoteWriteFolder(folder) &&
        (!platform::IsFolder(backups) || platform::NoteWriteFolder(backups)))
        return true;
    if (message)
        *message =
            QStringLiteral("无法写入操作记录（%1：%2），为免中断后图片无法恢复原名，操作未进行。")
                .arg(platform::WriteJournalFolder(), LastErrorText());
    return false;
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
    // Iterative matching with one back-track point for the last '*'. The
    // title matches by its exact characters, the extension without case.
    const qsizetype extStart = name.lastIndexOf(QLatin1Char('.'));
    const auto same = [&](qsizetype p, qsizetype n) {
        return pattern[p] == name[n] || (extStart >= 0 && n > extStart &&
                                         pattern[p].toCaseFolded() == name[n].toCaseFolded());
    };
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == QLatin1Char('?') || (pattern[p] != QLatin1Char('*') && same(p, n)))) {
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
        if (full == skipPath)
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
