#pragma once

#include <QString>

#include <vector>

// The JPEG pictures of a folder tree, from which the wallpaper draws one at random.
class CRandomPictureSet
{
public:
    // Empties the set and collects the folder tree, depth first.
    void Collect(const QString& folder);
    // A drawn path whose file exists, in up to 12 draws; false otherwise
    // (and for an empty set).
    bool PickRandom(QString& out) const;
    int GetCount() const { return static_cast<int>(m_paths.size()); }

private:
    void CollectFolder(const QString& folder, int depth);

    std::vector<QString> m_paths;
};
