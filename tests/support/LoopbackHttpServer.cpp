/*
 * Runs a scripted HTTP server on a thread of its own and finds loopback ports that refuse
 * connections. The constructor moves a Core to that thread and blocks until it has tried to
 * listen. From then on Core collects a request head, parses it and passes the record to Answer,
 * which stores it, picks a reply under m_mutex and wakes waiting tests; Respond then writes the
 * reply. The setters and getters a test calls share that mutex with Answer.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray PathOf(const QByteArray& target)
{
    const qsizetype scheme = target.indexOf("://");
    if (scheme < 0)
        return target;
    const qsizetype slash = target.indexOf('/', scheme + 3);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

} // namespace

// Lives on the server's thread: the listening socket and its connections.
class LoopbackHttpServer::Core : public QObject
{
public:
    explicit Core(LoopbackHttpServer& owner) : m_owner(owner) {}

    quint16 Listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &Core::OnConnection);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

private:
    void OnConnection()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
        }
    }

    void OnData(QTcpSocket* socket)
    {
        // A head can arrive in pieces, so bytes gather per socket until the blank line that ends
        // it.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The lines are copies, so the entry can go here; buffer refers into it and must not be
        // used afterwards.
        m_buffers.remove(socket);
        HttpRequestRecord request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.path = PathOf(request.target);
        // Splitting at '\n' can leave a '\r' at a line's end, which trimmed() drops. A line
        // without a name before a colon is skipped, and a repeated name keeps its last value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        Respond(socket, m_owner.Answer(request));
    }

    static void Respond(QTcpSocket* socket, const HttpReply& reply)
    {
        if (reply.mode == HttpReply::Mode::Silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                          ReasonPhrase(reply.status) + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        socket->write(head);
        // Content-Length above counts the whole body, so a cut reply breaks its promise: a body of
        // 10 bytes announces 10 and sends 5.
        socket->write(reply.mode == HttpReply::Mode::CutBody
                          ? reply.body.left(reply.body.size() / 2)
                          : reply.body);
        socket->disconnectFromHost();
    }

    LoopbackHttpServer& m_owner;
    QTcpServer* m_server = nullptr;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

LoopbackHttpServer::LoopbackHttpServer() : m_thread(std::make_unique<QThread>())
{
    // Core gets no parent, since Qt refuses to move an object that has one to another thread.
    m_core = new Core(*this);
    m_core->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_core, &QObject::deleteLater);
    m_thread->start();
    // Listen runs on the new thread because the sockets must belong to the thread that serves
    // them. Blocking means m_port is set when the constructor returns; it is 0 if listening
    // failed.
    QMetaObject::invokeMethod(
        m_core, [this] { m_port = m_core->Listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Core holds a reference to this object, so its thread must be over before the members are
    // destroyed.
    m_thread->quit();
    m_thread->wait();
}

QString LoopbackHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

void LoopbackHttpServer::SetReply(const QByteArray& path, const HttpReply& reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.insert(path, reply);
}

void LoopbackHttpServer::SetDefaultReply(const HttpReply& reply)
{
    std::lock_guard lock(m_mutex);
    m_defaultReply = reply;
}

void LoopbackHttpServer::SetHandler(std::function<HttpReply(const HttpRequestRecord&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// The request is stored before a reply goes out, so a client that has its answer is already
// counted. The handler is copied and called after the lock is released, so it can itself call
// SetReply or Requests without deadlocking on m_mutex.
HttpReply LoopbackHttpServer::Answer(const HttpRequestRecord& request)
{
    std::function<HttpReply(const HttpRequestRecord&)> handler;
    HttpReply reply;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        handler = m_handler;
        reply = m_replies.value(request.path, m_defaultReply);
    }
    m_arrived.notify_all();
    return handler ? handler(request) : reply;
}

QList<HttpRequestRecord> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LoopbackHttpServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

bool LoopbackHttpServer::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

quint16 UnusedLoopbackPort()
{
    // Below the range the system hands out to a server that asks for any
    // port: a port found free there could be taken by another test's server
    // started beside this one, and the program would then talk to it.
    for (const quint16 port : {9, 1, 7, 19}) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        // Only a refusal shows that nothing listens; a timeout or another error moves on to the
        // next port.
        if (!probe.waitForConnected(2000) &&
            probe.error() == QAbstractSocket::ConnectionRefusedError)
            return port;
    }
    ADD_FAILURE() << "every low loopback port tried has a listener";
    return 9;
}

// Port 0 in the address lets the system choose, and getsockname reads the choice back. Without a
// listen call the bound port refuses connections. On failure m_port stays 0.
RefusingLoopbackPort::RefusingLoopbackPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no loopback port could be bound";
        return;
    }
    m_port = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace testing_support
