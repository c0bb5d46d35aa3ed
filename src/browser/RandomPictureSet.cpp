/*
 * Gathers the JPEG paths of a folder tree once, then picks from that list at random, testing each
 * drawn path because files may vanish after Collect.
 */
#include "browser/RandomPictureSet.h"

#include "browser/FolderEntries.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QFileInfo>

#include <random>

namespace {

// Deep enough for any real picture tree, short of a loop through links.
constexpr int kMaxDepth = 64;

} // namespace

void CRandomPictureSet::Collect(const QString& folder)
{
    m_paths.clear();
    CollectFolder(folder, 0);
}

void CRandomPictureSet::CollectFolder(const QString& folder, int depth)
{
    // The starting folder has depth 0, so folders 64 levels below it are still read.
    if (depth > kMaxDepth)
        return;
    ForEachFolderEntry(folder, [&](const QString& name, const CFolderEntry& entry) {
        const QString path = JoinFolderPath(folder, name);
        if (entry.IsDirectory()) {
            if (!entry.IsSymlink())
                CollectFolder(path, depth + 1);
            return;
        }
        const qsizetype dot = name.lastIndexOf(u'.');
        // Without a dot, dot is -1 and mid(0) would test the whole name as an extension.
        if (dot >= 0 && IsJpegFileName(name.mid(dot + 1)))
            m_paths.push_back(path);
    });
}

bool CRandomPictureSet::PickRandom(QString& out) const
{
    if (m_paths.empty())
        return false;
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> draw(0, m_paths.size() - 1);
    // Draws may repeat, so false can come back while some listed file still exists; out is then
    // left unchanged.
    for (int i = 0; i < 12; ++i) {
        const QString& path = m_paths[draw(generator)];
        if (!path.isEmpty() && platform::PathExists(path)) {
            out = path;
            return true;
        }
    }
    return false;
}
