#include "viewer/ui/PhotoView.h"

#include "browser/PhotoList.h"
#include "frame/ui/OrvantaDlg.h"
#include "platform/RegisteredMessages.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

CPhotoView::CPhotoView(COrvantaDlg* mainDialog)
    : CPictureBox(true, nullptr), m_main(mainDialog)
{
    setObjectName(QStringLiteral("photoView"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("图片浏览"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

CPhotoView::~CPhotoView()
{
    if (m_main && !m_folder.isEmpty())
        m_main->GetPhotoHistory().Remember(m_folder, m_name, m_ext);
}

QString CPhotoView::GetFullPath() const
{
    return JoinFolderPath(m_folder, m_name + u'.' + m_ext);
}

bool CPhotoView::OpenPicture(const QString& folder, const QString& name, const QString& ext,
                             bool force)
{
    const QString path = JoinFolderPath(folder, name + u'.' + ext);
    const QDateTime fileTime = QFileInfo(path).lastModified();
    bool changed = true;
    if (m_folder.compare(folder, Qt::CaseInsensitive) != 0) {
        if (!m_folder.isEmpty())
            m_main->GetPhotoHistory().Remember(m_folder, m_name, m_ext);
    } else if (name == m_name && ext == m_ext) {
        if (fileTime != m_fileTime)
            force = true;
        else if (!force)
            changed = false;
    }
    m_folder = folder;
    m_name = name;
    m_ext = ext;
    m_fileTime = fileTime;
    if (!m_main->IsSlideshowRunning())
        m_main->ShowDialog(COrvantaDlg::SW_HIDE);
    m_message.clear();
    if (!changed)
        return false;
    ShowFile(folder, name, ext, force, nullptr, true);
    return true;
}

bool CPhotoView::ShowTransientMessage(const QString& text, int durationMs, const QColor& colour)
{
    m_message = text;
    m_messageColour = colour;
    m_messageDuration = durationMs;
    m_messageClock.start();
    update();
    QTimer::singleShot(durationMs + 10, this, [this] { update(); });
    return true;
}

QString CPhotoView::GetTransientMessage() const
{
    if (m_message.isEmpty() || !m_messageClock.isValid() ||
        m_messageClock.elapsed() > m_messageDuration)
        return {};
    return m_message;
}

void CPhotoView::SetInfoFont(const QFont& font, const QColor& colour)
{
    m_infoFont = font;
    m_infoColour = colour;
}

void CPhotoView::OnHistogram() {}

void CPhotoView::OnCommand(int id)
{
    if (id != kCloseCommand)
        return;
    if (m_main->IsSlideshowRunning())
        SendRegisteredMessage(m_main, WM_VIEW_STOP);
    hide();
    PostRegisteredMessage(m_main, WM_VIEW_CLOSE);
}

void CPhotoView::Step(int result, int end)
{
    m_main->ShowNavigationResult(result, end, false);
}

void CPhotoView::keyPressEvent(QKeyEvent* event)
{
    CPhotoList& list = m_main->GetPhotoList();
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Space:
        Step(list.GoNext(), 2);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        Step(list.GoPrev(), 1);
        break;
    case Qt::Key_Home:
        Step(list.GoFirst(), 1);
        break;
    case Qt::Key_End:
        Step(list.GoLast(), 2);
        break;
    case Qt::Key_Escape:
        if (m_main->IsSlideshowRunning())
            SendRegisteredMessage(m_main, WM_VIEW_STOP);
        else
            OnCommand(kCloseCommand);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_main->ShowDialog(COrvantaDlg::SW_SHOW);
        break;
    default:
        CPictureBox::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CPhotoView::paintEvent(QPaintEvent* event)
{
    CPictureBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignLeft | Qt::AlignTop,
                     QFileInfo(GetFullPath()).fileName());
    const QString message = GetTransientMessage();
    if (!message.isEmpty()) {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(42);
        painter.setFont(font);
        painter.setPen(m_messageColour);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message);
    }
}
