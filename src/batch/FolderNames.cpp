#include "batch/FolderNames.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"

#include <QFile>

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// An ASCII name folded into out (as long as the name), without the Unicode
// tables; false, out part-written, when the name holds any other character.
bool FoldAscii(QStringView name, char16_t* out)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return false;
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    return true;
}

// A name folded as FoldName folds it, for one lookup: a short ASCII name
// (almost every name) in a buffer of its own, without a string made; any
// other through FoldName. suffix, when set, is put after it.
class FoldedKey
{
public:
    explicit FoldedKey(const QString& name, char16_t suffix = 0)
    {
        const qsizetype size = name.size() + (suffix ? 1 : 0);
        if (size <= qsizetype(std::size(m_buffer)) && FoldAscii(name, m_buffer)) {
            if (suffix)
                m_buffer[name.size()] = suffix;
            m_view = QStringView(m_buffer, size);
            return;
        }
        m_spill = FoldName(name);
        if (suffix)
            m_spill += QChar(suffix);
        m_view = m_spill;
    }
    FoldedKey(const FoldedKey&) = delete;
    FoldedKey& operator=(const FoldedKey&) = delete;

    QStringView View() const { return m_view; }

private:
    char16_t m_buffer[128];
    QString m_spill;
    QStringView m_view;
};

// Whether the folder's listing gives each file's own inode number: so on the
// local file systems a picture folder lives on; an overlay may list another
// layer's numbers, and a network or user-space file system numbers of its own.
bool ListsFilesInodes(int folder)
{
    struct statfs fs
    {
    };
    if (::fstatfs(folder, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

QString FoldName(const QString& name)
{
    // Most names are plain ASCII.
    QString folded(name.size(), Qt::Uninitialized);
    if (!FoldAscii(name, reinterpret_cast<char16_t*>(folded.data())))
        return name.toCaseFolded();
    return folded;
}

CFolderNames::CFolderNames(const QString& folder) : m_folder(folder)
{
    // The folder as GetFileFolder gives it, so that a path's folder finds it.
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
    DIR* dir = ::opendir(platform::EncodePath(m_folder).constData());
    if (!dir)
        return;
    struct stat listed
    {
    };
    if (ListsFilesInodes(::dirfd(dir)) && ::fstat(::dirfd(dir), &listed) == 0)
        m_device = quint64(listed.st_dev);
    while (const dirent* e = ::readdir(dir)) {
        const QString name = platform::DecodePath(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Another run's interim and temporary names are no files to act on;
        // this process's own runs keep theirs up to date themselves.
        if (platform::IsWorkName(name) && !platform::IsOwnInterimOrTempName(name))
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st
            {
            };
            isFolder = ::stat(platform::EncodePath(PathOf(name)).constData(), &st) == 0 &&
                       S_ISDIR(st.st_mode);
        }
        InsertListed(name, isFolder, m_device != 0 ? quint64(e->d_ino) : 0, e->d_type == DT_REG);
    }
    ::closedir(dir);
}

CFolderNames::Listed CFolderNames::ListedAs(const QString& name) const
{
    const auto [first, last] = m_entries.equal_range(FoldedKey(name).View());
    for (auto it = first; it != last; ++it) {
        const Entry& entry = it->second;
        if (entry.name == name && !entry.byJob && entry.inode != 0)
            return {m_device, entry.inode, entry.regular};
    }
    return {};
}

CFolderNames::~CFolderNames() = default;

QString CFolderNames::PathOf(const QString& name) const
{
    if (m_folder.endsWith(QLatin1Char('/')))
        return m_folder + name;
    return m_folder + QLatin1Char('/') + name;
}

QString CFolderNames::Find(const QString& name) const
{
    const auto [first, last] = m_entries.equal_range(FoldedKey(name).View());
    QString found;
    for (auto it = first; it != last; ++it) {
        if (it->second.name == name)
            return name;
        if (found.isEmpty() && platform::SameNameExtNoCase(it->second.name, name))
            found = it->second.name;
    }
    return found;
}

bool CFolderNames::ContainsOther(const QString& name, const QString& except) const
{
    const auto [first, last] = m_entries.equal_range(FoldedKey(name).View());
    for (auto it = first; it != last; ++it) {
        if (it->second.name != except && platform::SameNameExtNoCase(it->second.name, name))
            return true;
    }
    return false;
}

bool CFolderNames::HasPrefix(const QString& prefix) const
{
    const FoldedKey folded(prefix);
    for (auto it = m_entries.lower_bound(folded.View());
         it != m_entries.end() && it->first.startsWith(folded.View()); ++it) {
        if (it->second.name.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList CFolderNames::FilesWithTitle(const QString& title) const
{
    const FoldedKey key(title, u'.');
    const QStringView folded = key.View();
    QStringList names;
    for (auto it = m_entries.lower_bound(folded);
         it != m_entries.end() && it->first.startsWith(folded); ++it) {
        // "a.b.wav" has the title "a.b", not "a".
        // The title by its exact bytes ("A.xmp" is no file of "a.jpg"); the
        // extension in any case.
        if (!it->second.folder && it->first.indexOf(QLatin1Char('.'), folded.size()) < 0 &&
            it->second.name.startsWith(title + QLatin1Char('.')))
            names << it->second.name;
    }
    return names;
}

bool CFolderNames::HoldsCompanionOf(const QString& title, const QString& ext)
{
    if (HoldsLeftBackup(title + u'.' + QStringView(ext).mid(ext.startsWith(u'.') ? 1 : 0)))
        return true;
    const FoldedKey key(title, u'.');
    const QStringView folded = key.View();
    for (auto it = m_entries.lower_bound(folded);
         it != m_entries.end() && it->first.startsWith(folded); ++it) {
        const Entry& entry = it->second;
        if (entry.byJob || entry.folder ||
            it->first.indexOf(QLatin1Char('.'), folded.size()) >= 0 ||
            !entry.name.startsWith(title + QLatin1Char('.')))
            continue;
        if (BelongsWithPicture(QStringView(ext).mid(ext.startsWith(u'.') ? 1 : 0),
                               QStringView(entry.name).mid(folded.size())))
            return true;
    }
    return false;
}

bool CFolderNames::HoldsLeftBackup(const QString& name)
{
    const CFolderNames* backups = Backups();
    if (!backups)
        return false;
    const auto [first, last] = backups->m_entries.equal_range(FoldedKey(name).View());
    for (auto it = first; it != last; ++it) {
        if (!it->second.byJob && !it->second.folder &&
            platform::SameNameExtNoCase(it->second.name, name))
            return true;
    }
    return false;
}

QString CFolderNames::TakeFreeName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString taken = title;
    for (int n = 1; (Contains(taken + ext) || HoldsCompanionOf(taken, ext)) && n < 100000; ++n)
        taken = title + QLatin1Char('-') + QString::number(n);
    Add(taken + ext);
    return taken + ext;
}

QStringList CFolderNames::Files() const
{
    QStringList names;
    for (const auto& [folded, entry] : m_entries) {
        if (!entry.folder)
            names << entry.name;
    }
    return names;
}

CFolderNames* CFolderNames::Backups()
{
    if (!m_backupsRead) {
        m_backupsRead = true;
        // The program writes "PS"; a "ps" beside it is a folder of the user's.
        const QString name = QStringLiteral("PS");
        const auto [first, last] = m_entries.equal_range(FoldedKey(name).View());
        for (auto it = first; it != last && !m_backups; ++it) {
            if (it->second.folder && it->second.name == name)
                m_backups = std::make_unique<CFolderNames>(PathOf(name));
        }
    }
    return m_backups.get();
}

QString CFolderNames::BackupOf(const QString& name)
{
    const CFolderNames* backups = Backups();
    if (!backups)
        return {};
    QStringList matches;
    const auto [first, last] = backups->m_entries.equal_range(FoldedKey(name).View());
    for (auto it = first; it != last; ++it) {
        if (platform::SameNameExtNoCase(it->second.name, name))
            matches << it->second.name;
    }
    return ChooseBackupName(name, matches,
                            [this](const QString& other) { return Find(other) == other; });
}

void CFolderNames::Add(const QString& name, bool folder)
{
    // A job adds its names mostly in order (a folder's pictures one after
    // another, each picture's files by extension): each goes in right after
    // the one added before at no cost of a search, else where it belongs.
    // The last entry's successor is the end: no walk up the tree to find it.
    QString folded = FoldName(name);
    const auto hint = m_lastAdded == m_entries.end() || m_lastAdded == std::prev(m_entries.end())
                          ? m_entries.end()
                          : std::next(m_lastAdded);
    m_lastAdded = m_entries.emplace_hint(hint, std::move(folded), Entry{name, folder, true});
}

void CFolderNames::Erase(Entries::iterator entry)
{
    if (entry == m_lastAdded)
        m_lastAdded = m_entries.end();
    m_entries.erase(entry);
}

void CFolderNames::InsertListed(const QString& name, bool folder, quint64 inode, bool regular)
{
    m_entries.emplace(FoldName(name), Entry{name, folder, false, inode, regular});
}

void CFolderNames::Remove(const QString& name)
{
    const auto [first, last] = m_entries.equal_range(FoldedKey(name).View());
    for (auto it = first; it != last; ++it) {
        if (it->second.name == name) {
            Erase(it);
            return;
        }
    }
}

void CFolderNames::Rename(const QString& from, const QString& to)
{
    bool folder = false;
    const auto [first, last] = m_entries.equal_range(FoldedKey(from).View());
    for (auto it = first; it != last; ++it) {
        if (it->second.name == from) {
            folder = it->second.folder;
            Erase(it);
            break;
        }
    }
    Add(to, folder);
}
