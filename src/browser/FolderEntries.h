#pragma once

#include "platform/NativePath.h"

#include <QByteArrayView>
#include <QString>

#include <type_traits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// One entry of a folder walk: its name as the file system holds it and what
// the folder's listing tells of its type. A type the listing leaves unknown
// (some file systems do) is asked of the file itself.
class CFolderEntry
{
public:
    CFolderEntry(int folder, const char* name, unsigned char type)
        : m_folder(folder), m_name(name), m_type(type)
    {}

    QByteArrayView NameBytes() const { return QByteArrayView(m_name); }
    // A link counts as what it points to.
    bool IsDirectory() const { return Type(true) == DT_DIR; }
    bool IsRegularFile() const { return Type(true) == DT_REG; }
    bool IsSymlink() const { return Type(false) == DT_LNK; }
    // False when the listing left the type unknown (asking costs a call).
    bool IsTypeListed() const { return m_type != DT_UNKNOWN; }
    // A folder, or a link that may lead to one, by the listing alone.
    bool MayBeDirectory() const { return m_type == DT_DIR || m_type == DT_LNK; }

private:
    unsigned char Type(bool followLink) const
    {
        if (m_type != DT_UNKNOWN && !(followLink && m_type == DT_LNK))
            return m_type;
        struct stat info = {};
        if (::fstatat(m_folder, m_name, &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
            return DT_UNKNOWN;
        if (S_ISDIR(info.st_mode))
            return DT_DIR;
        if (S_ISREG(info.st_mode))
            return DT_REG;
        return S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
    }

    int m_folder;
    const char* m_name;
    unsigned char m_type;
};

// Calls visit(entry) for each entry of the folder but "." and "..", in the
// order the file system gives; a folder that cannot be read has no entries,
// and a read error midway ends the walk with what was seen. A visitor that
// returns false ends the walk there. No name is decoded: a folder of 100,000
// files is walked without a string or a path object per entry.
template <typename Visitor> void ForEachFolderEntryBytes(const QString& folder, Visitor visit)
{
    DIR* dir = ::opendir(platform::EncodePath(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const CFolderEntry entry(fd, name, e->d_type);
        if constexpr (std::is_same_v<decltype(visit(entry)), bool>) {
            if (!visit(entry))
                break;
        } else {
            visit(entry);
        }
    }
    ::closedir(dir);
}

// The same with each name decoded: visit(name, entry).
template <typename Visitor> void ForEachFolderEntry(const QString& folder, Visitor visit)
{
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        const QString name = platform::DecodePath(entry.NameBytes());
        if constexpr (std::is_same_v<decltype(visit(name, entry)), bool>)
            return visit(name, entry);
        else
            visit(name, entry);
    });
}

// Calls visit(name) for each sub-folder of the folder (a link to a folder
// counts as one).
template <typename Visitor> void ForEachSubfolderName(const QString& folder, Visitor visit)
{
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        if (entry.IsDirectory())
            visit(platform::DecodePath(entry.NameBytes()));
    });
}
