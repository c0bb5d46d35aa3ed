#include "base/ui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Follows the pointer from a left-button press until the button is let go.
// The pressed widget holds the pointer meanwhile, so its moves and the
// release come through the application whichever widget of the window it is.
class CPointerDrag : public QObject
{
public:
    CPointerDrag(QWidget* window, const QPoint& press)
        : m_window(window), m_press(press), m_offset(press - window->pos())
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) ||
            !watched->isWidgetType())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool held = type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton);
        if (!m_window || !held) {
            End();
            return false;
        }
        const QPoint point = mouse->globalPosition().toPoint();
        if (!m_moving && (point - m_press).manhattanLength() < QApplication::startDragDistance())
            return false;
        m_moving = true;
        m_window->move(point - m_offset);
        return false;
    }

private:
    void End()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPoint m_press;
    QPoint m_offset;
    bool m_moving = false;
};

QPointer<CPointerDrag>& CurrentDrag()
{
    static QPointer<CPointerDrag> drag;
    return drag;
}

} // namespace

namespace window_drag {

void Begin(QWidget* pressed, const QPointF& globalPress)
{
    QWidget* window = pressed ? pressed->window() : nullptr;
    if (!window)
        return;
    delete CurrentDrag();
    CurrentDrag() = new CPointerDrag(window, globalPress.toPoint());
}

} // namespace window_drag
