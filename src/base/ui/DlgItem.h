#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QWidget;

// Controls that the program numbers keep their number as a property and get
// a readable object name, so that code reaches them by number (as a dialog
// template would) and tests by name.
void SetDlgItemId(QWidget* item, int id, const QString& objectName);

// The widget with its identifier and object name set, for building dialogs.
template <typename T> T* DlgItem(T* widget, int id, const char* name)
{
    SetDlgItemId(widget, id, QString::fromLatin1(name));
    return widget;
}
// The number of a control; 0 when it has none.
int GetDlgItemId(const QWidget* item);
// The control with that number inside the dialog, or null.
QWidget* FindDlgItem(const QWidget* dialog, int id);

// The text of a label, button, line edit, spin box or combo box control.
QString GetDlgItemText(const QWidget* item);
void SetDlgItemText(QWidget* item, const QString& text);

// The row of buttons "确定" (IDOK, the default) and "取消" (IDCANCEL) at the
// right, wired to the dialog's accept and reject.
QHBoxLayout* CreateOkCancelRow(QDialog* dialog);
