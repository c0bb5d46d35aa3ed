#include "browser/ui/FolderTreeCtrl.h"

#include "browser/FolderRename.h"
#include "platform/Beep.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// The typed name renames the folder; the model's text is never written, the
// rebuilt tree shows the new name.
class CRenameDelegate : public QStyledItemDelegate
{
public:
    explicit CRenameDelegate(CFolderTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        const auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && edit->isModified())
            m_tree->EndLabelEdit(edit->text());
    }

private:
    CFolderTreeCtrl* m_tree;
};

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CRenameDelegate(this));
    setUniformRowHeights(true);
}

void CFolderTreeCtrl::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // A change may give a node its expand arrow or take it away (a folder
    // made or removed inside it): the view takes the new answer but repaints
    // only the item, not the arrow beside it, unless a relayout is pending.
    viewport()->update();
}

bool CFolderTreeCtrl::IsEditingLabel() const
{
    return state() == QAbstractItemView::EditingState;
}

bool CFolderTreeCtrl::IsTopNode(const QModelIndex& index) const
{
    return index.isValid() && !index.parent().isValid() && index.row() == 0;
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        QString path;
        if (GetSelectedPath(path) && !path.isEmpty() && !IsTopNode(currentIndex()))
            edit(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool CFolderTreeCtrl::EndLabelEdit(const QString& newName)
{
    QString path;
    if (!GetSelectedPath(path) || path.isEmpty())
        return false;
    const QString newPath = RenameFolder(path, newName);
    if (newPath.isEmpty()) {
        platform::Beep();
        return false;
    }
    // The owner rebuilds its trees on the news: only once the editor is closed.
    QMetaObject::invokeMethod(
        this,
        [this, newPath] {
            Q_EMIT FolderRenamed(newPath);
            SelectPath(newPath);
        },
        Qt::QueuedConnection);
    return true;
}

void CFolderTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    QString path;
    GetSelectedPath(path);
    Q_EMIT SelectedPathChanged(path);
}
