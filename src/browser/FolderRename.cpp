/*
 * Moves a folder to a typed name inside its own parent, with an empty path as the one answer to
 * every refusal, from a bad name to a failed move.
 */
#include "browser/FolderRename.h"

#include "base/PathUtils.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"

#include <QFileInfo>

bool IsValidFolderName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QString RenameFolder(const QString& folder, const QString& newName)
{
    if (!IsValidFolderName(newName) || folder.isEmpty() || folder == u"/")
        return {};
    const QString parent = GetParentFolder(folder);
    if (parent.isEmpty())
        return {};
    const QString target = JoinFolderPath(parent, newName);
    // A name equal to the current one is a refusal too.
    if (target == folder || !platform::IsFolder(folder))
        return {};
    if (!platform::MoveFile(folder, target, false))
        return {};
    return target;
}
