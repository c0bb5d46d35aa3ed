#pragma once

#include "browser/HistoryList.h"
#include "browser/ui/FolderTreeCtrl.h"

class QStandardItem;
class QStandardItemModel;

// The folders opened lately, favourites ("[收藏] ") first, under a "我的电脑"
// node, with a node for the installed fonts above it. The main dialog's tree
// keeps its lists in the profile; a tree built from another copies its lists
// and has no font node and no menu.
class CHistoryTreeCtrl : public CFolderTreeCtrl
{
    Q_OBJECT

public:
    static inline const QString kFavouritePrefix = QStringLiteral("[收藏] ");

    explicit CHistoryTreeCtrl(QWidget* parent = nullptr);
    ~CHistoryTreeCtrl() override;

    // Builds the tree from the profile, or from the source's lists.
    void Init(CHistoryTreeCtrl* source = nullptr);
    // Records a folder the user opened or chose; with select, selects it.
    void AddFolder(const QString& path, bool select);
    bool GetSelectedPath(QString& path) const override;
    bool SelectPath(const QString& path) override;
    // After F5 or a folder rename: the lists are saved, reloaded and the path
    // added and selected.
    void Rebuild(const QString& path);
    // "从历史中删除": a favourite or the font node is refused with a notice.
    void RemoveSelected();
    // "收藏本文件夹".
    void ToggleFavourite();
    // "打开浏览器".
    void ExploreSelected();
    void Save() const;
    const CHistoryList& Lists() const { return m_lists; }
    // The folder of the installed fonts (the font node's path).
    static QString FontFolder();
    void ShowHistoryMenu(const QPoint& position);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The keys move past "我的电脑" and a click on it does nothing: a move that
    // landed on it and was redirected would leave it highlighted.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStandardItem* AddNode(const QString& path);
    QStandardItem* FindNode(const QString& path) const;
    void SortFolders();
    bool IsMyComputer(const QModelIndex& index) const;
    // Where a move onto "我的电脑" from previous goes instead.
    QModelIndex PastMyComputer(const QModelIndex& previous) const;

    QStandardItemModel* m_model;
    CHistoryTreeCtrl* m_source = nullptr;
    QStandardItem* m_myComputer = nullptr;
    CHistoryList m_lists;
    bool m_redirecting = false;
};
