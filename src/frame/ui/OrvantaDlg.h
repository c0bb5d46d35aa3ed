#pragma once

#include <QDialog>
#include <QString>

// The main dialog: folder tree, history, photo list and the road to the viewer.
class COrvantaDlg : public QDialog
{
    Q_OBJECT

public:
    explicit COrvantaDlg(const QString& commandLine, QWidget* parent = nullptr);

    // Runs the dialog modally; its loop is the program's main loop.
    int DoModal();

private:
    QString m_commandLine;
};
