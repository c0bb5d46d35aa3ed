/*
 * Keeps the folders gone through in a list with a cursor on the present one, as a browser does for
 * back and forward. Visit adds behind the cursor, and the Go methods move it. A separate set,
 * filled by MarkViewed, limits StepViewed to folders in which pictures were viewed.
 */
#include "browser/FolderHistory.h"

bool CFolderHistory::Visit(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Visiting the present folder again changes nothing, so the folders ahead of the cursor
    // survive.
    if (!m_folders.empty() && m_cursor < static_cast<int>(m_folders.size()) &&
        folder == m_folders[m_cursor])
        return false;
    // A visit after going back drops what lay ahead: A, B, C with the cursor on B becomes A, B, D.
    // That frees at least one place, so only a visit at the end has to drop the oldest folders to
    // stay within kMaxFolders.
    if (m_cursor + 1 < static_cast<int>(m_folders.size())) {
        m_folders.erase(m_folders.begin() + m_cursor + 1, m_folders.end());
    } else {
        while (static_cast<int>(m_folders.size()) >= kMaxFolders)
            m_folders.erase(m_folders.begin());
    }
    m_folders.push_back(folder);
    m_cursor = static_cast<int>(m_folders.size()) - 1;
    return true;
}

bool CFolderHistory::CanGoPrev() const
{
    return !m_folders.empty() && m_cursor < static_cast<int>(m_folders.size()) && m_cursor > 0;
}

bool CFolderHistory::CanGoNext() const
{
    return m_cursor + 1 < static_cast<int>(m_folders.size());
}

QString CFolderHistory::GoPrev()
{
    if (!CanGoPrev())
        return {};
    return m_folders[--m_cursor];
}

QString CFolderHistory::GoNext()
{
    if (!CanGoNext())
        return {};
    return m_folders[++m_cursor];
}

QString CFolderHistory::PeekPrev() const
{
    return CanGoPrev() ? m_folders[m_cursor - 1] : QString();
}

QString CFolderHistory::PeekNext() const
{
    return CanGoNext() ? m_folders[m_cursor + 1] : QString();
}

bool CFolderHistory::MarkViewed(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    m_viewed.insert(folder);
    return true;
}

QString CFolderHistory::StepViewed(const CExtensionSet& filter, int direction)
{
    if (direction < 0 ? !CanGoPrev() : !CanGoNext())
        return {};
    const int count = static_cast<int>(m_folders.size());
    for (int i = m_cursor + direction; i >= 0 && i < count; i += direction) {
        if (!m_viewed.count(m_folders[i]))
            continue;
        // The set is asked first because this loads the folder's list.
        CPhotoList list;
        list.SetExtensionFilter(filter);
        list.WatchFolder(m_folders[i]);
        if (list.Load()) {
            // The cursor moves only on success; a search that finds nothing leaves it in place,
            // and folders passed over stay in the history.
            m_cursor = i;
            return m_folders[i];
        }
    }
    return {};
}

QString CFolderHistory::GoPrevViewedFolder(const CExtensionSet& filter)
{
    return StepViewed(filter, -1);
}

QString CFolderHistory::GoNextViewedFolder(const CExtensionSet& filter)
{
    return StepViewed(filter, 1);
}
