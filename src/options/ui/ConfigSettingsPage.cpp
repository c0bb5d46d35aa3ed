/*
 * Builds the settings page and applies its choices to the profile, the file associations, the
 * browser menu and the random desktop. OnInitDialog loads the present state, and clicks raise a
 * separate change flag for each area. ValidateSettings does more than check: it turns the type
 * boxes into m_typeMask and m_types, and SaveSettings then stores that mask, so validation must
 * come first. Saving acts only on flagged areas and clears the flags at the end. The main window
 * hears of new picture types by registered messages.
 */
#include "options/ui/ConfigSettingsPage.h"

#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "browser/RandomPictureSet.h"
#include "options/ShellSettings.h"
#include "options/SupportedExtensions.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// One picture type check box. The position in kTypeBoxes links a box to its bit: entry i,
// m_typeBoxes[i] and kFileTypeBits[i] must all mean the same type, so reordering one table alone
// would store the wrong types.
struct TypeBox
{
    int id;
    const char* name;
    const char* text;
};

// In the order of kFileTypeBits.
constexpr TypeBox kTypeBoxes[] = {
    {kIdTypeJpg, "TypeJpg", "JPG"}, {kIdTypeBmp, "TypeBmp", "BMP"}, {kIdTypeTif, "TypeTif", "TIF"},
    {kIdTypeGif, "TypeGif", "GIF"}, {kIdTypePng, "TypePng", "PNG"}, {kIdTypeRaw, "TypeRaw", "RAW"},
};

// One association check box and the extensions it switches together. Shorter groups are padded
// with nullptr, which SaveSettings skips; the first entry must be a real extension because it is
// used without a null test.
struct AssocGroup
{
    int id;
    const char* name;
    const char* text;
    const char* extensions[4];
};

// The first extension of a group tells whether the group is associated.
constexpr AssocGroup kAssocGroups[] = {
    {kIdAssocJpg, "AssocJpg", "JPG", {"jpg", "jpe", "jpeg", "jfif"}},
    {kIdAssocBmp, "AssocBmp", "BMP", {"bmp", "dib", "rle", nullptr}},
    {kIdAssocTtf, "AssocTtf", "TTF", {"ttf", "ttc", nullptr, nullptr}},
};

} // namespace

// The default chooser of both this page and the network page. getExistingDirectory returns an
// empty string on cancel, as FolderChooser requires.
QString ChooseFolderDialog(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择目录"), start);
}

// Creates the controls without reading any option; OnInitDialog does that. The box loops run over
// the member arrays, so a new table entry also needs a larger array in the header.
CConfigSettingsPage::CConfigSettingsPage(CConfigViewer* viewer, QObject* mainWindow,
                                         std::function<void()> onClosed)
    : CSkinPropertyPage(142, QStringLiteral("设置"), viewer, std::move(onClosed)),
      m_mainWindow(mainWindow), m_chooseFolder(ChooseFolderDialog)
{
    auto* typeGroup = new QGroupBox(QStringLiteral("显示的图片类型"), this);
    auto* typeGrid = new QGridLayout(typeGroup);
    for (std::size_t i = 0; i < m_typeBoxes.size(); ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kTypeBoxes[i].text), typeGroup);
        SetDlgItemId(box, kTypeBoxes[i].id, QString::fromLatin1(kTypeBoxes[i].name));
        connect(box, &QCheckBox::clicked, this, [this] {
            m_typesChanged = true;
            SetModified();
        });
        // Three boxes to a row: index 5 (RAW) lands in row 1, column 2.
        typeGrid->addWidget(box, int(i / 3), int(i % 3));
        m_typeBoxes[i] = box;
    }

    auto* assocGroup = new QGroupBox(QStringLiteral("文件关联"), this);
    auto* assocRow = new QHBoxLayout(assocGroup);
    for (std::size_t i = 0; i < m_assocBoxes.size(); ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kAssocGroups[i].text), assocGroup);
        SetDlgItemId(box, kAssocGroups[i].id, QString::fromLatin1(kAssocGroups[i].name));
        connect(box, &QCheckBox::clicked, this, [this] {
            m_assocChanged = true;
            SetModified();
        });
        assocRow->addWidget(box);
        m_assocBoxes[i] = box;
    }
    assocRow->addStretch(1);

    auto* desktopGroup = new QGroupBox(QStringLiteral("系统"), this);
    m_browserBox = new QCheckBox(QStringLiteral("浏览器图片信息查看"), desktopGroup);
    SetDlgItemId(m_browserBox, kIdBrowserMenu, QStringLiteral("BrowserMenu"));
    connect(m_browserBox, &QCheckBox::clicked, this, [this] {
        m_browserChanged = true;
        SetModified();
    });
    m_randomBox = new QCheckBox(QStringLiteral("登录时随机更新桌面"), desktopGroup);
    SetDlgItemId(m_randomBox, kIdRandomDesktop, QStringLiteral("RandDeskEnable"));
    connect(m_randomBox, &QCheckBox::clicked, this, &CConfigSettingsPage::OnRandomDesktop);
    m_folderCaption = new QLabel(QStringLiteral("图片目录："), desktopGroup);
    m_folderLabel = new QLabel(desktopGroup);
    SetDlgItemId(m_folderLabel, kIdFolderLabel, QStringLiteral("RandDeskDir"));
    m_folderLabel->setFrameShape(QFrame::StyledPanel);
    m_folderLabel->setMinimumWidth(200);
    m_folderButton = new QPushButton(QStringLiteral("…"), desktopGroup);
    SetDlgItemId(m_folderButton, kIdFolderButton, QStringLiteral("FolderButton"));
    m_folderButton->setFixedWidth(32);
    connect(m_folderButton, &QPushButton::clicked, this, &CConfigSettingsPage::OnFolderButton);
    auto* desktopGrid = new QGridLayout(desktopGroup);
    desktopGrid->addWidget(m_browserBox, 0, 0, 1, 3);
    desktopGrid->addWidget(m_randomBox, 1, 0, 1, 3);
    desktopGrid->addWidget(m_folderCaption, 2, 0);
    desktopGrid->addWidget(m_folderLabel, 2, 1);
    desktopGrid->addWidget(m_folderButton, 2, 2);
    desktopGrid->setColumnStretch(1, 1);

    auto* column = new QVBoxLayout(this);
    column->addWidget(typeGroup);
    column->addWidget(assocGroup);
    column->addWidget(desktopGroup);
    column->addStretch(1);
}

// Picture types come from the stored mask, while associations and the browser menu are asked of
// the shell settings, so those boxes show the actual state rather than a remembered wish.
void CConfigSettingsPage::OnInitDialog()
{
    m_typeMask = GetFileTypeSupportSetting();
    for (std::size_t i = 0; i < m_typeBoxes.size(); ++i)
        m_typeBoxes[i]->setChecked((m_typeMask & kFileTypeBits[i]) != 0);
    // The set is emptied first so that loading again cannot keep extensions from an earlier pass.
    m_types.clear();
    GetSupportedExtensions(m_types);
    CShellSettings& shell = CShellSettings::Current();
    for (std::size_t i = 0; i < m_assocBoxes.size(); ++i)
        m_assocBoxes[i]->setChecked(
            shell.IsAssociated(QString::fromLatin1(kAssocGroups[i].extensions[0])));
    m_browserBox->setChecked(shell.IsBrowserMenuInstalled());
    const bool random = ReadOptionInt("RandDeskEnable") != 0;
    m_randomBox->setChecked(random);
    ShowFolder(ReadOptionString("RandDeskDir"));
    EnableFolderControls(random);
    ResetChangeFlags();
}

// m_folder holds the full path for saving and collecting; the label's text may be shortened and is
// for display only.
void CConfigSettingsPage::ShowFolder(const QString& folder)
{
    m_folder = folder;
    // Long paths are shortened in the middle to fit the label.
    const int width = std::max(m_folderLabel->width(), m_folderLabel->minimumWidth()) - 8;
    m_folderLabel->setText(
        QFontMetrics(m_folderLabel->font()).elidedText(folder, Qt::ElideMiddle, width));
    m_folderLabel->setToolTip(folder);
}

void CConfigSettingsPage::EnableFolderControls(bool on)
{
    m_folderButton->setEnabled(on);
    m_folderLabel->setEnabled(on);
    m_folderCaption->setEnabled(on);
}

// Switching on without a folder opens the chooser straight away. If that is cancelled the box
// stays ticked, and ValidateSettings then looks at the empty folder when the user saves.
void CConfigSettingsPage::OnRandomDesktop(bool checked)
{
    m_randomChanged = true;
    SetModified();
    EnableFolderControls(checked);
    if (checked && m_folder.isEmpty())
        OnFolderButton();
}

// Cancelling changes nothing. A chosen folder has its own flag, apart from the check box, so it
// can be saved when only the folder was changed.
void CConfigSettingsPage::OnFolderButton()
{
    const QString folder = m_chooseFolder(this, m_folder);
    if (folder.isEmpty())
        return;
    ShowFolder(folder);
    m_folderChanged = true;
    SetModified();
}

// Runs over all boxes whether or not they were clicked, bringing m_typeMask and m_types in line
// with them. These members keep the new values even if the check then fails; the next call works
// them out again from the boxes.
bool CConfigSettingsPage::ValidateSettings()
{
    for (std::size_t i = 0; i < m_typeBoxes.size(); ++i)
        ApplyFileTypeBit(kFileTypeBits[i], m_typeBoxes[i]->isChecked(), m_typeMask, m_types);
    if (m_types.empty()) {
        ShowMessageDlg(this, QStringLiteral("请至少选择一种图片类型！"),
                       QStringLiteral("图片类型选择错误！"), MB_ICONEXCLAMATION);
        return false;
    }
    // The folder is searched each time the box is ticked, not only after a change, so a folder
    // emptied since the last save is noticed too.
    if (m_randomBox->isChecked()) {
        CRandomPictureSet pictures;
        if (!m_folder.isEmpty())
            pictures.Collect(m_folder);
        if (pictures.GetCount() == 0) {
            ShowMessageDlg(this, QStringLiteral("您所选择的目录中没有发现图片！"),
                           QStringLiteral("设制桌面图片目录错误！"), MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

// Relies on ValidateSettings having updated m_typeMask just before.
void CConfigSettingsPage::SaveSettings()
{
    CShellSettings& shell = CShellSettings::Current();
    if (m_typesChanged) {
        CProfile::WriteInt(QStringLiteral("FileTypeSupport"), m_typeMask);
        // Sent after the mask is written, so a receiver that reads the profile gets the new value.
        // The question about refreshing follows only when there is also a viewer; declining it
        // leaves the new types stored.
        if (m_mainWindow)
            SendRegisteredMessage(m_mainWindow, WM_VIEW_CFG_CHANGE);
        if (Viewer() && m_mainWindow &&
            ShowNotice(
                this,
                QStringLiteral("图片过滤的配置发生改变！是否立即刷新？\n选择“确定”立即刷新图片的"
                               "显示，选择“取消”设置在下一次浏览时生效！"),
                MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            SendRegisteredMessage(m_mainWindow, WM_VIEW_REFRESH);
    }
    if (m_assocChanged) {
        for (std::size_t i = 0; i < m_assocBoxes.size(); ++i) {
            const AssocGroup& group = kAssocGroups[i];
            // Compares with the present state, so a box clicked twice causes no work. Otherwise
            // the whole group follows its first extension: ticking BMP while bmp is not associated
            // handles bmp, dib and rle and skips the empty fourth slot.
            const bool associated = shell.IsAssociated(QString::fromLatin1(group.extensions[0]));
            const bool wanted = m_assocBoxes[i]->isChecked();
            if (associated == wanted)
                continue;
            for (const char* ext : group.extensions) {
                if (!ext)
                    continue;
                if (wanted)
                    shell.Associate(QString::fromLatin1(ext));
                else
                    shell.RestoreAssociation(QString::fromLatin1(ext));
            }
        }
    }
    if (m_browserChanged) {
        shell.SetBrowserMenuInstalled(
            m_browserBox->isChecked(),
            [this](const QString& text, unsigned icon) { ShowNotice(this, text, icon); });
        // The box is set from the real state again, since installing or removing may not have had
        // the wanted result.
        m_browserBox->setChecked(shell.IsBrowserMenuInstalled());
    }
    if (m_randomChanged) {
        CProfile::WriteInt(QStringLiteral("RandDeskEnable"), m_randomBox->isChecked() ? 1 : 0);
        shell.UpdateAutostart();
    }
    if (m_folderChanged)
        CProfile::WriteString(QStringLiteral("RandDeskDir"), m_folder);
    // Comes after both writes, so the switch and the folder are already stored when the wallpaper
    // is chosen. Ticking the box takes effect at once instead of at the next login.
    if (m_folderChanged || (m_randomChanged && m_randomBox->isChecked()))
        shell.SetRandomWallpaperNow();
    ResetChangeFlags();
}

// Clears only the flags; the mask, the type set and the folder keep their values.
bool CConfigSettingsPage::ResetChangeFlags()
{
    m_typesChanged = false;
    m_assocChanged = false;
    m_randomChanged = false;
    m_folderChanged = false;
    m_browserChanged = false;
    return false;
}
