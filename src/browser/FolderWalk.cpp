#include "browser/FolderWalk.h"

#include "base/PathUtils.h"
#include "browser/FolderEntries.h"
#include "platform/NativePath.h"

#include <QFile>

#include <deque>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

// Calls the visitor with the full path of each sub-folder of the folder.
template <typename Visitor> void ForEachSubfolder(const QString& folder, Visitor visit)
{
    ForEachSubfolderName(folder, [&](const QString& name) { visit(JoinFolderPath(folder, name)); });
}

// A folder as the file system knows it, whatever path or link leads there.
using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> IdentityOf(const QString& folder)
{
    struct stat info;
    if (::stat(platform::EncodePath(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

// Walks a folder tree into a set of paths, entering each folder once. Linked
// folders are entered after every real one, so a folder inside the tree is
// listed under its own path and a link to it (or to an ancestor) is listed
// but not entered again.
class SubfolderWalk
{
public:
    explicit SubfolderWalk(CFolderSet& folders) : m_folders(folders) {}

    void Run(const QString& root)
    {
        Enter(root);
        while (!m_links.empty()) {
            const QString link = m_links.front();
            m_links.pop_front();
            Enter(link);
        }
    }

private:
    void Enter(const QString& folder)
    {
        const std::optional<FolderId> id = IdentityOf(folder);
        if (!id || !m_walked.insert(*id).second)
            return;
        ForEachSubfolder(folder, [&](const QString& sub) {
            m_folders.insert(sub);
            if (platform::IsSymLink(sub))
                m_links.push_back(sub);
            else
                Enter(sub);
        });
    }

    CFolderSet& m_folders;
    std::set<FolderId> m_walked;
    std::deque<QString> m_links;
};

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
    SubfolderWalk(folders).Run(folder);
}

QString GetNextPictureFolder(const QString& folder)
{
    bool met = false;
    for (const QString& sibling : ListSubfolders(folder, true)) {
        if (!met) {
            met = sibling == folder;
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
        if (sibling == folder)
            return last;
        if (HoldsJpegFiles(sibling))
            last = sibling;
    }
    return {};
}
