/*
 * Keeps at most twenty folders in two lists, the recent ones with the newest last and the
 * favourites, and stores them as numbered profile values. One set of keys covers both lists, so
 * whatever adds or drops a folder must change the set and its list together. Load replaces
 * everything from the profile, Remember and ToggleFavourite move folders within and between the
 * lists, and changes reach the profile only through Save.
 */
#include "browser/HistoryList.h"

#include "platform/NativePath.h"
#include "platform/Profile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString ValueName(int i)
{
    return QStringLiteral("HistroyTree%1").arg(i);
}

} // namespace

int FindFolder(const std::vector<QString>& folders, const QString& path)
{
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i] == path)
            return static_cast<int>(i);
    }
    return -1;
}

// Ends the path with a slash, so that "P/x" and "P/x/" share one key. The lists keep the path as
// given, and FindFolder compares that exact text.
QString CHistoryList::KeyOf(const QString& path)
{
    // "P/x" and "P/X" are two folders, each with an entry of its own.
    QString key = path;
    if (!key.endsWith(u'/'))
        key += u'/';
    return key;
}

void CHistoryList::Clear()
{
    m_known.clear();
    m_recent.clear();
    m_favourites.clear();
}

bool CHistoryList::AddKnown(const QString& path, bool favourite)
{
    if (!m_known.insert(KeyOf(path)).second)
        return false;
    (favourite ? m_favourites : m_recent).push_back(path);
    return true;
}

void CHistoryList::Load()
{
    Clear();
    for (int i = 0; i < kLimit; ++i) {
        QString value = CProfile::GetString(ValueName(i));
        const bool favourite = value.startsWith(u'+');
        if (favourite)
            value.remove(0, 1);
        if (value.isEmpty() || !platform::PathExists(value))
            continue;
        // Of a folder stored twice the first value counts; as Save writes favourites first, that
        // is the favourite.
        AddKnown(value, favourite);
    }
}

void CHistoryList::LoadFrom(const CHistoryList& source)
{
    Clear();
    for (const QString& path : source.m_favourites)
        AddKnown(path, true);
    for (const QString& path : source.m_recent)
        AddKnown(path, false);
}

void CHistoryList::Save() const
{
    QList<std::pair<QString, QString>> values;
    for (const QString& path : m_favourites)
        values.append({ValueName(static_cast<int>(values.size())), u'+' + path});
    for (const QString& path : m_recent)
        values.append({ValueName(static_cast<int>(values.size())), path});
    values.resize(std::min<qsizetype>(values.size(), kLimit));
    // Unused numbers are blanked, or a removed folder would come back from its old value: 3
    // folders fill 0 to 2, and 3 to 19 become empty.
    while (values.size() < kLimit)
        values.append({ValueName(static_cast<int>(values.size())), QString()});
    CProfile::WriteStrings(values);
}

CHistoryList::RememberResult CHistoryList::Remember(const QString& path, QString* dropped)
{
    if (path.isEmpty())
        return kKept;
    if (!m_fontFolder.isEmpty() && path == m_fontFolder)
        return kKept;
    const QString key = KeyOf(path);
    if (m_known.count(key)) {
        // A favourite is known but absent from this list, so the index is -1 and nothing moves; a
        // recent folder goes to the end as the newest.
        const int index = FindFolder(m_recent, path);
        if (index >= 0) {
            const QString kept = m_recent[index];
            m_recent.erase(m_recent.begin() + index);
            m_recent.push_back(kept);
        }
        return kKept;
    }
    if (static_cast<int>(m_favourites.size()) >= kLimit)
        return kKept;
    RememberResult result = kAdded;
    if (static_cast<int>(m_known.size()) >= kLimit && !m_recent.empty()) {
        if (dropped)
            *dropped = m_recent.front();
        // The key is built from the list's front, so it must go before that entry does.
        m_known.erase(KeyOf(m_recent.front()));
        m_recent.erase(m_recent.begin());
        result = kReplaced;
    }
    m_known.insert(key);
    m_recent.push_back(path);
    return result;
}

bool CHistoryList::RemoveRecent(const QString& path)
{
    const int index = FindFolder(m_recent, path);
    if (index < 0)
        return false;
    m_known.erase(KeyOf(m_recent[index]));
    m_recent.erase(m_recent.begin() + index);
    return true;
}

CHistoryList::ToggleResult CHistoryList::ToggleFavourite(const QString& path)
{
    const int favourite = FindFolder(m_favourites, path);
    if (favourite >= 0) {
        // The key set stays as it is in both directions, since the folder only changes lists. A
        // former favourite becomes the newest recent folder.
        m_recent.push_back(m_favourites[favourite]);
        m_favourites.erase(m_favourites.begin() + favourite);
        return kToggled;
    }
    const int recent = FindFolder(m_recent, path);
    if (recent < 0)
        return kNotFound;
    // Favourites stop at 19 of the 20 places, which leaves one for Remember to fill with a recent
    // folder.
    if (static_cast<int>(m_favourites.size()) >= kLimit - 1)
        return kFavouritesFull;
    m_favourites.push_back(m_recent[recent]);
    m_recent.erase(m_recent.begin() + recent);
    return kToggled;
}

bool CHistoryList::IsFavourite(const QString& path) const
{
    return FindFolder(m_favourites, path) >= 0;
}

bool CHistoryList::IsKnown(const QString& path) const
{
    return m_known.count(KeyOf(path)) != 0;
}
