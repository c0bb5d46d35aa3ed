/*
 * Connects the view to CFolderTreeModel, which turns paths into nodes and back. Init builds the
 * tree and selects its root; Refresh does the same and then returns to the folder selected before.
 * Selection changes pass through currentChanged, which informs the model first and the listeners
 * second.
 */
#include "browser/ui/ShellTreeCtrl.h"

#include "base/ui/DesktopLink.h"
#include "browser/FolderTreeModel.h"

#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent)
    : CFolderTreeCtrl(parent), m_model(new CFolderTreeModel(this))
{
    setObjectName(QStringLiteral("shellTree"));
    setModel(m_model);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CShellTreeCtrl::ShowFolderMenu);
}

void CShellTreeCtrl::Init()
{
    m_model->Init();
    const QModelIndex root = m_model->RootIndex();
    expand(root);
    setCurrentIndex(root);
}

// Init leaves the root selected, so when the old folder is not found again the root stays selected
// and its path is the one returned.
QString CShellTreeCtrl::Refresh()
{
    QString selected;
    GetSelectedPath(selected);
    Init();
    if (!selected.isEmpty())
        SelectPath(selected);
    QString path;
    GetSelectedPath(path);
    return path;
}

bool CShellTreeCtrl::SelectParent()
{
    const QModelIndex parent = currentIndex().parent();
    if (!parent.isValid())
        return false;
    setCurrentIndex(parent);
    scrollTo(parent);
    return true;
}

bool CShellTreeCtrl::GetSelectedPath(QString& path) const
{
    const QModelIndex index = currentIndex();
    path = m_model->PathOf(index);
    return index.isValid();
}

// Opens the ancestors so that the node can be seen, then the node itself. An unknown path returns
// false and leaves the selection alone.
bool CShellTreeCtrl::SelectPath(const QString& path)
{
    const QModelIndex index = m_model->FindPath(path);
    if (!index.isValid())
        return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index);
    expand(index);
    return true;
}

void CShellTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        Refresh();
        event->accept();
        return;
    }
    CFolderTreeCtrl::keyPressEvent(event);
}

// KeepPath comes first because the base class emits SelectedPathChanged, and its listeners may
// work on the tree at once.
void CShellTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The selected folder stays in the tree when it vanishes: the main
    // dialog tells the user and refreshes the tree when it is chosen.
    m_model->KeepPath(m_model->PathOf(current));
    CFolderTreeCtrl::currentChanged(current, previous);
}

void CShellTreeCtrl::ShowFolderMenu(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return;
    // EndLabelEdit renames the selected folder, not the edited index, so the clicked node has to
    // be current.
    setCurrentIndex(index);
    const QString path = m_model->PathOf(index);
    if (path.isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("在文件管理器中打开"), this,
                   [this, path] { OpenOrTell(this, path); });
    // The key after the tab is only displayed; keyPressEvent is what handles F2 and F5.
    QAction* rename =
        menu.addAction(QStringLiteral("重命名(&M)\tF2"), this, [this, index] { edit(index); });
    rename->setEnabled(m_model->flags(index).testFlag(Qt::ItemIsEditable));
    menu.addAction(QStringLiteral("刷新(&R)\tF5"), this, [this] { Refresh(); });
    menu.exec(viewport()->mapToGlobal(position));
}
