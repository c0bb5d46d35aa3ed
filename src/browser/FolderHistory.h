#pragma once

#include "browser/PhotoList.h"

#include <QString>

#include <set>
#include <vector>

// The back-and-forward history of the folders browsed in this run, with a
// cursor on the current one, as in a web browser; beside it the folders in
// which pictures were actually shown.
class CFolderHistory
{
public:
    static constexpr int kMaxFolders = 33;

    virtual ~CFolderHistory() = default;

    // Records a newly opened folder; false when nothing was recorded (empty,
    // or the folder at the cursor, compared without case).
    bool Visit(const QString& folder);
    bool CanGoPrev() const;
    bool CanGoNext() const;
    QString GoPrev();
    QString GoNext();
    QString PeekPrev() const;
    QString PeekNext() const;
    bool MarkViewed(const QString& folder);
    // Steps to the nearest earlier / later viewed folder that still holds
    // pictures of the filter; empty (cursor unchanged) when there is none.
    QString GoPrevViewedFolder(const CExtensionSet& filter);
    QString GoNextViewedFolder(const CExtensionSet& filter);

    // Tests and tooltips.
    const std::vector<QString>& GetFolders() const { return m_folders; }
    // Position of the cursor; the count when the history is empty.
    int GetCursor() const { return m_cursor; }

private:
    QString StepViewed(const CExtensionSet& filter, int direction);

    std::vector<QString> m_folders;
    int m_cursor = 0;
    std::set<QString> m_viewed;
};
