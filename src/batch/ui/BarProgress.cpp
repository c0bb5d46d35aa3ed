#include "batch/ui/BarProgress.h"

#include "base/ui/FlatProgressCtrl.h"

#include <QCoreApplication>

void CBarProgress::SetRange(int count)
{
    if (m_bar)
        m_bar->SetRange(0, count);
}

void CBarProgress::Step()
{
    if (m_bar)
        m_bar->StepIt();
    // The bar answers the user as it grows; between its steps the window
    // still repaints and the desktop sees the program alive.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
