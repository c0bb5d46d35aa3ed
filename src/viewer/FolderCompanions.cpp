#include "viewer/FolderCompanions.h"

#include "base/Extensions.h"
#include "browser/FolderEntries.h"
#include "platform/NativePath.h"

QString CFolderCompanions::CompanionExt(const QString& folder, const QString& title)
{
    Update(folder);
    return m_companions.value(title);
}

bool CFolderCompanions::MayHoldBackups(const QString& folder)
{
    Update(folder);
    return m_backupEntry;
}

void CFolderCompanions::Update(const QString& folder)
{
    FolderStamp before;
    const bool stamped = StampFolder(folder, before);
    if (m_kept && stamped && folder == m_folder && before == m_stamp)
        return;
    m_folder = folder;
    m_stamp = before;
    m_companions.clear();
    m_backupEntry = false;
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        const QByteArrayView name = entry.NameBytes();
        // The backup folder is "PS" exactly: a folder "ps" holds no copies.
        if (name == QByteArrayView("PS"))
            m_backupEntry = true;
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0 || dot + 1 >= name.size())
            return;
        const QString ext = platform::DecodePath(name.sliced(dot + 1));
        if (IsPictureExtension(ext) || !entry.IsRegularFile())
            return;
        const QString title = platform::DecodePath(name.first(dot));
        if (!m_companions.contains(title))
            m_companions.insert(title, ext);
    });
    FolderStamp after;
    m_kept =
        stamped && StampFolder(folder, after) && after == before && !ChangedTooRecently(before);
}
