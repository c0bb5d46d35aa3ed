/*
 * Maps each folder to the picture last shown in it and keeps the folders in order of use, dropping
 * the least recent beyond thirty. The constructor reads the profile through Set and the destructor
 * saves, oldest first, so reading the values back in sequence restores the order. Each folder in
 * the order list must have its map entry, which Save relies on.
 */
#include "browser/PhotoHistory.h"

#include "browser/PhotoList.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"

#include <QFileInfo>

namespace {

QString ValueName(int i)
{
    return QStringLiteral("HistroyPhoto%1").arg(i);
}

} // namespace

CPhotoHistory::CPhotoHistory()
{
    for (int i = 0; i < kMaxFolders; ++i) {
        const QString path = CProfile::GetString(ValueName(i));
        if (path.isEmpty() || !platform::PathExists(path))
            continue;
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            continue;
        // The root keeps its slash: "/a.jpg" gives the folder "/" and the name "a.jpg", while
        // "/p/a.jpg" gives "/p".
        const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        Set(folder, path.mid(slash + 1));
    }
}

CPhotoHistory::~CPhotoHistory()
{
    Save();
}

bool CPhotoHistory::Remember(const QString& folder, const QString& title, const QString& ext)
{
    // The joined name holds at least the dot, so only an empty folder is refused.
    return Set(folder, title + u'.' + ext);
}

bool CPhotoHistory::Set(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return false;
    // "P/x" and "P/X" are two folders, each with its own last picture.
    const QString& key = folder;
    // A known folder leaves its old place before the limit is tested: with 30 kept, setting one of
    // them again counts 29 and pushes no other out.
    if (m_lastPhoto.count(key)) {
        const auto it = std::find(m_order.begin(), m_order.end(), key);
        if (it != m_order.end())
            m_order.erase(it);
    }
    if (static_cast<int>(m_order.size()) >= kMaxFolders) {
        m_lastPhoto.erase(m_order.front());
        m_order.erase(m_order.begin());
    }
    m_order.push_back(key);
    m_lastPhoto[key] = Entry{folder, fileName};
    return true;
}

QString CPhotoHistory::GetLastPhoto(const QString& folder) const
{
    const auto it = m_lastPhoto.find(folder);
    return it == m_lastPhoto.end() ? QString() : it->second.fileName;
}

void CPhotoHistory::Save() const
{
    for (int i = 0; i < kMaxFolders; ++i) {
        QString value;
        if (i < static_cast<int>(m_order.size())) {
            const Entry& entry = m_lastPhoto.at(m_order[i]);
            value = JoinFolderPath(entry.folder, entry.fileName);
        }
        // Numbers past the last folder are written empty, so that no older value is loaded again.
        CProfile::WriteString(ValueName(i), value);
    }
}
