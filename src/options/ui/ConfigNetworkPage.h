#pragma once

#include "options/ui/ConfigSettingsPage.h"
#include "options/ui/SkinPropertyPage.h"

#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Control numbers of the network page (template 251).
inline constexpr int kIdDownloadStatus = 1080;
inline constexpr int kIdPassword = 1099;
inline constexpr int kIdDownloadDesktop = 1182;
inline constexpr int kIdDownloadFolder = 1183;
inline constexpr int kIdDownloadFolderButton = 1184;
inline constexpr int kIdDownloadEnable = 1216;
inline constexpr int kIdDownloadToday = 1217;
inline constexpr int kIdProxyEnable = 1218;
inline constexpr int kIdProxyServer = 1219;
inline constexpr int kIdProxyUser = 1220;
inline constexpr int kIdProxyPort = 1248;

// The network page: the daily-photo download and the proxy of every network
// operation. The proxy password goes to the desktop's keyring only; without
// a keyring it is not kept, and the page says so.
class CConfigNetworkPage : public CSkinPropertyPage
{
    Q_OBJECT

public:
    CConfigNetworkPage(CConfigViewer* viewer, std::function<void()> onClosed);

    void SaveSettings() override;
    bool ValidateSettings() override;
    bool ResetChangeFlags() override;

    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void OnFolderButton();
    // What the page says about where the password is kept.
    QString GetKeyringNote() const;

protected:
    void OnInitDialog() override;

private:
    void OnDownloadBox(bool checked);
    void EnableDownloadControls(bool on);
    void EnableProxyEdits(bool on);
    void ShowFolder(const QString& folder);
    void ShowKeyringNote(bool keyringAnswers);
    void ShowDownloadStatus();
    void ProxyEdited();

    FolderChooser m_chooseFolder;
    QCheckBox* m_downloadBox;
    QCheckBox* m_desktopBox;
    QCheckBox* m_todayBox;
    QCheckBox* m_proxyBox;
    QPushButton* m_folderButton;
    QLabel* m_folderLabel;
    QLabel* m_folderCaption;
    QLabel* m_statusLabel;
    QLineEdit* m_serverEdit;
    QLineEdit* m_portEdit;
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    QLabel* m_keyringNote;
    QString m_folder;
    QTimer m_statusTimer;

    bool m_downloadChanged = false;
    bool m_proxyChanged = false;
};
