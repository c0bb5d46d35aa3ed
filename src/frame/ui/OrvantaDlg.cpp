// The main dialog's set-up and state: its controls, start-up, showing, hiding and closing.
#include "frame/ui/OrvantaDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "batch/ui/CopyMoveDlg.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "frame/CommandLine.h"
#include "frame/OpenTarget.h"
#include "frame/ui/ImageButton.h"
#include "options/AppState.h"
#include "options/SupportedExtensions.h"
#include "platform/InstanceGuard.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/PictureBox.h"
#include "viewer/ui/ViewerWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include <array>

namespace {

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
        if (!folder.isEmpty() && platform::IsFolder(folder))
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

} // namespace

COrvantaDlg* COrvantaDlg::Instance()
{
    return g_instance;
}

COrvantaDlg::COrvantaDlg(const QString& commandLine, QWidget* parent)
    : CSkinDialog(102, parent), m_commandLine(commandLine)
{
    g_instance = this;
    // The scope radios of every job dialog count this dialog's pictures.
    SetScopeStateSource([this] { return m_photoList.GetScopeState(); });
    // Ctrl+M in the viewer copies and moves this dialog's pictures.
    CCopyMoveDlg::SetHost([this] {
        return CopyMoveHost{&m_photoList, m_historyTree,
                            [this](const QString& f) { PushHistory(f, false); },
                            GetCurrentFolder()};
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
        CCopyMoveDlg::SetHost({});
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
    // The loop is the program's main loop, but the dialog has no owner to
    // block: the viewer and the font window it opened stay open to the mouse
    // and the keys while it shows over them, and taking the focus they hide it.
    setWindowModality(Qt::NonModal);
    // Started with a picture, the dialog stays hidden behind the viewer.
    if (!m_startHidden)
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
    m_browseButton =
        MakeButton(this, IDC_BROWSE, QStringLiteral("browseButton"), QStringLiteral("浏览图片"));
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
    connect(m_historyTree, &CFolderTreeCtrl::FolderRenamed, this, &COrvantaDlg::OnFolderRenamed);
    // A double click in a tree acts as Enter: the browse command.
    for (CFolderTreeCtrl* tree : {static_cast<CFolderTreeCtrl*>(m_shellTree),
                                  static_cast<CFolderTreeCtrl*>(m_historyTree)}) {
        connect(tree, &QAbstractItemView::doubleClicked, this, [this] {
            QMetaObject::invokeMethod(this, &COrvantaDlg::OnBrowse, Qt::QueuedConnection);
        });
    }
}

void COrvantaDlg::ReadOpeningFolderAhead(const QString& commandLine)
{
    // The folder OnInitDialog opens on: the command line's folder or
    // picture's folder, else the one selected last, else the default one.
    std::set<QString> filter;
    GetSupportedExtensions(filter);
    OpenTarget target;
    QString folder;
    if (!commandLine.isEmpty() && ResolveOpenTarget(CommandLinePath(commandLine), filter, target))
        folder = target.folder;
    if (folder.isEmpty()) {
        folder = TrimFolder(CProfile::GetString(QStringLiteral("DirSelected")));
        if (folder.isEmpty() || !platform::IsFolder(folder))
            folder = DefaultFolder();
    }
    folder_read_ahead::Start(folder, filter);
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
    if (folder.isEmpty() || !platform::IsFolder(folder))
        folder = DefaultFolder();
    SetCurrentFolderValue(folder);
    // The trees select the folder in use once, when the tree to show is
    // chosen below: a folder the command line then replaces is not read for
    // its sub-folders on the way.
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
        const QString path = CommandLinePath(m_commandLine);
        OpenTarget target;
        if (ResolveOpenTarget(path, m_pictureFilter, target)) {
            if (!target.name.isEmpty()) {
                pictureOpened =
                    OpenPictureFirst(target.folder, target.name, target.ext) ||
                    OpenFolder(target.folder, target.name, target.ext, kOpenAdmitExtension);
                if (pictureOpened) {
                    PostRegisteredMessage(this, WM_MAIN_HIDE);
                    m_startHidden = true;
                }
            } else {
                SetCurrentFolderValue(target.folder);
                PushHistory(target.folder, false);
                m_historyTree->AddFolder(target.folder, false);
            }
        }
    }
    // The viewer's picture brings its folder's list, read after it shows:
    // loading the folder again would make the first picture current under
    // the one shown.
    // The dialog itself needs no list to show: a folder of 100,000 pictures
    // is read while it shows, and a command that needs the list waits.
    if (!pictureOpened)
        LoadCurrentFolderInBackground();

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
    // Shown again, the dialog comes back where it was: a window manager would
    // otherwise place it anew each time the viewer closes.
    if (showCommand != SW_HIDE && !isVisible() && testAttribute(Qt::WA_WState_Created))
        move(pos());
    setVisible(showCommand != SW_HIDE);
    if (showCommand != SW_HIDE) {
        // Shown over the full-screen viewer, pinned or not: the keys go to
        // the window the user sees.
        raise();
        activateWindow();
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
    // The window keeps its native window: made anew, it would lose the
    // focus (and its banner the active colour) on the way.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, m_pinned);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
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
