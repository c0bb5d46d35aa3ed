#pragma once

#include "platform/FolderWatcher.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// The folder tree of the main dialog: a root without a path, then the home
// folder, the picture folder, the desktop, the file-system root and the
// mounted volumes. A folder's sub-folders are read the first time it is
// expanded (the start folder's when the start's read-ahead has listed it);
// before that it shows an expand arrow only when it has some.
// Hidden folders (names starting with a dot) are left out, as a file manager
// leaves them out. The folders of the tree are watched: a sub-folder made,
// removed or renamed elsewhere shows at once, in the tree's order, and a
// folder's expand arrow follows its sub-folders.
class CFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles
    {
        PathRole = Qt::UserRole + 1,
    };

    explicit CFolderTreeModel(QObject* parent = nullptr);
    ~CFolderTreeModel() override;

    // Rebuilds the top level from the places of this machine.
    void Init();
    QModelIndex RootIndex() const;
    // The file-system path of a node; empty for the root.
    QString PathOf(const QModelIndex& index) const;
    // The deepest node on the way to the path, its ancestors filled; invalid
    // when no top-level place holds the path. exact tells whether it is the
    // node of the path itself.
    QModelIndex FindPath(const QString& path, bool* exact = nullptr);
    // Reads the sub-folders of a node now, unless done before.
    void Fill(const QModelIndex& index);
    // The folder a live update never takes out of the tree, nor any folder
    // holding it (the selected one: the owner tells the user when it is gone).
    void KeepPath(const QString& path);
    // The tree no longer follows the file system: its window is about to
    // close after a run that makes or moves thousands of names in the folders
    // it shows, and each of them would cost the run a notice to judge.
    void StopWatching();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Whether a folder not yet read has sub-folders, asked once.
    enum class Subfolders
    {
        Unknown,
        None,
        Some
    };
    struct Node
    {
        QString text;
        QString path;
        QString icon;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool filled = false;
        // Its sub-folders come from a listing still running elsewhere.
        bool awaiting = false;
        Subfolders subfolders = Subfolders::Unknown;
    };

    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(Node* node) const;
    void AddPlace(const QString& text, const QString& path, const QString& icon);
    void OnListed(const QString& folder);
    // Puts a child node for the name at its place in the order; the new node.
    Node* InsertChild(Node* parent, const QString& name);
    void RemoveChild(Node* parent, size_t row);
    void WatchNode(const Node* node);
    void UnwatchTree(const Node* node);
    bool IsKept(const Node* node) const;
    // The file system told of a change among the folder's sub-folders.
    void OnFolderChanged(const QString& folder);
    void UpdateNode(Node* node);

    std::unique_ptr<Node> m_root;
    QList<QPersistentModelIndex> m_awaiting;
    platform::CFolderWatcher m_watcher;
    // How many nodes show each watched folder.
    std::map<QString, int> m_watched;
    QString m_keptPath;
};
