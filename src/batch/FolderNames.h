#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <map>
#include <memory>

// The entries of one folder, read once and kept up to date by the renames a
// job makes through it, so that a job over a thousand pictures reads the
// folder once instead of once for every name it probes. Names are found by
// their title's exact bytes and their extension without regard to case, as a
// picture's companions are: "B.jpg" and "b.jpg" are two files. The disk is
// still the judge: every rename refuses to replace a file that appeared
// meanwhile.
class CFolderNames
{
public:
    // Reads the folder; an unreadable folder gives an empty set.
    explicit CFolderNames(const QString& folder);
    ~CFolderNames();
    CFolderNames(const CFolderNames&) = delete;
    CFolderNames& operator=(const CFolderNames&) = delete;

    const QString& Folder() const { return m_folder; }
    QString PathOf(const QString& name) const;

    // What the listing saw under the exact name: the file's device and inode,
    // and whether it was a regular file. All unknown (zero, false) for a
    // name the job added, and on a file system whose listing may give other
    // inode numbers than its files have (overlays, network and user-space
    // file systems).
    struct Listed
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool regular = false;
    };
    Listed ListedAs(const QString& name) const;

    // The entry's name as it is on disk: the exact name, else one whose
    // extension differs in case. Empty when none.
    QString Find(const QString& name) const;
    bool Contains(const QString& name) const { return !Find(name).isEmpty(); }
    // Whether some entry other than except (exact name) is found for name.
    bool ContainsOther(const QString& name, const QString& except) const;
    // Whether some entry's name begins with prefix, by its exact characters.
    bool HasPrefix(const QString& prefix) const;
    // The files (not folders) whose title, the name before its last dot,
    // equals title by its exact characters; in name order.
    QStringList FilesWithTitle(const QString& title) const;
    // Every file name (not folders).
    QStringList Files() const;
    // Whether a file of title that the job did not put there would be taken
    // for a companion of a picture of that title with the extension ext
    // (with or without its dot; BelongsWithPicture): the title is not free
    // for that picture then. The job's own files are the pictures it named
    // already (a camera RAW file and its JPEG take one title in turn). A
    // copy of that picture's name left in "PS" counts as a caption left
    // beside it does: the picture would take it for its unedited original.
    bool HoldsCompanionOf(const QString& title, const QString& ext);
    // The name a new picture named name takes here, which the job then holds:
    // name itself while no file has it and its title is free of other files
    // that would be taken for its companions, else the first such "title-n".
    QString TakeFreeName(const QString& name);

    // The folder's "PS" sub-folder of backup copies (that exact name), read
    // on first use; null when there is none.
    CFolderNames* Backups();
    // The name in Backups() of the backup copy of the picture called name,
    // as ChooseBackupName picks it; empty when it has none.
    QString BackupOf(const QString& name);

    // A rename, a new file or a removal made by the job.
    void Add(const QString& name, bool folder = false);
    void Remove(const QString& name);
    void Rename(const QString& from, const QString& to);

private:
    struct Entry
    {
        QString name;
        bool folder = false;
        bool byJob = false;
        quint64 inode = 0;
        bool regular = false;
    };
    // Whether "PS" holds a copy named name (its extension in any case) that
    // the job did not put there.
    bool HoldsLeftBackup(const QString& name);
    void InsertListed(const QString& name, bool folder, quint64 inode, bool regular);
    // The folded names in QString's order; a lookup compares a view of a
    // name folded where it stands (FoldedKey), without making a string.
    struct NameLess
    {
        using is_transparent = void;
        // By code unit, as QString orders them, inline: a walk down the
        // tree compares at every level, and names mostly differ within
        // their first characters, so a call for each would cost more than
        // the comparison.
        bool operator()(QStringView a, QStringView b) const noexcept
        {
            return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                                b.utf16() + b.size());
        }
    };
    // Case-folded name -> the entries that fold to it.
    using Entries = std::multimap<QString, Entry, NameLess>;
    void Erase(Entries::iterator entry);
    Entries m_entries;
    // The entry Add made last (end() when none or gone).
    Entries::iterator m_lastAdded = m_entries.end();
    QString m_folder;
    // The folder's device where its listing's inode numbers are its files'.
    quint64 m_device = 0;
    bool m_backupsRead = false;
    std::unique_ptr<CFolderNames> m_backups;
};

// The name as the lookups compare it.
QString FoldName(const QString& name);
