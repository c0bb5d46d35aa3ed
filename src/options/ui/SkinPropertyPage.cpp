/*
 * Runs a page's setup once, on first demand, and its closing callback on destruction.
 */
#include "options/ui/SkinPropertyPage.h"

#include <utility>

CSkinPropertyPage::CSkinPropertyPage(int templateId, const QString& title, CConfigViewer* viewer,
                                     std::function<void()> onClosed)
    : m_templateId(templateId), m_title(title), m_viewer(viewer), m_onClosed(std::move(onClosed))
{
    setObjectName(QStringLiteral("page%1").arg(templateId));
}

CSkinPropertyPage::~CSkinPropertyPage()
{
    if (m_onClosed)
        m_onClosed();
}

void CSkinPropertyPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set first, so a nested call from OnInitDialog returns at once.
    m_initialised = true;
    OnInitDialog();
}
