/*
 * Shows a modal message box with up to three buttons and yields the result code of the one chosen.
 * LayOutMessageBox turns the style bits into icon, buttons and default; the constructor builds the
 * widgets from that, and Press, reached by click or key, ends the dialog. ShowMessageDlg is the
 * way in for the other helpers here, and brings calls from worker threads over to the
 * user-interface thread.
 */
#include "base/ui/MessageDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/MetadataViewerFlag.h"
#include "base/TextTrace.h"
#include "base/TextUtils.h"
#include "base/ui/DlgItem.h"
#include "base/ui/ResourceIcon.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace {

QPushButton* MakeButton(QWidget* parent, int id, const char* name, const MessageBoxButton& spec)
{
    auto* button = new QPushButton(spec.text, parent);
    SetDlgItemId(button, id, QString::fromLatin1(name));
    // With auto-default on, a push button that gains the focus would become the default; here the
    // layout alone decides which one is.
    button->setAutoDefault(false);
    // An unneeded button is still created and only hidden, so positions 1 to 3 have a widget for
    // any style.
    button->setVisible(spec.visible);
    return button;
}

} // namespace

CMessageDlg::CMessageDlg(QWidget* owner, const QString& caption, const QString& text,
                         unsigned style)
    : CSkinDialog(193, owner), m_text(text), m_caption(caption), m_style(style),
      m_layout(LayOutMessageBox(style))
{
    SetTitle(QStringLiteral("Orvanta"));
    SetIcon(LoadResourceIcon(m_layout.iconId));
    SetIconPos(15, 2);
    m_defaultButton = m_layout.defaultButton;

    m_captionLabel = new QLabel(caption, this);
    SetDlgItemId(m_captionLabel, kIdMessageCaption, QStringLiteral("MessageCaption"));
    QFont bold = m_captionLabel->font();
    bold.setBold(true);
    m_captionLabel->setFont(bold);
    m_captionLabel->setMinimumHeight(32);
    m_textLabel = new QLabel(text, this);
    SetDlgItemId(m_textLabel, kIdMessageText, QStringLiteral("MessageText"));
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_textLabel->setMinimumWidth(240);
    // Together with word wrap this makes a long text grow in height instead of stretching the box
    // across the screen.
    m_textLabel->setMaximumWidth(520);

    m_left = MakeButton(this, kIdMessageLeft, "MessageLeft", m_layout.left);
    m_middle = MakeButton(this, kIdMessageMiddle, "MessageMiddle", m_layout.middle);
    m_right = MakeButton(this, kIdMessageRight, "MessageRight", m_layout.right);
    connect(m_left, &QPushButton::clicked, this, [this] { Press(1); });
    connect(m_middle, &QPushButton::clicked, this, [this] { Press(2); });
    connect(m_right, &QPushButton::clicked, this, [this] { Press(3); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_left);
    buttons->addWidget(m_middle);
    buttons->addWidget(m_right);
    auto* column = new QVBoxLayout(this);
    // The icon sits at (15, 2) over the banner's edge; the texts start right of it.
    column->setContentsMargins(28, 2, 14, 10);
    column->addWidget(m_captionLabel);
    column->addWidget(m_textLabel, 1);
    column->addSpacing(6);
    column->addLayout(buttons);

    // Button returns null for a number outside 1 to 3, and then no default is set.
    if (QPushButton* def = Button(m_defaultButton)) {
        def->setDefault(true);
        def->setFocus();
    }
    // The metadata viewer has no main window that would keep the box in front.
    if (IsMetadataViewerFlagSet())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

QPushButton* CMessageDlg::Button(int which) const
{
    switch (which) {
    case 1:
        return m_left;
    case 2:
        return m_middle;
    case 3:
        return m_right;
    default:
        return nullptr;
    }
}

void CMessageDlg::Press(int which)
{
    // Anything but 1 or 2 counts as the right button.
    const MessageBoxButton& spec = which == 1   ? m_layout.left
                                   : which == 2 ? m_layout.middle
                                                : m_layout.right;
    // Set before done(), so that GetResult has the answer as soon as the modal run ends.
    m_result = spec.result;
    done(m_result);
}

bool CMessageDlg::PreTranslateMessage(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* focus = QApplication::focusWidget();
        // Enter presses the visible button that has the focus, else the default. With default 1
        // and the focus on the middle button, the loop changes which to 2.
        int which = m_defaultButton;
        for (int i = 1; i <= 3; ++i) {
            if (focus && focus == Button(i) && Button(i)->isVisible())
                which = i;
        }
        Press(which);
        return true;
    }
    case Qt::Key_Escape:
        // Escape yields the right button's result, whether or not that button is visible.
        Press(3);
        return true;
    default:
        return CSkinDialog::PreTranslateMessage(e);
    }
}

int ShowMessageDlg(QWidget* owner, const QString& text, const QString& caption, unsigned style)
{
    // A worker that has something to say waits while the user-interface
    // thread shows the box: widgets live on that thread only.
    if (QThread::currentThread() != qApp->thread()) {
        int result = IDOK;
        // The lambda captures by reference, which holds only because the blocking call waits until
        // the box is closed. On the user-interface thread itself this connection type would
        // deadlock, hence the thread check before it.
        QMetaObject::invokeMethod(
            qApp, [&] { result = ShowMessageDlg(owner, text, caption, style); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    // Over an owner whose window has not been created yet, no box appears and the caller gets IDOK
    // at once.
    if (owner && !owner->window()->testAttribute(Qt::WA_WState_Created))
        return IDOK;
    CMessageDlg dlg(owner, caption, text, style);
    // Tests that drive the program from outside read what the box said.
    TraceText(QStringLiteral("消息框：") + caption + QStringLiteral("：") + text);
    // This blocks until the box is closed, so the trace has to be written first for a test to read
    // it while the box is open.
    dlg.DoModal();
    return dlg.GetResult();
}

int ShowNotice(QWidget* owner, const QString& text, unsigned style)
{
    return ShowMessageDlg(owner, text, QStringLiteral("请注意！"), style);
}

void ShowLastErrorMessage(QWidget* owner, const QString& caption)
{
    QString text;
    // Fetched before the box is built, because later calls may change errno. Without an error the
    // text stays empty and the box shows the caption alone.
    GetLastErrorText(&text);
    ShowMessageDlg(owner, text, caption, MB_ICONINFORMATION);
}
