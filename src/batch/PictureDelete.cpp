#include "batch/PictureDelete.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/CompanionFiles.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "batch/PhotoFileOps.h"
#include "browser/PhotoList.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/UndoManager.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

bool BackedUp(CFileUndoStore* undo, const QString& folder, const QString& name, int kind)
{
    return !undo || undo->Backup(folder, name, kind);
}

void DeleteBackupCopy(const QString& backup)
{
    CPictureLoader::WaitIdleShared(backup);
    ::unlink(platform::EncodePath(backup).constData());
}

void DeletePictureAndBackup(const QString& path, const QString& backup, const QString& folder,
                            const QString& name, const DeleteChoices& choices, CFileUndoStore* undo)
{
    if (backup.isEmpty()) {
        if (choices.deletePicture && BackedUp(undo, folder, name, CFileUndoStore::kPicture))
            DeletePhotoFile(path, true);
        return;
    }
    if (choices.deletePicture && !choices.deleteBackup) {
        // The backup takes the picture's place in one rename, so the name is
        // never empty between the two.
        if (BackedUp(undo, folder, name, CFileUndoStore::kPictureMoveAside))
            MovePhotoFile(backup, path, false, nullptr, nullptr);
    } else if (choices.deleteBackup && !choices.deletePicture) {
        if (BackedUp(undo, folder, name, CFileUndoStore::kPsCopy))
            DeleteBackupCopy(backup);
    } else if (choices.deleteBackup && choices.deletePicture) {
        if (BackedUp(undo, folder, name, CFileUndoStore::kPictureAndPsCopy)) {
            DeleteBackupCopy(backup);
            DeletePhotoFile(path, true);
        }
    }
}

void StripMetadata(const QString& path, const DeleteChoices& choices, CUndoManager* edits)
{
    if (!choices.stripExif && !choices.stripXmp)
        return;
    if (!platform::PathExists(path))
        return;
    if (edits && edits->Push(path) == CUndoManager::kFailed)
        return;
    if (choices.stripExif) {
        CPicture picture(path);
        picture.StripMetadata(true);
    }
    if (choices.stripXmp)
        RemoveXmpFromJpeg(path);
    if (edits)
        edits->EndEdit(path, true);
}

void DeleteSameTitle(const QString& folder, const QString& title, const QString& ext,
                     CFileUndoStore* undo)
{
    const CFolderNames names(folder);
    for (const QString& name : names.FilesWithTitle(title)) {
        const QString other = GetFileExt(name).mid(1);
        // Only what a camera or an editor writes beside a picture goes with
        // it; any other file of the title is the user's own and stays.
        if (other.compare(ext, Qt::CaseInsensitive) == 0 || !IsKnownCompanionExtension(other))
            continue;
        if (BackedUp(undo, folder, name, CFileUndoStore::kPicture))
            DeletePhotoFile(names.PathOf(name), false);
    }
}

} // namespace

bool DeletesSameTitle(const CPhotoList& list)
{
    return !list.ListsRawAsPictures();
}

int DeletePictureFiles(CPhotoList& list, int index, const DeleteChoices& choices,
                       CFileUndoStore* undo, CUndoManager* edits)
{
    const QString path = list.GetFilePath(index);
    if (path.isEmpty())
        return list.GetCount() == 0 ? 2 : 1;
    const QString folder = list.GetFolder();
    const QString name = list.GetFileName(index);
    DeletePictureAndBackup(path, FindBackupFile(path), folder, name, choices, undo);
    StripMetadata(path, choices, edits);
    if (choices.deleteSameTitle)
        DeleteSameTitle(folder, list.GetBaseName(index), list.GetExt(index), undo);
    if (index > list.GetCount())
        return list.GetCount() == 0 ? 2 : 1;
    if (platform::PathExists(path))
        return 0;
    return list.RemoveEntry(index);
}
