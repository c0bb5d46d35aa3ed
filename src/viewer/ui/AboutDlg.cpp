#include "viewer/ui/AboutDlg.h"

CAboutDlg::CAboutDlg(int page, QWidget* parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("Orvanta 4.4d"));
}

int CAboutDlg::DoModal()
{
    return exec();
}
