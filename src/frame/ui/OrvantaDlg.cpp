#include "frame/ui/OrvantaDlg.h"

COrvantaDlg::COrvantaDlg(const QString& commandLine, QWidget* parent)
    : QDialog(parent), m_commandLine(commandLine)
{
}

int COrvantaDlg::DoModal()
{
    return exec();
}
