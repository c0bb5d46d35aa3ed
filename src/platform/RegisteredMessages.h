#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// The eleven messages through which the viewer, the options and a second
// instance talk to the main dialog. Each is an event type registered once,
// in this order, the first time any of them is used.
extern const QEvent::Type WM_VIEW_CLOSE;
extern const QEvent::Type WM_BEGIN_TO_SHOW;
extern const QEvent::Type WM_VIEW_START;
extern const QEvent::Type WM_VIEW_STOP;
extern const QEvent::Type WM_VIEW_REFRESH;
extern const QEvent::Type WM_VIEW_CFG_CHANGE;
extern const QEvent::Type WM_MAIN_HIDE;
extern const QEvent::Type WM_MAIN_SHOW;
extern const QEvent::Type WM_VIEW_HISTROY_PREV;
extern const QEvent::Type WM_VIEW_HISTROY_NEXT;
extern const QEvent::Type WM_VIEW_HISTROY_UP;

// A registered message with its two parameters.
class CMessageEvent : public QEvent
{
public:
    CMessageEvent(QEvent::Type type, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(type), m_wParam(wParam), m_lParam(lParam)
    {}

    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }

private:
    qintptr m_wParam;
    qintptr m_lParam;
};

// True for the types above.
bool IsRegisteredMessage(QEvent::Type type);

// Posts to the receiver's thread; safe from any thread.
void PostRegisteredMessage(QObject* receiver, QEvent::Type type, qintptr wParam = 0,
                           qintptr lParam = 0);

// Delivers at once when called on the receiver's thread; from another thread
// it waits until the receiver's thread has handled it (never sendEvent across
// threads). Returns the handler's acceptance.
bool SendRegisteredMessage(QObject* receiver, QEvent::Type type, qintptr wParam = 0,
                           qintptr lParam = 0);
