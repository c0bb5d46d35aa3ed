/*
 * Checks how the message types are numbered and that a message reaches a QObject with both its
 * parameters. Receiver stores each refresh message's pair in got, and the test processes events
 * itself on the receiver's thread before reading it.
 */
#include "platform/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <vector>

TEST(RegisteredMessages, ElevenTypesInTheirOrder)
{
    // Another type registered between two of these would leave a gap in the numbers and fail the
    // check.
    const std::vector<QEvent::Type> order = {
        WM_VIEW_CLOSE,        WM_BEGIN_TO_SHOW,     WM_VIEW_START,     WM_VIEW_STOP,
        WM_VIEW_REFRESH,      WM_VIEW_CFG_CHANGE,   WM_MAIN_HIDE,      WM_MAIN_SHOW,
        WM_VIEW_HISTROY_PREV, WM_VIEW_HISTROY_NEXT, WM_VIEW_HISTROY_UP};
    // Qt hands out registered types downward from QEvent::MaxUser, so the
    // registration order shows as consecutive, falling numbers.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i - 1] - 1, order[i]);
    for (QEvent::Type t : order)
        EXPECT_TRUE(IsRegisteredMessage(t));
    // QEvent::User is the low end of the range, far from where registration starts.
    EXPECT_FALSE(IsRegisteredMessage(QEvent::User));
}

namespace {

class Receiver : public QObject
{
public:
    std::vector<std::pair<qintptr, qintptr>> got;

    bool event(QEvent* e) override
    {
        if (e->type() == WM_VIEW_REFRESH) {
            // The cast is unchecked, so an event of this type must be a CMessageEvent.
            auto* m = static_cast<CMessageEvent*>(e);
            got.emplace_back(m->WParam(), m->LParam());
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(RegisteredMessages, SentFromAWorkerArrivesOnTheReceiversThread)
{
    Receiver receiver;
    QThread* worker =
        QThread::create([&receiver] { SendRegisteredMessage(&receiver, WM_VIEW_REFRESH, 1, 5); });
    worker->start();
    // A bare wait() would keep this thread from handling events while the worker sends.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0], std::make_pair(qintptr(1), qintptr(5)));

    PostRegisteredMessage(&receiver, WM_VIEW_REFRESH, 0, 2);
    // A posted message stays queued until events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 2u);
    EXPECT_EQ(receiver.got[1], std::make_pair(qintptr(0), qintptr(2)));
}
