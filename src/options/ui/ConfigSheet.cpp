/*
 * Puts the four option pages into one tabbed dialog with OK, Cancel and Apply. Pages are filled
 * lazily: a page loads its values when it is first the current tab of a visible sheet, and pages
 * never opened take no part in checking or saving. OK and Apply share ValidateAndSave, which
 * checks first and writes second. The tab last active at a save is remembered and selected the
 * next time.
 */
#include "options/ui/ConfigSheet.h"

#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/ui/DlgItem.h"
#include "options/ui/ConfigDisplayPage.h"
#include "options/ui/ConfigEditPage.h"
#include "options/ui/ConfigNetworkPage.h"
#include "options/ui/ConfigSettingsPage.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The pages sit 30 pixels right of the dialog's edge, clear of the banner.
constexpr int kPageLeft = 30;
constexpr int kSheetWidth = 520;
constexpr int kSheetHeight = 440;

} // namespace

// The order of m_pages is also the tab order, so one index serves both; SetActivePage, GetPage and
// ValidateAndSave depend on that.
CConfigSheet::CConfigSheet(QWidget* parent, const ConfigSheetHost& host)
    : CSkinDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("configSheet"));
    SetTitle(QStringLiteral("Orvanta 选项  工具"));
    setContentsMargins(kPageLeft, 0, 0, 0);

    // Copies the callback out of host, so the pages do not depend on the host object living on. An
    // empty callback is allowed and skipped.
    auto onClosed = [busy = host.setToolBusy] {
        if (busy)
            busy(false);
    };
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pages"));
    m_display = new CConfigDisplayPage(host.viewer, onClosed);
    m_settings = new CConfigSettingsPage(host.viewer, host.mainWindow, onClosed);
    m_edit = new CConfigEditPage(host.viewer, onClosed);
    m_network = new CConfigNetworkPage(host.viewer, onClosed);
    if (host.chooseFolder) {
        m_settings->SetFolderChooser(host.chooseFolder);
        m_network->SetFolderChooser(host.chooseFolder);
    }
    m_pages = {m_display, m_settings, m_edit, m_network};
    for (CSkinPropertyPage* page : m_pages) {
        m_tabs->addTab(page, page->GetTitle());
        connect(page, &CSkinPropertyPage::Modified, this,
                [this] { m_applyButton->setEnabled(true); });
    }
    // Selecting a tab before the sheet is shown does not load the page; showEvent does that for
    // whichever tab is current by then.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible() && GetPage(index))
            GetPage(index)->EnsureInitialised();
    });

    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(m_okButton, IDOK, QStringLiteral("IDOK"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(m_cancelButton, IDCANCEL, QStringLiteral("IDCANCEL"));
    connect(m_cancelButton, &QPushButton::clicked, this, &CConfigSheet::reject);
    m_applyButton = new QPushButton(QStringLiteral("应用(&A)"), this);
    m_applyButton->setObjectName(QStringLiteral("Apply"));
    m_applyButton->setEnabled(false);
    connect(m_applyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    for (QPushButton* button : {m_okButton, m_cancelButton, m_applyButton}) {
        button->setFlat(true);
        // Without auto-default, a focused button does not take over the default role, so OK keeps
        // it.
        button->setAutoDefault(false);
        button->setMinimumWidth(80);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 8, 8);
    column->addWidget(m_tabs, 1);
    column->addLayout(buttons);
    resize(kSheetWidth, kSheetHeight);

    // Works during construction because the sheet is still hidden: it picks the tab without
    // loading its page.
    SetActivePage(ReadOptionInt("activeconfigpage"));
}

// Deleting a widget takes it out of its parent, so the tab widget does not delete the pages a
// second time.
CConfigSheet::~CConfigSheet()
{
    // The pages go in the reverse order of their making.
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        delete *it;
}

// Any index out of range, such as a stale stored one, falls back to the display page.
void CConfigSheet::SetActivePage(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        index = kDisplayPage;
    m_tabs->setCurrentIndex(index);
}

int CConfigSheet::GetActiveIndex() const
{
    return m_tabs->currentIndex();
}

// Returns null for an index out of range, including the -1 a tab widget reports when it has no
// current tab, so callers test the result.
CSkinPropertyPage* CConfigSheet::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[std::size_t(index)] : nullptr;
}

void CConfigSheet::showEvent(QShowEvent* event)
{
    CSkinDialog::showEvent(event);
    if (CSkinPropertyPage* page = GetPage(GetActiveIndex()))
        page->EnsureInitialised();
    // The keys start on the page tabs, as in any tabbed sheet.
    m_tabs->tabBar()->setFocus(Qt::TabFocusReason);
}

// Works in two passes. On a refusal the offending page is brought to the front and nothing is
// written, so Apply stays enabled and the edits remain. Uninitialised pages are skipped because
// their controls hold no loaded values, and saving those could overwrite stored options.
bool CConfigSheet::ValidateAndSave()
{
    // Every page that was shown is checked before any writes, so a refusal
    // never leaves the options half saved.
    for (int i = 0; i < int(m_pages.size()); ++i) {
        CSkinPropertyPage* page = m_pages[std::size_t(i)];
        if (page->IsInitialised() && !page->ValidateSettings()) {
            SetActivePage(i);
            return false;
        }
    }
    for (CSkinPropertyPage* page : m_pages) {
        if (page->IsInitialised())
            page->SaveSettings();
    }
    CProfile::WriteInt(QStringLiteral("activeconfigpage"), GetActiveIndex());
    m_applyButton->setEnabled(false);
    return true;
}

bool CConfigSheet::OnApply()
{
    return ValidateAndSave();
}

// Closes the sheet only after a successful save; a refusal leaves it open for correction.
bool CConfigSheet::OnOK()
{
    if (!ValidateAndSave())
        return false;
    done(IDOK);
    return true;
}

// An editProgram from 1 to 4 overrides page and opens the edit page with that program's chooser.
// Otherwise a negative page keeps the remembered tab. Both are set before DoModal, as the first
// page loads when the sheet shows.
int RunConfigSheet(QWidget* parent, const ConfigSheetHost& host, int page, int editProgram)
{
    CConfigSheet sheet(parent, host);
    if (editProgram >= 1 && editProgram <= 4) {
        sheet.EditPage().SetProgramToChoose(editProgram);
        page = CConfigSheet::kEditPage;
    }
    if (page >= 0)
        sheet.SetActivePage(page);
    return sheet.DoModal();
}
