#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace testing_support {

bool ProcessEventsUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        // Deferred deletions run only from an event loop, never from processEvents().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // A short loop of its own: it sleeps until an event or the timer comes.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace testing_support
