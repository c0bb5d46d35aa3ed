/*
 * Numbers dialog controls through a dynamic property, and finds, reads and writes them.
 * SetDlgItemId stores the number, GetDlgItemId reads it back, and FindDlgItem compares it across a
 * dialog's descendants. The two text functions pick the accessor by the widget's class.
 * CreateOkCancelRow numbers its own buttons in the same way.
 */
#include "base/ui/DlgItem.h"

#include "base/MessageBoxCodes.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kIdProperty = "dlgItemId";
} // namespace

void SetDlgItemId(QWidget* item, int id, const QString& objectName)
{
    item->setProperty(kIdProperty, id);
    item->setObjectName(objectName);
}

int GetDlgItemId(const QWidget* item)
{
    // A property that was never set is an invalid QVariant, whose toInt gives 0; that is why 0
    // means "no number".
    return item ? item->property(kIdProperty).toInt() : 0;
}

QWidget* FindDlgItem(const QWidget* dialog, int id)
{
    // Id 0 has to stop here: unnumbered children also read as 0, and the search would return the
    // first of them.
    if (!dialog || id == 0)
        return nullptr;
    // The search is recursive, so controls inside nested containers are found too; of two with the
    // same number, the first in this list wins.
    const auto children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (GetDlgItemId(child) == id)
            return child;
    }
    return nullptr;
}

QString GetDlgItemText(const QWidget* item)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(item))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(item))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(item))
        return button->text();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(item))
        return spin->text();
    if (auto* combo = qobject_cast<const QComboBox*>(item))
        return combo->currentText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(item))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(item))
        return rich->toPlainText();
    // Other widgets, such as a dialog, answer with their window title. A null item fails each cast
    // above and ends here as an empty string.
    return item ? item->windowTitle() : QString();
}

void SetDlgItemText(QWidget* item, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(item))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(item))
        rich->setPlainText(text);
    else if (item)
        item->setWindowTitle(text);
}

QHBoxLayout* CreateOkCancelRow(QDialog* dialog)
{
    auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
    SetDlgItemId(ok, IDOK, QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    SetDlgItemId(cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet: the caller must add it to the dialog's layout. The buttons
    // already belong to the dialog.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
