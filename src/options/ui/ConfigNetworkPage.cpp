/*
 * Builds the network options page and moves its values between the profile, the keyring and the
 * controls. OnInitDialog fills the controls, user edits raise one of two change flags (download or
 * proxy), and SaveSettings writes just the flagged group before clearing both. ValidateSettings
 * has to run before SaveSettings, since saving does not check the proxy fields again. The password
 * takes its own path through CProxySettings, and the note under it reflects what the keyring last
 * answered. Once the page is filled, a one-second timer keeps the download status text current.
 */
#include "options/ui/ConfigNetworkPage.h"

#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "options/BrowserMenu.h"
#include "options/ConfigValues.h"
#include "options/ProxySettings.h"
#include "options/ShellSettings.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The two texts ShowKeyringNote switches between; the constructor starts with this one until
// OnInitDialog has asked the keyring.
const QString kKeyringNote = QStringLiteral("密码保存在系统密钥环中，不写入配置文件。");
const QString kNoKeyringNote =
    QStringLiteral("没有可用的系统密钥环：密码不会被保存，需要时将再次询问。");

// The extension folder is looked up when the page is built and put in place of %1, so the
// instructions name the real path.
QString BrowserMenuHelpText()
{
    return QStringLiteral(
               "选中“设置”页的“浏览器图片信息查看”后，在浏览器中加载一次扩展程序 %1："
               "Chromium 在 chrome://extensions 开启“开发者模式”后“加载已解压的扩展程序”；"
               "Firefox 在 about:debugging 的“此 Firefox”中“临时载入附加组件”（manifest.json）。")
        .arg(BrowserExtensionFolder());
}

// The parent owns the returned edit. The number and name set here are what identify the control
// from outside, so they need to stay unique within the page.
QLineEdit* AddEdit(QWidget* parent, int id, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    SetDlgItemId(edit, id, name);
    return edit;
}

} // namespace

// Only builds and wires the controls; stored values arrive later in OnInitDialog. The check boxes
// are connected through clicked and the edits through textEdited because neither signal is emitted
// by setChecked or setText, so filling the page from code does not count as a change by the user.
CConfigNetworkPage::CConfigNetworkPage(CConfigViewer* viewer, std::function<void()> onClosed)
    : CSkinPropertyPage(251, QStringLiteral("网络"), viewer, std::move(onClosed)),
      m_chooseFolder(ChooseFolderDialog)
{
    auto* downloadGroup = new QGroupBox(QStringLiteral("每日桌面"), this);
    m_downloadBox = new QCheckBox(QStringLiteral("自动下载美国国家地理每日桌面"), downloadGroup);
    SetDlgItemId(m_downloadBox, kIdDownloadEnable, QStringLiteral("DownloadEnable"));
    connect(m_downloadBox, &QCheckBox::clicked, this, &CConfigNetworkPage::OnDownloadBox);
    m_folderCaption = new QLabel(QStringLiteral("保存目录："), downloadGroup);
    m_folderLabel = new QLabel(downloadGroup);
    SetDlgItemId(m_folderLabel, kIdDownloadFolder, QStringLiteral("DownloadDir"));
    m_folderLabel->setFrameShape(QFrame::StyledPanel);
    m_folderLabel->setMinimumWidth(200);
    m_folderButton = new QPushButton(QStringLiteral("…"), downloadGroup);
    SetDlgItemId(m_folderButton, kIdDownloadFolderButton, QStringLiteral("FolderButton"));
    m_folderButton->setFixedWidth(32);
    connect(m_folderButton, &QPushButton::clicked, this, &CConfigNetworkPage::OnFolderButton);
    m_desktopBox = new QCheckBox(QStringLiteral("本日下载图片自动设为桌面"), downloadGroup);
    SetDlgItemId(m_desktopBox, kIdDownloadDesktop, QStringLiteral("DownloadDesktop"));
    // Repeats the rule of EnableDownloadControls for this one box: keeping only today's picture
    // can be chosen while both the download and the desktop option are on.
    connect(m_desktopBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_todayBox->setEnabled(checked && m_downloadBox->isChecked());
        m_downloadChanged = true;
        SetModified();
    });
    m_todayBox = new QCheckBox(QStringLiteral("只保留本日下载桌面"), downloadGroup);
    SetDlgItemId(m_todayBox, kIdDownloadToday, QStringLiteral("DownloadToday"));
    connect(m_todayBox, &QCheckBox::clicked, this, [this] {
        m_downloadChanged = true;
        SetModified();
    });
    m_statusLabel = new QLabel(downloadGroup);
    SetDlgItemId(m_statusLabel, kIdDownloadStatus, QStringLiteral("DownloadStatus"));
    auto* downloadGrid = new QGridLayout(downloadGroup);
    downloadGrid->addWidget(m_downloadBox, 0, 0, 1, 3);
    downloadGrid->addWidget(m_folderCaption, 1, 0);
    downloadGrid->addWidget(m_folderLabel, 1, 1);
    downloadGrid->addWidget(m_folderButton, 1, 2);
    downloadGrid->addWidget(m_desktopBox, 2, 0, 1, 3);
    downloadGrid->addWidget(m_todayBox, 3, 0, 1, 3);
    downloadGrid->addWidget(m_statusLabel, 4, 0, 1, 3);
    downloadGrid->setColumnStretch(1, 1);

    auto* proxyGroup = new QGroupBox(QStringLiteral("代理服务器"), this);
    m_proxyBox = new QCheckBox(QStringLiteral("使用 代理服务器"), proxyGroup);
    SetDlgItemId(m_proxyBox, kIdProxyEnable, QStringLiteral("ProxyEnable"));
    connect(m_proxyBox, &QCheckBox::clicked, this, [this](bool checked) {
        EnableProxyEdits(checked);
        ProxyEdited();
    });
    m_serverEdit = AddEdit(proxyGroup, kIdProxyServer, QStringLiteral("ProxyServer"));
    m_portEdit = AddEdit(proxyGroup, kIdProxyPort, QStringLiteral("ProxyPort"));
    // Limits typing to whole numbers from 0 to 65535. The validator still lets the field be empty,
    // which is why ValidateSettings tests for that separately.
    m_portEdit->setValidator(new QIntValidator(0, 65535, m_portEdit));
    m_portEdit->setMaximumWidth(80);
    m_userEdit = AddEdit(proxyGroup, kIdProxyUser, QStringLiteral("ProxyUser"));
    m_passwordEdit = AddEdit(proxyGroup, kIdPassword, QStringLiteral("ProxyPassword"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {m_serverEdit, m_portEdit, m_userEdit, m_passwordEdit})
        connect(edit, &QLineEdit::textEdited, this, &CConfigNetworkPage::ProxyEdited);
    m_keyringNote = new QLabel(kKeyringNote, proxyGroup);
    m_keyringNote->setObjectName(QStringLiteral("KeyringNote"));
    m_keyringNote->setWordWrap(true);
    auto* proxyGrid = new QGridLayout(proxyGroup);
    proxyGrid->addWidget(m_proxyBox, 0, 0, 1, 4);
    proxyGrid->addWidget(new QLabel(QStringLiteral("服务器："), proxyGroup), 1, 0);
    proxyGrid->addWidget(m_serverEdit, 1, 1);
    proxyGrid->addWidget(new QLabel(QStringLiteral("端口："), proxyGroup), 1, 2);
    proxyGrid->addWidget(m_portEdit, 1, 3);
    proxyGrid->addWidget(new QLabel(QStringLiteral("用户名："), proxyGroup), 2, 0);
    proxyGrid->addWidget(m_userEdit, 2, 1, 1, 3);
    proxyGrid->addWidget(new QLabel(QStringLiteral("密码："), proxyGroup), 3, 0);
    proxyGrid->addWidget(m_passwordEdit, 3, 1, 1, 3);
    proxyGrid->addWidget(m_keyringNote, 4, 0, 1, 4);
    proxyGrid->setColumnStretch(1, 1);

    // Loading the extension into a browser is the one step the program cannot take.
    auto* browserGroup = new QGroupBox(QStringLiteral("浏览器菜单"), this);
    auto* browserHelp = new QLabel(BrowserMenuHelpText(), browserGroup);
    browserHelp->setObjectName(QStringLiteral("BrowserMenuHelp"));
    browserHelp->setWordWrap(true);
    // Lets the user select and copy the folder path and the browser addresses instead of retyping
    // them.
    browserHelp->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* browserColumn = new QVBoxLayout(browserGroup);
    browserColumn->addWidget(browserHelp);

    auto* column = new QVBoxLayout(this);
    column->addWidget(downloadGroup);
    column->addWidget(proxyGroup);
    column->addWidget(browserGroup);
    column->addStretch(1);

    // The download's state is there from the start, so that the page (and
    // the sheet around it) keeps its size when it first shows.
    ShowDownloadStatus();
    // Only the interval is set here; the timer starts in OnInitDialog, so a page that is never
    // opened does not poll.
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &CConfigNetworkPage::ShowDownloadStatus);
}

// Runs from the constructor, from OnInitDialog and on each timer tick. It fetches the text anew
// every time and keeps no copy.
void CConfigNetworkPage::ShowDownloadStatus()
{
    m_statusLabel->setText(CShellSettings::Current().DailyPhotoStatus());
}

// Loads everything from the stored options. The desktop box must be set before
// EnableDownloadControls runs, because that method reads it to decide whether the today box is
// enabled. The flags are cleared last, so the page starts out unchanged whatever the filling did.
void CConfigNetworkPage::OnInitDialog()
{
    const bool download = ReadOptionInt("DownloadEnable") != 0;
    m_downloadBox->setChecked(download);
    ShowFolder(ReadOptionString("DownloadDir"));
    m_desktopBox->setChecked(ReadOptionInt("DownloadDesktop") != 0);
    m_todayBox->setChecked(ReadOptionInt("DownloadToday") != 0);
    EnableDownloadControls(download);

    const bool proxy = ReadOptionInt("ProxyEnable") != 0;
    m_proxyBox->setChecked(proxy);
    EnableProxyEdits(proxy);
    m_userEdit->setText(ReadOptionString("ProxyUser"));
    QString server;
    QString port;
    // Server and port are stored as one string and edited as two; SaveSettings joins them again
    // with JoinProxyServerPort.
    SplitProxyServerPort(ReadOptionString("ProxyServerPort"), &server, &port);
    m_serverEdit->setText(server);
    m_portEdit->setText(port);
    QString password;
    const CProxySettings::KeyringAnswer answer = CProxySettings::ReadPassword(&password);
    m_passwordEdit->setText(password);
    // Only the kNoKeyring answer brings up the warning text; every other answer shows the normal
    // note, even when the password field stays empty.
    ShowKeyringNote(answer != CProxySettings::kNoKeyring);
    ShowDownloadStatus();
    m_statusTimer.start();
    ResetChangeFlags();
}

void CConfigNetworkPage::ShowKeyringNote(bool keyringAnswers)
{
    m_keyringNote->setText(keyringAnswers ? kKeyringNote : kNoKeyringNote);
}

QString CConfigNetworkPage::GetKeyringNote() const
{
    return m_keyringNote->text();
}

// Keeps the full path in m_folder, which is what gets saved, while the label may hold only a
// shortened form; never read the path back from the label. The width is the larger of the label's
// current and minimum width, less 8 pixels: a label still at 100 pixels before layout counts as
// its minimum of 200, leaving 192 for the text. The tooltip shows the whole path.
void CConfigNetworkPage::ShowFolder(const QString& folder)
{
    m_folder = folder;
    const int width = std::max(m_folderLabel->width(), m_folderLabel->minimumWidth()) - 8;
    m_folderLabel->setText(
        QFontMetrics(m_folderLabel->font()).elidedText(folder, Qt::ElideMiddle, width));
    m_folderLabel->setToolTip(folder);
}

// Leaves the download box itself alone, since it is the switch for the rest. The today box depends
// on two conditions: with the download on but the desktop box clear, it stays disabled.
void CConfigNetworkPage::EnableDownloadControls(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_folderButton, m_desktopBox, m_folderLabel,
                                                      m_statusLabel, m_folderCaption})
        w->setEnabled(on);
    m_todayBox->setEnabled(on && m_desktopBox->isChecked());
}

void CConfigNetworkPage::EnableProxyEdits(bool on)
{
    for (QLineEdit* edit : {m_serverEdit, m_portEdit, m_userEdit, m_passwordEdit})
        edit->setEnabled(on);
}

// Switching on without a folder opens the chooser at once. With a folder already known, or when
// switching off, it only updates the controls and the change flag. A folder picked in the chooser
// reaches this method through m_folder, which OnFolderButton sets.
void CConfigNetworkPage::OnDownloadBox(bool checked)
{
    m_downloadChanged = true;
    SetModified();
    EnableDownloadControls(checked);
    if (!checked || !m_folder.isEmpty())
        return;
    OnFolderButton();
    if (m_folder.isEmpty()) {
        // Downloading needs a folder: without one the box goes off again.
        m_downloadBox->setChecked(false);
        // setChecked does not emit clicked, so this slot is not entered again and the dependent
        // controls have to be disabled here.
        EnableDownloadControls(false);
    }
}

// An empty answer means the chooser was cancelled: folder, label and change flag then stay as they
// were. OnDownloadBox relies on this when it tests m_folder afterwards.
void CConfigNetworkPage::OnFolderButton()
{
    const QString folder = m_chooseFolder(this, m_folder);
    if (folder.isEmpty())
        return;
    ShowFolder(folder);
    m_downloadChanged = true;
    SetModified();
}

// One flag covers the switch, server, port, user and password, so changing any of them makes
// SaveSettings write the whole proxy group, the password included.
void CConfigNetworkPage::ProxyEdited()
{
    m_proxyChanged = true;
    SetModified();
}

// Checks the proxy only if it was edited and is switched on, so a stored incomplete proxy does not
// block saving other options. Fields holding only spaces count as empty. If both are empty, the
// server is reported first and the port only on the next attempt.
bool CConfigNetworkPage::ValidateSettings()
{
    if (!m_proxyChanged || !m_proxyBox->isChecked())
        return true;
    QLineEdit* empty = nullptr;
    QString text;
    if (m_serverEdit->text().trimmed().isEmpty()) {
        empty = m_serverEdit;
        text = QStringLiteral("请输入代理服务器名称");
    } else if (m_portEdit->text().trimmed().isEmpty()) {
        empty = m_portEdit;
        text = QStringLiteral("请输入代理服务器端口");
    }
    if (!empty)
        return true;
    ShowNotice(this, text, MB_ICONEXCLAMATION);
    // The sheet brings this page to the front after the refusal, so the user finds the cursor in
    // the field to fill.
    empty->setFocus();
    return false;
}

// Each group is written only if its flag is up. The profile is written before the shell settings
// are told to act, so that they find the new values there.
void CConfigNetworkPage::SaveSettings()
{
    CShellSettings& shell = CShellSettings::Current();
    if (m_downloadChanged) {
        CProfile::WriteInt(QStringLiteral("DownloadEnable"), m_downloadBox->isChecked() ? 1 : 0);
        CProfile::WriteInt(QStringLiteral("DownloadDesktop"), m_desktopBox->isChecked() ? 1 : 0);
        CProfile::WriteInt(QStringLiteral("DownloadToday"), m_todayBox->isChecked() ? 1 : 0);
        CProfile::WriteString(QStringLiteral("DownloadDir"), m_folder);
        shell.UpdateAutostart();
    }
    if (m_proxyChanged) {
        CProfile::WriteInt(QStringLiteral("ProxyEnable"), m_proxyBox->isChecked() ? 1 : 0);
        CProfile::WriteString(QStringLiteral("ProxyServerPort"),
                              JoinProxyServerPort(m_serverEdit->text(), m_portEdit->text()));
        CProfile::WriteString(QStringLiteral("ProxyUser"), m_userEdit->text());
        // The password never goes to the profile; without a keyring it is
        // not kept at all.
        ShowKeyringNote(CProxySettings::WritePassword(m_passwordEdit->text()));
    }
    // Both groups affect the download, so it is restarted for either one, but only once when both
    // changed, and after the password has been handed to the keyring.
    if (m_downloadChanged || m_proxyChanged)
        shell.RestartDailyPhoto();
    ResetChangeFlags();
}

// Also ends OnInitDialog and SaveSettings, so the flags mean "changed since the last load or
// save".
bool CConfigNetworkPage::ResetChangeFlags()
{
    m_downloadChanged = false;
    m_proxyChanged = false;
    return false;
}
