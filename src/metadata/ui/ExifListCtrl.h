#pragma once

#include "metadata/ExifRows.h"

#include <QAbstractSlider>
#include <QTreeWidget>

#include <vector>

// Command numbers of the list's context menu (menu 289).
inline constexpr int kIdCopyAllRows = 32923;      // "拷贝所有信息至剪贴板"
inline constexpr int kIdCopySelectedRows = 32925; // "拷贝选择信息至剪贴板"

// The two-column list of the metadata dialog: names and values, each kind of
// row in its own colours, named rows marked with icon 195. Rows are copied to
// the clipboard as text by the context menu and by Ctrl+C.
class CExifListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CExifListCtrl(QWidget* parent = nullptr);

    // Replaces the rows and sizes the columns: the name column to its
    // contents, the value column to the rest.
    void SetRows(const ExifRows& rows);
    const ExifRows& Rows() const { return m_rows; }

    // Indexes of the selected rows, in list order.
    std::vector<int> SelectedRows() const;
    // Copies the selected rows, or every row when none is selected.
    void CopyRows(bool selectedOnly);
    // The command of the context menu (kIdCopyAllRows, kIdCopySelectedRows).
    void OnCommand(int id);
    // Scrolls without moving the selection.
    void Scroll(QAbstractSlider::SliderAction action);

    // The context menu as it opens now: the two commands with their labels
    // and states (shown at a point by the right button).
    QMenu* CreateContextMenu(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ExifRows m_rows;
};
