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

} // namespace

bool DeletesSameTitle(const CPhotoList& list)
{
    return !list.ListsRawAsPictures();
}

StripOutcome StripPictureMetadata(const QString& path, bool stripExif, bool stripXmp,
                                  CUndoManager* edits)
{
    if ((!stripExif && !stripXmp) || !platform::PathExists(path))
        return StripOutcome::NothingToStrip;
    if (edits && edits->Push(path) == CUndoManager::kFailed)
        return StripOutcome::Failed;
    bool failed = false;
    bool stripped = false;
    if (stripExif) {
        CPicture picture(path);
        bool removed = false;
        failed = picture.GetStatus() != CPicture::kLoaded ||
                 picture.StripMetadata(true, &removed) != StatusOk;
        stripped = removed;
    }
    if (stripXmp) {
        bool none = false;
        if (RemoveXmpFromJpeg(path, &none))
            stripped = true;
        else if (!none)
            failed = true;
    }
    return failed     ? StripOutcome::Failed
           : stripped ? StripOutcome::Stripped
                      : StripOutcome::NothingToStrip;
}

DeleteOutcome DeleteFileUnit(const QStringList& paths, const platform::CKnownFile* picture)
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
    const QString title = GetFileTitle(paths.front());
    const QString interim = platform::InterimTitle(title);
    // Journalled before the first interim name exists: its folders, and what
    // the interim title stands for.
    for (const QString& path : paths)
        if (!platform::NoteWriteFolder(GetFileFolder(path)))
            return DeleteOutcome::Failed;
    if (!platform::NoteInterimTitle(interim, title, paths))
        return DeleteOutcome::Failed;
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
    for (const QString& path : paths)
        ::unlink(platform::EncodePath(AsideOf(path, interim)).constData());
    return DeleteOutcome::Done;
}

DeleteOutcome DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                                 CFileUndoStore* undo, CUndoManager* edits,
                                 const platform::CKnownFile* seen)
{
    const QString path = list.GetFilePath(index);
    if (path.isEmpty())
        return DeleteOutcome::Missing;
    const QString folder = list.GetFolder();
    const QString name = list.GetFileName(index);
    const platform::CKnownFile picture = seen ? *seen : platform::CKnownFile::Of(path);
    // The files the choices name belong to the picture seen: nothing is done
    // for another file at its path, or for none.
    if (const platform::KnownFileState state = platform::CheckKnownFile(picture);
        state != platform::KnownFileState::Same)
        return OutcomeOf(state);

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

    DeleteOutcome outcome = DeleteOutcome::Done;
    const int kind = UndoKind(choices, !backup.isEmpty());
    if (kind >= 0 || !unit.isEmpty()) {
        // One undo step brings back everything that goes.
        const QStringList others = NamesIn(folder, unit.mid(unit.contains(path) ? 1 : 0));
        const bool backedUp = !undo || (kind >= 0 ? undo->BackupUnit(folder, name, kind, others)
                                                  : undo->BackupGroup(folder, others));
        if (!backedUp)
            return DeleteOutcome::Failed;
        platform::KnownFileState state = platform::KnownFileState::Same;
        if (backupInPlace) {
            CPictureLoader::WaitIdleShared(path);
            if (!platform::GatedReplace(platform::CKnownFile::Of(backup), picture, &state))
                outcome = state == platform::KnownFileState::Same ? DeleteOutcome::Failed
                                                                  : OutcomeOf(state);
            else
                outcome = DeleteFileUnit(unit, nullptr);
        } else {
            outcome = DeleteFileUnit(unit, unit.value(0) == path ? &picture : nullptr);
        }
        if (outcome != DeleteOutcome::Done && undo)
            undo->DropNewest();
    }
    if (outcome != DeleteOutcome::Done)
        return outcome;
    if (StripPictureMetadata(path, choices.stripExif, choices.stripXmp, edits) ==
        StripOutcome::Failed)
        return DeleteOutcome::Failed;
    if (index <= list.GetCount() && !platform::PathExists(path))
        list.RemoveEntry(index);
    return DeleteOutcome::Done;
}
