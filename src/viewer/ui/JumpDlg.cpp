/*
 * Lets the user pick one picture of a folder, or check several, with a preview of the selected one
 * beside the list. The constructor only builds the controls; the first show starts the list's fill
 * and the preview thread, and the end of the fill enables the buttons. Selections reach the thread
 * through m_requested under m_previewLock, and decoded images come back to the dialog's thread as
 * queued calls. OK and Cancel both set m_closing and join the thread before done() ends the
 * dialog.
 */
#include "viewer/ui/JumpDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/ElidedLabel.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/UiUtils.h"
#include "browser/PhotoList.h"
#include "browser/ui/CheckListCtrl.h"
#include "platform/Profile.h"
#include "viewer/ui/PictureBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>

namespace {

const QSize kPreviewSize(240, 180);

} // namespace

// The names and extensions run in parallel: picture n, counted from 1, is entry n - 1 of both. The
// marks are borrowed, so they must outlive the dialog; a null pointer selects jump mode.
CJumpDlg::CJumpDlg(QWidget* parent, const QString& folder, const QStringList& baseNames,
                   const QStringList& exts, int current, std::vector<unsigned>* marks,
                   bool forceFormatted)
    : CSkinDialog(145, parent), m_nCurrent(current), m_folder(folder), m_titles(baseNames),
      m_exts(exts), m_pMarks(marks), m_bSelectMode(marks != nullptr),
      m_bForceFormatted(forceFormatted)
{
    setObjectName(QStringLiteral("CJumpDlg"));
    SetTitle(m_bSelectMode ? QStringLiteral("Orvanta 选择") : QStringLiteral("Orvanta 转到"));
    // Any positive profile value counts as on: a stored 2 gives 1, while 0 or -1 gives 0.
    m_nFormatted = CProfile::GetInt(QStringLiteral("EditFormat"), 1) > 0 ? 1 : 0;

    auto* group = new QGroupBox(QStringLiteral("图片列表"), this);
    m_list = new CCheckListCtrl(group);
    SetDlgItemId(m_list, IDC_LIST, QStringLiteral("1038"));
    m_formatted = new QCheckBox(QStringLiteral("格式化命名(&F)"), group);
    SetDlgItemId(m_formatted, IDC_FORMATTED, QStringLiteral("1037"));
    // The status ends with the current picture's name: a long one is
    // shortened in the middle, so that the counts and the name's end show.
    m_status = new CElidedLabel(this);
    m_status->setText(QStringLiteral("总共：xxx张"));
    m_status->SetTraced(true);
    SetDlgItemId(m_status, IDC_STATUS, QStringLiteral("1064"));
    m_list->SetStatusLabel(m_status);

    m_preview = new CPictureBox(false, this);
    m_preview->setObjectName(QStringLiteral("snail"));
    m_preview->setFixedSize(kPreviewSize);

    m_ok = new QPushButton(m_bSelectMode ? QStringLiteral("选择") : QStringLiteral("查看"), this);
    SetDlgItemId(m_ok, IDOK, QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("退出"), this);
    SetDlgItemId(m_cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    m_cancel->setAutoDefault(false);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list, 1);
    groupLayout->addWidget(m_formatted);
    auto* side = new QVBoxLayout;
    side->addWidget(m_preview);
    side->addStretch(1);
    side->addWidget(m_ok);
    side->addWidget(m_cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(group, 1);
    top->addLayout(side);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 25, 6, 6);
    column->addLayout(top, 1);
    column->addWidget(m_status);
    resize(720, 460);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_formatted, &QCheckBox::clicked, this, [this] { OnFormattedClicked(); });
    connect(m_list, &CCheckListCtrl::CurrentChanged, this, [this](int index) {
        // Selection changes during the fill ask for no preview; OnFilled asks once when it ends.
        if (m_bFilled)
            RequestPreview(index);
    });
    connect(m_list, &CCheckListCtrl::DoubleClickedSelected, this, [this] { OnOK(); });
    m_preview->installEventFilter(this);
}

CJumpDlg::~CJumpDlg()
{
    StopPreview();
}

void CJumpDlg::showEvent(QShowEvent* event)
{
    CSkinDialog::showEvent(event);
    // A dialog can be shown more than once, and assigning to a thread that is still joinable would
    // end the program.
    if (m_started)
        return;
    m_started = true;
    if (m_bForceFormatted)
        m_nFormatted = 1;
    m_formatted->setChecked(m_nFormatted == 1);
    // Comes before Start, so that OnFilled has the last word however soon it is called.
    EnableControls(false);
    m_list->Start(m_folder, m_nFormatted == 1, m_titles, m_exts, m_pMarks, &m_nCurrent,
                  [this] { OnFilled(); });
    m_list->setFocus();
    m_previewThread = std::thread(&CJumpDlg::PreviewThreadProc, this);
}

void CJumpDlg::EnableControls(bool enable)
{
    m_ok->setEnabled(enable);
    m_cancel->setEnabled(enable);
    // A forced format keeps the box disabled even after the fill, which also stops Ctrl+F.
    m_formatted->setEnabled(enable && !m_bForceFormatted);
}

void CJumpDlg::OnFilled()
{
    EnableControls(true);
    m_bFilled = true;
    RequestPreview(m_nCurrent);
}

void CJumpDlg::OnFormattedClicked()
{
    if (m_list->IsBusy())
        return;
    m_nFormatted = m_formatted->isChecked() ? 1 : 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->SetFormatted(m_nFormatted == 1);
    QGuiApplication::restoreOverrideCursor();
    m_list->setFocus();
}

void CJumpDlg::RequestPreview(int index)
{
    // Keeps index - 1 within the names when the thread reads them; 0, for no selection, leaves the
    // last request standing.
    if (index < 1 || index > m_titles.size())
        return;
    {
        std::lock_guard lock(m_previewLock);
        m_requested = index;
    }
    m_previewWake.notify_one();
}

// Reads the folder, names and extensions without the lock, so they must not change while the
// thread runs.
void CJumpDlg::PreviewThreadProc()
{
    int done = 0;
    for (;;) {
        int index = 0;
        {
            std::unique_lock lock(m_previewLock);
            // Only the newest request is kept: if 4 and then 5 are asked for while 3 decodes, the
            // next pass takes 5 and 4 is skipped. A request made before the thread starts is found
            // too, as done begins at 0.
            m_previewWake.wait(lock, [&] { return m_bStopPreview || m_requested != done; });
            if (m_bStopPreview)
                return;
            index = m_requested;
        }
        done = index;
        const QString path =
            JoinFolderPath(m_folder, m_titles[index - 1] + u'.' + m_exts[index - 1]);
        // Decoded outside the lock, so that a new selection never waits for a slow picture.
        const QImage image = CPictureBox::DecodeFile(path, &kPreviewSize, true);
        // Widgets may be touched only on the dialog's thread, so the result is queued there.
        QMetaObject::invokeMethod(
            this, [this, index, image, path] { ShowPreview(index, image, path); },
            Qt::QueuedConnection);
    }
}

void CJumpDlg::ShowPreview(int index, const QImage& image, const QString& path)
{
    {
        std::lock_guard lock(m_previewLock);
        // The selection may have moved on, or the dialog begun to close, while this call was
        // queued.
        if (index != m_requested || m_bStopPreview)
            return;
    }
    m_nShown = index;
    if (image.isNull())
        m_preview->SetMessage(QStringLiteral("无法显示该图片"), 0);
    else
        m_preview->ShowImage(image, path);
    m_preview->update();
}

void CJumpDlg::StopPreview()
{
    {
        std::lock_guard lock(m_previewLock);
        m_bStopPreview = true;
    }
    m_previewWake.notify_all();
    // Waits for a decode under way to finish. The destructor's call after OK or Cancel finds
    // nothing left to join.
    if (m_previewThread.joinable())
        m_previewThread.join();
}

void CJumpDlg::WaitForFill()
{
    while (m_list->IsBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CJumpDlg::OnOK()
{
    if (!m_bFilled || m_closing)
        return;
    m_nChosen = m_list->GetCurrentIndex();
    if (m_nChosen < 1) {
        m_nChosen = 0;
        ShowNotice(this, QStringLiteral("您还没有选中图片！"), MB_ICONEXCLAMATION);
        return;
    }
    // Both refusals come before m_closing is set and the preview stopped, so the user can go on
    // and choose again.
    if (!m_bSelectMode && m_stillListed && !m_stillListed(m_nChosen)) {
        m_nChosen = 0;
        ShowMessageDlg(this, QStringLiteral("没有找到该图片的索引！"), QStringLiteral("内部错误！"),
                       MB_ICONSTOP);
        return;
    }
    m_closing = true;
    DisableControls();
    StopPreview();
    m_list->SaveChecks();
    done(IDOK);
}

void CJumpDlg::OnCancel()
{
    if (m_closing)
        return;
    m_closing = true;
    DisableControls();
    StopPreview();
    // reject() can arrive while the fill still runs. The list was given a callback on this dialog
    // and the address of m_nCurrent, so the fill must end first; m_closing turns away a second
    // cancel handled during the wait.
    WaitForFill();
    done(IDCANCEL);
}

bool CJumpDlg::PreTranslateMessage(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_list->IsBusy())
            return true;
        // Esc keeps the checks made; only the Cancel button drops them.
        m_list->SaveChecks();
        OnCancel();
        return true;
    }
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        if (m_formatted->isEnabled()) {
            m_formatted->setChecked(!m_formatted->isChecked());
            // setChecked does not emit clicked, so the handler is called by hand.
            OnFormattedClicked();
        }
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

bool CJumpDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_preview && event->type() == QEvent::MouseButtonDblClick) {
        OnOK();
        return true;
    }
    return CSkinDialog::eventFilter(watched, event);
}
