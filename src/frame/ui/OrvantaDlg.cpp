#include "frame/ui/OrvantaDlg.h"

#include "base/PhotoScope.h"

#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/ResourceIcon.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "frame/OpenTarget.h"
#include "frame/ui/ImageButton.h"
#include "options/AppState.h"
#include "options/SupportedExtensions.h"
#include "options/VersionCheck.h"
#include "picture/PictureLoader.h"
#include "platform/Beep.h"
#include "platform/InstanceGuard.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/PhotoView.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace {

const QString kNothingToShow = QStringLiteral(
    "您所选择的文件夹中没有发现可以显示的图形格式文件或字体文件！\n"
    "请重新选择文件夹，或者更改“选项”对话框中过滤的文件类型！");
const QString kHistoryEmptyQuestion = QStringLiteral(
    "历史文件夹中没有可以显示的图片！\r\n点击“确定”退出浏览模式，点击“取消”停留在本文件夹");
const QString kFolderGone = QStringLiteral("文件夹已经改变或删除，目录树将立即刷新！");
constexpr int kMessageMs = 1500;
const QColor kMessageColour(255, 0, 0);

QString TrimFolder(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The user's picture folder; the desktop, then the home folder, when it is missing.
QString DefaultFolder()
{
    for (auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DesktopLocation,
                          QStandardPaths::HomeLocation}) {
        const QString folder = TrimFolder(QStandardPaths::writableLocation(location));
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

// A picture button with the program's icons (idle, hover-out, disabled).
CImageButton* MakePictureButton(QWidget* parent, int id, const QString& name, const QString& text,
                                const std::array<int, 3>& icons)
{
    auto* button = new CImageButton(text, parent);
    SetDlgItemId(button, id, name);
    button->SetFlat(true);
    button->SetIconIds(icons[0], icons[2], icons[1]);
    button->ShadeColor(CImageButton::kColorBackgroundIn, 5, true);
    return button;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    SetDlgItemId(button, id, name);
    button->setAutoDefault(false);
    return button;
}

COrvantaDlg* g_instance = nullptr;

int UpdateResult()
{
    CAppState* app = CAppState::Current();
    return app ? app->GetUpdateResult() : CUpdateCheck::kNoResult;
}

QString UpdateText()
{
    CAppState* app = CAppState::Current();
    return app ? app->GetUpdateText() : QString();
}

} // namespace

COrvantaDlg* COrvantaDlg::Instance()
{
    return g_instance;
}

COrvantaDlg::COrvantaDlg(const QString& commandLine, QWidget* parent)
    : CSkinDialog(102, parent), m_commandLine(commandLine)
{
    m_commandLine.remove(u'"');
    g_instance = this;
    // The scope radios of every job dialog count this dialog's pictures.
    SetScopeStateSource([this] {
        ScopeState state;
        state.pictureCount = m_photoList.GetCount();
        state.selectedCount = m_photoList.GetSelectedCount();
        if (m_photoList.GetCurrent() != 0)
            state.currentFileName = m_photoList.GetCurrentFileName();
        state.currentMarked = m_photoList.LookUpCurrentMark() != 0;
        return state;
    });
    SetTitle(QStringLiteral("Mar  1 2009;  Orvanta 4.4d"));
    BuildControls();
    OnInitDialog();
}

COrvantaDlg::~COrvantaDlg()
{
    if (g_instance == this) {
        g_instance = nullptr;
        SetScopeStateSource({});
    }
    StopStatusThread();
    m_photoView.reset();
    delete m_fontView;
}

int COrvantaDlg::DoModal()
{
    // QDialog::exec() ends its loop whenever the dialog hides, and this dialog
    // hides each time the viewer shows: its loop ends only when it closes.
    QEventLoop loop;
    m_mainLoop = &loop;
    setResult(0);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec(QEventLoop::DialogExec);
    m_mainLoop = nullptr;
    return result();
}

bool COrvantaDlg::OnQueryEndSession()
{
    if (IsSlideshowRunning())
        SendRegisteredMessage(this, WM_VIEW_STOP);
    SendRegisteredMessage(this, WM_VIEW_CLOSE);
    close();
    return true;
}

void COrvantaDlg::BuildControls()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("请选择需要查看图片的目录"), this);
    SetDlgItemId(group, IDC_GROUP, QStringLiteral("folderGroup"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* navigation = new QHBoxLayout;
    m_backButton = MakePictureButton(group, IDC_BACK, QStringLiteral("backButton"),
                                     QStringLiteral("后退"), {168, 165, 200});
    m_forwardButton = MakePictureButton(group, IDC_FORWARD, QStringLiteral("forwardButton"),
                                        QStringLiteral("前进"), {169, 164, 201});
    m_upButton = MakePictureButton(group, IDC_UP, QStringLiteral("upButton"),
                                   QStringLiteral("向上"), {170, 166, 203});
    m_historyButton = MakePictureButton(group, IDC_HISTORY, QStringLiteral("historyButton"),
                                        QStringLiteral("历史(&H)"), {163, 163, 172});
    m_pinButton =
        MakePictureButton(group, IDC_PIN, QStringLiteral("pinButton"), QString(), {204, 204, 205});
    for (CImageButton* button :
         {m_backButton, m_forwardButton, m_upButton, m_historyButton, m_pinButton})
        navigation->addWidget(button);
    navigation->addStretch();
    groupLayout->addLayout(navigation);
    m_trees = new QStackedWidget(group);
    m_shellTree = new CShellTreeCtrl(m_trees);
    SetDlgItemId(m_shellTree, IDC_SHELL_TREE, QStringLiteral("shellTree"));
    m_historyTree = new CHistoryTreeCtrl(m_trees);
    SetDlgItemId(m_historyTree, IDC_HISTORY_TREE, QStringLiteral("historyTree"));
    m_trees->addWidget(m_shellTree);
    m_trees->addWidget(m_historyTree);
    groupLayout->addWidget(m_trees);
    left->addWidget(group);
    top->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    m_previewPlaceholder = new QWidget(this);
    SetDlgItemId(m_previewPlaceholder, IDC_PREVIEW, QStringLiteral("previewArea"));
    m_previewPlaceholder->setMinimumSize(200, 160);
    right->addWidget(m_previewPlaceholder, 1);
    m_browseButton = MakeButton(this, IDC_BROWSE, QStringLiteral("browseButton"),
                                QStringLiteral("浏览图片"));
    m_slideshowButton = MakeButton(this, IDC_SLIDESHOW, QStringLiteral("slideshowButton"),
                                   QStringLiteral("幻灯片浏览(&P)"));
    m_jumpButton =
        MakeButton(this, IDC_JUMP, QStringLiteral("jumpButton"), QStringLiteral("跳转...(&G)"));
    m_optionsButton = MakeButton(this, IDC_OPTIONS, QStringLiteral("optionsButton"),
                                 QStringLiteral("选项...(&O)"));
    m_exitButton =
        MakeButton(this, IDC_EXIT, QStringLiteral("exitButton"), QStringLiteral("退出(&Q)"));
    for (QPushButton* button :
         {m_browseButton, m_slideshowButton, m_jumpButton, m_optionsButton, m_exitButton})
        right->addWidget(button);
    top->addLayout(right, 2);
    resize(640, 460);

    connect(m_browseButton, &QPushButton::clicked, this, &COrvantaDlg::OnBrowse);
    connect(m_exitButton, &QPushButton::clicked, this, &COrvantaDlg::OnStopOrClose);
    connect(m_slideshowButton, &QPushButton::clicked, this, &COrvantaDlg::OnSlideshow);
    connect(m_optionsButton, &QPushButton::clicked, this, &COrvantaDlg::OnOptions);
    connect(m_jumpButton, &QPushButton::clicked, this, &COrvantaDlg::OnJump);
    connect(m_backButton, &QPushButton::clicked, this, &COrvantaDlg::OnBack);
    connect(m_forwardButton, &QPushButton::clicked, this, &COrvantaDlg::OnForward);
    connect(m_upButton, &QPushButton::clicked, this, &COrvantaDlg::OnUp);
    connect(m_historyButton, &QPushButton::clicked, this, &COrvantaDlg::OnSwitchTree);
    connect(m_pinButton, &QPushButton::clicked, this, &COrvantaDlg::OnPin);
    connect(m_shellTree, &CFolderTreeCtrl::SelectedPathChanged, this,
            &COrvantaDlg::OnShellSelChanged);
    connect(m_historyTree, &CFolderTreeCtrl::SelectedPathChanged, this,
            &COrvantaDlg::OnHistorySelChanged);
    connect(m_shellTree, &CFolderTreeCtrl::FolderRenamed, this, &COrvantaDlg::OnFolderRenamed);
    connect(m_historyTree, &CFolderTreeCtrl::FolderRenamed, this,
            &COrvantaDlg::OnFolderRenamed);
    // A double click in a tree acts as Enter: the browse command.
    for (CFolderTreeCtrl* tree : {static_cast<CFolderTreeCtrl*>(m_shellTree),
                                  static_cast<CFolderTreeCtrl*>(m_historyTree)}) {
        connect(tree, &QAbstractItemView::doubleClicked, this,
                [this] { QMetaObject::invokeMethod(this, &COrvantaDlg::OnBrowse,
                                                   Qt::QueuedConnection); });
    }
}

void COrvantaDlg::OnInitDialog()
{
    m_backButton->setToolTip(QStringLiteral("后退"));
    m_forwardButton->setToolTip(QStringLiteral("前进"));
    m_historyButton->setToolTip(QStringLiteral("打开历史面板"));
    m_upButton->setToolTip(QStringLiteral("上级目录"));
    m_pinned = CProfile::GetInt(QStringLiteral("Nailed"), 0) != 0;
    ApplyPin();
    // A second start hands its picture to this window.
    CInstanceGuard::MarkWindow(QString::fromLatin1(CInstanceGuard::kAppName), this);
    setAcceptDrops(true);

    m_historyTree->Init();
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->Init();
    }
    RebuildPictureFilter();

    QString folder = TrimFolder(CProfile::GetString(QStringLiteral("DirSelected")));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = DefaultFolder();
    SetCurrentFolderValue(folder);
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->SelectPath(folder);
    }
    PushHistory(folder, false);
    m_historyTree->AddFolder(folder, false);
    PreloadFirstPicture();

    m_previewBox = new CPictureBox(false, m_previewPlaceholder);
    m_previewBox->setObjectName(QStringLiteral("randomPhoto"));
    auto* previewLayout = new QVBoxLayout(m_previewPlaceholder);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_previewBox);

    bool pictureOpened = false;
    if (!m_commandLine.isEmpty()) {
        const QString path = QFileInfo(m_commandLine).absoluteFilePath();
        OpenTarget target;
        if (ResolveOpenTarget(path, m_pictureFilter, target)) {
            if (!target.name.isEmpty()) {
                pictureOpened =
                    OpenFolder(target.folder, target.name, target.ext, kOpenAdmitExtension);
                if (pictureOpened)
                    PostRegisteredMessage(this, WM_MAIN_HIDE);
            } else {
                SetCurrentFolderValue(target.folder);
                PushHistory(target.folder, false);
                m_historyTree->AddFolder(target.folder, false);
            }
        }
    }
    // The viewer's picture came with its folder's list: loading the folder
    // again would make the first picture current under the one shown.
    if (!pictureOpened)
        LoadCurrentFolder(true);

    StartStatusThread();
    setCursor(Qt::ArrowCursor);
    setWindowTitle(QStringLiteral("Orvanta 4.4d"));
    ShowTree(CProfile::GetInt(QStringLiteral("ShowTree"), 1) != 0);
    m_firstActivation = false;
}

QString COrvantaDlg::GetCurrentFolder() const
{
    std::lock_guard lock(m_folderLock);
    return m_currentFolder;
}

void COrvantaDlg::SetCurrentFolderValue(const QString& folder)
{
    std::lock_guard lock(m_folderLock);
    m_currentFolder = folder;
}

bool COrvantaDlg::IsShellTreeShown() const
{
    return m_trees->currentWidget() == m_shellTree;
}

QWidget* COrvantaDlg::VisibleTree() const
{
    return m_trees->currentWidget();
}

bool COrvantaDlg::IsTreeEditing() const
{
    return static_cast<CFolderTreeCtrl*>(m_trees->currentWidget())->IsEditingLabel();
}

void COrvantaDlg::FocusVisibleTree()
{
    VisibleTree()->setFocus();
}

void COrvantaDlg::UpdateExitText()
{
    if (!m_photoView)
        m_exitButton->setText(QStringLiteral("退出(&Q)"));
    else if (IsSlideshowRunning())
        m_exitButton->setText(QStringLiteral("停止幻灯片浏览"));
    else
        m_exitButton->setText(QStringLiteral("关闭图片浏览"));
}

bool COrvantaDlg::ShowDialog(int showCommand)
{
    m_showState = showCommand;
    if (CAppState* app = CAppState::Current())
        app->SetShowState(showCommand);
    m_canBrowse = showCommand != SW_HIDE;
    setVisible(showCommand != SW_HIDE);
    if (showCommand != SW_HIDE) {
        FocusVisibleTree();
        if (m_photoView)
            UpdateExitText();
    }
    return true;
}

void COrvantaDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_firstActivation)
        FocusVisibleTree();
    CSkinDialog::changeEvent(event);
}

void COrvantaDlg::showEvent(QShowEvent* event)
{
    m_showState = SW_SHOW;
    m_canBrowse = true;
    CSkinDialog::showEvent(event);
}

void COrvantaDlg::hideEvent(QHideEvent* event)
{
    m_canBrowse = false;
    CSkinDialog::hideEvent(event);
}

// Browsing.

void COrvantaDlg::RebuildPictureFilter()
{
    m_pictureFilter.clear();
    GetSupportedExtensions(m_pictureFilter);
    m_photoList.SetExtensionFilter(m_pictureFilter);
}

bool COrvantaDlg::LoadCurrentFolder(bool force)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = GetCurrentFolder();
    if (force || m_photoList.GetFolder() != folder) {
        m_photoList.WatchFolder(folder);
        RebuildPictureFilter();
    }
    // The font files of the folder come with the same listing; the font
    // browser's model takes them over when its issue brings it.
    QStringList fonts;
    const bool pictures = m_photoList.Load(&fonts);
    m_folderHasFonts = !fonts.isEmpty();
    QGuiApplication::restoreOverrideCursor();
    return pictures;
}

void COrvantaDlg::PreloadFirstPicture()
{
    const QString folder = GetCurrentFolder();
    QString path;
    const QString remembered = m_photoHistory.GetLastPhoto(folder);
    if (!remembered.isEmpty())
        path = JoinFolderPath(folder, remembered);
    else if (m_photoList.GetFolder() == folder && m_photoList.GetCount() > 0)
        path = m_photoList.GetFilePath(1);
    CAppState* app = CAppState::Current();
    CPictureLoader* loader = app ? app->GetPictureLoader() : nullptr;
    if (loader && !path.isEmpty())
        loader->Request(path, app->GetAutoUpright());
}

bool COrvantaDlg::PushHistory(const QString& folder, bool replace)
{
    bool recorded = m_folderHistory.Visit(folder);
    if (recorded && replace) {
        m_folderHistory.GoPrev();
        m_folderHistory.Visit(folder);
    }
    RefreshBackForward();
    return recorded;
}

void COrvantaDlg::RefreshBackForward()
{
    const bool shell = IsShellTreeShown();
    m_backButton->setEnabled(shell && m_folderHistory.CanGoPrev());
    m_forwardButton->setEnabled(shell && m_folderHistory.CanGoNext());
    m_backButton->setToolTip(QStringLiteral("返回到 ") +
                             GetLastFolderName(m_folderHistory.PeekPrev()));
    m_forwardButton->setToolTip(QStringLiteral("前进到 ") +
                                GetLastFolderName(m_folderHistory.PeekNext()));
}

bool COrvantaDlg::SetCurrentFolder(const QString& folder)
{
    SetCurrentFolderValue(folder);
    if (IsShellTreeShown()) {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->SelectPath(folder);
    } else {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->AddFolder(folder, true);
    }
    return LoadCurrentFolder(true);
}

bool COrvantaDlg::OpenFolder(const QString& folder, const QString& name, const QString& ext,
                             int flags)
{
    SetCurrentFolderValue(folder);
    PushHistory(folder, false);
    m_historyTree->AddFolder(folder, false);
    if (name.isEmpty() || ext.isEmpty()) {
        if (folder.isEmpty()) {
            if (ShowMessageDlg(m_photoView ? static_cast<QWidget*>(m_photoView.get()) : this,
                               kHistoryEmptyQuestion, QStringLiteral("请注意！"),
                               MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL &&
                m_photoView)
                m_photoView->RequestClose();
            return false;
        }
        {
            const QSignalBlocker shellBlocker(m_shellTree);
            const QSignalBlocker historyBlocker(m_historyTree);
            m_shellTree->SelectPath(folder);
            m_historyTree->SelectPath(folder);
        }
        RefreshBackForward();
        return OpenCurrentFolder(false);
    }
    m_photoList.WatchFolder(folder);
    m_photoList.StartWatching();
    if (flags == kOpenRebuildFilter) {
        RebuildPictureFilter();
    } else if (flags == kOpenAdmitExtension) {
        RebuildPictureFilter();
        // A picture named on purpose is shown even when the options hide its type.
        if (!m_pictureFilter.count(ext.toLower()))
            m_photoList.AddExtension(ext);
    }
    if (m_photoList.Load() && m_photoList.FindEntry(name, ext)) {
        OpenPhotoView();
        ShowDialog(SW_HIDE);
        return true;
    }
    LoadCurrentFolder(true);
    // A named font file goes to the font browser once its issue brings it.
    platform::Beep();
    return false;
}

bool COrvantaDlg::OpenPath(const QString& path, int flags)
{
    QString folder;
    QString title;
    QString ext;
    SplitViewablePath(path, folder, title, ext);
    return OpenFolder(folder, title, ext, flags);
}

void COrvantaDlg::OpenPhotoView()
{
    if (m_fontView)
        m_fontView->close();
    const QString folder = m_photoList.GetFolder();
    if (!m_photoView) {
        m_photoView = std::make_unique<CPhotoView>(this);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_photoView->setGeometry(screen->geometry());
        m_photoView->setWindowTitle(QStringLiteral("图片浏览"));
        m_photoView->SetInfoMode(CProfile::GetInt(QStringLiteral("ShowFileInfo"), 2));
        m_photoView->OpenPicture(folder, m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
        if (CProfile::GetInt(QStringLiteral("ZfViewDisplay"), 0) != 0)
            m_photoView->OnHistogram();
    } else {
        m_photoView->OpenPicture(folder, m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
    }
    m_photoList.StartWatching();
    m_photoView->show();
    m_photoView->update();
    m_photoView->raise();
    m_photoView->activateWindow();
    m_folderHistory.MarkViewed(folder);
    UpdateExitText();
}

bool COrvantaDlg::OpenPhotoViewAt(int index)
{
    m_photoList.SetCurrent(index);
    OpenPhotoView();
    return true;
}

void COrvantaDlg::OpenFontView()
{
    // The font browser comes with its own issue; until then a folder of fonts
    // is reported like a folder with nothing to show.
    if (m_photoView)
        m_photoView->RequestClose();
}

bool COrvantaDlg::PrepareList(bool quiet)
{
    const QString folder = GetCurrentFolder();
    if (folder.isEmpty()) {
        if (!quiet)
            ShowNotice(this, QStringLiteral("这是Windows虚拟文件夹！不能从中获取图片信息！"),
                       MB_ICONINFORMATION);
        return false;
    }
    if (m_photoView && m_photoView->GetFolder().compare(folder, Qt::CaseInsensitive) == 0 &&
        m_photoList.GetCount() > 0)
        return true;
    if (!LoadCurrentFolder(false) && !m_folderHasFonts) {
        if (!quiet)
            ShowNotice(this, kNothingToShow, MB_ICONINFORMATION);
        return false;
    }
    return true;
}

bool COrvantaDlg::OpenCurrentFolder(bool quiet)
{
    const QString folder = GetCurrentFolder();
    if (folder.compare(GetFontsFolder(), Qt::CaseInsensitive) == 0) {
        OpenFontView();
        return false;
    }
    if (!PrepareList(quiet))
        return false;
    if (m_photoList.GetCount() == 0) {
        OpenFontView();
        return false;
    }
    const QString remembered = m_photoHistory.GetLastPhoto(folder);
    if (!remembered.isEmpty()) {
        QString title;
        QString ext;
        SplitTitleAndExt(remembered, title, ext);
        if (m_photoList.FindEntry(title, ext))
            return OpenFolder(folder, title, ext, kOpenAsIs);
    }
    return OpenFolder(folder, m_photoList.GetBaseName(1), m_photoList.GetExt(1), kOpenAsIs);
}

int COrvantaDlg::ShowNavigationResult(int result, int end, bool notice)
{
    if (!m_photoView)
        return 0;
    if (result == CPhotoList::kNoMove) {
        if (end == 1 || end == 2)
            m_photoView->ShowTransientMessage(end == 1 ? QStringLiteral("第一张")
                                                       : QStringLiteral("最后一张"),
                                              kMessageMs, kMessageColour);
    } else if (result == CPhotoList::kMoved) {
        m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
    } else if (notice) {
        m_photoView->ShowTransientMessage(QStringLiteral("不存在待发送的图片列表"), kMessageMs,
                                          kMessageColour);
    }
    m_photoView->update();
    return 0;
}

bool COrvantaDlg::OpenDroppedFiles(const QStringList& paths)
{
    if (IsSlideshowRunning())
        return false;
    for (const QString& path : paths) {
        OpenTarget target;
        if (ResolveOpenTarget(path, m_pictureFilter, target))
            return OpenFolder(target.folder, target.name, target.ext, kOpenAdmitExtension);
    }
    platform::Beep();
    return false;
}

// Commands.

void COrvantaDlg::OnBrowse()
{
    if (OpenCurrentFolder(false))
        m_historyTree->AddFolder(GetCurrentFolder(), false);
}

void COrvantaDlg::OnStopOrClose()
{
    if (IsSlideshowRunning()) {
        StopSlideshow();
        return;
    }
    if (m_photoView) {
        m_photoView->RequestClose();
        return;
    }
    if (m_fontView) {
        m_fontView->close();
        return;
    }
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void COrvantaDlg::OnSlideshow()
{
    StartSlideshow(QString());
}

void COrvantaDlg::StartSlideshow(const QString& message)
{
    if (!PrepareList(false))
        return;
    OpenPhotoView();
    if (!message.isEmpty() && m_photoView)
        m_photoView->ShowTransientMessage(message, kMessageMs, kMessageColour);
    const int seconds = CProfile::GetInt(QStringLiteral("SlideWaitTime"), 3);
    if (m_slideTimer != 0)
        killTimer(m_slideTimer);
    m_slideTimer = startTimer(std::max(seconds, 1) * 1000);
    m_slideshowRunning = true;
    for (QPushButton* button : {m_slideshowButton, m_browseButton, m_jumpButton, m_optionsButton})
        button->setEnabled(false);
    UpdateExitText();
    ShowDialog(SW_HIDE);
}

void COrvantaDlg::StopSlideshow()
{
    if (m_slideTimer != 0)
        killTimer(m_slideTimer);
    m_slideTimer = 0;
    m_slideshowRunning = false;
    for (QPushButton* button : {m_slideshowButton, m_browseButton, m_jumpButton, m_optionsButton})
        button->setEnabled(true);
    m_exitButton->setText(QStringLiteral("关闭图片浏览"));
}

void COrvantaDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_slideTimer && m_slideTimer != 0) {
        OnSlideTimer();
        return;
    }
    CSkinDialog::timerEvent(event);
}

void COrvantaDlg::OnSlideTimer()
{
    if (!m_photoView || !IsSlideshowRunning())
        return;
    const auto openCurrent = [this] {
        m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                 m_photoList.GetCurrentExt(), false);
        m_photoView->update();
    };
    const bool random = CProfile::GetInt(QStringLiteral("SlideRandom"), 0) > 0;
    const int result = random ? m_photoList.GoRandom() : m_photoList.GoNext();
    if (result == CPhotoList::kMoved) {
        openCurrent();
        return;
    }
    if (CProfile::GetInt(QStringLiteral("SlideLoop"), 0) > 0) {
        m_photoList.GoFirst();
        openCurrent();
        return;
    }
    m_photoView->ShowTransientMessage(QStringLiteral("幻灯片放映结束"), kMessageMs, kMessageColour);
    StopSlideshow();
}

void COrvantaDlg::OnOptions()
{
    RunOptionsSheet();
    if (m_photoView && m_photoList.GetCurrent() == 0)
        OnStopOrClose();
}

void COrvantaDlg::OnJump()
{
    if (PrepareList(false))
        RunJumpDialog();
}

void COrvantaDlg::RunOptionsSheet()
{
    // The options sheet comes with its own issue; it sends WM_VIEW_CFG_CHANGE
    // after saving.
}

void COrvantaDlg::RunJumpDialog()
{
    // The jump-to dialog comes with its own issue: a jump calls OpenPhotoViewAt.
}

void COrvantaDlg::RunAboutDialog(int page)
{
    CAboutDlg about(page, this);
    about.DoModal();
}

void COrvantaDlg::OnAbout()
{
    RunAboutDialog(0);
}

void COrvantaDlg::OnBack()
{
    GoToHistoryFolder(m_folderHistory.GoPrev());
}

void COrvantaDlg::OnForward()
{
    GoToHistoryFolder(m_folderHistory.GoNext());
}

void COrvantaDlg::GoToHistoryFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    SetCurrentFolderValue(folder);
    m_shellTree->SelectPath(folder);
    {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->SelectPath(folder);
    }
    RefreshBackForward();
}

void COrvantaDlg::OnUp()
{
    m_shellTree->SelectParent();
}

void COrvantaDlg::OnSwitchTree()
{
    ShowTree(!IsShellTreeShown());
    m_historyButton->update();
}

void COrvantaDlg::ShowTree(bool shell)
{
    const QString folder = GetCurrentFolder();
    if (!shell) {
        {
            const QSignalBlocker blocker(m_historyTree);
            m_historyTree->AddFolder(folder, true);
        }
        m_trees->setCurrentWidget(m_historyTree);
        m_backButton->setEnabled(false);
        m_forwardButton->setEnabled(false);
        m_upButton->setEnabled(false);
        m_historyButton->setToolTip(QStringLiteral("关闭历史面板"));
        m_historyTree->setFocus();
        return;
    }
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->SelectPath(folder);
    }
    m_trees->setCurrentWidget(m_shellTree);
    m_upButton->setEnabled(true);
    m_historyButton->setToolTip(QStringLiteral("打开历史面板"));
    RefreshBackForward();
    m_shellTree->setFocus();
}

void COrvantaDlg::ApplyPin()
{
    // The two icon sets of the pin change places with the state. The pushed
    // pinned button shows its hover icon, so that one is the pinned picture too.
    if (m_pinned)
        m_pinButton->SetIconIds(205, 204, 205);
    else
        m_pinButton->SetIconIds(204, 205, 204);
    m_pinButton->SetPushed(m_pinned);
    m_pinButton->setToolTip(m_pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, m_pinned);
    if (visible)
        show();
}

void COrvantaDlg::OnPin()
{
    m_pinned = !m_pinned;
    ApplyPin();
    FocusVisibleTree();
}

void COrvantaDlg::OnRefresh()
{
    if (!IsShellTreeShown()) {
        QString folder = GetCurrentFolder();
        while (!folder.isEmpty() && !QFileInfo(folder).isDir())
            folder = GetParentFolder(folder);
        SetCurrentFolderValue(folder);
        m_historyTree->SelectPath(folder);
        return;
    }
    m_shellTree->Refresh();
    const QSignalBlocker blocker(m_historyTree);
    m_historyTree->Rebuild(GetCurrentFolder());
}

void COrvantaDlg::OnShellSelChanged(const QString& path)
{
    SetCurrentFolderValue(path);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isDir()) {
        // A missing disc is the status thread's to tell.
        if (IsOnRemovableMedia(path))
            return;
        ShowNotice(this, kFolderGone, MB_ICONEXCLAMATION);
        OnRefresh();
        return;
    }
    PushHistory(path, false);
    LoadCurrentFolder(true);
    PreloadFirstPicture();
}

void COrvantaDlg::OnHistorySelChanged(const QString& path)
{
    if (IsShellTreeShown())
        return;
    SetCurrentFolderValue(path);
    LoadCurrentFolder(true);
    PreloadFirstPicture();
}

void COrvantaDlg::OnFolderRenamed(const QString& path)
{
    SetCurrentFolderValue(path);
    {
        const QSignalBlocker blocker(m_shellTree);
        m_shellTree->Refresh();
        m_shellTree->SelectPath(path);
    }
    {
        const QSignalBlocker blocker(m_historyTree);
        m_historyTree->Rebuild(path);
    }
    PushHistory(path, false);
    LoadCurrentFolder(true);
}

// Keys, mouse and drops.

bool COrvantaDlg::PreTranslateMessage(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (IsTreeEditing())
                return false;
            OnBrowse();
            return true;
        case Qt::Key_Escape:
            if (IsTreeEditing())
                return false;
            if (m_photoView || IsSlideshowRunning() || m_fontView) {
                ShowDialog(SW_HIDE);
                if (m_photoView)
                    m_photoView->activateWindow();
            } else {
                close();
            }
            return true;
        case Qt::Key_Delete:
            if (IsTreeEditing())
                return false;
            if (!IsShellTreeShown())
                m_historyTree->RemoveSelected();
            return true;
        case Qt::Key_F5:
            OnRefresh();
            return true;
        case Qt::Key_F1:
            OnAbout();
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_G:
            OnJump();
            return true;
        case Qt::Key_H:
            OnSwitchTree();
            return true;
        case Qt::Key_O:
            OnOptions();
            return true;
        case Qt::Key_P:
            OnSlideshow();
            return true;
        case Qt::Key_Q:
            OnStopOrClose();
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Qt::AltModifier && key == Qt::Key_F4) {
        // Most desktops close the window on Alt+F4 themselves; where none
        // does, the dialog still ends as its menu says.
        close();
        return true;
    }
    if (modifiers == Qt::AltModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up)) {
        // The folder moves belong to the shell tree; with the history tree
        // shown they do nothing (and never move the tree's selection).
        if (IsShellTreeShown()) {
            if (key == Qt::Key_Left && m_folderHistory.CanGoPrev())
                OnBack();
            else if (key == Qt::Key_Right && m_folderHistory.CanGoNext())
                OnForward();
            else if (key == Qt::Key_Up)
                OnUp();
        }
        return true;
    }
    return false;
}

void COrvantaDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void COrvantaDlg::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}

void COrvantaDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

void COrvantaDlg::ShowContextMenu(const QPoint& position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("关于       F1"), this, &COrvantaDlg::OnAbout);
    menu.addAction(QStringLiteral("刷新       F5"), this, &COrvantaDlg::OnRefresh);
    menu.addAction(QStringLiteral("退出       Alt+F4"), this, [this] { close(); });
    menu.exec(position);
}

void COrvantaDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && GetIconRect().contains(event->position().toPoint()) &&
        UpdateResult() == CUpdateCheck::kNewer) {
        // A newer version is known: the icon leads to the download page.
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kDownloadPageUrl)));
        return;
    }
    const QPoint point = m_previewPlaceholder->mapFrom(this, event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_previewPlaceholder->rect().contains(point) &&
        m_previewKind == kPreviewPicture) {
        if (PrepareList(false)) {
            m_photoList.SetCurrent(m_photoList.GetRandomIndex());
            m_exitButton->setEnabled(true);
            OpenPhotoView();
        } else {
            platform::Beep();
        }
        return;
    }
    CSkinDialog::mouseDoubleClickEvent(event);
}

// Closing.

void COrvantaDlg::reject()
{
    close();
}

void COrvantaDlg::closeEvent(QCloseEvent* event)
{
    const QString folder = GetCurrentFolder();
    if (!folder.isEmpty())
        CProfile::WriteString(QStringLiteral("DirSelected"), folder);
    CProfile::WriteInt(QStringLiteral("ShowTree"), IsShellTreeShown() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("Nailed"), m_pinned ? 1 : 0);
    m_historyTree->Save();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(false);
    StopStatusThread();
    event->accept();
    m_showState = SW_HIDE;
    m_canBrowse = false;
    setResult(IDCANCEL);
    if (m_mainLoop)
        m_mainLoop->quit();
}

// Registered messages.

bool COrvantaDlg::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip) {
        // The icon tells the update status.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (GetIconRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), UpdateText(), this, GetIconRect());
            return true;
        }
    }
    if (!IsRegisteredMessage(type))
        return CSkinDialog::event(event);
    const auto* message = static_cast<CMessageEvent*>(event);
    if (type == WM_VIEW_CLOSE) {
        OnViewClose();
    } else if (type == WM_VIEW_START) {
        StartSlideshow(QStringLiteral("启动幻灯片放映"));
    } else if (type == WM_VIEW_STOP) {
        OnViewStop();
    } else if (type == WM_VIEW_REFRESH) {
        OnViewRefresh(message->WParam(), message->LParam());
    } else if (type == WM_VIEW_CFG_CHANGE) {
        RebuildPictureFilter();
    } else if (type == WM_MAIN_HIDE) {
        ShowDialog(SW_HIDE);
    } else if (type == WM_MAIN_SHOW) {
        OnMainShow();
    } else if (type == WM_VIEW_HISTROY_PREV) {
        OnHistoryPrevNext(false);
    } else if (type == WM_VIEW_HISTROY_NEXT) {
        OnHistoryPrevNext(true);
    } else if (type == WM_VIEW_HISTROY_UP) {
        OnHistoryUp();
    }
    event->accept();
    return true;
}

void COrvantaDlg::OnViewClose()
{
    // The viewer may be the sender, still inside its own handler: it goes
    // once control is back in the event loop.
    if (m_photoView) {
        m_photoView->hide();
        m_photoView.release()->deleteLater();
    }
    if (m_fontView)
        m_fontView->deleteLater();
    m_exitButton->setText(QStringLiteral("退出(&Q)"));
    ShowDialog(SW_SHOW);
}

void COrvantaDlg::OnViewStop()
{
    if (!m_photoView)
        return;
    m_photoView->ShowTransientMessage(QStringLiteral("停止幻灯片放映"), kMessageMs, kMessageColour);
    StopSlideshow();
}

void COrvantaDlg::OnViewRefresh(qintptr again, qintptr index)
{
    RebuildPictureFilter();
    if (!m_photoView)
        return;
    const int result = m_photoList.Refresh();
    if (result == 0) {
        ShowNotice(m_photoView.get(), kNothingToShow, MB_ICONINFORMATION);
        if (m_photoView)
            m_photoView->RequestClose();
        return;
    }
    if (result == 1) {
        if (again == 1)
            m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                                     m_photoList.GetCurrentExt(), true);
        m_photoView->update();
        return;
    }
    if (index != 0)
        m_photoList.SetCurrent(static_cast<int>(index));
    m_photoView->OpenPicture(m_photoList.GetFolder(), m_photoList.GetCurrentBaseName(),
                             m_photoList.GetCurrentExt(), again == 1);
    m_photoView->update();
}

void COrvantaDlg::OnMainShow()
{
    // The other instance wrote the value in its own process.
    CProfile::Sync();
    QString path = CProfile::GetString(QStringLiteral("AnotherPhoto"));
    if (path.startsWith(u'"'))
        path.remove(0, 1);
    if (path.endsWith(u'"'))
        path.chop(1);
    if (!path.isEmpty()) {
        if (IsSlideshowRunning())
            StopSlideshow();
        path = QFileInfo(path).absoluteFilePath();
        QString folder;
        QString title;
        QString ext;
        if (SplitViewablePath(path, folder, title, ext) &&
            OpenFolder(folder, title, ext, kOpenAdmitExtension)) {
            PostRegisteredMessage(this, WM_MAIN_HIDE);
            return;
        }
    }
    ShowDialog(SW_SHOW);
    raise();
    activateWindow();
}

void COrvantaDlg::OnHistoryPrevNext(bool next)
{
    if (next ? !m_folderHistory.CanGoNext() : !m_folderHistory.CanGoPrev())
        return;
    const QString folder = next ? m_folderHistory.GoNextViewedFolder(m_pictureFilter)
                                : m_folderHistory.GoPrevViewedFolder(m_pictureFilter);
    if (folder.isEmpty()) {
        QWidget* owner = m_photoView ? static_cast<QWidget*>(m_photoView.get()) : this;
        if (ShowMessageDlg(owner, kHistoryEmptyQuestion, QStringLiteral("请注意！"),
                           MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL) {
            if (m_photoView)
                m_photoView->RequestClose();
        } else if (m_photoView) {
            m_photoView->activateWindow();
        }
        return;
    }
    OpenHistoryFolder(folder, true);
}

void COrvantaDlg::OpenHistoryFolder(const QString& folder, bool fromViewer)
{
    SetCurrentFolderValue(folder);
    {
        const QSignalBlocker shellBlocker(m_shellTree);
        const QSignalBlocker historyBlocker(m_historyTree);
        m_shellTree->SelectPath(folder);
        m_historyTree->SelectPath(folder);
    }
    RefreshBackForward();
    if (OpenCurrentFolder(false) && fromViewer && m_photoView) {
        m_photoView->ShowTransientMessage(folder, kMessageMs, kMessageColour);
        m_photoView->activateWindow();
    }
}

void COrvantaDlg::OnHistoryUp()
{
    const QString parent = GetParentFolder(GetCurrentFolder());
    CPhotoList list;
    list.SetExtensionFilter(m_pictureFilter);
    list.WatchFolder(parent);
    if (parent.isEmpty() || !list.Load()) {
        platform::Beep();
        return;
    }
    PushHistory(parent, false);
    m_photoList.WatchFolder(parent);
    OpenHistoryFolder(parent, true);
}

// The status thread.

void COrvantaDlg::StatusThreadProc(StatusSync& sync)
{
    // The dialog is touched only with sync.lock held and stop not set; the
    // lock is let go only for work on copies (a folder check, a decode), after
    // which stop says whether the dialog is still there.
    QString shownPath;
    std::unique_lock lock(sync.lock);
    const QString fontsFolder = GetFontsFolder();
    while (!sync.stop) {
        MainStatusInput input;
        input.slideshowRunning = m_slideshowRunning;
        input.toolBusy = m_toolBusy;
        input.currentFolder = GetCurrentFolder();
        input.fontsFolder = fontsFolder;
        input.canBrowse = m_canBrowse;
        lock.unlock();
        const MainStatus status = ChooseMainStatus(input);
        lock.lock();
        if (sync.stop)
            return;
        if (status.kind == MainStatus::kText) {
            shownPath.clear();
            QMetaObject::invokeMethod(this, [this, status] { ApplyStatus(status); },
                                      Qt::QueuedConnection);
        } else if (status.kind == MainStatus::kFolderGone) {
            if (!m_folderNoticePending.exchange(true))
                QMetaObject::invokeMethod(this, [this] { OnFolderGone(); },
                                          Qt::QueuedConnection);
        } else if (status.kind == MainStatus::kRandomPicture) {
            QString folder;
            QString name;
            QString ext;
            if (!m_photoList.PickRandomEntry(folder, name, ext)) {
                shownPath.clear();
                const MainStatus none =
                    m_folderHasFonts
                        ? MainStatus{MainStatus::kText, kBrowsableFonts, kBrowsableFontsIcon}
                        : MainStatus{MainStatus::kText, kNoVisiblePictures, kNoVisiblePicturesIcon};
                QMetaObject::invokeMethod(this, [this, none] { ApplyStatus(none); },
                                          Qt::QueuedConnection);
            } else {
                const QString path = JoinFolderPath(folder, name + u'.' + ext);
                if (path != shownPath) {
                    const QSize size(240, 180);
                    lock.unlock();
                    const QImage image = CPictureBox::DecodeFile(path, &size, true);
                    lock.lock();
                    if (sync.stop)
                        return;
                    shownPath = path;
                    QMetaObject::invokeMethod(
                        this, [this, image, path] { ApplyPreviewPicture(image, path); },
                        Qt::QueuedConnection);
                }
            }
        }
        if (sync.wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return sync.stop; }))
            break;
        if (UpdateResult() == CUpdateCheck::kNewer)
            QMetaObject::invokeMethod(this, [this] { ToggleWindowIcon(); },
                                      Qt::QueuedConnection);
        sync.wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return sync.stop; });
    }
}

void COrvantaDlg::StartStatusThread()
{
    m_status = std::make_shared<StatusSync>();
    m_statusThread = std::thread([this, sync = m_status] {
        StatusThreadProc(*sync);
        std::lock_guard lock(sync->lock);
        sync->done = true;
        sync->wake.notify_all();
    });
}

void COrvantaDlg::StopStatusThread()
{
    if (!m_statusThread.joinable())
        return;
    std::unique_lock lock(m_status->lock);
    m_status->stop = true;
    m_status->wake.notify_all();
    const bool done =
        m_status->wake.wait_for(lock, kStatusStopDeadline, [this] { return m_status->done; });
    lock.unlock();
    if (done) {
        m_statusThread.join();
        return;
    }
    // Held in a call that does not return (a file system that no longer
    // answers): closing does not wait for it, and it touches nothing of ours
    // once it wakes, as stop is set.
    qWarning("The status thread did not stop; leaving it behind.");
    m_statusThread.detach();
}

void COrvantaDlg::ApplyStatus(const MainStatus& status)
{
    if (m_previewBox->SetMessage(status.text, status.icon)) {
        m_previewKind = kPreviewStatus;
        m_previewBox->update();
    }
}

void COrvantaDlg::ApplyPreviewPicture(const QImage& image, const QString& path)
{
    if (!isVisible())
        return;
    if (m_previewBox->ShowImage(image, path)) {
        m_previewKind = kPreviewPicture;
        m_previewBox->update();
    }
}

void COrvantaDlg::ToggleWindowIcon()
{
    m_blinkIcon = !m_blinkIcon;
    const QPixmap icon = LoadResourceIcon(m_blinkIcon ? 285 : 128);
    if (icon.isNull())
        return;
    SetIcon(icon);
    update(GetIconRect());
}

void COrvantaDlg::OnFolderGone()
{
    if (isVisible() && !IsTreeEditing() && !QFileInfo(GetCurrentFolder()).isDir()) {
        ShowNotice(this, kFolderGone, MB_ICONEXCLAMATION);
        OnRefresh();
    }
    m_folderNoticePending = false;
}
