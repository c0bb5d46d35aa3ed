#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace testing_support {

// One request as the server read it.
struct HttpRequestRecord
{
    QByteArray method;
    QByteArray target;                    // as on the request line (absolute through a proxy)
    QByteArray path;                      // path and query, whatever the target's form
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

// One scripted answer.
struct HttpReply
{
    enum class Mode
    {
        Normal,  // status, headers, body, then the connection closes
        Silent,  // the request is read and never answered
        CutBody, // the headers promise the whole body, half of it comes, then the connection closes
    };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::Normal;

    static HttpReply Ok(const QByteArray& body) { return {200, {}, body, Mode::Normal}; }
    static HttpReply Status(int status) { return {status, {}, {}, Mode::Normal}; }
    static HttpReply Redirect(int status, const QByteArray& location)
    {
        return {status, {{"Location", location}}, {}, Mode::Normal};
    }
};

// An HTTP/1.1 server on 127.0.0.1 with a free port, running on a thread of
// its own, that answers from a script and records every request. It stands
// in for the web sites the program talks to.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QString Url(const QString& path) const;

    // The answer for one path (path and query); other paths get the default
    // answer, 404 unless set. A handler, when set, answers everything.
    void SetReply(const QByteArray& path, const HttpReply& reply);
    void SetDefaultReply(const HttpReply& reply);
    void SetHandler(std::function<HttpReply(const HttpRequestRecord&)> handler);

    QList<HttpRequestRecord> Requests() const;
    int RequestCount() const;
    // Waits until at least count requests came in; FALSE at the deadline.
    bool WaitForRequests(int count, int timeoutMs) const;

    // Answers a request (called on the server's thread).
    HttpReply Answer(const HttpRequestRecord& request);

private:
    class Core;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    QMap<QByteArray, HttpReply> m_replies;
    HttpReply m_defaultReply = HttpReply::Status(404);
    std::function<HttpReply(const HttpRequestRecord&)> m_handler;
    QList<HttpRequestRecord> m_requests;
    std::unique_ptr<QThread> m_thread;
    Core* m_core = nullptr;
    quint16 m_port = 0;
};

// A loopback port on which nothing listens (connections are refused).
quint16 UnusedLoopbackPort();

// A loopback port held for as long as this lives, bound but never listening:
// a connection to it is refused, and no server started beside the test (even
// one that asks the system for any port) can take it meanwhile.
class RefusingLoopbackPort
{
public:
    RefusingLoopbackPort();
    ~RefusingLoopbackPort();
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    // 0 when no port could be bound.
    quint16 Port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace testing_support
