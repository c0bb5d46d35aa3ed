#pragma once

#include <QDialog>

// The about and help dialog, opened on a page: 0 the introduction, 1 the
// shortcut keys. For now an empty modal stand-in that only knows its page;
// the pages themselves come with the dialog.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(int page, QWidget* parent = nullptr);

    int DoModal();
    int Page() const { return m_page; }

private:
    int m_page;
};
