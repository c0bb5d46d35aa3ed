#pragma once

#include "options/ui/SkinPropertyPage.h"

#include <QString>

#include <array>
#include <functional>
#include <set>

class QCheckBox;
class QLabel;
class QObject;
class QPushButton;

// Control numbers of the settings page (template 142).
inline constexpr int kIdTypeJpg = 1019;
inline constexpr int kIdTypeBmp = 1020;
inline constexpr int kIdTypeGif = 1021;
inline constexpr int kIdTypeTif = 1022;
inline constexpr int kIdTypePng = 1023;
inline constexpr int kIdTypeRaw = 1024;
inline constexpr int kIdAssocJpg = 1028;
inline constexpr int kIdAssocBmp = 1029;
inline constexpr int kIdAssocTtf = 1031;
inline constexpr int kIdBrowserMenu = 1032;
inline constexpr int kIdRandomDesktop = 1182;
inline constexpr int kIdFolderLabel = 1183;
inline constexpr int kIdFolderButton = 1184;

// Chooses a folder starting at the given one; empty when cancelled.
using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
// The program's folder chooser.
QString ChooseFolderDialog(QWidget* parent, const QString& start);

// The settings page: the picture types the browser shows, the file
// associations, the browser menu and the random desktop at start-up.
class CConfigSettingsPage : public CSkinPropertyPage
{
    Q_OBJECT

public:
    // mainWindow receives the configuration-change and refresh messages.
    CConfigSettingsPage(CConfigViewer* viewer, QObject* mainWindow, std::function<void()> onClosed);

    void SaveSettings() override;
    bool ValidateSettings() override;
    bool ResetChangeFlags() override;

    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    const std::set<QString>& GetTypeSet() const { return m_types; }
    int GetTypeMask() const { return m_typeMask; }
    QString GetFolder() const { return m_folder; }
    void OnFolderButton();

protected:
    void OnInitDialog() override;

private:
    void OnRandomDesktop(bool checked);
    void EnableFolderControls(bool on);
    void ShowFolder(const QString& folder);

    QObject* m_mainWindow;
    FolderChooser m_chooseFolder;
    // In the order of kFileTypeBits: JPG, BMP, TIF, GIF, PNG, RAW.
    std::array<QCheckBox*, 6> m_typeBoxes{};
    std::array<QCheckBox*, 3> m_assocBoxes{};
    QCheckBox* m_randomBox;
    QCheckBox* m_browserBox;
    QPushButton* m_folderButton;
    QLabel* m_folderLabel;
    QLabel* m_folderCaption;
    QString m_folder;

    std::set<QString> m_types;
    int m_typeMask = 0;
    bool m_typesChanged = false;
    bool m_assocChanged = false;
    bool m_randomChanged = false;
    bool m_folderChanged = false;
    bool m_browserChanged = false;
};
