/*
 * Shows the histogram of the viewer's picture in a floating window and passes most input back to
 * the viewer. Painting asks the viewer for its current picture each time, so no counts are kept
 * here. Wheel and key events are sent on to the viewer's window, menu choices become viewer
 * commands, and activation is handed back. The position and the curve setting are read from the
 * profile on construction and written on close.
 */
#include "viewer/ui/HistogramWnd.h"

#include "base/CursorHider.h"
#include "base/ui/ResourceIcon.h"
#include "picture/Histogram.h"
#include "picture/Picture.h"
#include "platform/Profile.h"
#include "viewer/DrawHistogram.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/ViewerCanvas.h"
#include "viewer/ui/ViewerCommandTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <cstdio>

namespace {

// Left, top, width and height, so the far corner is (400, 300).
const QRect kDefaultPose(200, 200, 200, 100);
constexpr double kOpacity = 128.0 / 255.0;

} // namespace

// The viewer's window is the Qt parent and owns this one. The window starts hidden and detached,
// and paints no counts until SetAttached(true).
CHistogramWnd::CHistogramWnd(CViewerCanvas* viewer)
    : QWidget(viewer->Window(), Qt::Tool | Qt::FramelessWindowHint), m_viewer(viewer)
{
    setObjectName(QStringLiteral("histogramWnd"));
    setWindowTitle(QStringLiteral("ZF"));
    setWindowIcon(ProgramIcon());
    setWindowOpacity(kOpacity);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    m_showRgb = CProfile::GetInt(QStringLiteral("ZfViewRgb"), 1) != 0;
    setGeometry(PoseFromText(CProfile::GetString(QStringLiteral("ZfViewPose"))));
    // While the window is visible, the shared cursor hider is asked twice a second; the timer
    // keeps running when the window is hidden, and its handler then does nothing.
    m_idleTimer.setInterval(500);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            CCursorHider::Instance().AutoHide(true);
    });
    m_idleTimer.start();
    hide();
}

CHistogramWnd::~CHistogramWnd() = default;

QRect CHistogramWnd::PoseFromText(const QString& text)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    // The byte array needs a name so that its data outlives the sscanf call.
    const QByteArray latin = text.toLatin1();
    if (std::sscanf(latin.constData(), "%i,%i,%i,%i", &left, &top, &right, &bottom) != 4)
        return kDefaultPose;
    // A window without an area could never be seen or grabbed again.
    if (right <= left || bottom <= top)
        return kDefaultPose;
    // The stored right and bottom lie just outside the window: "10,20,210,120" gives a width of
    // 200 and a height of 100.
    return QRect(left, top, right - left, bottom - top);
}

QString CHistogramWnd::PoseToText(const QRect& rect)
{
    // Adds width and height instead of using QRect::right() and bottom(), which are one less. With
    // those, the window would shrink by a pixel at each save and load.
    return QString::asprintf("%i,%i,%i,%i", rect.left(), rect.top(), rect.left() + rect.width(),
                             rect.top() + rect.height());
}

void CHistogramWnd::ToggleRgb()
{
    m_showRgb = !m_showRgb;
    update();
}

void CHistogramWnd::ToggleVisible()
{
    if (isVisible()) {
        hide();
        return;
    }
    show();
    update();
}

void CHistogramWnd::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // A detached window, a missing picture and one not yet loaded all end in null counts and a
    // null image for DrawHistogram.
    CPicture* picture = m_attached ? m_viewer->ShownPicture() : nullptr;
    const bool loaded = picture && picture->GetStatus() == CPicture::kLoaded;
    CHistogram* counts = loaded ? &picture->GetHistogram() : nullptr;
    const QImage* image = loaded ? picture->GetImage() : nullptr;
    DrawHistogram(&painter, rect(), counts, m_showRgb, true, 0xFF000000, image);
}

void CHistogramWnd::closeEvent(QCloseEvent* event)
{
    // Only a close event saves; hiding through ToggleVisible leaves the profile as it was.
    CProfile::WriteString(QStringLiteral("ZfViewPose"), PoseToText(geometry()));
    CProfile::WriteInt(QStringLiteral("ZfViewRgb"), m_showRgb ? 1 : 0);
    QWidget::closeEvent(event);
}

void CHistogramWnd::mousePressEvent(QMouseEvent* event)
{
    CCursorHider& cursor = CCursorHider::Instance();
    if (event->button() == Qt::RightButton) {
        // The caller owns the menu, so it is deleted here after use; otherwise each right click
        // would leave one more child on this window.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        cursor.Show(true, true, false);
        // Blocks until the menu closes, so the cursor calls before and after it bracket the whole
        // time it is open.
        menu->exec(event->globalPosition().toPoint());
        cursor.Show(false, false, false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    cursor.Show(true, false, false);
    // The whole window is its caption.
    m_drag.Press(event);
}

void CHistogramWnd::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Move(this, event);
    const QPoint point = event->position().toPoint();
    // Move events that repeat the last point do not reach the cursor hider.
    if (point != m_lastMove) {
        m_lastMove = point;
        CCursorHider::Instance().AutoHide(false);
    }
}

void CHistogramWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag.Release();
    CCursorHider::Instance().Show(false, false, false);
}

void CHistogramWnd::wheelEvent(QWheelEvent* event)
{
    // The wheel pages and zooms the viewer's picture, as over the viewer.
    QApplication::sendEvent(m_viewer->Window(), event);
}

void CHistogramWnd::keyPressEvent(QKeyEvent* event)
{
    // F1 counts only without modifiers; with one it goes to the viewer like the other keys.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        m_viewer->OnCommand(viewer_cmd::ID_HELP);
        return;
    }
    // Every other key is the viewer's.
    QApplication::sendEvent(m_viewer->Window(), event);
}

void CHistogramWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes on losing activation too, and only gaining it matters here.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // A viewer on its way out is hidden first, and the window system may hand
    // its activation here: the main dialog it showed again keeps the keys.
    if (!m_viewer->Window()->isVisible())
        return;
    // The keys stay with the viewer.
    m_viewer->OnPanelActivated();
    m_viewer->Window()->activateWindow();
}

QMenu* CHistogramWnd::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const ViewerCommandRow* rgbRow = FindViewerCommand(viewer_cmd::ID_HISTOGRAM_RGB);
    QAction* rgb = menu->addAction(ViewerMenuText(*rgbRow));
    // The command id travels in the action's data, and the loop at the end connects each action by
    // it. A new entry must therefore set its data and be added before that loop.
    rgb->setData(rgbRow->id);
    rgb->setCheckable(true);
    rgb->setChecked(m_showRgb);
    // Here the histogram command closes this window.
    const ViewerCommandRow* closeRow = FindViewerCommand(viewer_cmd::ID_HISTOGRAM);
    // The tab puts the hint into the menu's shortcut column.
    QAction* close = menu->addAction(QStringLiteral("关闭\t") + QString::fromUtf8(closeRow->hint));
    close->setData(closeRow->id);
    for (QAction* action : menu->actions())
        connect(action, &QAction::triggered, this,
                [this, id = action->data().toInt()] { m_viewer->OnCommand(id); });
    return menu;
}
