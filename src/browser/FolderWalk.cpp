#include "browser/FolderWalk.h"

#include "base/PathUtils.h"
#include "browser/FolderEntries.h"

#include <QFile>

namespace {

// Calls the visitor with the full path of each sub-folder of the folder.
template <typename Visitor> void ForEachSubfolder(const QString& folder, Visitor visit)
{
    ForEachSubfolderName(folder,
                         [&](const QString& name) { visit(JoinFolderPath(folder, name)); });
}

bool HoldsJpegFiles(const QString& folder)
{
    return !ScanFolderFiles(folder, nullptr, nullptr).empty();
}

} // namespace

CFolderSet ListSubfolders(const QString& path, bool ofParent)
{
    CFolderSet folders;
    const QString folder = ofParent ? GetParentFolder(path) : path;
    if (folder.isEmpty())
        return folders;
    ForEachSubfolder(folder, [&](const QString& sub) { folders.insert(sub); });
    return folders;
}

void CollectSubfolders(const QString& folder, CFolderSet& folders)
{
    ForEachSubfolder(folder, [&](const QString& sub) {
        // A symbolic link may point back up the tree: descend only once per path.
        if (!folders.insert(sub).second)
            return;
        if (!QFileInfo(sub).isSymLink())
            CollectSubfolders(sub, folders);
    });
}

QString GetNextPictureFolder(const QString& folder)
{
    bool met = false;
    for (const QString& sibling : ListSubfolders(folder, true)) {
        if (!met) {
            met = sibling.compare(folder, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (HoldsJpegFiles(sibling))
            return sibling;
    }
    return {};
}

QString GetPrevPictureFolder(const QString& folder)
{
    QString last;
    for (const QString& sibling : ListSubfolders(folder, true)) {
        if (sibling.compare(folder, Qt::CaseInsensitive) == 0)
            return last;
        if (HoldsJpegFiles(sibling))
            last = sibling;
    }
    return {};
}
