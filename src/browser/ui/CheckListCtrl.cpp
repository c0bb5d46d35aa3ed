/*
 * Shows pictures as a table with optional check boxes, filled by a worker thread. Start clears the
 * model and launches FillWorker, which builds rows and queues them to the user-interface thread;
 * FinishFill then joins the thread, fits the columns, restores the selection and ends the busy
 * state, during which keys, clicks and commands are dropped. A picture is identified by its
 * 1-based index and not by its row, because sorting and skipped pictures make the two differ.
 * Checks live in the model until SaveChecks copies them to the caller's marks, while a new
 * selection goes to the caller's current index at once.
 */
#include "browser/ui/CheckListCtrl.h"

#include "base/MessageBoxCodes.h"
#include "base/ThemeIcons.h"
#include "base/ui/MessageDlg.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "metadata/ShootingTime.h"
#include "platform/NativePath.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>

namespace {

// The fill reports its progress after rows 1, 14, 27 ...
constexpr int kStatusStep = 13;

QString NoticeTextNoStart()
{
    return QStringLiteral("请首先设定批量选择首张照片(快捷键Ctrl+,)！");
}

// A key matches only with exactly these modifiers, which is what keeps Ctrl+A, Ctrl+Shift+A and
// Ctrl+Shift+Alt+A apart.
struct KeyCommand
{
    int key;
    Qt::KeyboardModifiers modifiers;
    int id;
};

// Space and the comma keys are missing here because HandleCommandKey treats them itself.
const KeyCommand kKeyCommands[] = {
    {Qt::Key_PageUp, Qt::AltModifier, CCheckListCtrl::ID_PREV_CHECKED},
    {Qt::Key_PageDown, Qt::AltModifier, CCheckListCtrl::ID_NEXT_CHECKED},
    {Qt::Key_Home, Qt::AltModifier, CCheckListCtrl::ID_FIRST_CHECKED},
    {Qt::Key_End, Qt::AltModifier, CCheckListCtrl::ID_LAST_CHECKED},
    {Qt::Key_A, Qt::ControlModifier, CCheckListCtrl::ID_CHECK_ALL},
    {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, CCheckListCtrl::ID_UNCHECK_ALL},
    {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
     CCheckListCtrl::ID_INVERT},
    {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, CCheckListCtrl::ID_PREV_DAY},
    {Qt::Key_D, Qt::ControlModifier, CCheckListCtrl::ID_NEXT_DAY},
    {Qt::Key_F3, Qt::ShiftModifier, CCheckListCtrl::ID_SUMMARY_UP},
    {Qt::Key_F3, Qt::ControlModifier, CCheckListCtrl::ID_SUMMARY_DOWN},
    {Qt::Key_F4, Qt::ShiftModifier, CCheckListCtrl::ID_DETAIL_UP},
    {Qt::Key_F4, Qt::ControlModifier, CCheckListCtrl::ID_DETAIL_DOWN},
};

// An entry with a null text stands for a separator.
struct MenuItem
{
    int id;
    const char* text;
};

const MenuItem kMenu[] = {
    {CCheckListCtrl::ID_TOGGLE, "选择本张图片            SPACE"},
    {CCheckListCtrl::ID_PREV_CHECKED, "上一张选中图片      Alt+PgUp"},
    {CCheckListCtrl::ID_NEXT_CHECKED, "下一张选中图片      Alt+PgDn"},
    {CCheckListCtrl::ID_FIRST_CHECKED, "第一张选中图片      Alt+Home"},
    {CCheckListCtrl::ID_LAST_CHECKED, "最后一张选中图片    Alt+End"},
    {0, nullptr},
    {CCheckListCtrl::ID_CHECK_ALL, "选择所有图片            Ctrl+A"},
    {CCheckListCtrl::ID_UNCHECK_ALL, "取消所有选择图片        Ctrl+Shift+A"},
    {CCheckListCtrl::ID_INVERT, "反选所有图片            Ctrl+Shift+Alt+A"},
    {CCheckListCtrl::ID_RANGE, "设定选中图片组的第一张  Ctrl+,"},
    {0, nullptr},
    {CCheckListCtrl::ID_PREV_DAY, "前一天的照片        Shift++Ctrl+D"},
    {CCheckListCtrl::ID_NEXT_DAY, "后一天的照片        Ctrl+D"},
    {CCheckListCtrl::ID_SUMMARY_UP, "概要信息不同（向上）    Shift+F3"},
    {CCheckListCtrl::ID_SUMMARY_DOWN, "概要信息不同（向下）    Ctrl+F3"},
    {CCheckListCtrl::ID_DETAIL_UP, "详细信息不同（向上）    Shift+F4"},
    {CCheckListCtrl::ID_DETAIL_DOWN, "详细信息不同（向下）    Ctrl+F4"},
};

} // namespace

// CCheckListModel ---------------------------------------------------------

CCheckListModel::CCheckListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The table is flat: a valid parent has no children, which keeps the tree view from looking for
// rows below a row.
int CCheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CCheckListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (m_formatted ? 4 : 3);
}

// Finds the icon through the MIME type of a made-up name such as "x.jpg". MatchExtension goes by
// the name alone, so no file is opened. The result is cached under the lower-case extension, so
// "JPG" and "jpg" share one entry and painting does not repeat the lookup.
QIcon CCheckListModel::IconOf(const QString& ext) const
{
    const QString key = ext.toLower();
    auto it = m_icons.find(key);
    if (it == m_icons.end()) {
        static const QMimeDatabase mimes;
        const QMimeType type =
            mimes.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
        QIcon icon = ThemeIcon(type.iconName(), type.genericIconName());
        it = m_icons.insert(key, icon);
    }
    return it.value();
}

QVariant CCheckListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CheckListRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return platform::DisplayName(CheckListText(row, m_formatted, index.column()));
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(IconOf(row.ext)) : QVariant();
    case Qt::CheckStateRole:
        if (m_checkable && index.column() == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::UserRole:
        return row.index;
    default:
        return {};
    }
}

bool CCheckListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable || !index.isValid())
        return false;
    // The change goes through SetChecked, so a click on a box updates the count and sends the
    // signals just as a command does.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CCheckListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_checkable && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CCheckListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QStringList headings = CheckListHeadings(m_formatted, m_undatedHeads);
    return section >= 0 && section < headings.size() ? headings[section] : QVariant();
}

void CCheckListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_checked = 0;
    endResetModel();
}

void CCheckListModel::Append(std::vector<CheckListRow> rows)
{
    // An empty batch would announce a range whose last row lies before its first, which
    // beginInsertRows does not allow. With 1 row present and 13 new ones the range is 1 to 13,
    // both ends included.
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (CheckListRow& row : rows) {
        m_checked += row.checked ? 1 : 0;
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

// The number of columns depends on the mode, so the views are told of a full reset. That also
// clears their selection; callers that want to keep it must select the row again afterwards.
void CCheckListModel::SetMode(bool formatted, bool undatedHeads)
{
    if (formatted == m_formatted && undatedHeads == m_undatedHeads)
        return;
    beginResetModel();
    m_formatted = formatted;
    m_undatedHeads = undatedHeads;
    endResetModel();
}

// Sorts the rows in place and keeps selection and current row on their pictures. The views hold
// persistent indexes, which name rows; the picture index behind each is noted before the sort and
// looked up again after it. The two layout signals must enclose the whole step.
void CCheckListModel::Sort(int column, bool ascending)
{
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> indexes;
    for (const QModelIndex& index : before)
        indexes.push_back(m_rows[index.row()].index);
    SortCheckListRows(m_rows, m_formatted, column, ascending);
    QModelIndexList after;
    for (std::size_t i = 0; i < indexes.size(); ++i)
        after << this->index(RowOfIndex(indexes[i]), before[int(i)].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void CCheckListModel::SetChecked(int row, bool checked)
{
    // Leaving when nothing changes keeps m_checked equal to the number of checked rows, as each
    // step of 1 below then stands for a real change.
    if (row < 0 || row >= rowCount() || m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    m_checked += checked ? 1 : -1;
    const QModelIndex cell = index(row, 0);
    Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
    Q_EMIT ChecksChanged();
}

int CCheckListModel::RowOfIndex(int index) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].index == index)
            return static_cast<int>(i);
    return -1;
}

// CCheckListCtrl ----------------------------------------------------------

CCheckListCtrl::CCheckListCtrl(QWidget* parent)
    : QTreeView(parent), m_model(new CCheckListModel(this))
{
    setObjectName(QStringLiteral("1038"));
    // setModel creates the selection model, so the connection to selectionModel() below has to
    // come after it.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CCheckListCtrl::OnHeaderClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CCheckListCtrl::OnSelectionChanged);
    connect(m_model, &CCheckListModel::ChecksChanged, this, [this] {
        // While the list is busy the status line belongs to the fill's running count.
        if (!m_busy)
            UpdateStatus();
    });
}

CCheckListCtrl::~CCheckListCtrl()
{
    // The worker uses this object and its members, so it must have ended before they are
    // destroyed.
    StopWorker();
}

// Asks the worker to end and waits for it. The flag is tested between pictures, so the wait lasts
// at most for the picture in hand and the final hand-over. A std::thread that is still joinable
// must be neither destroyed nor assigned to, hence the join.
void CCheckListCtrl::StopWorker()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void CCheckListCtrl::Start(const QString& folder, bool formatted, const QStringList& baseNames,
                           const QStringList& exts, std::vector<unsigned>* marks, int* current,
                           std::function<void()> filled)
{
    StopWorker();
    // The flag may be cleared only after the join above; otherwise the old worker could miss the
    // request and run on.
    m_stop = false;
    m_busy = true;
    m_folder = folder;
    m_titles = baseNames;
    m_exts = exts;
    // Only the pointers are kept, so the caller's marks and current index must stay alive and in
    // place as long as the list uses them.
    m_pMarks = marks;
    m_pCurrent = current;
    m_filled = std::move(filled);
    m_sort = CheckListSort{};
    m_range.Cancel();
    header()->setSortIndicatorShown(false);
    m_model->Clear();
    m_model->SetCheckable(marks != nullptr);
    // Whether undated headings are wanted depends on all the rows, so FinishFill decides it.
    m_model->SetMode(formatted, false);
    // The worker gets its own copy of the marks and never touches the caller's vector.
    std::vector<unsigned> markCopy = marks ? *marks : std::vector<unsigned>{};
    m_worker = std::thread(&CCheckListCtrl::FillWorker, this, folder, baseNames, exts,
                           std::move(markCopy));
}

void CCheckListCtrl::FillWorker(QString folder, QStringList baseNames, QStringList exts,
                                std::vector<unsigned> marks)
{
    // The rows are made here and handed to the user-interface thread, which
    // alone touches the model and the window.
    std::vector<CheckListRow> batch;
    int rows = 0;
    // Moves the batch into a queued call, so the rows have one owner at a time and need no lock.
    // Queued calls from one thread arrive in the order they were posted, so the rows stay in order
    // and FinishFill runs last.
    const auto hand = [this, &batch](int shown) {
        QMetaObject::invokeMethod(
            this,
            [this, rowsDone = std::move(batch), shown]() mutable {
                m_model->Append(std::move(rowsDone));
                if (shown > 0)
                    SetStatusText(QStringLiteral("总共 %1 张").arg(shown));
            },
            Qt::QueuedConnection);
        // A moved-from vector has no specified content, so it is set to empty before the next row
        // is added.
        batch = {};
    };
    const int count = static_cast<int>(std::min(baseNames.size(), exts.size()));
    // "CanonRaw.cr2" and "CanonRaw.crw" would read as one name twice.
    const std::vector<bool> alike = NamesReadingAlike(baseNames);
    for (int i = 0; i < count && !m_stop; ++i) {
        CheckListRow row;
        // The index i + 1 counts skipped pictures too: if picture 2 gives no row, picture 3 stands
        // in row 1 with index 3.
        if (!BuildCheckListRow(folder, baseNames[i], exts[i], i + 1, row, alike[size_t(i)]))
            continue;
        // Pictures beyond the end of the marks start unchecked, as do all of them when no marks
        // were given.
        row.checked = i < static_cast<int>(marks.size()) && marks[i] != 0;
        batch.push_back(std::move(row));
        // The test sees the count before the increment and hand the count after it. With 20 rows,
        // row 1 goes out alone with 1, the next 13 go with 14, and the last 6 leave through
        // hand(0) below, which does not touch the status text.
        if (rows++ % kStatusStep == 0)
            hand(rows);
    }
    if (!batch.empty())
        hand(0);
    QMetaObject::invokeMethod(
        this, [this] { FinishFill(); }, Qt::QueuedConnection);
}

// Runs on the user-interface thread as the fill's last queued call. The heading mode is settled
// before the row is selected, because the model reset would clear the selection. m_busy falls only
// after that, so the status is written once, and the caller's function finds a list that takes
// commands.
void CCheckListCtrl::FinishFill()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_model->IsFormatted() && WantsUndatedHeads(m_model->Rows()))
        m_model->SetMode(true, true);
    FitColumns();
    if (m_pCurrent)
        SelectRow(*m_pCurrent);
    m_busy = false;
    UpdateStatus();
    if (m_filled)
        m_filled();
}

// Gives the columns other than the first their full width and the first one what is left. In a
// viewport of 600 with the others taking 250, a name column of 500 shrinks to 350; one of 300
// stays. If the room falls below the least width, the least width wins and the list scrolls
// sideways.
void CCheckListCtrl::FitColumns()
{
    const int columns = m_model->columnCount();
    for (int column = 0; column < columns; ++column)
        resizeColumnToContents(column);
    int others = 0;
    for (int column = 1; column < columns; ++column)
        others += columnWidth(column);
    const int room = viewport()->width() - others;
    // At least the heading and some of the name stay readable.
    const int least = std::max(header()->sectionSizeHint(0), fontMetrics().averageCharWidth() * 12);
    if (columnWidth(0) > room)
        setColumnWidth(0, std::max(room, least));
}

void CCheckListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // During a fill the rows are still coming in; FinishFill does the fitting at its end.
    if (!m_busy)
        FitColumns();
}

void CCheckListCtrl::SetStatusText(const QString& text)
{
    if (m_status)
        m_status->setText(text);
    Q_EMIT StatusShown(text);
}

void CCheckListCtrl::SetFormatted(bool formatted)
{
    if (formatted == m_model->IsFormatted() || m_busy)
        return;
    // SetMode resets the model and so drops the selection. The picture's index outlives the reset
    // and is used to select it again below.
    const int current = GetCurrentIndex();
    m_sort = CheckListSort{};
    header()->setSortIndicatorShown(false);
    m_model->SetMode(formatted, formatted && WantsUndatedHeads(m_model->Rows()));
    FitColumns();
    if (current > 0)
        SelectRow(current);
    UpdateStatus();
}

// Matches rows to marks by picture index, so sorting does no harm. A picture without a row keeps
// the mark it had.
void CCheckListCtrl::SaveChecks()
{
    if (!m_pMarks)
        return;
    for (const CheckListRow& row : m_model->Rows())
        if (row.index >= 1 && row.index <= static_cast<int>(m_pMarks->size()))
            (*m_pMarks)[row.index - 1] = row.checked ? 1 : 0;
}

int CCheckListCtrl::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int CCheckListCtrl::GetCurrentIndex() const
{
    const int row = SelectedRow();
    return row < 0 ? -1 : m_model->Rows()[row].index;
}

void CCheckListCtrl::UpdateStatus()
{
    const int row = SelectedRow();
    const QString name =
        row < 0 ? QString() : CheckListText(m_model->Rows()[row], m_model->IsFormatted(), 0);
    const int count = m_model->rowCount();
    const int checked = m_model->CheckedCount();
    // The name is put in last: arg() replaces the lowest place marker it finds, so a "%1" within a
    // file name would be replaced by a later call.
    SetStatusText(
        checked > 0
            ? QStringLiteral("总共%1张，已选中%2张     %3").arg(count).arg(checked).arg(name)
            : QStringLiteral("总共%1张，无选中图片     %2").arg(count).arg(name));
}

// Rows outside the table are ignored, so callers may pass the -1 of a failed lookup. The selection
// change leads to OnSelectionChanged, which updates the caller's current index.
void CCheckListCtrl::SelectModelRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex cell = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    scrollTo(cell);
}

void CCheckListCtrl::SelectRow(int index)
{
    SelectModelRow(m_model->RowOfIndex(index));
}

void CCheckListCtrl::OnSelectionChanged()
{
    const int index = GetCurrentIndex();
    // An empty selection gives -1 and leaves the caller's last index as it was.
    if (m_pCurrent && index > 0)
        *m_pCurrent = index;
    if (!m_busy)
        UpdateStatus();
    if (index > 0)
        Q_EMIT CurrentChanged(index);
}

void CCheckListCtrl::OnHeaderClicked(int column)
{
    if (m_busy)
        return;
    m_sort.Click(column);
    // Sort carries the selection along with its picture, so that row may now be out of view and is
    // scrolled to below.
    m_model->Sort(m_sort.column, m_sort.ascending);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, m_sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        scrollTo(rows.first());
}

void CCheckListCtrl::ToggleSelected()
{
    const int row = SelectedRow();
    if (row >= 0 && m_pMarks)
        m_model->SetChecked(row, !m_model->IsChecked(row));
}

void CCheckListCtrl::CheckAll(int how)
{
    if (!m_pMarks)
        return;
    // The table is walked by row, so each row is visited once, and inverting flips each box
    // exactly once.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->SetChecked(row, how == ID_CHECK_ALL     ? true
                                 : how == ID_UNCHECK_ALL ? false
                                                         : !m_model->IsChecked(row));
    UpdateStatus();
}

// Opens a range at the selected row and checks that row at once. If a range is already open, it
// stays as it is and the user is asked for its last picture.
void CCheckListCtrl::BeginRange()
{
    if (!m_pMarks)
        return;
    const int row = SelectedRow();
    if (m_range.IsOpen()) {
        ShowNotice(this, QStringLiteral("请设定批量选择末张照片(快捷键Ctrl+Shift+,)！"),
                   MB_ICONINFORMATION);
        return;
    }
    if (row < 0)
        return;
    m_range.Begin(row);
    m_model->SetChecked(row, true);
}

void CCheckListCtrl::EndRange()
{
    if (!m_pMarks)
        return;
    if (!m_range.IsOpen()) {
        ShowNotice(this, NoticeTextNoStart(), MB_ICONINFORMATION);
        return;
    }
    const int row = SelectedRow();
    const int start = m_range.Start();
    int first = 0;
    int last = -1;
    // Without a selected row the range stays open, so the user can still pick its end.
    if (row < 0) {
        return;
    }
    // Rows in the range are only ever checked here, so those checked before stay checked.
    if (m_range.End(row, first, last) == CCheckRange::Checked) {
        for (int r = first; r <= last; ++r)
            m_model->SetChecked(r, true);
        return;
    }
    ShowNotice(this, QStringLiteral("选择的图片序号小于第一张，选择已被取消，请重新选择！"),
               MB_ICONINFORMATION);
    // The start row falls back to the caller's mark, which is looked up by picture index because
    // row and index can differ.
    const int index = m_model->Rows()[start].index;
    const bool marked =
        index >= 1 && index <= static_cast<int>(m_pMarks->size()) && (*m_pMarks)[index - 1] != 0;
    m_model->SetChecked(start, marked);
}

// The first and last commands search from -1, forward and backward. SelectedRow also gives -1 when
// nothing is selected, so "next" then acts like "first" and "previous" like "last".
void CCheckListCtrl::StepChecked(int id)
{
    const bool forward = id == ID_NEXT_CHECKED || id == ID_FIRST_CHECKED;
    const bool fromEnd = id == ID_FIRST_CHECKED || id == ID_LAST_CHECKED;
    const int row = FindCheckedRow(m_model->Rows(), fromEnd ? -1 : SelectedRow(), forward);
    if (row >= 0)
        SelectModelRow(row);
}

// Searches the names in the order given to Start and not in the sorted order of the rows. If the
// picture found has no row, SelectRow leaves the selection alone.
void CCheckListCtrl::StepName(bool forward, bool bySummary)
{
    const int index = FindDifferentName(m_titles, GetCurrentIndex(), forward, bySummary);
    if (index > 0)
        SelectRow(index);
}

void CCheckListCtrl::StepDay(bool forward)
{
    // The date is read from the picture's file whenever the search asks for it, on the
    // user-interface thread. Indexes are 1-based, the two lists 0-based.
    const auto readDate = [this](int index) {
        const CExifInfo info(
            JoinFolderPath(m_folder, m_titles[index - 1] + u'.' + m_exts[index - 1]), true);
        QString date;
        GetShootingDateText(info, date);
        return date;
    };
    const int index = FindOtherDay(m_titles, GetCurrentIndex(), forward, readDate);
    if (index > 0)
        SelectRow(index);
}

void CCheckListCtrl::OnCommand(int id)
{
    if (m_busy)
        return;
    switch (id) {
    case ID_TOGGLE:
        ToggleSelected();
        break;
    case ID_PREV_CHECKED:
    case ID_NEXT_CHECKED:
    case ID_FIRST_CHECKED:
    case ID_LAST_CHECKED:
        StepChecked(id);
        break;
    case ID_CHECK_ALL:
    case ID_UNCHECK_ALL:
    case ID_INVERT:
        CheckAll(id);
        break;
    case ID_RANGE:
        // The menu has one entry for both ends of a range, so the open state decides; the keys
        // call BeginRange and EndRange separately.
        if (m_range.IsOpen())
            EndRange();
        else
            BeginRange();
        break;
    case ID_PREV_DAY:
    case ID_NEXT_DAY:
        StepDay(id == ID_NEXT_DAY);
        break;
    case ID_SUMMARY_UP:
    case ID_SUMMARY_DOWN:
        StepName(id == ID_SUMMARY_DOWN, true);
        break;
    case ID_DETAIL_UP:
    case ID_DETAIL_DOWN:
        StepName(id == ID_DETAIL_DOWN, false);
        break;
    default:
        break;
    }
}

QMenu* CCheckListCtrl::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    for (const MenuItem& item : kMenu) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QString text = QString::fromUtf8(item.text);
        // The entry's text follows the same open state that OnCommand tests, so it names the end
        // that a click will set.
        if (item.id == ID_RANGE && m_range.IsOpen())
            text = QStringLiteral("设定选中图片组的最后一张  Ctrl+Shift+,");
        QAction* action = menu->addAction(text);
        action->setData(item.id);
        if (!m_pMarks && item.id == ID_RANGE)
            action->setEnabled(false);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

// While busy, returning true ends the handling of keys here, before the base class can move the
// selection or search by typed letters.
bool CCheckListCtrl::event(QEvent* event)
{
    if (m_busy) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            break;
        }
    }
    // The list's own keys win over the dialog's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (const KeyCommand& command : kKeyCommands)
            if (key->key() == command.key && key->modifiers() == command.modifiers) {
                // Accepting the override makes Qt deliver the key as an ordinary key press, which
                // then reaches keyPressEvent instead of triggering a shortcut.
                event->accept();
                return true;
            }
    }
    return QTreeView::event(event);
}

// Mouse events reach a scroll area through its viewport and not through event(), so the busy state
// needs this second barrier.
bool CCheckListCtrl::viewportEvent(QEvent* event)
{
    if (m_busy) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            return true;
        default:
            break;
        }
    }
    return QTreeView::viewportEvent(event);
}

bool CCheckListCtrl::HandleCommandKey(QKeyEvent* event)
{
    // Other modifier bits, such as the one for the numeric keypad, are masked out so that they do
    // not spoil the exact comparison below.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
        OnCommand(ID_TOGGLE);
        return true;
    }
    // Shift turns the comma into '<' on most layouts.
    if ((key == Qt::Key_Comma || key == Qt::Key_Less) && (modifiers & Qt::ControlModifier)) {
        if (modifiers & Qt::ShiftModifier)
            EndRange();
        else
            BeginRange();
        return true;
    }
    for (const KeyCommand& command : kKeyCommands) {
        if (key == command.key && modifiers == command.modifiers) {
            OnCommand(command.id);
            return true;
        }
    }
    return false;
}

void CCheckListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (m_busy)
        return;
    if (HandleCommandKey(event)) {
        event->accept();
        return;
    }
    // Keys that are no command, such as the arrows, keep the tree view's own behaviour.
    QTreeView::keyPressEvent(event);
}

void CCheckListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    // The row under the pointer is selected first, so the menu's commands act on it; elsewhere the
    // old selection stays.
    if (under.isValid())
        SelectModelRow(under.row());
    // The menu is a child of the list and would otherwise live as long as it does. exec returns
    // once the menu is closed, so it can be freed here.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(event->globalPos());
}

void CCheckListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex under = indexAt(event->position().toPoint());
    // A double click on another row goes to the tree view and sends no signal.
    if (!under.isValid() || under.row() == SelectedRow()) {
        Q_EMIT DoubleClickedSelected();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}
