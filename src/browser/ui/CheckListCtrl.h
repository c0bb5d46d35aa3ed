#pragma once

#include "browser/CheckListRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class QLabel;
class QMenu;

// The rows of the check-box picture list; the list's worker hands them over
// on the user-interface thread.
class CCheckListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CCheckListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Clear();
    void Append(std::vector<CheckListRow> rows);
    void SetMode(bool formatted, bool undatedHeads);
    void SetCheckable(bool checkable) { m_checkable = checkable; }
    bool IsFormatted() const { return m_formatted; }
    bool HasUndatedHeads() const { return m_undatedHeads; }
    void Sort(int column, bool ascending);
    void SetChecked(int row, bool checked);
    bool IsChecked(int row) const { return m_rows[row].checked; }
    int CheckedCount() const { return m_checked; }
    const std::vector<CheckListRow>& Rows() const { return m_rows; }
    // The row of a picture's 1-based index, or -1.
    int RowOfIndex(int index) const;

Q_SIGNALS:
    void ChecksChanged();

private:
    QIcon IconOf(const QString& ext) const;

    std::vector<CheckListRow> m_rows;
    bool m_formatted = false;
    bool m_undatedHeads = false;
    bool m_checkable = false;
    int m_checked = 0;
    mutable QHash<QString, QIcon> m_icons;
};

// The report-style list of a folder's pictures of the jump-to dialog: one row
// per picture whose file exists, with a check box mirroring its selection
// mark when marks are given. A worker thread reads the files and hands the
// rows over in steps of 13, so the list shows at once for large folders;
// keys and clicks wait until the fill has ended.
class CCheckListCtrl : public QTreeView
{
    Q_OBJECT

public:
    // Commands of the list's menu and keys.
    static constexpr int ID_TOGGLE = 211;
    static constexpr int ID_PREV_CHECKED = 217;
    static constexpr int ID_NEXT_CHECKED = 218;
    static constexpr int ID_FIRST_CHECKED = 219;
    static constexpr int ID_LAST_CHECKED = 220;
    static constexpr int ID_CHECK_ALL = 32862;
    static constexpr int ID_UNCHECK_ALL = 32863;
    static constexpr int ID_INVERT = 32864;
    static constexpr int ID_RANGE = 32854;
    static constexpr int ID_PREV_DAY = 32811;
    static constexpr int ID_NEXT_DAY = 32812;
    static constexpr int ID_SUMMARY_UP = 32813;
    static constexpr int ID_SUMMARY_DOWN = 32814;
    static constexpr int ID_DETAIL_UP = 32815;
    static constexpr int ID_DETAIL_DOWN = 32816;

    explicit CCheckListCtrl(QWidget* parent = nullptr);
    ~CCheckListCtrl() override;

    // Starts the fill: marks (one per picture, non-zero = checked) give the
    // rows check boxes and are written only by SaveChecks; current is the
    // 1-based current index, which the list keeps up to date. filled runs on
    // this thread once the rows are all there.
    void Start(const QString& folder, bool formatted, const QStringList& baseNames,
               const QStringList& exts, std::vector<unsigned>* marks, int* current,
               std::function<void()> filled);
    // Switches between the file and the formatted columns; the checks stay.
    void SetFormatted(bool formatted);
    bool IsFormatted() const { return m_model->IsFormatted(); }
    // Writes the checks into the marks.
    void SaveChecks();
    // The index of the selected row's picture, or -1.
    int GetCurrentIndex() const;
    void UpdateStatus();
    void SelectRow(int index);
    void SetStatusLabel(QLabel* label) { m_status = label; }
    bool IsBusy() const { return m_busy; }
    int GetCheckedCount() const { return m_model->CheckedCount(); }
    int GetRowCount() const { return m_model->rowCount(); }
    CCheckListModel* Model() const { return m_model; }
    bool IsRangeOpen() const { return m_range.IsOpen(); }
    // Runs a command of the list's menu.
    void OnCommand(int id);
    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();

Q_SIGNALS:
    // The selected picture changed (1-based index).
    void CurrentChanged(int index);
    // A double click: on no row or on the selected row.
    void DoubleClickedSelected();
    // A status text was shown (also while filling).
    void StatusShown(const QString& text);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes the columns to their texts, the name column no wider than leaves
    // the others in view (a long name is cut in its middle).
    void FitColumns();
    void FillWorker(QString folder, QStringList baseNames, QStringList exts,
                    std::vector<unsigned> marks);
    void FinishFill();
    void SetStatusText(const QString& text);
    void StopWorker();
    void OnHeaderClicked(int column);
    void OnSelectionChanged();
    int SelectedRow() const;
    void SelectModelRow(int row);
    void ToggleSelected();
    void CheckAll(int how);
    void BeginRange();
    void EndRange();
    void StepChecked(int id);
    void StepName(bool forward, bool bySummary);
    void StepDay(bool forward);
    bool HandleCommandKey(QKeyEvent* event);

    CCheckListModel* m_model;
    QPointer<QLabel> m_status;
    std::atomic<bool> m_busy{true};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    QString m_folder;
    QStringList m_titles;
    QStringList m_exts;
    std::vector<unsigned>* m_pMarks = nullptr;
    int* m_pCurrent = nullptr;
    std::function<void()> m_filled;
    CheckListSort m_sort;
    CCheckRange m_range;
};
