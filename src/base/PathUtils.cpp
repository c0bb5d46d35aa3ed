/*
 * Cuts path texts at their last slash and last dot, finds the files that belong to a picture, and
 * answers questions about size, time, removable media and icons. The cutting functions work on the
 * text alone; the Find functions build a candidate path from them and then look into the folder.
 * The fonts folder and the icon tables are shared by the whole process, each behind its own mutex.
 * An icon index stays valid once handed out, because the tables only grow.
 */
#include "base/PathUtils.h"

#include "base/Extensions.h"
#include "base/TextUtils.h"
#include "base/ThemeIcons.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A path cut as the system's path splitter cuts it, as positions in it: the
// name begins after the last slash (the folder before it keeps its slashes)
// and its extension at the last dot of the name (none: the path's end). Each
// part is made only when asked for: a move of thousands of pictures asks for
// a dozen of them each.
struct PathParts
{
    explicit PathParts(const QString& path)
        : path(path), name(path.lastIndexOf(QLatin1Char('/')) + 1), dot(ExtensionAt(path, name))
    {}

    QString Dir() const { return path.left(name); }
    QString Title() const { return path.mid(name, dot - name); }
    // With its dot; null when the name has none.
    QString Ext() const { return dot == path.size() ? QString() : path.mid(dot); }

    static qsizetype ExtensionAt(const QString& path, qsizetype name)
    {
        // The search starts at the name, so a dot in a folder does not count: "/p.x/a" has no
        // extension. For "/p/a.b.jpg" the name begins at 3, its last dot is 3 further on, and dot
        // becomes 6.
        const qsizetype dot = QStringView(path).mid(name).lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? path.size() : name + dot;
    }

    // Held by reference, so the text must outlive the object and stay unchanged while parts are
    // taken. The name is declared ahead of the dot because the dot is computed from it, and
    // members are initialised in this order.
    const QString& path;
    const qsizetype name;
    const qsizetype dot;
};

// Trailing slashes off, except for the root itself.
QString TrimTrailingSlashes(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString JoinPath(const QString& folder, const QString& name)
{
    // A bare name stays relative; adding the slash here would move it to the root.
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

QString GetFileFolder(const QString& path)
{
    return TrimTrailingSlashes(PathParts(path).Dir());
}

QString GetFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetFileTitle(const QString& path)
{
    return PathParts(path).Title();
}

QString GetFileExt(const QString& path)
{
    return PathParts(path).Ext();
}

QString GetParentFolder(const QString& path)
{
    const QString trimmed = TrimTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // The root has to give an empty text rather than itself, or a walk upwards such as the one in
    // IsOnRemovableMedia could go round on "/" for ever.
    if (slash < 0 || trimmed == QLatin1String("/"))
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

QString GetPathLastPart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetLastFolderName(const QString& path)
{
    return GetPathLastPart(TrimTrailingSlashes(path));
}

QString GetBackupPath(const QString& path)
{
    return JoinPath(GetFileFolder(path), QStringLiteral("PS/") + GetFileName(path));
}

QString GetCompanionPath(const QString& path)
{
    const QString ext = GetFileExt(path);
    if (ext.compare(QLatin1String(".crw"), Qt::CaseInsensitive) != 0 &&
        ext.compare(QLatin1String(".cr2"), Qt::CaseInsensitive) != 0)
        return {};
    // Both accepted extensions have three characters after the dot, so the dot and the title
    // remain: "/p/x.CR2" gives "/p/x.thm".
    return path.chopped(3) + QStringLiteral("thm");
}

QString FindBackupFile(const QString& path)
{
    // The program writes "PS"; a "ps" beside it is a folder of the user's.
    const QString folder = GetFileFolder(path);
    const QString psFolder = JoinPath(folder, QStringLiteral("PS"));
    const QString name = GetFileName(path);
    if (name.isEmpty())
        return {};
    // An exact match is settled without listing the folder.
    if (platform::PathExists(JoinPath(psFolder, name)))
        return JoinPath(psFolder, name);
    QStringList matches;
    for (const QString& entry : platform::FolderEntryNames(psFolder)) {
        if (platform::SameNameExtNoCase(entry, name))
            matches << entry;
    }
    // The callback looks in the picture's own folder, not in "PS": an entry spelled exactly like a
    // neighbouring picture belongs to that neighbour.
    const QString chosen = ChooseBackupName(name, matches, [&](const QString& other) {
        return platform::PathExists(JoinPath(folder, other));
    });
    return chosen.isEmpty() ? QString() : JoinPath(psFolder, chosen);
}

QString ChooseBackupName(const QString& name, QStringList psMatches,
                         const std::function<bool(const QString& name)>& folderHas)
{
    if (psMatches.contains(name))
        return name;
    // Sorted so that the choice does not depend on the order in which the folder lists its
    // entries.
    std::sort(psMatches.begin(), psMatches.end());
    for (const QString& match : psMatches) {
        if (platform::SameNameExtNoCase(match, name) && !folderHas(match))
            return match;
    }
    return {};
}

QString FindCompanionFile(const QString& path)
{
    const QString companion = GetCompanionPath(path);
    if (companion.isEmpty())
        return {};
    const QString name = platform::FindNameExtNoCase(GetFileFolder(path), GetFileName(companion));
    return name.isEmpty() ? QString() : JoinPath(GetFileFolder(path), name);
}

bool SplitFolderAndName(const QString& path, QString& folder, QString& name)
{
    // The folder is written before the name is cut, so it must not be the same string as the path.
    folder = GetFileFolder(path);
    name = GetFileName(path);
    return true;
}

bool SplitTitleAndExt(const QString& path, QString& title, QString& ext)
{
    const PathParts parts(path);
    title = parts.Title();
    // Drops the dot; a name without an extension and one ending in a bare dot both give an empty
    // text.
    ext = parts.Ext().mid(1);
    return true;
}

bool SplitViewablePath(const QString& path, QString& folder, QString& title, QString& ext)
{
    const PathParts parts(path);
    folder = TrimTrailingSlashes(parts.Dir());
    title = parts.Title();
    ext = parts.Ext().mid(1);
    if (ext.isEmpty())
        return false;
    return IsPictureExtension(ext) || IsRawExtension(ext) || IsFontExtension(ext);
}

QString GetFontsFolder()
{
    static std::mutex mutex;
    static QString cache;
    std::lock_guard lock(mutex);
    // An empty location is not kept, so the next call asks again. The lock is held until the
    // returned copy is made.
    if (cache.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!data.isEmpty())
            cache = JoinPath(data, QStringLiteral("fonts"));
    }
    return cache;
}

std::uint64_t GetFileLength(const QString& path)
{
    platform::FileAttributeData data;
    return platform::GetFileAttributesEx(path, &data) ? data.size : 0;
}

bool GetFileWriteTime(const QString& path, platform::FileTime* out)
{
    platform::FileAttributeData data;
    platform::GetFileAttributesEx(path, &data);
    if (out)
        *out = data.lastWriteTime;
    return true;
}

namespace {

// Whether the block device behind a mounted file system can be taken out.
bool IsRemovableDevice(const QByteArray& device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QString name = QString::fromLocal8Bit(device.mid(5));
    if (name.startsWith(QLatin1String("sr")))
        return true;
    // A partition's own folder has no "removable"; its disk's has.
    const QString sys = QStringLiteral("/sys/class/block/") + name;
    // The entry under /sys/class/block is a link, and ".." is resolved from its target: for "sdb1"
    // the second path reaches the folder of the disk "sdb". The first file that opens decides.
    const QString files[] = {sys + QStringLiteral("/removable"),
                             sys + QStringLiteral("/../removable")};
    for (const QString& file : files) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            return f.read(1) == "1";
    }
    return false;
}

} // namespace

bool IsOnRemovableMedia(const QString& path)
{
    if (path.isEmpty() || FileExists(path))
        return false;
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QString existing = absolute;
    // Climbs to the nearest folder that still exists; the climb ends at the latest when
    // GetParentFolder returns an empty text for the root.
    while (!existing.isEmpty() && !FileExists(existing))
        existing = GetParentFolder(existing);
    if (existing.isEmpty())
        return false;
    const QStorageInfo volume(existing);
    // The nearest existing folder is itself a mount point, so the volume is still there and its
    // device alone decides, even under /media.
    if (volume.isValid() && volume.rootPath() == existing)
        return IsRemovableDevice(volume.device());
    // Desktops mount discs and sticks in folders of their own under these
    // and remove the folder when the medium goes.
    for (const QString& root : {QStringLiteral("/media/"), QStringLiteral("/run/media/")}) {
        if (absolute.startsWith(root))
            return true;
    }
    // Here the nearest folder lies deeper inside a volume. The root file system is ruled out,
    // since a path missing from it merely does not exist.
    return volume.isValid() && volume.rootPath() != QLatin1String("/") &&
           IsRemovableDevice(volume.device());
}

COleDateTime FileTimeToOleDate(platform::FileTime time)
{
    return COleDateTime::FromQDateTime(platform::FileTimeToQDateTime(time));
}

QString FormatFileSize(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1BYTE").arg(bytes);
    // One decimal of a single-precision quotient, as the size texts always had.
    float size = static_cast<float>(bytes) / 1024.0f;
    // The limits are tested on the byte count, not on the rounded quotient: 1536 gives "1.5K",
    // 1048575 gives "1024.0K" and 1048576 gives "1.0M".
    if (bytes < 0x100000)
        return QString::asprintf("%.1fK", static_cast<double>(size));
    size /= 1024.0f;
    if (bytes < 0x40000000)
        return QString::asprintf("%.1fM", static_cast<double>(size));
    size /= 1024.0f;
    return QString::asprintf("%.1fG", static_cast<double>(size));
}

// ---------------------------------------------------------------------------
// Icons

namespace {

// The two lists run in parallel: an index from byExtension is valid in both, so they must grow
// together. The mutex covers all three containers.
struct IconCache
{
    std::mutex mutex;
    std::map<QString, int> byExtension;
    // Theme icon names; index 0 is the generic file icon.
    std::vector<QString> names{QStringLiteral("text-x-generic")};
    std::vector<QString> fallbacks{QStringLiteral("text-x-generic")};
};

IconCache& Icons()
{
    static IconCache cache;
    return cache;
}

} // namespace

int GetFileIconIndex(const QString& path)
{
    QString title, ext;
    SplitTitleAndExt(path, title, ext);
    IconCache& cache = Icons();
    {
        std::lock_guard lock(cache.mutex);
        const auto found = cache.byExtension.find(ext);
        if (found != cache.byExtension.end())
            return found->second;
    }
    // The type is looked up with the lock released, as this may read the file and would hold up
    // other threads.
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    std::lock_guard lock(cache.mutex);
    const auto known = std::find(cache.names.begin(), cache.names.end(), type.iconName());
    // When the icon name is new, this is the old length of the list, which is just where the push
    // below puts it. Extensions with the same icon name share one index.
    int index = static_cast<int>(known - cache.names.begin());
    if (known == cache.names.end()) {
        cache.names.push_back(type.iconName());
        cache.fallbacks.push_back(type.genericIconName());
    }
    // Another thread may have entered the extension meanwhile; the first stays.
    return cache.byExtension.emplace(ext, index).first->second;
}

int GetCachedIconIndex(const QString& ext)
{
    IconCache& cache = Icons();
    std::lock_guard lock(cache.mutex);
    // The 0 entered here stays: a later GetFileIconIndex finds the extension known and returns 0
    // without looking at the file.
    return cache.byExtension.emplace(ext, 0).first->second;
}

QIcon GetIconAt(int index)
{
    QString name, fallback;
    {
        IconCache& cache = Icons();
        std::lock_guard lock(cache.mutex);
        if (index < 0 || static_cast<size_t>(index) >= cache.names.size())
            index = 0;
        // Copied under the lock, because another thread adding a name may move the list's storage;
        // the icon itself is loaded after the lock is released.
        name = cache.names[static_cast<size_t>(index)];
        fallback = cache.fallbacks[static_cast<size_t>(index)];
    }
    QIcon icon = ThemeIcon(name, fallback);
    return icon.isNull() ? ThemeIcon(QStringLiteral("text-x-generic")) : icon;
}
