#include "base/ui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Follows the pointer until the left button is let go. The pressed widget
// holds the pointer meanwhile, so its moves and the release come through the
// application whichever widget of the window it is.
class CPointerDrag : public QObject
{
public:
    CPointerDrag(QWidget* window, const QPoint& offset) : m_window(window), m_offset(offset)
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
        if (m_window && held)
            m_window->move(mouse->globalPosition().toPoint() - m_offset);
        if (!m_window || !held)
            End();
        return false;
    }

private:
    void End()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPoint m_offset;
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
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
        return;
    delete CurrentDrag();
    CurrentDrag() = new CPointerDrag(window, globalPress.toPoint() - window->pos());
}

} // namespace window_drag
