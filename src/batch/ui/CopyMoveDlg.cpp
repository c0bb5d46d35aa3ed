/*
 * Runs the dialog that picks a target folder and, outside folder-only mode, copies or moves the
 * pictures in scope into it. Both trees and the new-folder action write one shared value,
 * m_chosenFolder, which decides whether OK is enabled and where the files go. Accepting hands over
 * to RunOperation, which collects names and known files from the host's list, passes them to
 * CopyOrMovePictures and keeps the summary for the caller to read. The host reader and the
 * conflict asker are process-wide, so the host reader has to be installed before a dialog is
 * constructed. The last copy/move choice carries over from one run to the next.
 */
#include "batch/ui/CopyMoveDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ui/DlgItem.h"
#include "base/ui/InputDlg.h"
#include "base/ui/MessageDlg.h"
#include "batch/FileConflict.h"
#include "batch/ui/FileConflictDlg.h"
#include "browser/FolderTreeModel.h"
#include "browser/PhotoList.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "options/AppState.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// A function-local static is built on first use, so SetHost works at any point of start-up,
// whatever order the globals are initialised in.
std::function<CopyMoveHost()>& HostReader()
{
    static std::function<CopyMoveHost()> reader;
    return reader;
}

// Empty by default, and an empty asker is what makes CDialogOwner open the real conflict dialog.
CCopyMoveDlg::ConflictAsker& Asker()
{
    static CCopyMoveDlg::ConflictAsker asker;
    return asker;
}

// The copy/move choice while no application object runs (tests, tools).
bool g_lastCopied = false;

bool LastRunCopied()
{
    // The application's stored choice wins; the global counts only while there is no application
    // object.
    if (CAppState* app = CAppState::Current())
        return app->GetCopyMoveChoice();
    return g_lastCopied;
}

void RememberCopied(bool copied)
{
    // Written in both cases, so LastRunCopied still has this choice if no application object
    // exists when it is next asked.
    g_lastCopied = copied;
    if (CAppState* app = CAppState::Current())
        app->SetCopyMoveChoice(copied);
}

// The start folder when none is given or it is gone: the documents folder,
// else the desktop.
QString FallbackFolder()
{
    // The order sets the preference: the first location that exists as a folder wins, and the home
    // folder is returned when neither does.
    for (const auto location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::DesktopLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && platform::IsFolder(path))
            return path;
    }
    return QDir::homePath();
}

// Answers the clashes of one run for the dialog: the file-conflict dialog
// (or the question a test installs).
class CDialogOwner : public IFileOpsOwner
{
public:
    explicit CDialogOwner(QWidget* parent) : m_parent(parent) {}

    // An installed asker replaces the dialog completely and fills policy and newTarget itself.
    // With the dialog, newTarget is written only for a rename answer, so for other answers the
    // caller's value stays as it was.
    ConflictAnswer AskConflict(const QString& source, const QString& target, ConflictPolicy* policy,
                               bool, QString* newTarget) override
    {
        if (Asker())
            return Asker()(m_parent, source, target, policy, newTarget);
        CFileConflictDlg dialog(m_parent, source, target, policy, false);
        dialog.DoModal();
        const ConflictAnswer answer = dialog.GetAnswer();
        if (answer == kConflictRename && newTarget)
            *newTarget = dialog.GetNewPath();
        return answer;
    }
    void ShowError(const QString& caption, const QString& text) override
    {
        ShowMessageDlg(m_parent, text, caption, MB_OK | MB_ICONERROR);
    }

private:
    // Not owned. RunOperation passes the dialog itself, which outlives this stack object.
    QWidget* m_parent;
};

} // namespace

void CCopyMoveDlg::SetHost(std::function<CopyMoveHost()> host)
{
    HostReader() = std::move(host);
}

void CCopyMoveDlg::SetConflictAsker(ConflictAsker asker)
{
    Asker() = std::move(asker);
}

CCopyMoveDlg::CCopyMoveDlg(QWidget* parent, const QString& initialFolder, bool folderOnly)
    : CSkinDialog(kTemplateId, parent), m_folderOnly(folderOnly), m_initialFolder(initialFolder)
{
    // The host is read once per dialog: a reader installed later does not change a dialog that is
    // already open. Without a reader the list stays null and the run gets no names.
    if (HostReader())
        m_host = HostReader()();
    SetTitle(folderOnly ? QStringLiteral("Orvanta 选择目标文件夹")
                        : QStringLiteral("Orvanta 文件操作"));
    // 331 x 251 dialog units.
    resize(500, 410);

    // The widgets are children of the dialog, directly or through the scope group, so Qt deletes
    // them with it and the raw pointers need no cleanup.
    m_shellTree = new CShellTreeCtrl(this);
    SetDlgItemId(m_shellTree, IDC_SHELL_TREE, QStringLiteral("ShellTree"));
    m_historyTree = new CHistoryTreeCtrl(this);
    SetDlgItemId(m_historyTree, IDC_HISTORY_TREE, QStringLiteral("HistoryTree"));
    // Matches the initial m_historyShown of false; OnToggleHistory keeps flag and visibility in
    // step from here on.
    m_historyTree->hide();

    m_historyButton = new QToolButton(this);
    SetDlgItemId(m_historyButton, IDC_HISTORY_BUTTON, QStringLiteral("HistoryButton"));
    m_historyButton->setText(QStringLiteral("最近访问目录(&H)"));
    m_historyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_historyButton->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    m_historyButton->setToolTip(QStringLiteral("打开历史面板"));
    m_newFolder = new QPushButton(QStringLiteral("新建文件夹(&N)"), this);
    SetDlgItemId(m_newFolder, IDC_NEW_FOLDER, QStringLiteral("NewFolder"));
    auto* current = new QPushButton(QStringLiteral("当前文件夹"), this);
    SetDlgItemId(current, IDC_CURRENT_FOLDER, QStringLiteral("CurrentFolder"));

    m_copy = new QRadioButton(QStringLiteral("拷贝(&K)"), this);
    SetDlgItemId(m_copy, IDC_COPY, QStringLiteral("Copy"));
    m_move = new QRadioButton(QStringLiteral("转移(&M)"), this);
    SetDlgItemId(m_move, IDC_MOVE, QStringLiteral("Move"));

    auto* scopeGroup = new QGroupBox(this);
    SetDlgItemId(scopeGroup, IDC_SCOPE_GROUP, QStringLiteral("ScopeGroup"));
    const auto scope = CreateScopeRadios(scopeGroup);
    QWidget* progress = CreateProgressPlaceholder(this);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(m_ok, IDOK, QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(cancel, IDCANCEL, QStringLiteral("IDCANCEL"));

    auto* trees = new QVBoxLayout;
    trees->setContentsMargins(0, 0, 0, 0);
    trees->addWidget(m_shellTree, 1);
    trees->addWidget(m_historyTree, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(m_historyButton);
    side->addWidget(m_newFolder);
    side->addWidget(current);
    side->addSpacing(12);
    side->addWidget(m_copy);
    side->addWidget(m_move);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(trees, 1);
    top->addLayout(side);
    auto* scopeColumn = new QVBoxLayout(scopeGroup);
    for (QRadioButton* radio : scope)
        scopeColumn->addWidget(radio);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress, 1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 30, 10, 10);
    column->addLayout(top, 1);
    column->addWidget(scopeGroup);
    column->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CCopyMoveDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCopyMoveDlg::reject);
    connect(m_newFolder, &QPushButton::clicked, this, &CCopyMoveDlg::OnNewFolder);
    connect(current, &QPushButton::clicked, this, &CCopyMoveDlg::OnCurrentFolder);
    connect(m_historyButton, &QToolButton::clicked, this, &CCopyMoveDlg::OnToggleHistory);
    connect(m_shellTree, &CFolderTreeCtrl::SelectedPathChanged, this,
            &CCopyMoveDlg::OnShellSelection);
    connect(m_historyTree, &CFolderTreeCtrl::SelectedPathChanged, this,
            &CCopyMoveDlg::OnHistorySelection);
    for (QRadioButton* radio : scope)
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the scope toggles two radios, one off and one on; reacting only to the one
            // switched on resets the bar once per change.
            if (on)
                ResetProgress();
        });

    m_shellTree->Init();
    m_historyTree->Init(m_host.historyTree);
    // Set by hand, because the selection handlers ignore every signal until m_initialised is true.
    // A start folder that is empty or gone is replaced before the tree is asked to select it.
    m_chosenFolder = m_initialFolder;
    if (m_chosenFolder.isEmpty() || !platform::IsFolder(m_chosenFolder))
        m_chosenFolder = FallbackFolder();
    m_shellTree->SelectPath(m_chosenFolder);
    (LastRunCopied() ? m_copy : m_move)->setChecked(true);

    // The controls are hidden, not left out, so m_copy and m_move stay valid for IsCopy and the
    // shortcut handler in this mode too.
    if (m_folderOnly) {
        m_copy->hide();
        m_move->hide();
        scopeGroup->hide();
        progress->hide();
        resize(500, 330);
    } else {
        InitScope();
    }
    // From here on selections in the trees change m_chosenFolder; those made while the trees were
    // being filled did not.
    m_initialised = true;
    UpdateOkButton();
    m_shellTree->setFocus();
}

CCopyMoveDlg::~CCopyMoveDlg() = default;

bool CCopyMoveDlg::IsCopy() const
{
    // In folder-only mode this is just the remembered choice, as the radios are hidden and their
    // shortcuts do nothing.
    return m_copy->isChecked();
}

void CCopyMoveDlg::changeEvent(QEvent* event)
{
    CSkinDialog::changeEvent(event);
    // ActivationChange arrives both when the window gains and when it loses activation; only the
    // gain moves the focus, to whichever tree is visible.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        (m_historyShown ? static_cast<QWidget*>(m_historyTree) : m_shellTree)->setFocus();
}

void CCopyMoveDlg::OnShellSelection(const QString& path)
{
    if (!m_initialised || path.isEmpty())
        return;
    m_chosenFolder = path;
    if (!platform::IsFolder(path)) {
        ShowNotice(this, QStringLiteral("文件夹已经改变或删除，目录树将立即刷新！"),
                   MB_OK | MB_ICONWARNING);
        // The vanished folder must not remain the target, so the path Refresh returns takes its
        // place; if that is empty, OK is disabled below.
        m_chosenFolder = m_shellTree->Refresh();
    }
    UpdateOkButton();
}

void CCopyMoveDlg::OnHistorySelection(const QString& path)
{
    if (!m_initialised || path.isEmpty())
        return;
    // Same field as the shell tree uses, so the latest selection in either tree is the target,
    // even after the panels are switched.
    m_chosenFolder = path;
    UpdateOkButton();
}

void CCopyMoveDlg::UpdateOkButton()
{
    m_ok->setEnabled(!m_chosenFolder.isEmpty());
}

void CCopyMoveDlg::OnNewFolder()
{
    // The button is disabled while the history is shown, but Ctrl+N calls this directly, so the
    // check is needed here as well.
    if (m_historyShown)
        return;
    CInputDlg input(this, QStringLiteral("请输入待创建的文件夹名称"));
    if (input.DoModal() != IDOK)
        return;
    CreateFolder(input.GetText());
}

bool CCopyMoveDlg::CreateFolder(const QString& name)
{
    // A name, not a path: it never leaves the chosen folder.
    const QString trimmed = name.trimmed();
    // Tested after trimming: " .. " becomes ".." and is refused, as are "a/b" and a name made only
    // of blanks.
    const bool valid = !trimmed.isEmpty() && trimmed != QLatin1String(".") &&
                       trimmed != QLatin1String("..") && !trimmed.contains(QLatin1Char('/'));
    const QString path = JoinFolderPath(m_chosenFolder, trimmed);
    // The order matters: MakeFolder runs last, only for a valid name in a chosen folder where
    // nothing has that path yet. An existing folder therefore counts as a failure instead of being
    // selected.
    if (!valid || m_chosenFolder.isEmpty() || platform::PathExists(path) ||
        !platform::MakeFolder(path)) {
        ShowMessageDlg(this, QStringLiteral("创建目录“%1”失败，请检查！").arg(trimmed),
                       QStringLiteral("请注意！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The tree is re-read first so that it knows the new folder when asked to select it.
    // m_chosenFolder is then set directly and does not depend on a selection signal.
    m_shellTree->Refresh();
    m_shellTree->SelectPath(path);
    m_chosenFolder = path;
    UpdateOkButton();
    return true;
}

void CCopyMoveDlg::OnCurrentFolder()
{
    if (m_host.currentFolder.isEmpty())
        return;
    if (m_historyShown)
        m_historyTree->SelectPath(m_host.currentFolder);
    else
        m_shellTree->SelectPath(m_host.currentFolder);
}

void CCopyMoveDlg::OnToggleHistory()
{
    // Flipped first, since everything below follows from the new value. The chosen folder is left
    // alone, so switching panels by itself does not change the target.
    m_historyShown = !m_historyShown;
    m_historyTree->setVisible(m_historyShown);
    m_shellTree->setVisible(!m_historyShown);
    m_newFolder->setEnabled(!m_historyShown);
    m_historyButton->setToolTip(m_historyShown ? QStringLiteral("关闭历史面板")
                                               : QStringLiteral("打开历史面板"));
    (m_historyShown ? static_cast<QWidget*>(m_historyTree) : m_shellTree)->setFocus();
}

bool CCopyMoveDlg::PreTranslateMessage(QKeyEvent* event)
{
    // Returning true ends the handling here, and the base class does not see the key. In
    // folder-only mode Ctrl+K and Ctrl+M are still consumed, but leave the hidden radios
    // unchanged.
    if (event->type() == QEvent::KeyPress && (event->modifiers() & Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_H:
            OnToggleHistory();
            return true;
        case Qt::Key_K:
            if (!m_folderOnly)
                m_copy->setChecked(true);
            return true;
        case Qt::Key_M:
            if (!m_folderOnly)
                m_move->setChecked(true);
            return true;
        case Qt::Key_N:
            OnNewFolder();
            return true;
        default:
            break;
        }
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CCopyMoveDlg::accept()
{
    // Without a target the dialog stays open. Otherwise it closes with IDOK even if some pictures
    // failed, so callers learn about failures from GetSummary.
    if (m_chosenFolder.isEmpty())
        return;
    if (!m_folderOnly)
        RunOperation();
    done(IDOK);
}

void CCopyMoveDlg::RunOperation()
{
    // Has to come before the run: the progress callback processes events, so clicks can arrive
    // while files are being handled.
    DisableControls();
    // The dialog closes after the run: its tree need not follow the names the
    // run makes in the folders it shows.
    m_shellTree->Model()->StopWatching();
    const bool move = m_move->isChecked();
    CPhotoList* list = m_host.list;
    QString source = m_sourceFolder;
    // A folder given through SetSourceFolder takes precedence; the current picture's folder is
    // only the default.
    if (source.isEmpty() && list)
        source = GetFileFolder(list->GetCurrentPath());
    const QStringList names = list ? CollectScopeNames(*list, GetScope()) : QStringList();
    // The marked pictures go as they were when marked, never another file
    // put under one of their names since.
    std::vector<platform::CKnownFile> seen = m_seen;
    if (list && GetScope() == SCOPE_SELECTED)
        for (platform::CKnownFile& marked : list->GetMarkedFiles())
            seen.push_back(std::move(marked));
    ResetProgress();
    if (CFlatProgressCtrl* bar = GetProgress())
        bar->SetScale(1);

    CDialogOwner owner(this);
    // Local to the run, so each run starts with a fresh policy.
    ConflictPolicy policy;
    // The window stays alive between pictures, but a picture takes a tenth
    // of a millisecond: the bar and the events every 40 ms are enough.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    m_summary = CopyOrMovePictures(
        source, names, m_chosenFolder, move, &owner, policy, list ? list->GetCount() : 0,
        [&](int handled) {
            // The last picture always passes, so the bar reaches its end. With 100 names, a call
            // for picture 10 after 12 ms returns early, while the call for picture 100 updates the
            // bar even after 5 ms.
            if (sinceEvents.elapsed() < 40 && handled < names.size())
                return;
            if (CFlatProgressCtrl* bar = GetProgress())
                bar->SetPos(handled);
            QCoreApplication::processEvents();
            sinceEvents.restart();
        },
        seen, m_undo);
    m_allMoved = m_summary.allMoved;
    // The folder is inserted last on purpose of order: with 3 pictures done, the first arg turns
    // %1 into 3 and the second fills %2, so a "%1" inside the folder's name is not replaced.
    m_resultText =
        (move ? QStringLiteral("已转移%1张图片到“%2”") : QStringLiteral("已拷贝%1张图片到“%2”"))
            .arg(m_summary.done)
            .arg(m_chosenFolder);
    // One message covers all errors of the run, under the caption of the first.
    if (!m_summary.errors.empty())
        ShowMessageDlg(this, CopyMoveErrorText(m_summary), m_summary.errors.front().caption,
                       MB_OK | MB_ICONERROR);

    // The function may be unset, and calling an empty std::function throws. This and the steps
    // below also happen after a run with errors.
    if (m_host.pushHistory)
        m_host.pushHistory(m_chosenFolder);
    if (m_host.historyTree)
        m_host.historyTree->AddFolder(m_chosenFolder, false);
    CProfile::WriteString(QStringLiteral("CopyPhotoDir"), m_chosenFolder);
    // The next dialog's constructor preselects its radio from this. Folder-only dialogs never get
    // here, so they leave the choice as it was.
    RememberCopied(!move);
}
