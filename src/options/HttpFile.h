#pragma once

#include <QUrl>
#include <QtGlobal>

#include <memory>

class QNetworkReply;
class CHttpSession;

// The open answer of one GET request, read in blocks on the session's thread.
class CHttpFile
{
public:
    CHttpFile(CHttpSession& session, QNetworkReply* reply);
    ~CHttpFile();

    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Waits until the status line and headers are in; FALSE when the request
    // failed first (no answer, timeout, stop request).
    bool WaitForHeaders();
    // The HTTP status code; 0 before the headers or without an answer.
    int StatusCode() const;
    QByteArray Header(const QByteArray& name) const;
    QUrl Url() const;

    // Up to maxSize bytes of the body, waiting for them: the count, 0 at the
    // end of a complete body, -1 when the transfer failed or was stopped.
    qint64 Read(char* data, qint64 maxSize);

    // Drops the request at once.
    void Close();

private:
    enum class Wait
    {
        Progress,
        Failed
    };
    Wait WaitForProgress();
    // Whether the body read is all the headers promised.
    bool IsBodyWhole() const;

    CHttpSession& m_session;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> m_reply;
    bool m_stopped = false;
    qint64 m_bodyRead = 0;
};
