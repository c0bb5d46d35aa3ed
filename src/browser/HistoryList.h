#pragma once

#include <QString>

#include <set>
#include <vector>

// The lists behind the history and favourites tree: the folders opened
// lately, oldest first, and the favourites, in the order they were made;
// together at most kLimit folders. Kept in the profile as "HistroyTree%i",
// favourites first with a leading "+".
class CHistoryList
{
public:
    static constexpr int kLimit = 20;

    enum RememberResult
    {
        kAdded = 0,    // a new folder: a node is added
        kReplaced = 1, // a new folder, and the oldest recent folder dropped out
        kKept = 2,     // nothing to add (known, the font folder, or no room)
    };
    enum ToggleResult
    {
        kToggled,
        kFavouritesFull,
        kNotFound,
    };

    // Reads the profile; folders that no longer exist are dropped.
    void Load();
    // Takes over another list's folders (no existence test).
    void LoadFrom(const CHistoryList& source);
    void Save() const;

    // Records a folder the user opened or chose; dropped receives the folder
    // that made room for it (kReplaced).
    RememberResult Remember(const QString& path, QString* dropped = nullptr);
    // Removes a recent folder; false for a favourite or an unknown folder.
    bool RemoveRecent(const QString& path);
    ToggleResult ToggleFavourite(const QString& path);
    bool IsFavourite(const QString& path) const;
    bool IsKnown(const QString& path) const;

    const std::vector<QString>& Recent() const { return m_recent; }
    const std::vector<QString>& Favourites() const { return m_favourites; }
    // The font folder is never recorded.
    void SetFontFolder(const QString& folder) { m_fontFolder = folder; }

private:
    static QString KeyOf(const QString& path);
    void Clear();
    bool AddKnown(const QString& path, bool favourite);

    QString m_fontFolder;
    std::set<QString> m_known;
    std::vector<QString> m_recent;
    std::vector<QString> m_favourites;
};

// Index of the folder in a list, by its exact path; -1 when absent.
int FindFolder(const std::vector<QString>& folders, const QString& path);
