/*
 * Asks the session bus's screen saver service for an inhibition without waiting for the answer,
 * and gives it back by the cookie the service returned. Hold sends the call, and a watcher's
 * callback records the answer in a state block that it shares with the object. Release clears the
 * wanted flag, so an answer that arrives later is handed back at once instead of being kept.
 */
#include "platform/ScreenSaverInhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

void UnInhibit(uint cookie)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace

// Shared with the pending answer, which may come after the holder is gone.
struct CScreenSaverInhibit::State
{
    bool wanted = false;
    bool asking = false;
    uint cookie = 0;
    bool held = false;
};

CScreenSaverInhibit::CScreenSaverInhibit() : m_state(std::make_shared<State>()) {}

CScreenSaverInhibit::~CScreenSaverInhibit()
{
    Release();
}

void CScreenSaverInhibit::Hold(const QString& reason)
{
    State& state = *m_state;
    state.wanted = true;
    // One call at most is out at a time: after Hold, Release, Hold before the answer, the first
    // call's cookie serves the second Hold.
    if (state.held || state.asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Orvanta") << reason;
    state.asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, shared = m_state] {
                         QDBusPendingReply<uint> reply = *watcher;
                         watcher->deleteLater();
                         // Cleared before the error check, so that a later Hold can ask again
                         // after a failed call.
                         shared->asking = false;
                         if (reply.isError())
                             return;
                         if (!shared->wanted) {
                             UnInhibit(reply.value());
                             return;
                         }
                         shared->cookie = reply.value();
                         shared->held = true;
                     });
}

void CScreenSaverInhibit::Release()
{
    State& state = *m_state;
    state.wanted = false;
    if (!state.held)
        return;
    // Cleared first, so that a second Release, such as the destructor's, sends nothing.
    state.held = false;
    UnInhibit(state.cookie);
}

bool CScreenSaverInhibit::IsHeld() const
{
    return m_state->held;
}

} // namespace platform
