#include "batch/CopyMovePictures.h"

#include "base/PathUtils.h"
#include "batch/CompanionFiles.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "browser/PhotoList.h"
#include "picture/PictureLoader.h"
#include "platform/FileOps.h"
#include "platform/KnownFile.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kBackupFolder = QStringLiteral("PS");

bool Exists(const QString& path)
{
    return !path.isEmpty() && ::access(platform::EncodePath(path).constData(), F_OK) == 0;
}

// Both paths name one file (the target folder is the source folder, or a
// link to it): there is nothing to copy or move.
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(platform::EncodePath(a).constData(), &sa) == 0 &&
           ::stat(platform::EncodePath(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString ErrorLine(const QString& from, const QString& to, int error)
{
    return QStringLiteral("“%1” → “%2”：%3")
        .arg(from, to, QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
}

// One file across onto a free name (the file a unit replaces was set aside
// first): a move renames (or copies and then deletes across file systems); a
// copy is written beside the target and renamed into place. Either way a
// failure leaves both files as they were.
// A copy is not synced one by one: the run syncs the target's file system
// once at its end (its source stays meanwhile); a copy in a unit that
// replaces files is synced before the files it replaces go.
bool TransferFile(const platform::UnitMove& step, bool move, bool sync, FileOpErrors& errors,
                  const QString& caption, bool& unsynced, platform::COpenFolders& folders)
{
    const QString& from = step.from;
    const QString& to = step.to;
    if (move)
        CPictureLoader::WaitIdleShared(from);
    errno = 0;
    const bool ok = move ? platform::MoveFile(from, to, false,
                                              step.regular ? platform::MoveSource::Regular
                                                           : platform::MoveSource::Any,
                                              &folders)
                         : platform::CopyFile(from, to, true, sync);
    if (ok && !move && !sync)
        unsynced = true;
    if (!ok)
        errors.push_back({caption, ErrorLine(from, to, errno)});
    return ok;
}

class CTransfer
{
public:
    CTransfer(const QString& folder, CFolderNames& names, const QString& targetFolder, bool move,
              IFileOpsOwner* owner, ConflictPolicy& policy, FileOpErrors& errors)
        : m_folder(folder), m_names(names), m_target(targetFolder), m_move(move), m_owner(owner),
          m_policy(policy), m_errors(errors),
          m_caption(move ? QStringLiteral("转移失败！") : QStringLiteral("拷贝失败！"))
    {}

    TransferOutcome Run(const QString& name, QString* finalPath);
    // The journal could not be written for a unit: nothing more may move.
    bool JournalFailed() const { return m_journalFailed; }
    // The pictures as the user saw them, checked right before they go.
    void SetSeen(const std::vector<platform::CKnownFile>& seen)
    {
        for (const platform::CKnownFile& picture : seen)
            m_seen.insert(picture.path, picture);
    }
    // The pictures the run takes: a picture's twin among them (the JPEG of
    // a camera RAW file, of one title) goes in its unit.
    void SetRunNames(const QStringList& names)
    {
        m_runNames = QSet<QString>(names.begin(), names.end());
    }
    // How a picture that went as another's twin fared; none when it did not.
    std::optional<TransferOutcome> Carried(const QString& name) const
    {
        const auto found = m_carried.constFind(name);
        return found == m_carried.constEnd() ? std::nullopt : std::make_optional(*found);
    }
    // Where a unit that replaces another keeps the one it replaces.
    void SetUndo(CFileUndoStore* undo) { m_undo = undo; }
    // Writes the journal's last landed notes and syncs the copies made so
    // far; false (with the error listed) when the file system could not
    // write them.
    bool Sync();

private:
    QStringList CompanionsOf(const QString& name, const QStringList& twins = {}) const;
    QStringList TwinsOf(const QString& name) const;
    QString BackupOf(const QString& name) const;
    // Whether the target folder (or its "PS" folder) holds a file of exactly
    // that name. The folders are read once for the run and kept up to date
    // with what it adds; a file another program adds meanwhile still makes
    // the copy or rename onto its name fail, never replaces it.
    bool TargetHas(const QString& name);
    bool TargetBackupHas(const QString& name);
    void TargetAdded(const QString& path);
    bool GroupFits(const QString& title, const QString& ext, const QStringList& companions,
                   bool backup);
    QString FreeTitle(const QString& title, const QString& ext, const QStringList& companions,
                      bool backup);
    // One file of a unit; once it went, the name gone (of names, when set)
    // leaves the run's names. listed is what the run's listing saw at from.
    struct UnitStep
    {
        QString from;
        QString to;
        bool replace = false;
        CFolderNames* names = nullptr;
        QString gone;
        CFolderNames::Listed listed = {};
    };
    static bool Follows(const QString& from, const QString& to, bool taken, bool replaced);
    std::vector<platform::UnitMove> JournalSteps(const std::vector<UnitStep>& unit) const;
    bool TransferUnit(const std::vector<UnitStep>& unit);
    bool KeepReplaced(const std::vector<UnitStep>& unit);

    QString m_folder;
    CFolderNames& m_names;
    QString m_target;
    bool m_move;
    IFileOpsOwner* m_owner;
    ConflictPolicy& m_policy;
    FileOpErrors& m_errors;
    QString m_caption;
    bool m_unsynced = false;
    bool m_journalFailed = false;
    // By path: a run over thousands of marked pictures looks each up once.
    QHash<QString, platform::CKnownFile> m_seen;
    // The target a clash's overwrite goes over, as it was when asked.
    platform::CKnownFile m_overwriting;
    QSet<QString> m_runNames;
    QHash<QString, TransferOutcome> m_carried;
    CFileUndoStore* m_undo = nullptr;
    platform::COpenFolders m_folders;
    std::unique_ptr<CFolderNames> m_targetNames;
    std::unique_ptr<CFolderNames> m_targetBackups;
};

bool CTransfer::Sync()
{
    platform::WriteLandedNotes();
    if (!m_unsynced)
        return true;
    m_unsynced = false;
    if (platform::SyncFileSystem(m_target))
        return true;
    m_errors.push_back(
        {m_caption,
         QStringLiteral("“%1”：%2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno)))});
    return false;
}

QStringList CTransfer::CompanionsOf(const QString& name, const QStringList& twins) const
{
    return CompanionsOfPicture(m_names, name, m_move ? CompanionRoad::Move : CompanionRoad::Copy,
                               twins)
        .known;
}

// The other pictures of the title that the run takes and that did not go yet.
QStringList CTransfer::TwinsOf(const QString& name) const
{
    QStringList twins;
    for (const QString& other : TwinsOfPicture(m_names, name))
        if (m_runNames.contains(other) && !m_carried.contains(other))
            twins << other;
    return twins;
}

QString CTransfer::BackupOf(const QString& name) const
{
    return m_names.BackupOf(name);
}

bool CTransfer::TargetHas(const QString& name)
{
    if (!m_targetNames)
        m_targetNames = std::make_unique<CFolderNames>(m_target);
    return m_targetNames->Find(name) == name;
}

bool CTransfer::TargetBackupHas(const QString& name)
{
    if (!m_targetBackups) {
        if (!TargetHas(kBackupFolder))
            return false;
        m_targetBackups = std::make_unique<CFolderNames>(JoinFolderPath(m_target, kBackupFolder));
    }
    return m_targetBackups->Find(name) == name;
}

void CTransfer::TargetAdded(const QString& path)
{
    const QString folder = GetFileFolder(path);
    const QString name = GetFileName(path);
    if (folder == m_target) {
        if (!m_targetNames)
            m_targetNames = std::make_unique<CFolderNames>(m_target);
        m_targetNames->Add(name);
        return;
    }
    if (!m_targetBackups) {
        // The "PS" folder this run made: empty but for what it adds.
        TargetHas(kBackupFolder);
        m_targetNames->Add(kBackupFolder, true);
        m_targetBackups = std::make_unique<CFolderNames>(folder);
    }
    m_targetBackups->Add(name);
}

// Whether the picture, its companions and its backup copy all find their
// names free under the title in the target, and no file of the title there
// that the run did not bring (another picture's sidecar or twin) would come
// to belong to the picture.
bool CTransfer::GroupFits(const QString& title, const QString& ext, const QStringList& companions,
                          bool backup)
{
    if (TargetHas(title + ext) || m_targetNames->HoldsCompanionOf(title, ext))
        return false;
    for (const QString& companion : companions)
        if (TargetHas(title + GetFileExt(companion)))
            return false;
    return !backup || !TargetBackupHas(title + ext);
}

QString CTransfer::FreeTitle(const QString& title, const QString& ext,
                             const QStringList& companions, bool backup)
{
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = title + u'-' + QString::number(n);
        if (GroupFits(candidate, ext, companions, backup))
            return candidate;
    }
    return {};
}

// A companion or backup copy follows its picture; it replaces a file of its
// name (taken) only when the picture replaced its own target.
bool CTransfer::Follows(const QString& from, const QString& to, bool taken, bool replaced)
{
    return !taken || (replaced && !SameFile(from, to));
}

// The unit's steps as the journal records them: the files it replaces wait
// aside, all under one interim title of the target's (which the sweep would
// give back to them should the journal be lost), noted first. Empty when
// that title cannot be noted.
std::vector<platform::UnitMove> CTransfer::JournalSteps(const std::vector<UnitStep>& unit) const
{
    std::vector<platform::UnitMove> steps;
    QString interim;
    for (const UnitStep& step : unit) {
        QString kept;
        if (step.replace) {
            if (interim.isEmpty()) {
                interim = platform::InterimTitle(GetFileTitle(step.to));
                if (!platform::NoteInterimTitle(interim, GetFileTitle(step.to)))
                    return {};
            }
            kept = JoinFolderPath(GetFileFolder(step.to), interim + GetFileExt(step.to));
        }
        steps.push_back({step.from, step.to, false, !m_move, kept, step.listed.device,
                         step.listed.inode, step.listed.regular});
    }
    return steps;
}

// Moves back (a copy is removed) the first count files of a unit that went
// (a step from a file to itself only sets the file there aside), and puts
// back the files it was to replace: the unit stays whole where it
// was, and so does the one it was to replace. A copy's name goes only while
// it holds the copy written since writesBefore, and a moved file goes back
// only while its new name holds the file that went (landed): a file another
// program put there meanwhile stays, and is listed in errors.
void UndoUnit(const std::vector<platform::UnitMove>& steps,
              const std::vector<platform::CFileStamp>& landed, std::size_t count, std::size_t aside,
              platform::COpenFolders& folders, quint64 writesBefore, FileOpErrors& errors,
              const QString& caption)
{
    while (count-- > 0) {
        const platform::UnitMove& step = steps[count];
        if (step.from == step.to)
            continue;
        if (step.copy) {
            const platform::CFileStamp now = platform::CFileStamp::Of(step.to);
            if (now.exists && platform::WrittenStamp(step.to, writesBefore) == now)
                ::unlink(platform::EncodePath(step.to).constData());
            continue;
        }
        const platform::CKnownFile went{step.to, landed[count]};
        const platform::KnownFileState state = platform::CheckKnownFile(went);
        if (state != platform::KnownFileState::Same) {
            errors.push_back({caption, platform::KnownFileRefusal(went, state)});
            continue;
        }
        platform::MoveFile(step.to, step.from, false, platform::MoveSource::Any, &folders);
    }
    while (aside-- > 0) {
        if (!steps[aside].kept.isEmpty())
            platform::MoveFile(steps[aside].kept, steps[aside].to, false, platform::MoveSource::Any,
                               &folders);
    }
}

// The file a move put at to: the file that was at its source (before), or
// the copy this process wrote since writesBefore across file systems; empty
// when neither holds the name now.
platform::CFileStamp LandedFile(const QString& to, const platform::CFileStamp& before,
                                quint64 writesBefore)
{
    const platform::CFileStamp now = platform::CFileStamp::Of(to);
    if (now.exists && (now.IsSameFileAs(before) || platform::WrittenStamp(to, writesBefore) == now))
        return now;
    return {};
}

// The files of one unit across, the picture first, journalled before the
// first file goes, so that a kill halfway is completed or taken back at the
// next start. The files the unit replaces are set aside first (the
// picture's first) and removed only once every file of the unit has landed
// (the picture's last); should a file fail, those that went go back (a copy
// is removed) and the set-aside files take their names again.
bool CTransfer::TransferUnit(const std::vector<UnitStep>& unit)
{
    const std::vector<platform::UnitMove> steps = JournalSteps(unit);
    const bool replaces =
        std::any_of(unit.begin(), unit.end(), [](const UnitStep& step) { return step.replace; });
    quint64 journalled = 0;
    if (steps.empty() || !platform::NoteUnitMove(steps, &journalled)) {
        m_errors.push_back(
            {m_caption, ErrorLine(platform::WriteJournalFolder(), unit.front().from, errno)});
        m_journalFailed = true;
        return false;
    }
    // The picture the user saw, right before anything of its unit goes; the
    // journalled unit, with nothing of it gone, is taken back as it is.
    if (const auto picture = m_seen.constFind(unit.front().from); picture != m_seen.constEnd()) {
        const platform::KnownFileState state = platform::CheckKnownFile(*picture);
        if (state != platform::KnownFileState::Same) {
            m_errors.push_back({m_caption, platform::KnownFileRefusal(*picture, state)});
            platform::NoteUnitLanded(journalled);
            return false;
        }
    }
    const quint64 writesBefore = platform::WritesSoFar();
    std::size_t aside = 0;
    for (; aside < steps.size(); ++aside) {
        const platform::UnitMove& step = steps[aside];
        if (step.kept.isEmpty())
            continue;
        CPictureLoader::WaitIdleShared(step.to);
        errno = 0;
        // The file the user chose to overwrite, and no other put there since.
        const bool chosen = !m_overwriting.IsEmpty() && step.to == m_overwriting.path;
        platform::KnownFileState state = platform::KnownFileState::Same;
        const bool setAside = chosen ? platform::GatedRename(m_overwriting, step.kept, &state)
                                     : platform::MoveFile(step.to, step.kept, false,
                                                          platform::MoveSource::Any, &m_folders);
        if (!setAside) {
            m_errors.push_back({m_caption, state != platform::KnownFileState::Same
                                               ? platform::KnownFileRefusal(m_overwriting, state)
                                               : ErrorLine(step.from, step.to, errno)});
            UndoUnit(steps, {}, 0, aside, m_folders, writesBefore, m_errors, m_caption);
            return false;
        }
    }
    // Each file as it arrived, which alone may be moved back.
    std::vector<platform::CFileStamp> landed(steps.size());
    std::size_t done = 0;
    for (; done < steps.size(); ++done) {
        const platform::UnitMove& step = steps[done];
        if (step.from == step.to)
            continue;
        const platform::CFileStamp before = platform::CFileStamp::Of(step.from);
        if (!TransferFile(step, m_move, replaces, m_errors, m_caption, m_unsynced, m_folders)) {
            UndoUnit(steps, landed, done, aside, m_folders, writesBefore, m_errors, m_caption);
            return false;
        }
        landed[done] = LandedFile(step.to, before, writesBefore);
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!it->kept.isEmpty())
            ::unlink(platform::EncodePath(it->kept).constData());
    }
    platform::NoteUnitLandedLater(journalled);
    for (const UnitStep& step : unit) {
        if (step.from != step.to)
            TargetAdded(step.to);
        if (step.names)
            step.names->Remove(step.gone);
    }
    return true;
}

// The picture a unit replaces, with its companions and its "PS" copy, goes
// into the undo store as one step before anything of it goes, so that Alt+Z
// gives it back whole. False when it could not be kept: nothing moves then.
bool CTransfer::KeepReplaced(const std::vector<UnitStep>& unit)
{
    if (!m_undo || !unit.front().replace)
        return true;
    const QString picture = unit.front().to;
    bool psCopy = false;
    QStringList others;
    for (const UnitStep& step : unit) {
        if (!step.replace || step.to == picture)
            continue;
        if (GetFileFolder(step.to) == m_target)
            others << GetFileName(step.to);
        else
            psCopy = true;
    }
    return m_undo->BackupUnit(m_target, GetFileName(picture),
                              psCopy ? CFileUndoStore::kPictureAndPsCopy : CFileUndoStore::kPicture,
                              others);
}

TransferOutcome CTransfer::Run(const QString& name, QString* finalPath)
{
    const QString source = JoinFolderPath(m_folder, name);
    QString target = JoinFolderPath(m_target, name);
    // A source that went meanwhile fails its copy or move with its own error.
    bool replaced = false;
    m_overwriting = {};
    if (TargetHas(name)) {
        if (SameFile(source, target))
            return TransferOutcome::Skipped;
        // The target as the clash shows it: an overwrite goes over this file only.
        const platform::CKnownFile clash = platform::CKnownFile::Of(target);
        QString renamed;
        // The user may take a while to answer: what landed is written first.
        platform::WriteLandedNotes();
        const ConflictAnswer answer =
            m_owner ? m_owner->AskConflict(source, target, &m_policy, false, &renamed)
                    : kConflictSkip;
        switch (answer) {
        case kConflictSkip:
            return TransferOutcome::Skipped;
        case kConflictCancel:
            m_policy.cancelAll = true;
            return TransferOutcome::Cancelled;
        case kConflictRename:
            if (renamed.isEmpty() || Exists(renamed))
                return TransferOutcome::Skipped;
            target = renamed;
            if (GetFileFolder(target) != m_target) {
                m_errors.push_back({m_caption, ErrorLine(source, target, EINVAL)});
                return TransferOutcome::Failed;
            }
            break;
        case kConflictOverwrite:
            if (SameFile(source, target))
                return TransferOutcome::Skipped;
            replaced = true;
            m_overwriting = clash;
            break;
        }
    }
    // A twin goes in the picture's unit with its own companions, so that a
    // kill never leaves one in the target and the other in the source.
    const QStringList twins = TwinsOf(name);
    QStringList companions = CompanionsOf(name, twins);
    for (const QString& twin : twins)
        for (const QString& file :
             QStringList{twin} + CompanionsOf(twin, QStringList{name} + twins))
            if (!companions.contains(file))
                companions << file;
    const QString backup = BackupOf(name);
    const QString ext = GetFileExt(target);
    QString title = GetFileTitle(target);
    // A companion's or the backup's name held by a file of another picture
    // (a sidecar left behind, an old backup): the picture and all that
    // belongs to it go together under the next free title instead.
    if (!replaced && !GroupFits(title, ext, companions, !backup.isEmpty())) {
        title = FreeTitle(GetFileTitle(name), ext, companions, !backup.isEmpty());
        if (title.isEmpty())
            return TransferOutcome::Skipped;
        target = JoinFolderPath(m_target, title + ext);
    }
    // The unit: the picture, its companions and its backup copy; what a
    // move takes across leaves the run's names of its folder. Only a picture
    // that replaces its target can find a companion's or the backup's name
    // taken: any other title was chosen to fit all of them.
    CFolderNames* leaves = m_move ? &m_names : nullptr;
    std::vector<UnitStep> unit{{source, target, replaced, leaves, name, m_names.ListedAs(name)}};
    for (const QString& companion : companions) {
        const QString from = m_names.PathOf(companion);
        const QString toName = title + GetFileExt(companion);
        const bool taken = replaced && TargetHas(toName);
        if (Follows(from, JoinFolderPath(m_target, toName), taken, replaced))
            unit.push_back({from, JoinFolderPath(m_target, toName), taken, leaves, companion,
                            m_names.ListedAs(companion)});
    }
    if (!backup.isEmpty()) {
        // The "PS" folder is made only for a picture that has a backup copy.
        const QString folder = JoinFolderPath(m_target, kBackupFolder);
        CFolderNames* backups = m_names.Backups();
        const QString from = backups->PathOf(backup);
        const QString to = JoinFolderPath(folder, GetFileName(target));
        if (!TargetHas(kBackupFolder) && !platform::IsFolder(folder) &&
            !platform::MakePath(folder)) {
            m_errors.push_back({m_caption, ErrorLine(from, to, errno)});
            return TransferOutcome::Failed;
        }
        const bool taken = replaced && TargetBackupHas(GetFileName(to));
        if (Follows(from, to, taken, replaced))
            unit.push_back(
                {from, to, taken, m_move ? backups : nullptr, backup, backups->ListedAs(backup)});
    }
    // What belonged to the picture replaced and has no file of the unit to
    // take its place goes with it, so that no sidecar or copy of the old
    // picture stays beside the new one.
    if (replaced) {
        const auto goesWith = [&](CFolderNames& names, const QString& old) {
            const QString path = names.PathOf(old);
            if (std::none_of(unit.begin(), unit.end(),
                             [&](const UnitStep& step) { return step.to == path; }))
                unit.push_back({path, path, true, &names, old});
        };
        for (const QString& old :
             CompanionsOfPicture(*m_targetNames, GetFileName(target), CompanionRoad::Move).known)
            goesWith(*m_targetNames, old);
        if (TargetBackupHas(GetFileName(target)))
            goesWith(*m_targetBackups, GetFileName(target));
    }
    if (!KeepReplaced(unit)) {
        m_errors.push_back({m_caption, ErrorLine(source, target, errno)});
        return TransferOutcome::Failed;
    }
    const bool moved = TransferUnit(unit);
    for (const QString& twin : twins)
        m_carried.insert(twin, moved ? TransferOutcome::Done : TransferOutcome::Failed);
    if (!moved) {
        if (m_undo && replaced)
            m_undo->DropNewest();
        return TransferOutcome::Failed;
    }
    if (finalPath)
        *finalPath = target;
    return TransferOutcome::Done;
}

} // namespace

QStringList CollectScopeNames(const CPhotoList& list, PhotoScope scope)
{
    const CPhotoList::Contents contents = list.GetContents();
    QStringList names;
    for (int i = 1; i <= contents.baseNames.size(); ++i) {
        const bool take = scope == SCOPE_ALL ||
                          (scope == SCOPE_SELECTED && contents.marks[i - 1] != 0) ||
                          (scope == SCOPE_CURRENT && i == contents.current);
        if (take)
            names << contents.baseNames[i - 1] + QLatin1Char('.') + contents.exts[i - 1];
    }
    return names;
}

TransferOutcome TransferPicture(const QString& folder, const QString& name,
                                const QString& targetFolder, bool move, IFileOpsOwner* owner,
                                ConflictPolicy& policy, FileOpErrors& errors, QString* finalPath)
{
    CFolderNames names(folder);
    CTransfer transfer(folder, names, targetFolder, move, owner, policy, errors);
    const TransferOutcome outcome = transfer.Run(name, finalPath);
    return transfer.Sync() ? outcome : TransferOutcome::Failed;
}

CopyMoveSummary CopyOrMovePictures(const QString& sourceFolder, const QStringList& names,
                                   const QString& targetFolder, bool move, IFileOpsOwner* owner,
                                   ConflictPolicy& policy, int folderCount,
                                   const std::function<void(int)>& progress,
                                   const std::vector<platform::CKnownFile>& seen,
                                   CFileUndoStore* undo)
{
    CopyMoveSummary summary;
    if (!platform::IsFolder(targetFolder)) {
        summary.errors.push_back(
            {move ? QStringLiteral("转移失败！") : QStringLiteral("拷贝失败！"),
             QStringLiteral("目标文件夹“%1”不存在！").arg(targetFolder)});
        summary.failed = static_cast<int>(names.size());
        return summary;
    }
    // Every unit is journalled before it moves: without a journal nothing
    // moves, and the user reads why once.
    QString refusal;
    if (!JournalRunFolder(sourceFolder, &refusal) || !JournalRunFolder(targetFolder, &refusal)) {
        summary.errors.push_back(
            {move ? QStringLiteral("转移失败！") : QStringLiteral("拷贝失败！"), refusal});
        summary.failed = static_cast<int>(names.size());
        return summary;
    }
    // The source folder is read once for the whole run.
    CFolderNames folderNames(sourceFolder);
    CTransfer transfer(sourceFolder, folderNames, targetFolder, move, owner, policy,
                       summary.errors);
    transfer.SetSeen(seen);
    transfer.SetRunNames(names);
    transfer.SetUndo(undo);
    for (const QString& name : names) {
        if (policy.cancelAll) {
            summary.cancelled = true;
            break;
        }
        // A journal that could not be written (its disk full) stops the run:
        // the pictures left are not tried, each with the same error.
        if (transfer.JournalFailed()) {
            summary.failed += static_cast<int>(names.size()) - summary.taken;
            break;
        }
        ++summary.taken;
        const std::optional<TransferOutcome> carried = transfer.Carried(name);
        switch (carried ? *carried : transfer.Run(name, nullptr)) {
        case TransferOutcome::Done:
            ++summary.done;
            break;
        case TransferOutcome::Skipped:
            ++summary.skipped;
            break;
        case TransferOutcome::Cancelled:
            summary.cancelled = true;
            break;
        case TransferOutcome::Failed:
            ++summary.failed;
            break;
        }
        if (progress)
            progress(summary.taken);
    }
    // A copy is done only once it is on disk.
    if (!transfer.Sync()) {
        summary.failed += summary.done;
        summary.done = 0;
    }
    summary.allMoved = move && summary.done > 0 && summary.done == folderCount;
    return summary;
}

QString CopyMoveErrorText(const CopyMoveSummary& summary, int maxLines)
{
    QString counts = QStringLiteral("完成 %1 张，失败 %2 张").arg(summary.done).arg(summary.failed);
    if (summary.skipped > 0)
        counts += QStringLiteral("，跳过 %1 张").arg(summary.skipped);
    QStringList lines{counts};
    for (const FileOpError& error : summary.errors) {
        if (lines.size() == maxLines + 1) {
            lines << QStringLiteral("……");
            break;
        }
        lines << error.text;
    }
    return lines.join(QLatin1Char('\n'));
}
