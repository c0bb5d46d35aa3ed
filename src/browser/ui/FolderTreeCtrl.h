#pragma once

#include <QString>
#include <QTreeView>

// The base of the program's folder trees: F2 renames the selected folder on
// disk in place, Esc ends the edit, and every tree can tell and show the
// path of a node.
class CFolderTreeCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CFolderTreeCtrl(QWidget* parent = nullptr);

    // The file-system path of the selected node; false when nothing is selected.
    virtual bool GetSelectedPath(QString& path) const = 0;
    // Shows and selects the node of a path.
    virtual bool SelectPath(const QString& path) = 0;
    bool IsEditingLabel() const;
    // Ends an in-place edit typed as newName: renames the selected folder.
    // False (and a beep) when the name is refused or the rename fails.
    bool EndLabelEdit(const QString& newName);
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

Q_SIGNALS:
    // The selected folder changed (empty for a node without a path).
    void SelectedPathChanged(const QString& path);
    // A folder was renamed on disk; the owner rebuilds its trees.
    void FolderRenamed(const QString& newPath);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The node that F2 never renames (the first top-level node).
    bool IsTopNode(const QModelIndex& index) const;
};
