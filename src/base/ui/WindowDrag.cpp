/*
 * Turns mouse events into a window drag: Press arms it, Move starts and carries it, Release ends
 * it.
 */
#include "base/ui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void CWindowDrag::Press(const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_state = State::Armed;
    m_pressAt = event->globalPosition().toPoint();
}

bool CWindowDrag::Move(QWidget* window, const QMouseEvent* event)
{
    // A release this object was not told of shows here as a missing button and ends the drag.
    if (m_state == State::Idle || !(event->buttons() & Qt::LeftButton)) {
        m_state = State::Idle;
        return false;
    }
    const QPoint at = event->globalPosition().toPoint();
    if (m_state == State::Armed) {
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_state = State::Following;
        // Press at (130,90), window at (100,50): offset (30,40).
        m_offset = m_pressAt - window->frameGeometry().topLeft();
    }
    window->move(at - m_offset);
    return true;
}

void CWindowDrag::Release()
{
    m_state = State::Idle;
}
