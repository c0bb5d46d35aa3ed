/*
 * Takes event types for the program's messages from Qt and carries the messages to a receiver,
 * either posted without an answer or sent and answered. The types sit in one table filled on first
 * use; the constants are copies of its entries.
 */
#include "platform/RegisteredMessages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

// Registering all eleven together keeps their order whichever is used first.
struct MessageTable
{
    QEvent::Type types[11];

    MessageTable()
    {
        for (QEvent::Type& t : types)
            t = static_cast<QEvent::Type>(QEvent::registerEventType());
    }
};

const MessageTable& Table()
{
    static const MessageTable table;
    return table;
}

} // namespace

// Set during static initialisation: another file's initialiser that runs earlier reads 0 here,
// though Table() already works.
const QEvent::Type WM_VIEW_CLOSE = Table().types[0];
const QEvent::Type WM_BEGIN_TO_SHOW = Table().types[1];
const QEvent::Type WM_VIEW_START = Table().types[2];
const QEvent::Type WM_VIEW_STOP = Table().types[3];
const QEvent::Type WM_VIEW_REFRESH = Table().types[4];
const QEvent::Type WM_VIEW_CFG_CHANGE = Table().types[5];
const QEvent::Type WM_MAIN_HIDE = Table().types[6];
const QEvent::Type WM_MAIN_SHOW = Table().types[7];
const QEvent::Type WM_VIEW_HISTROY_PREV = Table().types[8];
const QEvent::Type WM_VIEW_HISTROY_NEXT = Table().types[9];
const QEvent::Type WM_VIEW_HISTROY_UP = Table().types[10];

bool IsRegisteredMessage(QEvent::Type type)
{
    for (QEvent::Type t : Table().types) {
        if (t == type)
            return true;
    }
    return false;
}

void PostRegisteredMessage(QObject* receiver, QEvent::Type type, qintptr wParam, qintptr lParam)
{
    // On the heap because Qt's queue owns a posted event and deletes it.
    if (receiver)
        QCoreApplication::postEvent(receiver, new CMessageEvent(type, wParam, lParam));
}

bool SendRegisteredMessage(QObject* receiver, QEvent::Type type, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return false;
    if (receiver->thread() == QThread::currentThread()) {
        CMessageEvent event(type, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &event);
        // A QEvent starts out accepted, so this is true unless a handler ignores it.
        return event.isAccepted();
    }
    bool accepted = false;
    // The lambda can write to accepted by reference because this thread waits for it to finish.
    // The receiver's thread must run its event loop and not be waiting for this one, or both hang.
    QMetaObject::invokeMethod(
        receiver,
        [receiver, type, wParam, lParam, &accepted] {
            CMessageEvent event(type, wParam, lParam);
            QCoreApplication::sendEvent(receiver, &event);
            accepted = event.isAccepted();
        },
        Qt::BlockingQueuedConnection);
    return accepted;
}
