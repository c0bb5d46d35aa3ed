/*
 * Gives blocking reads on top of Qt's event-driven reply. WaitForHeaders and Read look at the
 * reply's state first and run a local event loop in WaitForProgress when there is nothing to use
 * yet, then look again. A raised stop flag ends the wait, and later waits on the same object then
 * fail at once. The body bytes handed out are counted, so that the end of the transfer can be
 * checked against the promised length.
 */
#include "options/HttpFile.h"

#include "options/HttpSession.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace {

void DeleteReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    // Disconnecting first keeps the signals that abort() emits from reaching handlers while the
    // reply is being torn down.
    reply->disconnect();
    reply->abort();
    delete reply;
}

} // namespace

CHttpFile::CHttpFile(CHttpSession& session, QNetworkReply* reply)
    : m_session(session), m_reply(reply, &DeleteReply)
{}

CHttpFile::~CHttpFile() = default;

void CHttpFile::Close()
{
    m_reply.reset();
}

QUrl CHttpFile::Url() const
{
    return m_reply ? m_reply->url() : QUrl();
}

int CHttpFile::StatusCode() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QByteArray CHttpFile::Header(const QByteArray& name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

// Runs this thread's events until the reply moves (headers, data, end,
// error) or the stop flag is raised.
CHttpFile::Wait CHttpFile::WaitForProgress()
{
    if (!m_reply || m_stopped)
        return Wait::Failed;
    if (m_session.StopRequested()) {
        m_stopped = true;
        return Wait::Failed;
    }
    QEventLoop loop;
    QNetworkReply* reply = m_reply.get();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_session.StopRequested())
            loop.quit();
    });
    // The stop flag is a plain atomic and raises no event, so the timer has to look at it;
    // otherwise a silent connection would hold the loop until the transfer timeout.
    stopPoll.start(CHttpSession::kStopPollMs);
    loop.exec();
    if (m_session.StopRequested()) {
        m_stopped = true;
        return Wait::Failed;
    }
    return Wait::Progress;
}

bool CHttpFile::WaitForHeaders()
{
    while (m_reply) {
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return true;
        if (m_reply->isFinished())
            return false;
        if (WaitForProgress() == Wait::Failed)
            return false;
    }
    return false;
}

qint64 CHttpFile::Read(char* data, qint64 maxSize)
{
    while (m_reply) {
        // Buffered data is handed out before the finished state is looked at, because a finished
        // reply can still hold unread body.
        if (m_reply->bytesAvailable() > 0) {
            const qint64 n = m_reply->read(data, maxSize);
            if (n > 0)
                m_bodyRead += n;
            return n;
        }
        if (m_reply->isFinished())
            return m_reply->error() == QNetworkReply::NoError && IsBodyWhole() ? 0 : -1;
        if (WaitForProgress() == Wait::Failed)
            return -1;
    }
    return -1;
}

bool CHttpFile::IsBodyWhole() const
{
    // A connection closed early can end a reply without an error; the length
    // the headers promised tells. A body sent compressed is counted unpacked.
    bool known = false;
    // With 1000 bytes promised and 600 read the body is not whole, and Read returns -1 instead of
    // 0.
    const qint64 promised = Header("Content-Length").trimmed().toLongLong(&known);
    if (!known || !Header("Content-Encoding").isEmpty())
        return true;
    return m_bodyRead == promised;
}
