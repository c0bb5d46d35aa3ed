/*
 * Decides which files beside a picture belong to it, judging by shared title and extension, and
 * deletes such a group with undo. The choice is made in one place, from a folder listing and the
 * road the picture takes (delete, move or copy); the path-based functions build a fresh listing
 * and ask it for one road. Deletion is a separate step that takes names the caller has settled on,
 * and backs them up before any file goes.
 */
#include "batch/CompanionFiles.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "batch/PictureDelete.h"

#include <QDir>

#include <algorithm>

bool IsKnownCompanionExtension(const QString& ext)
{
    // Without the dot, so callers strip it with mid(1); "XMP" matches too.
    static const QStringList kKnown = {QStringLiteral("xmp"), QStringLiteral("thm"),
                                       QStringLiteral("wav")};
    return IsRawExtension(ext) || kKnown.contains(ext, Qt::CaseInsensitive);
}

CompanionFiles CompanionsOfPicture(const CFolderNames& names, const QString& name,
                                   CompanionRoad road, const QStringList& goingAlong)
{
    CompanionFiles found;
    const QString own = GetFileExt(name).mid(1);
    const bool raw = IsRawExtension(own);
    const QString thumbnailName = GetCompanionPath(name);
    const QString thumbnail = thumbnailName.isEmpty() ? QString() : names.Find(thumbnailName);
    const QStringList files = names.FilesWithTitle(GetFileTitle(name));
    // A camera RAW file shares nothing: the sidecar of the pair is the other picture's.
    const QStringList twins = TwinsOfPicture(names, name);
    // A twin that stays behind keeps the shared files. Moving a.jpg beside a.png leaves a.xmp in
    // place; with a.png in goingAlong, a.xmp goes too.
    const bool twin =
        road != CompanionRoad::Copy &&
        std::any_of(twins.begin(), twins.end(), [&](const QString& f) {
            return !goingAlong.contains(f) && !IsRawExtension(QStringView(GetFileExt(f)).mid(1));
        });
    for (const QString& other : files) {
        const QString ext = GetFileExt(other).mid(1);
        // Tested before the twin rule, so the thumbnail follows its picture on every road.
        if (other == thumbnail) {
            found.known << other;
            continue;
        }
        // This also passes over the picture itself.
        if (ext.compare(own, Qt::CaseInsensitive) == 0)
            continue;
        if (road == CompanionRoad::Delete) {
            // The twin itself is the user's to name; what it shares stays with it.
            if (!twin || IsPictureExtension(ext))
                (IsKnownCompanionExtension(ext) ? found.known : found.others) << other;
            continue;
        }
        // On the move and copy roads others stays empty, and a camera RAW file takes only its
        // thumbnail.
        if (!twin && !raw && !IsPictureExtension(ext) && !IsRawExtension(ext))
            found.known << other;
    }
    return found;
}

QStringList TwinsOfPicture(const CFolderNames& names, const QString& name)
{
    QStringList twins;
    for (const QString& other : names.FilesWithTitle(GetFileTitle(name))) {
        const QString ext = GetFileExt(other).mid(1);
        // The comparison is case-sensitive: name must be spelled as the listing has it to be left
        // out.
        if (other != name && (IsPictureExtension(ext) || IsRawExtension(ext)))
            twins << other;
    }
    return twins;
}

CompanionFiles FindCompanionFiles(const QString& picturePath)
{
    const CFolderNames names(GetFileFolder(picturePath));
    return CompanionsOfPicture(names, GetFileName(picturePath), CompanionRoad::Delete);
}

// The results are relative to the picture's folder, the backup copy under "PS/".
QStringList ReplacedWithPicture(const QString& path)
{
    CFolderNames names(GetFileFolder(path));
    QStringList replaced = CompanionsOfPicture(names, GetFileName(path), CompanionRoad::Move).known;
    const QString copy = names.BackupOf(GetFileName(path));
    if (!copy.isEmpty())
        replaced << QStringLiteral("PS/") + copy;
    return replaced;
}

// False means that no deletion was tried: no names, or no undo backup. True does not mean deleted;
// the caller has to look at failed, which then receives the whole group.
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
        // The group backed up above is still the newest entry, so this drops exactly that one.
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
