/*
 * Answers look-ups about a folder from one cached listing. Each query goes through Update first,
 * which reuses the kept listing, takes one that was read ahead, or lists the folder itself. The
 * folder's stamp decides whether the kept listing still holds.
 */
#include "viewer/FolderCompanions.h"

#include "base/Extensions.h"
#include "browser/FolderEntries.h"
#include "platform/NativePath.h"

QString CFolderCompanions::CompanionExt(const QString& folder, const QString& title)
{
    Update(folder);
    return m_listing.companions.value(title);
}

bool CFolderCompanions::MayHoldBackups(const QString& folder)
{
    Update(folder);
    return m_listing.backupEntry;
}

void CFolderCompanions::Update(const QString& folder)
{
    FolderStamp before;
    const bool stamped = StampFolder(folder, before);
    if (m_kept && stamped && folder == m_folder && before == m_stamp)
        return;
    m_folder = folder;
    m_stamp = before;
    m_listing = {};
    // The start's read of the folder met them on its way.
    if (stamped && folder_read_ahead::TakeCompanions(folder, before, m_listing)) {
        m_kept = true;
        return;
    }
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        const QByteArrayView name = entry.NameBytes();
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0 || dot + 1 >= name.size()) {
            m_listing.Note(entry, -1, {}, false);
            return;
        }
        const QString ext = platform::DecodePath(name.sliced(dot + 1));
        m_listing.Note(entry, dot, ext, IsPictureExtension(ext));
    });
    // The stamp is taken again because a change during the listing could leave it incomplete;
    // without two equal stamps the next query lists anew.
    FolderStamp after;
    m_kept =
        stamped && StampFolder(folder, after) && after == before && !ChangedTooRecently(before);
}
