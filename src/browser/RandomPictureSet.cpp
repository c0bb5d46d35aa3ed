#include "browser/RandomPictureSet.h"

#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <random>
#include <system_error>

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
    if (depth > kMaxDepth)
        return;
    std::error_code error;
    std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const QString name = QFile::decodeName(it->path().filename().native().c_str());
        const QString path = JoinFolderPath(folder, name);
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (!it->is_symlink(typeError))
                CollectFolder(path, depth + 1);
            continue;
        }
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && IsJpegFileName(name.mid(dot + 1)))
            m_paths.push_back(path);
    }
}

bool CRandomPictureSet::PickRandom(QString& out) const
{
    if (m_paths.empty())
        return false;
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> draw(0, m_paths.size() - 1);
    for (int i = 0; i < 12; ++i) {
        const QString& path = m_paths[draw(generator)];
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            out = path;
            return true;
        }
    }
    return false;
}
