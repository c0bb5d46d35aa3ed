#pragma once

#include <QString>

#include <map>
#include <vector>

// For each of the last 30 folders, the picture last shown there, so that
// reopening a folder comes back to it. Kept in the profile as
// "HistroyPhoto%i", least recent first.
class CPhotoHistory
{
public:
    static constexpr int kMaxFolders = 30;

    // Loads the profile values.
    CPhotoHistory();
    // Saves the profile values.
    virtual ~CPhotoHistory();

    bool Remember(const QString& folder, const QString& title, const QString& ext);
    bool Set(const QString& folder, const QString& fileName);
    // The remembered file name of the folder (its exact path), or empty.
    QString GetLastPhoto(const QString& folder) const;
    void Save() const;

    int GetCount() const { return static_cast<int>(m_order.size()); }

private:
    struct Entry
    {
        // The folder as it was given: the file system tells letter case
        // apart, so the saved path must keep it to be found again.
        QString folder;
        QString fileName;
    };

    std::vector<QString> m_order;
    std::map<QString, Entry> m_lastPhoto;
};
