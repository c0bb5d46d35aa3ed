#pragma once

#include "base/ui/SkinDialog.h"

#include <array>
#include <functional>

class CConfigDisplayPage;
class CConfigEditPage;
class CConfigNetworkPage;
class CConfigSettingsPage;
class CConfigViewer;
class CSkinPropertyPage;
class QPushButton;
class QTabWidget;

// Where the sheet is opened from: the main window (receives the
// configuration-change messages), the open viewer if any, the main
// dialog's tool-busy flag, which every page clears when it goes, and the
// folder chooser of the settings and network pages (the application gives
// the copy and move dialog's; without one a plain folder dialog serves).
struct ConfigSheetHost
{
    QObject* mainWindow = nullptr;
    CConfigViewer* viewer = nullptr;
    std::function<void(bool busy)> setToolBusy;
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
};

// The options of the program: one modal sheet with the pages display (显示),
// settings (设置), edit (编辑) and network (网络). It opens on the page it
// was last closed with OK on (`activeconfigpage`). OK and Apply check every
// page that was shown, then each writes only what its controls changed.
class CConfigSheet : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int kDisplayPage = 0;
    static constexpr int kSettingsPage = 1;
    static constexpr int kEditPage = 2;
    static constexpr int kNetworkPage = 3;

    CConfigSheet(QWidget* parent, const ConfigSheetHost& host);
    ~CConfigSheet() override;

    void SetActivePage(int index);
    int GetActiveIndex() const;
    CSkinPropertyPage* GetPage(int index) const;
    CConfigDisplayPage& DisplayPage() const { return *m_display; }
    CConfigSettingsPage& SettingsPage() const { return *m_settings; }
    CConfigEditPage& EditPage() const { return *m_edit; }
    CConfigNetworkPage& NetworkPage() const { return *m_network; }
    QPushButton* ApplyButton() const { return m_applyButton; }

    // The OK and Apply buttons: false when a page refused its values (the
    // sheet then shows that page).
    bool OnOK();
    bool OnApply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ValidateAndSave();

    ConfigSheetHost m_host;
    QTabWidget* m_tabs;
    // Destroyed with the tab widget, in reverse order of making.
    CConfigDisplayPage* m_display;
    CConfigSettingsPage* m_settings;
    CConfigEditPage* m_edit;
    CConfigNetworkPage* m_network;
    std::array<CSkinPropertyPage*, 4> m_pages{};
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QPushButton* m_applyButton;
};

// Runs the sheet modally. page -1 opens the stored start page; editProgram
// 1 to 4 opens the edit page with that program's chooser. Returns IDOK or
// IDCANCEL.
int RunConfigSheet(QWidget* parent, const ConfigSheetHost& host, int page = -1,
                   int editProgram = 0);
