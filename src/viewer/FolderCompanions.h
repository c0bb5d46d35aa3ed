#pragma once

#include "browser/ListedSubfolders.h"
#include "browser/PhotoList.h"

#include <QString>

// What the viewer's tags need of the other files of the shown picture's
// folder, from one listing kept while the folder stays as it was listed: a
// folder of 100,000 files is not listed again for every picture shown in it.
class CFolderCompanions
{
public:
    // The extension of the title's companion in the folder: the first file
    // of the listing named title + "." + one extension that is no picture
    // (a RAW file, a side-car), matched by the names' bytes; empty when none.
    QString CompanionExt(const QString& folder, const QString& title);
    // False when no entry of the folder is named "PS" in any case, so that
    // no picture of it can have a backup copy.
    bool MayHoldBackups(const QString& folder);

private:
    // Lists the folder unless the listing kept is of it as it is now.
    void Update(const QString& folder);

    QString m_folder;
    FolderStamp m_stamp;
    // A listing of a folder changed within the file system clock's tick
    // could miss a later change that keeps the stamp: it serves one look-up.
    bool m_kept = false;
    CCompanionListing m_listing;
};
