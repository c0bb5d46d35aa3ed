/*
 * Draws a translucent band of picture information along the bottom of the viewer's window. Changes
 * only mark the text as stale; RefreshOnErase then fetches it from the viewer, lays it out and
 * places the band. ShowText puts a message into the same text block, bypassing the built text. In
 * info mode 2 the mouse position shows the band through AutoShow, and a timer fades it out. The
 * context menu stores the chosen mode in the profile and passes it to the viewer.
 */
#include "viewer/ui/InfoOverlayWnd.h"

#include "base/CursorHider.h"
#include "base/PhotoFile.h"
#include "base/TextTrace.h"
#include "platform/Profile.h"
#include "viewer/InfoText.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/ViewerCanvas.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// About half opaque on the scale of 255 that paintEvent divides by.
constexpr int kBandAlpha = 128;
// 1 MiB, compared with the file size.
constexpr std::uint64_t kLoadingNoticeSize = 0x100000;

} // namespace

CInfoOverlayWnd::CInfoOverlayWnd(CViewerCanvas* viewer)
    : QWidget(viewer->Window()), m_viewer(viewer)
{
    setObjectName(QStringLiteral("infoOverlay"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_idleTimer.setInterval(500);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        // Runs every half second while the band is visible; the argument is false in mode 2 and
        // true in the other modes.
        if (isVisible())
            CCursorHider::Instance().AutoHide(m_viewer->GetInfoMode() != 2);
    });
    m_idleTimer.start();
    m_fadeTimer.setInterval(50);
    connect(&m_fadeTimer, &QTimer::timeout, this, &CInfoOverlayWnd::FadeStep);
}

void CInfoOverlayWnd::SetInfoFont(const QFont& font, const QColor& colour)
{
    m_infoFont = font;
    m_infoColour = colour;
    RequestRebuild();
}

// Gives the present block the current font and colour at once, but leaves its text alone until
// RefreshOnErase runs.
void CInfoOverlayWnd::RequestRebuild()
{
    m_block.SetFont(m_infoFont);
    m_block.SetColor(m_infoColour);
    m_needsRebuild = true;
}

void CInfoOverlayWnd::RefreshOnErase()
{
    if (!m_needsRebuild)
        return;
    // Kept so that the text is traced only when it has changed, not after a mere change of font.
    const QString before = m_builtText;
    BuildText();
    if (m_builtText != before)
        TraceText(m_builtText);
    CTextBlock block(m_builtText);
    block.SetFont(m_infoFont);
    block.SetColor(m_infoColour);
    m_block = block;
    // The flag is cleared only after a successful layout. While the window has no area, it stays
    // set and the next call tries again.
    if (Layout()) {
        update();
        m_needsRebuild = false;
    }
}

// Stores the text in either case; the result tells only whether the picture's file exists.
bool CInfoOverlayWnd::BuildText()
{
    const InfoTextInput input = m_viewer->GetInfoTextInput();
    m_builtText = BuildInfoText(input);
    return input.fileExists;
}

bool CInfoOverlayWnd::Layout()
{
    const QRect client = m_viewer->Window()->rect();
    if (client.isEmpty())
        return false;
    QPainter* none = nullptr;
    if (!m_block.Layout(none, client, 90, 0, static_cast<int>(client.height() * 0.02),
                        QStringLiteral("；")))
        return false;
    const int lines = static_cast<int>(m_block.Lines().size());
    // Leaves room for the lines plus 10 pixels above and below them, and 10 more under the band.
    // With a height of 1000 and two lines of 20, top is 930 and the band covers rows 930 to 989,
    // 60 in all.
    const int top = client.height() - lines * m_block.LineHeight() - 30;
    m_band = QRect(QPoint(0, top), QPoint(client.width() - 1, client.height() - 11));
    setGeometry(m_band);
    return true;
}

void CInfoOverlayWnd::ShowText(const QString& text)
{
    if (!isVisible()) {
        // Notes that the band was opened just for this message, so that whoever calls
        // TakeHideRequest later learns of it.
        m_hideRequest = true;
        m_showState = kShown;
        show();
    }
    if (!text.isEmpty())
        TraceText(text);
    CTextBlock block(text);
    block.SetFont(m_viewer->MessageFont());
    block.SetColor(QColor(0xA0, 0xA0, 0xA0));
    m_block = block;
    // Paints at once instead of waiting for the event loop, so the message is seen even if the
    // caller goes straight on to long work.
    if (Layout())
        repaint();
}

void CInfoOverlayWnd::ShowLoadingNotice(const CPhotoFile& file)
{
    // Needs a block that already has text, and a file of at least 1 MiB.
    if (!m_block.GetText().isEmpty() && file.GetSize() >= kLoadingNoticeSize)
        ShowText(QStringLiteral("正在加载，请稍候……"));
}

// Overrides a fade in progress: the timer stops, and opacity and input are restored. Any state but
// kShown hides the band.
void CInfoOverlayWnd::SetShowState(int state)
{
    m_showState = state;
    m_fadeTimer.stop();
    m_alpha = kBandAlpha;
    setEnabled(true);
    setVisible(state == kShown);
}

// Reading clears the request, so it is reported once.
bool CInfoOverlayWnd::TakeHideRequest()
{
    const bool requested = m_hideRequest;
    m_hideRequest = false;
    return requested;
}

void CInfoOverlayWnd::AutoShow(const QPoint& cursor)
{
    // No successful layout yet, so there is no band area to compare with.
    if (m_band.isEmpty())
        return;
    if (cursor.y() >= m_band.top() && !isVisible()) {
        m_fadeTimer.stop();
        setEnabled(true);
        m_alpha = kBandAlpha - 1;
        m_showState = kShown;
        show();
    } else if (cursor.y() < m_band.top() && isVisible() && !m_fadeTimer.isActive()) {
        // A disabled widget handles no mouse events, so the fading band takes no clicks. The timer
        // check above keeps further moves from restarting the fade.
        setEnabled(false);
        m_alpha = kBandAlpha;
        m_fadeTimer.start();
    }
}

void CInfoOverlayWnd::FadeStep()
{
    // From 128 the value falls to 8 after twelve ticks; the thirteenth makes it -2 and hides the
    // band, about 650 ms after the start.
    m_alpha -= 10;
    if (m_alpha > 0) {
        update();
        return;
    }
    m_fadeTimer.stop();
    m_showState = kHidden;
    hide();
    // Opacity and input are restored while hidden, ready for the next show.
    m_alpha = kBandAlpha;
    setEnabled(true);
    m_viewer->Window()->setFocus();
}

void CInfoOverlayWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Set before both the fill and the text, so they share the fading opacity.
    painter.setOpacity(m_alpha / 255.0);
    painter.fillRect(rect(), Qt::black);
    m_block.DrawAtPoint(&painter, static_cast<int>(width() * 0.05), 10, Qt::AlignLeft, true);
}

void CInfoOverlayWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    // A click on the band leaves the keys with the viewer.
    m_viewer->OnPanelActivated();
}

void CInfoOverlayWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_viewer->GetInfoMode() != 2 && point != m_lastPoint)
        CCursorHider::Instance().AutoHide(false);
    m_lastPoint = point;
    // The viewer's own handler decides when an automatic band goes.
    if (m_viewer->GetInfoMode() == 2)
        AutoShow(mapTo(m_viewer->Window(), point));
}

void CInfoOverlayWnd::mouseDoubleClickEvent(QMouseEvent*)
{
    // Queued, so the command runs only after this event has been handled, and not at all if the
    // viewer's window is gone by then.
    QMetaObject::invokeMethod(
        m_viewer->Window(), [viewer = m_viewer] { viewer->OnCommand(viewer_cmd::ID_EXIF_INFO); },
        Qt::QueuedConnection);
}

void CInfoOverlayWnd::OnCommand(int id)
{
    // Stays -1 for an id that is not one of the three modes, and nothing is then stored or
    // changed.
    int mode = -1;
    if (id == ID_INFO_OFF)
        mode = 0;
    else if (id == ID_INFO_SHOW)
        mode = 1;
    else if (id == ID_INFO_AUTO)
        mode = 2;
    if (mode < 0)
        return;
    CProfile::WriteInt(QStringLiteral("ShowFileInfo"), mode);
    if (mode == 2) {
        // The band stays as it is until the mouse moves.
        m_viewer->SetInfoModeOnly(2);
        return;
    }
    m_viewer->SetInfoMode(mode);
    m_viewer->Window()->update();
}

void CInfoOverlayWnd::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    const int mode = m_viewer->GetInfoMode();
    // Pairs each id with its mode for the check mark; the modes must agree with those in
    // OnCommand.
    const struct
    {
        int id;
        const char* text;
        int mode;
    } items[] = {{ID_INFO_OFF, "关闭拍摄信息", 0},
                 {ID_INFO_SHOW, "显示拍摄信息", 1},
                 {ID_INFO_AUTO, "自动隐藏拍摄信息", 2}};
    for (const auto& item : items) {
        QAction* action = menu.addAction(QString::fromUtf8(item.text));
        action->setCheckable(true);
        action->setChecked(item.mode == mode);
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
    }
    CCursorHider& cursor = CCursorHider::Instance();
    cursor.Show(true, true, false);
    // Returns only when the menu has closed, so the menu can live on the stack.
    menu.exec(globalPos);
    cursor.Show(false, false, false);
}
