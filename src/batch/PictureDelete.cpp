#include "batch/PictureDelete.h"

#include "base/PathUtils.h"
#include "batch/CompanionFiles.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "browser/PhotoList.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

DeleteOutcome OutcomeOf(platform::KnownFileState state)
{
    switch (state) {
    case platform::KnownFileState::Same:
        return DeleteOutcome::Failed;
    case platform::KnownFileState::Missing:
        return DeleteOutcome::Missing;
    case platform::KnownFileState::Changed:
        break;
    }
    return DeleteOutcome::Changed;
}

// The file's place under the unit's interim title, in its own folder.
QString AsideOf(const QString& path, const QString& interim)
{
    return QDir(GetFileFolder(path)).filePath(interim + GetFileExt(path));
}

// Moves the files set aside back, the last first.
void PutBack(const QStringList& paths, const QString& interim, qsizetype count)
{
    while (count-- > 0)
        platform::MoveFile(AsideOf(paths[count], interim), paths[count], false);
}

// The files of the picture's title that go with it when its companions are
// chosen: only what a camera or an editor writes beside a picture (any
// other file of the title is the user's own and stays).
QStringList SameTitleFiles(const QString& path)
{
    const QString folder = GetFileFolder(path);
    QStringList files;
    for (const QString& name : FindCompanionFiles(path).known)
        files << QDir(folder).filePath(name);
    return files;
}

// The undo kind of a delete with a "PS" copy of the picture (or without).
int UndoKind(const DeleteChoices& choices, bool hasBackup)
{
    if (!hasBackup)
        return choices.deletePicture ? CFileUndoStore::kPicture : -1;
    if (choices.deletePicture && !choices.deleteBackup)
        return CFileUndoStore::kPictureMoveAside;
    if (choices.deletePicture)
        return CFileUndoStore::kPictureAndPsCopy;
    return choices.deleteBackup ? CFileUndoStore::kPsCopy : -1;
}

QStringList NamesIn(const QString& folder, const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        if (GetFileFolder(path) == folder)
            names << GetFileName(path);
    return names;
}

// Whether the file's bytes begin as a JPEG's do.
bool IsJpegFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == QByteArray("\xFF\xD8", 2);
}

} // namespace

bool DeletesSameTitle(const CPhotoList& list)
{
    return !list.ListsRawAsPictures();
}

StripOutcome StripPictureMetadata(const QString& path, bool stripExif, bool stripXmp,
                                  CUndoManager* edits, QString* why)
{
    if ((!stripExif && !stripXmp) || !platform::PathExists(path))
        return StripOutcome::NothingToStrip;
    const QString name = platform::DisplayName(GetFileName(path));
    const auto refuse = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("%1 %2，未修改").arg(name, reason);
        return StripOutcome::Refused;
    };
    // Only a JPEG's XMP is removed: in any other format it would stay, and
    // the user is told so rather than told it is gone.
    if (stripXmp && !IsJpegFile(path))
        return refuse(QStringLiteral("不是JPEG图片，无法删除XMP信息"));
    if (edits && edits->Push(path) == CUndoManager::kFailed)
        return StripOutcome::Failed;
    bool failed = false;
    bool stripped = false;
    if (stripExif) {
        CPicture picture(path);
        bool removed = false;
        const int status = picture.GetStatus() == CPicture::kLoaded
                               ? picture.StripMetadata(true, &removed)
                               : StatusGenericError;
        if (status == StatusPagesNotKept) {
            if (edits)
                edits->DropLast(path);
            return refuse(QStringLiteral("是多页TIFF图片，无法删除EXIF信息"));
        }
        failed = status != StatusOk;
        stripped = removed;
    }
    if (stripXmp) {
        bool none = false;
        if (RemoveXmpFromJpeg(path, &none))
            stripped = true;
        else if (!none)
            failed = true;
    }
    // The edit copy stays only for a file that changed.
    if (!stripped && edits)
        edits->DropLast(path);
    if (failed && why)
        *why = stripped ? QStringLiteral("%1 的部分信息未能删除").arg(name)
                        : QStringLiteral("%1 的信息未能删除，未修改").arg(name);
    if (!stripped && !failed && why)
        *why = QStringLiteral("%1 没有需要删除的信息，未修改").arg(name);
    return stripped ? StripOutcome::Stripped
           : failed ? StripOutcome::Failed
                    : StripOutcome::NothingToStrip;
}

bool JournalDeleteUnit(const QStringList& paths, const QString& interim)
{
    // Journalled before the first interim name exists: its folders, and what
    // the interim title stands for.
    for (const QString& path : paths)
        if (!platform::NoteWriteFolder(GetFileFolder(path)))
            return false;
    return platform::NoteInterimTitle(interim, GetFileTitle(paths.front()), paths);
}

DeleteOutcome DeleteFileUnit(const QStringList& paths, const platform::CKnownFile* picture)
{
    if (paths.size() <= 1)
        return DeleteFileUnit(paths, picture, QString());
    const QString interim = platform::InterimTitle(GetFileTitle(paths.front()));
    if (!JournalDeleteUnit(paths, interim))
        return DeleteOutcome::Failed;
    return DeleteFileUnit(paths, picture, interim);
}

DeleteOutcome DeleteFileUnit(const QStringList& paths, const platform::CKnownFile* picture,
                             const QString& interim)
{
    if (paths.isEmpty())
        return DeleteOutcome::Done;
    for (const QString& path : paths)
        CPictureLoader::WaitIdleShared(path);
    platform::KnownFileState state = platform::KnownFileState::Same;
    // One file goes in one step.
    if (paths.size() == 1) {
        if (picture)
            return platform::GatedUnlink(*picture, &state) ? DeleteOutcome::Done : OutcomeOf(state);
        return ::unlink(platform::EncodePath(paths.front()).constData()) == 0
                   ? DeleteOutcome::Done
                   : DeleteOutcome::Failed;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Renames to an interim name journal its folder first.
        const bool aside = i == 0 && picture
                               ? platform::GatedRename(*picture, AsideOf(paths[i], interim), &state)
                               : platform::MoveFile(paths[i], AsideOf(paths[i], interim), false);
        if (!aside) {
            PutBack(paths, interim, i);
            return i == 0 && state != platform::KnownFileState::Same ? OutcomeOf(state)
                                                                     : DeleteOutcome::Failed;
        }
    }
    if (!platform::NoteInterimGone(interim)) {
        PutBack(paths, interim, paths.size());
        return DeleteOutcome::Failed;
    }
    // The interim names are this step's own: each goes, and one that
    // cannot is left for the next start's recovery, which the journal tells.
    for (const QString& path : paths)
        ::unlink(platform::EncodePath(AsideOf(path, interim)).constData());
    return DeleteOutcome::Done;
}

DeleteOutcome DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                                 CFileUndoStore* undo, CUndoManager* edits,
                                 const platform::CKnownFile* seen, QString* why)
{
    const QString path = list.GetFilePath(index);
    if (path.isEmpty())
        return DeleteOutcome::Missing;
    const QString folder = list.GetFolder();
    const QString name = list.GetFileName(index);
    const QString shownName = platform::DisplayName(name);
    const auto tell = [&](DeleteOutcome outcome, const QString& line) {
        if (why)
            *why = line;
        return outcome;
    };
    const platform::CKnownFile picture = seen ? *seen : platform::CKnownFile::Of(path);
    // The files the choices name belong to the picture seen: nothing is done
    // for another file at its path, or for none.
    if (const platform::KnownFileState state = platform::CheckKnownFile(picture);
        state != platform::KnownFileState::Same)
        return tell(OutcomeOf(state), platform::KnownFileRefusal(picture, state));

    const QString backup = FindBackupFile(path);
    // A kept "PS" copy takes the deleted picture's place in one rename, so
    // the name is never empty between the two.
    const bool backupInPlace = choices.deletePicture && !choices.deleteBackup && !backup.isEmpty();
    QStringList unit;
    if (choices.deletePicture && !backupInPlace) {
        unit << path;
        const QString thumbnail = FindCompanionFile(path);
        if (!thumbnail.isEmpty())
            unit << thumbnail;
    }
    if (choices.deleteBackup && !backup.isEmpty())
        unit << backup;
    if (choices.deleteSameTitle)
        for (const QString& file : SameTitleFiles(path))
            if (!unit.contains(file))
                unit << file;

    const QString notDeleted = QStringLiteral("%1 未能删除，仍保留在原处").arg(shownName);
    const int kind = UndoKind(choices, !backup.isEmpty());
    if (kind >= 0 || !unit.isEmpty()) {
        // One undo step brings back everything that goes.
        const QStringList others = NamesIn(folder, unit.mid(unit.contains(path) ? 1 : 0));
        const bool backedUp = !undo || (kind >= 0 ? undo->BackupUnit(folder, name, kind, others)
                                                  : undo->BackupGroup(folder, others));
        if (!backedUp)
            return tell(DeleteOutcome::Failed, notDeleted);
        const auto dropUndo = [&] {
            if (undo)
                undo->DropNewest();
        };
        platform::KnownFileState state = platform::KnownFileState::Same;
        if (backupInPlace) {
            // What may fail comes first: the companions' journal is written
            // before the copy takes the picture's place, which is not taken back.
            const QString interim =
                unit.size() > 1 ? platform::InterimTitle(GetFileTitle(path)) : QString();
            if (!interim.isEmpty() && !JournalDeleteUnit(unit, interim)) {
                dropUndo();
                return tell(DeleteOutcome::Failed, notDeleted);
            }
            CPictureLoader::WaitIdleShared(path);
            if (!platform::GatedReplace(platform::CKnownFile::Of(backup), picture, &state)) {
                dropUndo();
                return state == platform::KnownFileState::Same
                           ? tell(DeleteOutcome::Failed, notDeleted)
                           : tell(OutcomeOf(state), platform::KnownFileRefusal(picture, state));
            }
            if (undo)
                undo->SetMovedAsideInNewest(platform::CKnownFile::Of(path));
            // The picture is gone and its undo step is its only copy: kept
            // whatever becomes of the companions, less those that stayed.
            if (DeleteFileUnit(unit, nullptr, interim) != DeleteOutcome::Done) {
                if (undo) {
                    QStringList stayed;
                    for (const QString& file : unit)
                        if (platform::PathExists(file))
                            stayed << file;
                    undo->ForgetInNewest(stayed);
                }
                return tell(DeleteOutcome::PartlyDone,
                            QStringLiteral("%1 已删除，但其附属文件未能删除").arg(shownName));
            }
        } else {
            const DeleteOutcome outcome =
                DeleteFileUnit(unit, unit.value(0) == path ? &picture : nullptr);
            if (outcome != DeleteOutcome::Done) {
                dropUndo();
                if (outcome == DeleteOutcome::Failed)
                    return tell(outcome, notDeleted);
                return tell(outcome, platform::KnownFileRefusal(
                                         picture, outcome == DeleteOutcome::Missing
                                                      ? platform::KnownFileState::Missing
                                                      : platform::KnownFileState::Changed));
            }
        }
    }
    const bool somethingWent = kind >= 0 || !unit.isEmpty();
    // The picture's file, or the copy in its place, loses what was asked.
    const bool stripAsked = (choices.stripExif || choices.stripXmp) && platform::PathExists(path);
    QString stripWhy;
    const StripOutcome strip = stripAsked ? StripPictureMetadata(path, choices.stripExif,
                                                                 choices.stripXmp, edits, &stripWhy)
                                          : StripOutcome::NothingToStrip;
    if (index <= list.GetCount() && !platform::PathExists(path))
        list.RemoveEntry(index);
    if (strip == StripOutcome::Stripped || (somethingWent && strip == StripOutcome::NothingToStrip))
        return DeleteOutcome::Done;
    // What was deleted stays deleted, and says so beside the strip's reason.
    if (somethingWent)
        return tell(DeleteOutcome::PartlyDone,
                    QStringLiteral("%1 已删除，但%2").arg(shownName, stripWhy));
    if (!stripAsked)
        return tell(DeleteOutcome::Unchanged,
                    QStringLiteral("%1 没有需要删除的信息，未修改").arg(shownName));
    return tell(strip == StripOutcome::Failed ? DeleteOutcome::Failed : DeleteOutcome::Unchanged,
                stripWhy);
}
