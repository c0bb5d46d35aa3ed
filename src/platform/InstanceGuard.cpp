#include "platform/InstanceGuard.h"

#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <map>
#include <mutex>

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr int kHandOverTimeoutMs = 1000;

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// The listening end of one marked window.
class CGuardServer : public QObject
{
public:
    CGuardServer(const QString& path, QObject* window) : m_window(window)
    {
        // Only the holder of the lock gets here, so a socket file left
        // behind belongs to an instance that ended without cleaning up.
        QLocalServer::removeServer(path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (m_server.listen(path))
            connect(&m_server, &QLocalServer::newConnection, this, &CGuardServer::OnConnection);
    }

    bool IsListening() const { return m_server.isListening(); }
    void Close() { m_server.close(); }
    void SetWindow(QObject* window) { m_window = window; }
    QObject* Window() const { return m_window; }

private:
    void OnConnection()
    {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequest(socket); });
            if (socket->bytesAvailable() > 0)
                OnRequest(socket);
        }
    }

    void OnRequest(QLocalSocket* socket)
    {
        if (!socket->canReadLine())
            return;
        const QByteArray line = socket->readLine(64);
        socket->disconnectFromServer();
        if (line != kShowRequest || !m_window)
            return;
        BringToFront(m_window);
        // The other process has just written `AnotherPhoto`; pick it up
        // before the window reads it.
        CProfile::Sync();
        PostRegisteredMessage(m_window, WM_MAIN_SHOW, 0, 0);
    }

    static void BringToFront(QObject* window);

    QLocalServer m_server;
    QPointer<QObject> m_window;
};

std::mutex g_mutex;
std::map<QString, std::unique_ptr<CGuardServer>> g_servers;
std::function<void(QObject*)> g_frontHandler;

void CGuardServer::BringToFront(QObject* window)
{
    std::function<void(QObject*)> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_frontHandler;
    }
    if (handler)
        handler(window);
}

// Asks the holder's marked window to come forward; FALSE when nobody listens.
bool RequestShow(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(CInstanceGuard::SocketPath(name));
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    socket.write(kShowRequest.data(), kShowRequest.size());
    const bool sent = socket.waitForBytesWritten(kHandOverTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return sent;
}

} // namespace

CInstanceGuard::CInstanceGuard() = default;

CInstanceGuard::~CInstanceGuard()
{
    Release();
}

QString CInstanceGuard::LockPath(const QString& name)
{
    return RuntimeFolder() + QStringLiteral("/orvanta-") + name + QStringLiteral(".lock");
}

QString CInstanceGuard::SocketPath(const QString& name)
{
    return RuntimeFolder() + QStringLiteral("/orvanta-") + name + QStringLiteral(".socket");
}

bool CInstanceGuard::Acquire(const QString& name, const QString& ignored, const QString* handOver)
{
    Q_UNUSED(ignored);
    Release();
    platform::RemoveLeftoverEmptyLock(LockPath(name));
    auto lock = std::make_unique<QLockFile>(LockPath(name));
    // A lock of a process that is gone is taken over at once; a live
    // holder's lock never ages out.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // The lock cannot be made at all (no usable runtime folder): run as
        // the first instance rather than not at all.
        return true;
    }
    // A holder killed a moment ago keeps its lock while its last threads
    // finish a call, and its socket still takes a request that nobody will
    // read: once it has ended, its place is taken instead.
    qint64 holder = 0;
    QString host;
    QString app;
    if (lock->getLockInfo(&holder, &host, &app) &&
        platform::ProcessEnded(holder, platform::kEndingProcessWaitMs) && lock->tryLock(0)) {
        m_lock = std::move(lock);
        return true;
    }
    if (!handOver)
        return false;
    CProfile::WriteString(QStringLiteral("AnotherPhoto"), *handOver);
    CProfile::Sync();
    RequestShow(name);
    return false;
}

void CInstanceGuard::Release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool CInstanceGuard::IsHeld() const
{
    return m_lock != nullptr;
}

bool CInstanceGuard::MarkWindow(const QString& name, QObject* window)
{
    if (!window)
        return false;
    std::lock_guard lock(g_mutex);
    auto it = g_servers.find(name);
    if (it != g_servers.end() && it->second->Window() && it->second->IsListening()) {
        it->second->SetWindow(window);
    } else {
        auto server = std::make_unique<CGuardServer>(SocketPath(name), window);
        if (!server->IsListening())
            return false;
        it = g_servers.insert_or_assign(name, std::move(server)).first;
    }
    CGuardServer* server = it->second.get();
    QObject::connect(window, &QObject::destroyed, server, [name] {
        std::lock_guard lock(g_mutex);
        auto found = g_servers.find(name);
        // A window marked later under the same name keeps the mark.
        if (found != g_servers.end() && found->second->Window() == nullptr) {
            found->second->Close();
            found->second.release()->deleteLater();
            g_servers.erase(found);
        }
    });
    return true;
}

void CInstanceGuard::SetFrontHandler(std::function<void(QObject*)> handler)
{
    std::lock_guard lock(g_mutex);
    g_frontHandler = std::move(handler);
}
