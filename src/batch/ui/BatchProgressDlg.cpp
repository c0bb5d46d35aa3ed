/*
 * Runs one long job behind a small modal window and serves as that job's progress object. The
 * constructors store a job kind with an untyped record and build the controls; the first show
 * event then starts a timer that calls RunJob. RunJob casts the record back by kind, passes the
 * dialog to the job and closes with IDOK. Cancel, Escape and closing the window merely set a flag
 * that the job reads through IsCancelled, so the window stays open until the job returns.
 */
#include "batch/ui/BatchProgressDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/FlatProgressCtrl.h"
#include "base/ui/MessageDlg.h"
#include "batch/BatchRunner.h"
#include "picture/ImageFilter.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Template 178 is 319 x 49 dialog units.
constexpr int kDialogWidth = 478;
constexpr int kDialogHeight = 80;

} // namespace

// The record loses its type here and is cast back by kind later, so kind and record must match.
// The public constructors that take a record each fix their own kind.
CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, BatchJobKind kind, void* params)
    : CSkinDialog(kBatchProgressTemplate, parent), m_kind(kind), m_params(params)
{
    m_status = new QLabel(QStringLiteral("Static"), this);
    SetDlgItemId(m_status, kIdBatchStatus, QStringLiteral("Status"));
    // Plain text keeps a path or message with "<" in it from being read as markup.
    m_status->setTextFormat(Qt::PlainText);
    // Lets the layout make the label narrower than its text; ShowStatus then shortens the text to
    // the width it gets.
    m_status->setMinimumWidth(1);
    m_bar = new CFlatProgressCtrl(this);
    SetDlgItemId(m_bar, kIdProgress, QStringLiteral("Progress"));
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(m_cancelButton, IDCANCEL, QStringLiteral("IDCANCEL"));
    // In a dialog, Enter would otherwise press this button and stop the job.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &CBatchProgressDlg::OnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);
    column->addWidget(m_status);
    column->addWidget(m_bar);
    column->addLayout(buttons);
    setFixedSize(kDialogWidth, kDialogHeight);
    // Comes last because it uses the label, the bar and the button made above.
    OnInitDialog();
}

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, CMailJobParams* params)
    : CBatchProgressDlg(parent, BatchJobKind::JobMail, params)
{}

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, CRenameParams* params)
    : CBatchProgressDlg(parent, BatchJobKind::JobRename, params)
{}

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, CCheckNamesParams* params)
    : CBatchProgressDlg(parent, BatchJobKind::JobCheckNames, params)
{}

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, CFilterJobParams* params)
    : CBatchProgressDlg(parent, BatchJobKind::JobFilter, params)
{}

CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, CMinimizeJobParams* params)
    : CBatchProgressDlg(parent, BatchJobKind::JobMinimize, params)
{}

// Passes no record, so it suits just the kinds whose cases do not read one. With JobFilter, for
// example, OnInitDialog would read through a null pointer.
CBatchProgressDlg::CBatchProgressDlg(QWidget* parent, BatchJobKind kind)
    : CBatchProgressDlg(parent, kind, nullptr)
{}

CBatchProgressDlg::~CBatchProgressDlg() = default;

bool CBatchProgressDlg::IsCancellable() const
{
    // A rename half done and an undo half undone are worse than either whole.
    return m_kind != BatchJobKind::JobRename && m_kind != BatchJobKind::JobUndo &&
           m_kind != BatchJobKind::JobRedo;
}

void CBatchProgressDlg::OnInitDialog()
{
    SetTitle(QStringLiteral("处理"));
    m_cancelButton->setEnabled(IsCancellable());
    QString text;
    switch (m_kind) {
    case BatchJobKind::JobRename:
        text = QStringLiteral("正在对图片进行格式化命名……");
        break;
    case BatchJobKind::JobFilter:
        text = CImageFilter::GetFilterName(static_cast<CFilterJobParams*>(m_params)->nEffect);
        break;
    case BatchJobKind::JobMail:
        break; // the runner says what it does
    case BatchJobKind::JobUndo:
        text = QStringLiteral("操作撤消……");
        break;
    case BatchJobKind::JobRedo:
        text = QStringLiteral("操作重做……");
        break;
    case BatchJobKind::JobCheckNames:
        text = QStringLiteral("正在检查是否需要自动命名……");
        break;
    case BatchJobKind::JobMinimize:
        text = QStringLiteral("正在整理最小化图片清单");
        break;
    case BatchJobKind::JobAutoRotate:
        text = QStringLiteral("正在整理自动翻转图片清单");
        break;
    }
    if (!text.isEmpty())
        SetStatus(text);
    // A negative count sets no range here. The job can still call SetRange itself, as it holds
    // this dialog as its progress.
    const int count = BatchJobItemCount(m_kind, m_params, GetBatchHost());
    if (count >= 0)
        SetRange(count);
}

// A window can be shown more than once, and m_started keeps a second show event from running the
// job again. The delay is read here, so SetStartDelay has to be called before the dialog is shown.
// The timer gives the window time to appear before the job takes over the thread.
void CBatchProgressDlg::showEvent(QShowEvent* event)
{
    CSkinDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(m_startDelay, this, &CBatchProgressDlg::RunJob);
}

// The outcome lands in different places: mail sets m_result, filter, undo, redo and auto-rotate
// fill m_runResult, and the name check and minimize leave theirs in the caller's record. The
// dialog closes with IDOK even after a cancel, so the return code says nothing about success.
void CBatchProgressDlg::RunJob()
{
    const BatchHost host = GetBatchHost();
    switch (m_kind) {
    case BatchJobKind::JobRename:
        m_renameReport = {};
        RenameFolderByDate(*static_cast<CRenameParams*>(m_params), this, &m_renameReport);
        // Stays true even when some pictures failed; those are counted in m_renameReport.
        m_result = true;
        // The messages come up before done(), while the dialog is still open to be their parent.
        ReportRename();
        break;
    case BatchJobKind::JobMail: {
        auto* params = static_cast<CMailJobParams*>(m_params);
        RunMailJob(*params, *this);
        m_result = params->result.AllDone();
        break;
    }
    case BatchJobKind::JobFilter: {
        auto* params = static_cast<CFilterJobParams*>(m_params);
        RunFilterJob(*params, *this, host.undo);
        m_runResult = params->result;
        break;
    }
    case BatchJobKind::JobUndo:
    case BatchJobKind::JobRedo:
        m_runResult =
            RunUndoRedoJob(m_kind == BatchJobKind::JobRedo, host.mainList, host.undo, *this);
        break;
    case BatchJobKind::JobCheckNames:
        RunCheckNamesJob(*static_cast<CCheckNamesParams*>(m_params), *this);
        break;
    case BatchJobKind::JobMinimize:
        RunMinimizeJob(*static_cast<CMinimizeJobParams*>(m_params), host.mainList, *this);
        break;
    case BatchJobKind::JobAutoRotate:
        m_runResult = RunAutoRotateJob(host.mainList, *this);
        break;
    }
    // Until this is set, reject() turns a close request into a cancel request.
    m_finished = true;
    done(IDOK);
}

void CBatchProgressDlg::ReportRename()
{
    // The automatic naming says what it did to names that were formatted
    // already, and names the pictures that kept their old names.
    const CRenameReport& report = m_renameReport;
    if (!report.notice.isEmpty())
        ShowMessageDlg(this, report.notice, QStringLiteral("请注意！"), MB_OK | MB_ICONINFORMATION);
    // The count covers all failures, but the text lists at most ten: with 25 failed, it says 25
    // and names the first 10.
    if (report.failed > 0)
        ShowMessageDlg(this,
                       QStringLiteral("%1张图片未能重命名：\n").arg(report.failed) +
                           report.failures.mid(0, 10).join(u'\n'),
                       QStringLiteral("重命名失败！"), MB_OK | MB_ICONWARNING);
}

// A new range also puts the bar back to the start, so a job may call this again for a further
// stage.
void CBatchProgressDlg::SetRange(int count)
{
    m_bar->SetRange(0, std::max(0, count));
    m_bar->SetScale(1);
    m_bar->SetPos(0);
}

void CBatchProgressDlg::Step()
{
    m_bar->StepIt();
}

void CBatchProgressDlg::SetStatus(const QString& text)
{
    // The full text is kept because the label may hold a shortened one, from which a longer
    // version could not be rebuilt.
    m_statusText = text;
    ShowStatus();
}

void CBatchProgressDlg::ShowStatus()
{
    // Long paths lose their middle, as the line is only one dialog wide.
    const QFontMetrics metrics(m_status->font());
    m_status->setText(metrics.elidedText(m_statusText, Qt::ElideMiddle,
                                         std::max(1, m_status->contentsRect().width())));
}

void CBatchProgressDlg::resizeEvent(QResizeEvent* event)
{
    CSkinDialog::resizeEvent(event);
    // The shortened text depends on the label's width, so it is made again from the full text.
    ShowStatus();
}

void CBatchProgressDlg::OnCancel()
{
    // For rename, undo and redo the request is dropped, so the flag stays false and they run to
    // their end.
    if (IsCancellable())
        m_cancel = true;
}

bool CBatchProgressDlg::PreTranslateMessage(QKeyEvent* event)
{
    // Escape asks the job to stop; it never closes the dialog by itself.
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        // The key counts as handled even when the job cannot be cancelled.
        return true;
    }
    return false;
}

void CBatchProgressDlg::reject()
{
    // The dialog ends when its job does; closing it asks the job to stop.
    if (!m_finished) {
        OnCancel();
        return;
    }
    CSkinDialog::reject();
}
