#include "batch/CompanionFiles.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "batch/PictureDelete.h"

#include <QDir>

bool IsKnownCompanionExtension(const QString& ext)
{
    static const QStringList kKnown = {QStringLiteral("xmp"), QStringLiteral("thm"),
                                       QStringLiteral("wav")};
    return IsRawExtension(ext) || kKnown.contains(ext, Qt::CaseInsensitive);
}

CompanionFiles FindCompanionFiles(const QString& picturePath)
{
    CompanionFiles found;
    const QString folder = GetFileFolder(picturePath);
    const QString own = GetFileExt(picturePath);
    const CFolderNames names(folder);
    for (const QString& name : names.FilesWithTitle(GetFileTitle(picturePath))) {
        if (!own.isEmpty() && name.endsWith(own, Qt::CaseInsensitive))
            continue;
        const QString ext = GetFileExt(name).mid(1);
        (IsKnownCompanionExtension(ext) ? found.known : found.others) << name;
    }
    return found;
}

bool DeleteCompanions(const QString& folder, const QStringList& names, CFileUndoStore& undo,
                      QStringList* deletedExts, QStringList* failed, const QString& owner)
{
    if (names.isEmpty() || !undo.BackupGroup(folder, names, owner))
        return false;
    QStringList paths;
    for (const QString& name : names)
        paths << QDir(folder).filePath(name);
    // All of them or none: a kill halfway leaves no part of the group.
    if (DeleteFileUnit(paths, nullptr) != DeleteOutcome::Done) {
        undo.DropNewest();
        if (failed)
            *failed << names;
        return true;
    }
    if (deletedExts)
        for (const QString& name : names)
            *deletedExts << GetFileExt(name).mid(1);
    return true;
}
