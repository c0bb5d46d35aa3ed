#pragma once

#include "browser/ui/FolderTreeCtrl.h"

class CFolderTreeModel;

// The folder tree of this machine's places (home, pictures, desktop, the
// file-system root, mounted volumes), read lazily as nodes are expanded.
class CShellTreeCtrl : public CFolderTreeCtrl
{
    Q_OBJECT

public:
    explicit CShellTreeCtrl(QWidget* parent = nullptr);

    void Init();
    // Rebuilds the tree, selects the folder selected before and returns the
    // path selected afterwards.
    QString Refresh();
    // Selects the parent of the selected node; false at a top node.
    bool SelectParent();
    bool GetSelectedPath(QString& path) const override;
    bool SelectPath(const QString& path) override;
    CFolderTreeModel* Model() const { return m_model; }
    // The folder menu at a point of the tree (our own, not the desktop's).
    void ShowFolderMenu(const QPoint& position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    CFolderTreeModel* m_model;
};
