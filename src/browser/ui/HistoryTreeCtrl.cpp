/*
 * Shows recent and favourite folders as one level of rows built from m_lists. Init fills the lists
 * and the nodes and comes before any other use. AddFolder and ToggleFavourite change the lists
 * first and then let SortFolders build the rows anew, while RemoveSelected takes out its single
 * row. Folder and font nodes carry their path in kPathRole, which selection, lookup and sorting
 * all read. m_source tells a copied tree from one that works on the profile, and m_redirecting
 * marks selection moves that must not be redirected again.
 */
#include "browser/ui/HistoryTreeCtrl.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ThemeIcons.h"
#include "base/ui/DesktopLink.h"
#include "base/ui/MessageDlg.h"
#include "browser/PhotoList.h"

#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The path is kept apart from the text because SortFolders puts kFavouritePrefix in front of a
// favourite's text. "我的电脑" has no such data, so its path reads as empty.
constexpr int kPathRole = Qt::UserRole + 1;

} // namespace

CHistoryTreeCtrl::CHistoryTreeCtrl(QWidget* parent)
    : CFolderTreeCtrl(parent), m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("historyTree"));
    setModel(m_model);
    // Collapsing is refused: every node stays open.
    setItemsExpandable(false);
    setRootIsDecorated(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CHistoryTreeCtrl::ShowHistoryMenu);
}

CHistoryTreeCtrl::~CHistoryTreeCtrl() = default;

QString CHistoryTreeCtrl::FontFolder()
{
    return GetFontsFolder();
}

// May run again on a filled tree, as Rebuild does. clear() deletes the old nodes, so m_myComputer
// dangles until the new node is set, and no item pointer may be kept across this call.
void CHistoryTreeCtrl::Init(CHistoryTreeCtrl* source)
{
    m_source = source;
    m_model->clear();
    m_lists.SetFontFolder(source ? QString() : FontFolder());
    if (source)
        m_lists.LoadFrom(source->m_lists);
    else
        m_lists.Load();
    // The font node has to be the first row: SelectPath, PastMyComputer and RemoveSelected reach
    // it as row 0 of the model.
    if (!source) {
        auto* fonts = new QStandardItem(ThemeIcon(QStringLiteral("font-x-generic")),
                                        QStringLiteral("系统已安装字体"));
        fonts->setData(FontFolder(), kPathRole);
        fonts->setToolTip(FontFolder());
        fonts->setEditable(false);
        m_model->appendRow(fonts);
    }
    m_myComputer =
        new QStandardItem(ThemeIcon(QStringLiteral("computer")), QStringLiteral("我的电脑"));
    m_myComputer->setEditable(false);
    m_model->appendRow(m_myComputer);
    // Order and text are provisional here; SortFolders sorts the rows and marks the favourites.
    for (const QString& path : m_lists.Favourites())
        AddNode(path);
    for (const QString& path : m_lists.Recent())
        AddNode(path);
    SortFolders();
    expandAll();
}

// Unlike the two top nodes, a folder's item keeps the default editable flag, which the in-place
// rename on F2 needs. The parent item owns it, so the returned pointer lasts only until the row is
// removed.
QStandardItem* CHistoryTreeCtrl::AddNode(const QString& path)
{
    auto* item = new QStandardItem(ThemeIcon(QStringLiteral("folder")), path);
    item->setData(path, kPathRole);
    item->setToolTip(path);
    m_myComputer->appendRow(item);
    return item;
}

// Compares whole paths exactly and looks among the folders only, so the font node is not found
// here. Null before Init.
QStandardItem* CHistoryTreeCtrl::FindNode(const QString& path) const
{
    for (int row = 0; m_myComputer && row < m_myComputer->rowCount(); ++row) {
        QStandardItem* item = m_myComputer->child(row);
        if (item->data(kPathRole).toString() == path)
            return item;
    }
    return nullptr;
}

// Reads the paths out of the rows, sorts them and adds every row again. All folder items are
// deleted on the way, so pointers and indexes taken before the call are dead after it.
void CHistoryTreeCtrl::SortFolders()
{
    if (!m_myComputer)
        return;
    // Read before the rows go, because removing them moves the current index.
    const QString current = currentIndex().data(kPathRole).toString();
    struct Row
    {
        bool favourite;
        QString path;
    };
    std::vector<Row> rows;
    for (int row = 0; row < m_myComputer->rowCount(); ++row) {
        const QString path = m_myComputer->child(row)->data(kPathRole).toString();
        rows.push_back({m_lists.IsFavourite(path), path});
    }
    // Favourites come first whatever their names: a favourite /z stands ahead of a plain /a.
    // NaturalNameLess decides only within a group.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.favourite != b.favourite)
            return a.favourite;
        return NaturalNameLess()(a.path, b.path);
    });
    {
        // The selection passes other rows while they are built anew and ends
        // where it was: the owner, which reads the folder of each selection,
        // hears only where it ends.
        const QSignalBlocker blocker(this);
        m_myComputer->removeRows(0, m_myComputer->rowCount());
        for (const Row& row : rows) {
            QStandardItem* item = AddNode(row.path);
            if (row.favourite)
                item->setText(kFavouritePrefix + row.path);
        }
        expand(m_myComputer->index());
        // The row is found again by its path, as its old index went with the old item. A selected
        // font node was never removed and simply stays current.
        if (QStandardItem* item = current.isEmpty() ? nullptr : FindNode(current)) {
            m_redirecting = true;
            setCurrentIndex(item->index());
            m_redirecting = false;
        }
    }
    // Told by hand now that the blocker is gone, and only when the selected path differs from the
    // one before the rebuild.
    QString now;
    GetSelectedPath(now);
    if (now != current)
        Q_EMIT SelectedPathChanged(now);
}

// The answer of Remember decides what happens to the rows: kReplaced takes out the row of the
// dropped folder and then goes on like kAdded, kKept leaves the rows alone. The selection is made
// in all three cases.
void CHistoryTreeCtrl::AddFolder(const QString& path, bool select)
{
    QString dropped;
    switch (m_lists.Remember(path, &dropped)) {
    case CHistoryList::kReplaced:
        if (QStandardItem* old = FindNode(dropped))
            m_myComputer->removeRow(old->row());
        [[fallthrough]];
    case CHistoryList::kAdded:
        // The row must exist before the sort, which gathers its paths from the rows and not from
        // m_lists.
        AddNode(path);
        SortFolders();
        break;
    case CHistoryList::kKept:
        break;
    }
    if (select)
        SelectPath(path);
}

bool CHistoryTreeCtrl::GetSelectedPath(QString& path) const
{
    const QModelIndex index = currentIndex();
    path = index.data(kPathRole).toString();
    return index.isValid();
}

// A path without a node selects the last folder and still returns false, so false does not mean
// that the selection stayed where it was.
bool CHistoryTreeCtrl::SelectPath(const QString& path)
{
    if (!m_source && path == FontFolder()) {
        setCurrentIndex(m_model->index(0, 0));
        scrollTo(currentIndex());
        return true;
    }
    if (QStandardItem* item = FindNode(path)) {
        setCurrentIndex(item->index());
        scrollTo(item->index());
        return true;
    }
    if (m_myComputer && m_myComputer->rowCount() > 0) {
        const QModelIndex last = m_myComputer->child(m_myComputer->rowCount() - 1)->index();
        setCurrentIndex(last);
        scrollTo(last);
    }
    return false;
}

// A copy never writes, so its lists cannot replace the saved ones.
void CHistoryTreeCtrl::Save() const
{
    if (!m_source)
        m_lists.Save();
}

// Init(nullptr) reads the profile even for a tree that was built from a source, so the source has
// to write its lists first.
void CHistoryTreeCtrl::Rebuild(const QString& path)
{
    if (m_source)
        m_source->Save();
    // The folders recorded since start-up are written first, so the reload
    // from the profile keeps them.
    Save();
    Init(nullptr);
    AddFolder(path, true);
    SelectPath(path);
}

bool CHistoryTreeCtrl::IsMyComputer(const QModelIndex& index) const
{
    return m_myComputer && index == m_myComputer->index();
}

// Both callers have tested IsMyComputer before, so m_myComputer is set here. An invalid result
// means that there is no folder to go to.
QModelIndex CHistoryTreeCtrl::PastMyComputer(const QModelIndex& previous) const
{
    // Up from a folder goes on to the font node; down from the font node
    // (or from nothing) to the first folder.
    if (!m_source && previous.isValid() && previous.parent() == m_myComputer->index())
        return m_model->index(0, 0);
    if (m_myComputer->rowCount() > 0)
        return m_myComputer->child(0)->index();
    return {};
}

QModelIndex CHistoryTreeCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = CFolderTreeCtrl::moveCursor(action, modifiers);
    if (!IsMyComputer(next))
        return next;
    // moveCursor only proposes a target, so currentIndex() is still the node the key press started
    // from.
    const QModelIndex past = PastMyComputer(currentIndex());
    // Nowhere to go past it (a tree without a font node, Up from its first
    // folder): the selection stays.
    return past.isValid() && past != currentIndex() ? past : currentIndex();
}

void CHistoryTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (IsMyComputer(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    CFolderTreeCtrl::mousePressEvent(event);
}

void CHistoryTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!m_redirecting && IsMyComputer(current)) {
        // "我的电脑" is never selected: the move skips over it.
        const QModelIndex target = PastMyComputer(previous);
        if (target.isValid() && target != current) {
            // setCurrentIndex enters currentChanged a second time from inside this call; the flag
            // sends that inner call straight to the base class.
            m_redirecting = true;
            setCurrentIndex(target);
            m_redirecting = false;
            CFolderTreeCtrl::currentChanged(target, previous);
            return;
        }
    }
    CFolderTreeCtrl::currentChanged(current, previous);
}

void CHistoryTreeCtrl::RemoveSelected()
{
    const QModelIndex selected = currentIndex();
    if (!selected.isValid())
        return;
    // The neighbour to select afterwards is the row below, or the one above when the last row
    // goes. It is looked up while the selected row still exists.
    QModelIndex next = indexBelow(selected);
    if (!next.isValid())
        next = indexAbove(selected);
    const QString path = selected.data(kPathRole).toString();
    if (!IsMyComputer(selected) && m_lists.RemoveRecent(path)) {
        // Kept as a path because the removal shifts the rows: once row 2 is gone, the old row 3 is
        // row 2. IsMyComputer(next) is asked early for the same reason.
        const QString nextPath = next.data(kPathRole).toString();
        const bool nextIsMyComputer = IsMyComputer(next);
        m_myComputer->removeRow(selected.row());
        expand(m_myComputer->index());
        if (!nextIsMyComputer) {
            SelectPath(nextPath);
        } else {
            // The last folder went: "我的电脑" is never selected, so the move
            // goes on up to the font node (nothing, in a tree without one).
            m_redirecting = true;
            setCurrentIndex(m_source ? QModelIndex() : m_model->index(0, 0));
            m_redirecting = false;
        }
        return;
    }
    ShowNotice(this, QStringLiteral("被收藏的文件夹不能直接删除！请点击右键先取消收藏"),
               MB_ICONEXCLAMATION);
}

void CHistoryTreeCtrl::ToggleFavourite()
{
    QString path;
    if (!GetSelectedPath(path) || path.isEmpty())
        return;
    // Only kToggled touches the rows: place and prefix both depend on the favourite state, so they
    // are rebuilt.
    switch (m_lists.ToggleFavourite(path)) {
    case CHistoryList::kFavouritesFull:
        ShowNotice(this, QStringLiteral("收藏夹已经全部使用！"), MB_ICONEXCLAMATION);
        break;
    case CHistoryList::kToggled:
        SortFolders();
        break;
    case CHistoryList::kNotFound:
        break;
    }
}

void CHistoryTreeCtrl::ExploreSelected()
{
    QString path;
    if (GetSelectedPath(path) && !path.isEmpty())
        OpenOrTell(this, path);
}

void CHistoryTreeCtrl::ShowHistoryMenu(const QPoint& position)
{
    if (m_source)
        return;
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || IsMyComputer(index))
        return;
    // The actions work on the current node, so the clicked one must be current before the menu
    // opens.
    setCurrentIndex(index);
    QMenu menu(this);
    menu.addAction(QStringLiteral("打开浏览器"), this, &CHistoryTreeCtrl::ExploreSelected);
    QAction* favourite =
        menu.addAction(QStringLiteral("收藏本文件夹"), this, &CHistoryTreeCtrl::ToggleFavourite);
    favourite->setCheckable(true);
    favourite->setChecked(m_lists.IsFavourite(index.data(kPathRole).toString()));
    menu.addAction(QStringLiteral("从历史中删除"), this, &CHistoryTreeCtrl::RemoveSelected);
    menu.exec(viewport()->mapToGlobal(position));
}
