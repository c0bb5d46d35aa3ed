#include "browser/FolderTreeModel.h"

#include "base/TextTrace.h"
#include "base/ThemeIcons.h"

#include "browser/FolderEntries.h"
#include "browser/ListedSubfolders.h"
#include "browser/PhotoList.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace {

// Mounts that hold no user files: kernel and run-time file systems.
bool IsSystemMount(const QStorageInfo& volume)
{
    const QString root = volume.rootPath();
    const QByteArray type = volume.fileSystemType();
    static const char* const kSystemTypes[] = {
        "tmpfs", "devtmpfs", "proc", "sysfs", "overlay", "squashfs", "cgroup", "cgroup2", "devpts"};
    for (const char* system : kSystemTypes) {
        if (type == system)
            return true;
    }
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot"}) {
        const QString p = QString::fromLatin1(prefix);
        if (root == p || root.startsWith(p + u'/'))
            return true;
    }
    return false;
}

bool IsHiddenName(const QString& name)
{
    return name.startsWith(u'.');
}

QStringList SubfolderNames(const QString& folder)
{
    QStringList names;
    // A folder the program has just listed in full (the start folder, the
    // folder of a picture being shown) is not read a second time.
    if (!listed_subfolders::Find(folder, names)) {
        ForEachSubfolderName(folder, [&](const QString& name) { names << name; });
    }
    names.removeIf(IsHiddenName);
    std::sort(names.begin(), names.end(), NaturalNameLess());
    return names;
}

// A folder's listing small enough to read in a few calls.
constexpr off_t kSmallListingBytes = 64 * 1024;
// The links of such a listing asked whether they lead to a folder.
constexpr int kLinksAsked = 16;

// Whether the folder has a sub-folder the tree would show, without reading
// all of a large folder where that can be helped.
bool HasSubfolders(const QString& folder)
{
    QStringList listed;
    if (listed_subfolders::Find(folder, listed))
        return std::any_of(listed.begin(), listed.end(),
                           [](const QString& name) { return !IsHiddenName(name); });
    struct stat info = {};
    if (::stat(platform::EncodePath(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Where the file system counts a folder's sub-folders in its links (two
    // plus one per sub-folder), two means none; only a link to a folder can
    // then be one, looked for in a listing that is quick to read, among its
    // first links. A folder of many pictures and no sub-folder is not read to
    // the end for it, nor a folder of many links to files (/usr/bin) asked
    // about each.
    const bool noRealSubfolder = info.st_nlink == 2;
    if (noRealSubfolder && info.st_size > kSmallListingBytes)
        return false;
    bool found = false;
    int linksAsked = 0;
    ForEachFolderEntryBytes(folder, [&](const CFolderEntry& entry) {
        if (noRealSubfolder && entry.IsTypeListed() && !entry.MayBeDirectory())
            return true;
        if (noRealSubfolder && ++linksAsked > kLinksAsked)
            return false;
        found = entry.NameBytes().front() != '.' && entry.IsDirectory();
        return !found;
    });
    return found;
}

QString TrimFolder(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    connect(&listed_subfolders::Notifier(), &CListingNotifier::Listed, this,
            &CFolderTreeModel::OnListed);
    // The notices come on the watcher's thread; the tree changes on its own.
    m_watcher.Start(
        [this](const QString& folder) {
            QMetaObject::invokeMethod(
                this, [this, folder] { OnFolderChanged(folder); }, Qt::QueuedConnection);
        },
        platform::CFolderWatcher::Names::Subfolders);
    Init();
}

CFolderTreeModel::~CFolderTreeModel()
{
    m_watcher.Stop();
}

void CFolderTreeModel::Init()
{
    beginResetModel();
    m_awaiting.clear();
    for (const auto& [folder, nodes] : m_watched)
        m_watcher.Unwatch(folder);
    m_watched.clear();
    m_root = std::make_unique<Node>();
    m_root->text = QStringLiteral("我的电脑");
    m_root->icon = QStringLiteral("computer");
    m_root->filled = true;
    const auto location = [](QStandardPaths::StandardLocation which) {
        return TrimFolder(QStandardPaths::writableLocation(which));
    };
    AddPlace(QStringLiteral("主文件夹"), location(QStandardPaths::HomeLocation),
             QStringLiteral("user-home"));
    AddPlace(QStringLiteral("图片"), location(QStandardPaths::PicturesLocation),
             QStringLiteral("folder-pictures"));
    AddPlace(QStringLiteral("桌面"), location(QStandardPaths::DesktopLocation),
             QStringLiteral("user-desktop"));
    AddPlace(QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("drive-harddisk"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isRoot() || IsSystemMount(volume))
            continue;
        const QString name = volume.displayName();
        AddPlace(name.isEmpty() ? volume.rootPath() : name, TrimFolder(volume.rootPath()),
                 QStringLiteral("drive-removable-media"));
    }
    endResetModel();
}

void CFolderTreeModel::AddPlace(const QString& text, const QString& path, const QString& icon)
{
    if (path.isEmpty() || !platform::IsFolder(path))
        return;
    for (const auto& place : m_root->children) {
        if (place->path == path)
            return;
    }
    auto node = std::make_unique<Node>();
    node->text = text;
    node->path = path;
    node->icon = icon;
    node->parent = m_root.get();
    WatchNode(node.get());
    m_root->children.push_back(std::move(node));
}

void CFolderTreeModel::WatchNode(const Node* node)
{
    if (node->path.isEmpty())
        return;
    int& nodes = m_watched[node->path];
    if (nodes++ == 0)
        m_watcher.Watch(node->path);
}

void CFolderTreeModel::UnwatchTree(const Node* node)
{
    for (const auto& child : node->children)
        UnwatchTree(child.get());
    const auto found = m_watched.find(node->path);
    if (found != m_watched.end() && --found->second == 0) {
        m_watcher.Unwatch(node->path);
        m_watched.erase(found);
    }
}

void CFolderTreeModel::KeepPath(const QString& path)
{
    m_keptPath = path;
}

void CFolderTreeModel::StopWatching()
{
    m_watcher.Stop();
}

bool CFolderTreeModel::IsKept(const Node* node) const
{
    return !m_keptPath.isEmpty() &&
           (m_keptPath == node->path || m_keptPath.startsWith(node->path + u'/'));
}

CFolderTreeModel::Node* CFolderTreeModel::InsertChild(Node* parent, const QString& name)
{
    // The order a fresh read gives (F5), wherever the folder came from.
    auto& children = parent->children;
    const auto place =
        std::upper_bound(children.begin(), children.end(), name,
                         [](const QString& text, const std::unique_ptr<Node>& child) {
                             return NaturalNameLess()(text, child->text);
                         });
    const int row = static_cast<int>(place - children.begin());
    beginInsertRows(IndexOf(parent), row, row);
    auto child = std::make_unique<Node>();
    child->text = name;
    child->path = JoinFolderPath(parent->path, name);
    child->parent = parent;
    Node* added = child.get();
    children.insert(children.begin() + row, std::move(child));
    WatchNode(added);
    endInsertRows();
    return added;
}

void CFolderTreeModel::RemoveChild(Node* parent, size_t row)
{
    beginRemoveRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
    UnwatchTree(parent->children[row].get());
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(row));
    endRemoveRows();
}

void CFolderTreeModel::OnFolderChanged(const QString& folder)
{
    std::vector<Node*> shown;
    const std::function<void(Node*)> find = [&](Node* node) {
        if (node->path == folder)
            shown.push_back(node);
        for (const auto& child : node->children)
            find(child.get());
    };
    find(m_root.get());
    // Two nodes of one folder (a place and the same folder further down)
    // follow it alike; neither holds the other.
    for (Node* node : shown)
        UpdateNode(node);
    // For tests that drive the program from outside: the notice has been taken.
    TraceText(QStringLiteral("folder tree ") + folder);
}

void CFolderTreeModel::UpdateNode(Node* node)
{
    if (node->awaiting)
        return;
    const QModelIndex index = IndexOf(node);
    if (!node->filled) {
        // Asked again when the tree next draws its expand arrow.
        node->subfolders = Subfolders::Unknown;
        Q_EMIT dataChanged(index, index);
        return;
    }
    const QStringList names = SubfolderNames(node->path);
    const bool hadChildren = !node->children.empty();
    for (size_t row = node->children.size(); row-- > 0;) {
        const Node* child = node->children[row].get();
        // A hidden folder shown on purpose stays while it is there.
        const bool stays = names.contains(child->text) ||
                           (IsHiddenName(child->text) && platform::IsFolder(child->path));
        if (!stays && !IsKept(child))
            RemoveChild(node, row);
    }
    for (const QString& name : names) {
        const bool listed = std::any_of(node->children.begin(), node->children.end(),
                                        [&](const auto& child) { return child->text == name; });
        if (!listed)
            InsertChild(node, name);
    }
    if (hadChildren != !node->children.empty())
        Q_EMIT dataChanged(index, index);
}

QModelIndex CFolderTreeModel::RootIndex() const
{
    return createIndex(0, 0, m_root.get());
}

CFolderTreeModel::Node* CFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex CFolderTreeModel::IndexOf(Node* node) const
{
    if (!node)
        return {};
    if (!node->parent)
        return RootIndex();
    const auto& siblings = node->parent->children;
    for (size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node)
            return createIndex(static_cast<int>(row), 0, node);
    }
    return {};
}

QString CFolderTreeModel::PathOf(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    return node ? node->path : QString();
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? RootIndex() : QModelIndex();
    const Node* node = NodeOf(parent);
    if (row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    if (!node || !node->parent)
        return {};
    return IndexOf(node->parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int CFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return platform::DisplayName(node->text);
    case Qt::EditRole:
        return node->text;
    case Qt::ToolTipRole:
        return platform::DisplayName(node->path);
    case PathRole:
        return node->path;
    case Qt::DecorationRole:
        return ThemeIcon(node->icon.isEmpty() ? QStringLiteral("folder") : node->icon,
                         QStringLiteral("folder"));
    default:
        return {};
    }
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const
{
    const Node* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only plain folders can be renamed in place, not the places themselves.
    if (node->parent && node->parent->parent)
        result |= Qt::ItemIsEditable;
    return result;
}

bool CFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    Node* node = NodeOf(parent);
    if (!node)
        return true;
    if (node->filled)
        return !node->children.empty();
    // Being listed elsewhere: known soon, not read here meanwhile.
    if (node->awaiting || listed_subfolders::IsPending(node->path))
        return true;
    // The expand arrow shows only where there is something to expand.
    if (node->subfolders == Subfolders::Unknown)
        node->subfolders = HasSubfolders(node->path) ? Subfolders::Some : Subfolders::None;
    return node->subfolders == Subfolders::Some;
}

bool CFolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = NodeOf(parent);
    return node && !node->filled && !node->awaiting;
}

void CFolderTreeModel::OnListed(const QString& folder)
{
    const QList<QPersistentModelIndex> awaiting = std::exchange(m_awaiting, {});
    for (const QPersistentModelIndex& index : awaiting) {
        Node* node = NodeOf(index);
        if (!node)
            continue;
        if (node->path != folder) {
            m_awaiting << index;
            continue;
        }
        node->awaiting = false;
        Fill(index);
    }
}

void CFolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Fill(parent);
}

void CFolderTreeModel::Fill(const QModelIndex& index)
{
    Node* node = NodeOf(index);
    if (!node || node->filled || node->awaiting)
        return;
    if (listed_subfolders::IsPending(node->path)) {
        // The start's read-ahead is listing the folder now: its sub-folders
        // are put in when it is done, neither waited for nor read twice.
        node->awaiting = true;
        m_awaiting << QPersistentModelIndex(index);
        return;
    }
    node->filled = true;
    const QStringList names = SubfolderNames(node->path);
    if (names.isEmpty() && node->children.empty()) {
        // The expand arrow goes away.
        Q_EMIT dataChanged(index, index);
        return;
    }
    if (!node->children.empty()) {
        // A folder asked for by its path came first: the others join it in order.
        UpdateNode(node);
        return;
    }
    beginInsertRows(index, 0, static_cast<int>(names.size()) - 1);
    for (const QString& name : names) {
        auto child = std::make_unique<Node>();
        child->text = name;
        child->path = JoinFolderPath(node->path, name);
        child->parent = node;
        WatchNode(child.get());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QModelIndex CFolderTreeModel::FindPath(const QString& wanted, bool* exact)
{
    if (exact)
        *exact = false;
    const QString path = TrimFolder(wanted);
    if (path.isEmpty())
        return {};
    // The place that holds the path most closely: a picture below the picture
    // folder is found there rather than below the home folder.
    Node* anchor = nullptr;
    for (const auto& place : m_root->children) {
        const QString& p = place->path;
        const bool holds = path == p || p == u"/" || path.startsWith(p + u'/');
        if (holds && (!anchor || p.size() > anchor->path.size()))
            anchor = place.get();
    }
    if (!anchor)
        return {};
    Node* node = anchor;
    const QString rest = anchor->path == u"/" ? path.mid(1) : path.mid(anchor->path.size() + 1);
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    int matched = 0;
    for (const QString& part : parts) {
        Fill(IndexOf(node));
        Node* next = nullptr;
        for (const auto& child : node->children) {
            if (child->text == part) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            // A hidden folder is not listed, but it is shown when asked for;
            // a folder made since the node was read is shown too.
            if (!platform::IsFolder(JoinFolderPath(node->path, part)))
                break;
            next = InsertChild(node, part);
        }
        node = next;
        ++matched;
    }
    if (exact)
        *exact = matched == parts.size();
    return IndexOf(node);
}
