/*
 * Asks the file manager over the session bus without blocking, trying the given methods in order
 * until one is taken, and reports the outcome through a callback.
 */
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// Calls one method with the file's address; then answers done(taken), or, when
// it was not taken and a next method is left, tries that one.
void CallInTurn(const QStringList& methods, const QString& uri, QPointer<QObject> context,
                bool hasContext, std::function<void(bool)> done)
{
    // A null QPointer alone cannot tell a context that was destroyed from one never given;
    // hasContext keeps the two apart, and only the first silences done.
    auto answer = [context, hasContext, done](bool taken) {
        if ((context || !hasContext) && done)
            done(taken);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (methods.isEmpty() || !bus.isConnected()) {
        // Answered from the event loop, so done never runs before the caller has returned.
        QTimer::singleShot(0, [answer] { answer(false); });
        return;
    }
    // The interface has the same name as the service, hence kService twice.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, methods.first());
    call << QStringList{uri} << QString();
    // Each method gets 10 seconds, so two that both time out take about 20.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, methods, uri, context, hasContext, done, answer] {
                         // Deleted later because the watcher is still emitting this signal.
                         watcher->deleteLater();
                         if (!watcher->isError())
                             answer(true);
                         else if (methods.size() > 1)
                             CallInTurn(methods.mid(1), uri, context, hasContext, done);
                         else
                             answer(false);
                     });
}

} // namespace

void ShowFileProperties(const QString& path, QObject* context, std::function<void(bool)> done)
{
    // The encoded form is plain ASCII (a blank becomes %20), so Latin-1 loses nothing.
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    CallInTurn({QStringLiteral("ShowItemProperties"), QStringLiteral("ShowItems")}, uri,
               QPointer<QObject>(context), context != nullptr, std::move(done));
}

} // namespace platform
