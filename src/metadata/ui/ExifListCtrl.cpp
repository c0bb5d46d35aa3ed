/*
 * Shows metadata rows in a two-column list, paints them by kind and copies them as text. SetRows
 * keeps the rows in m_rows and builds one item per row in the same order, so an item's index is
 * also its index in m_rows. The delegate paints from m_rows, while the text in the items serves to
 * measure the name column. The menu and Ctrl+C both end in CopyRows, which passes row indexes to
 * ExifRowsText and puts the result on the clipboard.
 */
#include "metadata/ui/ExifListCtrl.h"

#include "base/ColorRef.h"
#include "base/ui/ResourceIcon.h"
#include "platform/Beep.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

// The icon of named rows.
static QPixmap RowIcon()
{
    // Loaded on the first call rather than at static initialisation, because a QPixmap needs the
    // application object to exist.
    static const QPixmap icon = LoadResourceIcon(195);
    return icon;
}

namespace {

constexpr int kRowHeight = 18;
constexpr int kIconSize = 16;
// The system's inactive-caption colour: selected named rows.
constexpr COLORREF kInactiveCaption = MakeColorRef(191, 205, 219);

// Draws each row by its kind: named rows blue on pale cyan (XMP schema rows
// dark red), section titles black on pale rose, blank rows white.
class CExifRowDelegate : public QStyledItemDelegate
{
public:
    explicit CExifRowDelegate(CExifListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kRowHeight);
        // resizeColumnToContents measures through this hint, so the name column has to include the
        // icon: 16 + 4 = 20 pixels more than the text needs.
        if (index.column() == 0)
            size.rwidth() += kIconSize + 4;
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const ExifRows& rows = m_list->Rows();
        const int row = index.row();
        // The item model and m_rows are separate stores; an index that m_rows does not cover is
        // left unpainted instead of read out of range.
        if (row < 0 || row >= rows.Count())
            return;
        const QString& name = rows.names[row];
        const QString& value = rows.values[row];
        const ExifRowKind kind = ClassifyExifRow(name, value);
        const bool selected = option.state & QStyle::State_Selected;

        QColor text;
        QColor background;
        // Selection overrides the colours of the kind; only whether the name is empty still
        // decides the background.
        if (selected) {
            text = option.palette.color(QPalette::HighlightedText);
            background = name.isEmpty() ? option.palette.color(QPalette::Highlight)
                                        : ColorFromColorRef(kInactiveCaption);
        } else {
            switch (kind) {
            case ExifRowKind::Named:
                // These constants hold blue in the high byte and red in the low one: 0xFFFEF0 is
                // red F0, green FE, blue FF, hence pale cyan, and 0xFF8000 is a blue, not an
                // orange.
                background = ColorFromColorRef(0xFFFEF0);
                text = ColorFromColorRef(0xFF8000);
                break;
            case ExifRowKind::Namespace:
                background = ColorFromColorRef(0xFFFEF0);
                text = ColorFromColorRef(0x0C0F80);
                break;
            case ExifRowKind::Section:
                background = ColorFromColorRef(0xECECFF);
                text = Qt::black;
                break;
            case ExifRowKind::Blank:
                background = Qt::white;
                text = Qt::black;
                break;
            }
        }
        painter->fillRect(option.rect, background);

        QRect label = option.rect;
        if (index.column() == 0) {
            if (!name.isEmpty()) {
                const QPixmap icon = RowIcon();
                if (!icon.isNull())
                    painter->drawPixmap(label.left() + 1,
                                        label.top() + (label.height() - kIconSize) / 2, kIconSize,
                                        kIconSize, icon);
            }
            // Rows without a name leave the icon's space free too, so the first column's text
            // starts at the same x throughout.
            label.setLeft(label.left() + kIconSize + 2);
        }
        label.adjust(5, 0, -1, 0);
        const QString& shown = index.column() == 0 ? name : value;
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(shown, Qt::ElideRight, label.width()));
    }

private:
    CExifListCtrl* m_list;
};

} // namespace

CExifListCtrl::CExifListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view may measure one row and reuse its height, which holds because the delegate's
    // sizeHint returns kRowHeight for each index.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The view does not take ownership of a delegate; the list is passed as its parent and deletes
    // it.
    setItemDelegate(new CExifRowDelegate(this));
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CExifListCtrl::SetRows(const ExifRows& rows)
{
    clear();
    // Must be replaced before the new items are added, since painting them looks up their names
    // and values here.
    m_rows = rows;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.Count());
    for (int i = 0; i < rows.Count(); ++i)
        items << new QTreeWidgetItem(QStringList{rows.names[i], rows.values[i]});
    addTopLevelItems(items);
    resizeColumnToContents(0);
}

std::vector<int> CExifListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CExifListCtrl::CopyRows(bool selectedOnly)
{
    std::vector<int> indexes;
    if (selectedOnly) {
        indexes = SelectedRows();
    } else {
        for (int i = 0; i < m_rows.Count(); ++i)
            indexes.push_back(i);
    }
    const QString text = ExifRowsText(m_rows, indexes);
    // Empty text leaves the clipboard's previous contents alone.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CExifListCtrl::OnCommand(int id)
{
    if (id == kIdCopyAllRows)
        CopyRows(false);
    else if (id == kIdCopySelectedRows)
        CopyRows(true);
}

void CExifListCtrl::Scroll(QAbstractSlider::SliderAction action)
{
    verticalScrollBar()->triggerAction(action);
}

QMenu* CExifListCtrl::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Ctrl+C copies the selection if there is one, else all rows, so the shortcut hint moves to
    // whichever command it would run now. It is label text only; keyPressEvent handles the key.
    const bool any = !SelectedRows().empty();
    QAction* all = menu->addAction(any ? QStringLiteral("拷贝所有信息至剪贴板")
                                       : QStringLiteral("拷贝所有信息至剪贴板    Ctrl+C"));
    QAction* selected = menu->addAction(any ? QStringLiteral("拷贝选择信息至剪贴板    Ctrl+C")
                                            : QStringLiteral("拷贝选择信息至剪贴板"));
    selected->setEnabled(any);
    all->setData(kIdCopyAllRows);
    selected->setData(kIdCopySelectedRows);
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
    return menu;
}

void CExifListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        // Decided at the moment of the key press, by the same test that places the hint in the
        // menu.
        CopyRows(!SelectedRows().empty());
        platform::Beep();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CExifListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button adds the rows it passes to the selection.
    if (event->buttons() == Qt::LeftButton) {
        // Rows are only added: moving back over one does not deselect it here. Below the last row
        // itemAt gives null.
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            item->setSelected(true);
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CExifListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The press is not passed to the base class, so a right click leaves the selection as it
        // was for the copy commands. popup returns at once, so the menu deletes itself on closing.
        QMenu* menu = CreateContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}
