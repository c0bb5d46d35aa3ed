/*
 * Lets the user choose which pictures, and which parts of them, to delete, runs the deletion and
 * reports what failed. There are two ways in: OK fills m_choices from the boxes, while direct mode
 * sets m_choices in OnInitDialog and starts from a timer. Both end in DoDelete, which passes the
 * scope and the choices to RunDeletion and keeps the outcome in m_run for the caller to read.
 * OnScopeChanged and OnActionChanged keep the boxes and the OK button in line with the scope and
 * the ticks.
 */
#include "batch/ui/DeleteDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/FlatProgressCtrl.h"
#include "base/ui/MessageDlg.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// Template 228 is 235 x 163 dialog units.
constexpr int kWidth = 352;
constexpr int kHeight = 265;
constexpr int kDirectDelayMs = 500;

QCheckBox* MakeBox(QWidget* parent, const QString& text, int id, const char* name)
{
    auto* box = new QCheckBox(text, parent);
    SetDlgItemId(box, id, QString::fromLatin1(name));
    return box;
}

} // namespace

// The dialog keeps the three pointers without owning them, so their objects must outlive it. The
// list is already used during construction and must not be null.
CDeleteDlg::CDeleteDlg(QWidget* parent, CPhotoList* list, CFileUndoStore* undo, CUndoManager* edits,
                       bool selectedScope, bool direct)
    : CSkinDialog(kDeleteTemplate, parent), m_list(list), m_undo(undo), m_edits(edits),
      m_selectedScope(selectedScope), m_direct(direct)
{
    auto* scopeBox = new QGroupBox(this);
    const auto radios = CreateScopeRadios(scopeBox);
    radios[0]->setText(QStringLiteral("操作当前图片"));
    radios[2]->setText(QStringLiteral("操作文件夹中所有图片"));
    auto* scopeColumn = new QVBoxLayout(scopeBox);
    for (QRadioButton* radio : radios) {
        scopeColumn->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] { OnScopeChanged(); });
    }

    m_file = MakeBox(this, QStringLiteral("删除当前图片文件(&F)"), kIdDeleteFile, "DeleteFile");
    m_raw = MakeBox(this, QStringLiteral("删除原始图片（同名原始图片数据文件）(&R)"), kIdDeleteRaw,
                    "DeleteRaw");
    m_backup = MakeBox(this, QStringLiteral("删除备份图片（带PS标记的备份图片）(&P)"),
                       kIdDeleteBackup, "DeleteBackup");
    m_exif = MakeBox(this, QStringLiteral("删除EXIF信息(&E)"), kIdDeleteExif, "DeleteExif");
    m_xmp = MakeBox(this, QStringLiteral("删除XMP信息(&X)"), kIdDeleteXmp, "DeleteXmp");
    // clicked is emitted for the user's clicks, not for setChecked or toggle. Code that changes a
    // box itself therefore has to call OnActionChanged.
    for (QCheckBox* box : {m_file, m_raw, m_backup, m_exif, m_xmp})
        connect(box, &QCheckBox::clicked, this, [this] { OnActionChanged(); });

    auto* hint =
        new QLabel(QStringLiteral("快捷键提示：图片全屏浏览模式下，Shift+Delete直接删除当前"
                                  "显示图片；Ctrl+Delete直接删除原始图片"),
                   this);
    hint->setWordWrap(true);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(m_ok, IDOK, QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(m_cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    connect(m_ok, &QPushButton::clicked, this, &CDeleteDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDeleteDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(3);
    column->addWidget(scopeBox);
    for (QCheckBox* box : {m_file, m_raw, m_backup, m_exif, m_xmp})
        column->addWidget(box);
    column->addWidget(CreateProgressPlaceholder(this));
    column->addWidget(hint);
    column->addLayout(buttons);
    // The template's size, grown where the fonts of this desktop need more.
    setFixedWidth(kWidth);
    // Measured once the layout is filled: a hint of 290 gives a height of 290, a hint of 240 gives
    // 265.
    setFixedHeight(std::max(kHeight, sizeHint().height()));

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CDeleteDlg::OnTimer);
    OnInitDialog();
}

CDeleteDlg::~CDeleteDlg() = default;

void CDeleteDlg::OnInitDialog()
{
    SetTitle(QStringLiteral("Orvanta 图片删除"));
    m_choices = DeleteChoices();
    InitScope(m_list->GetScopeState(), m_selectedScope ? kIdScopeSelected : 0);
    OnScopeChanged();
    // Direct mode needs the marked scope as well. The choices set here are the ones OnTimer runs
    // with; the boxes below merely display them.
    if (m_selectedScope && m_direct) {
        m_choices.deletePicture = true;
        m_choices.deleteBackup = true;
        m_choices.stripExif = true;
        m_choices.stripXmp = true;
        m_choices.deleteSameTitle = DeletesSameTitle(*m_list);
        DisableControls();
        // The timer fires from the event loop, after the constructor has returned, so the caller
        // can still call SetShownFile before the deletion starts.
        m_timer.start(kDirectDelayMs);
    }
    m_file->setChecked(m_choices.deletePicture);
    m_raw->setChecked(m_choices.deleteSameTitle);
    m_backup->setChecked(m_choices.deleteBackup);
    m_exif->setChecked(m_choices.stripExif);
    m_xmp->setChecked(m_choices.stripXmp);
    OnActionChanged();
}

void CDeleteDlg::OnScopeChanged()
{
    m_scope = GetScope();
    // A camera RAW file in the scope is a picture of its own: it has no RAW
    // companion, and its metadata is not stripped.
    m_rawInScope = m_list->HasRawFile(m_scope);
    // The ticks are cleared as well as greyed, because ReadChoices also reads disabled boxes.
    // Going back to a scope without RAW files enables the boxes but does not bring their ticks
    // back.
    for (QCheckBox* box : {m_raw, m_exif, m_xmp}) {
        box->setEnabled(!m_rawInScope);
        if (m_rawInScope)
            box->setChecked(false);
    }
    ResetProgress();
    OnActionChanged();
}

// OK needs at least one tick. Direct mode leaves the button alone, so the ticks set there cannot
// enable it.
void CDeleteDlg::OnActionChanged()
{
    bool any = false;
    for (QCheckBox* box : {m_file, m_raw, m_backup, m_exif, m_xmp})
        any = any || box->isChecked();
    if (!m_direct)
        m_ok->setEnabled(any);
}

bool CDeleteDlg::PreTranslateMessage(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        QCheckBox* box = nullptr;
        switch (event->key()) {
        case Qt::Key_E:
            box = m_exif;
            break;
        case Qt::Key_F:
            box = m_file;
            break;
        case Qt::Key_P:
            box = m_backup;
            break;
        case Qt::Key_R:
            box = m_raw;
            break;
        case Qt::Key_X:
            box = m_xmp;
            break;
        default:
            break;
        }
        if (box) {
            // A greyed box keeps its state, but the key still counts as handled and does not reach
            // the base class. toggle emits no clicked, hence the call that follows.
            if (box->isEnabled())
                box->toggle();
            OnActionChanged();
            return true;
        }
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CDeleteDlg::ReadChoices()
{
    m_choices.deletePicture = m_file->isChecked();
    m_choices.deleteSameTitle = m_raw->isChecked();
    m_choices.deleteBackup = m_backup->isChecked();
    m_choices.stripExif = m_exif->isChecked();
    m_choices.stripXmp = m_xmp->isChecked();
}

// While the timer runs, a direct deletion is already due, and this test keeps Enter or OK from
// starting another. The dialog closes even when pictures failed, since DoDelete has reported them
// by then.
void CDeleteDlg::accept()
{
    if (m_timer.isActive() || !m_ok->isEnabled())
        return;
    ReadChoices();
    m_scope = GetScope();
    DisableControls();
    DoDelete();
    CSkinDialog::accept();
}

// Runs the choices of direct mode without reading the boxes. A RAW file among the marked pictures
// drops the same three actions that OnScopeChanged bars; the picture and its backup still go.
void CDeleteDlg::OnTimer()
{
    m_scope = SCOPE_SELECTED;
    if (m_list->HasRawFile(m_scope)) {
        m_choices.deleteSameTitle = false;
        m_choices.stripExif = false;
        m_choices.stripXmp = false;
    }
    DoDelete();
    CSkinDialog::accept();
}

void CDeleteDlg::DoDelete()
{
    DeleteRunProgress progress;
    progress.setRange = [this](int count) {
        if (CFlatProgressCtrl* bar = GetProgress()) {
            bar->SetRange(0, count);
            bar->SetScale(1);
            bar->SetPos(0);
        }
    };
    progress.step = [this] {
        if (CFlatProgressCtrl* bar = GetProgress())
            bar->StepIt();
        // Lets the bar repaint during the run. Leaving out user input keeps a click or a key from
        // reaching the dialog halfway through.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // An empty m_shown means that no shown file was set, and a null pointer is passed instead.
    m_run = RunDeletion(*m_list, m_scope, m_choices, m_undo, m_edits, progress,
                        m_shown.IsEmpty() ? nullptr : &m_shown);
    if (!m_run.failed.empty() || !m_run.partly.empty()) {
        // A picture with nothing to remove was not to be deleted.
        const bool notDeleted =
            std::any_of(m_run.failed.begin(), m_run.failed.end(), [](const DeleteFailure& failure) {
                return failure.outcome != DeleteOutcome::Unchanged;
            });
        // The heading appears when at least one failure is something other than Unchanged;
        // otherwise the lines stand alone. At most ten lines are shown, so of 14 the last four are
        // left out, while m_run keeps the full lists.
        const QString head = notDeleted ? QStringLiteral("以下图片未能删除：\n") : QString();
        ShowMessageDlg(this, head + DeleteFailureLines(m_run).mid(0, 10).join(u'\n'),
                       QStringLiteral("请注意"), MB_OK | MB_ICONWARNING);
    }
}
