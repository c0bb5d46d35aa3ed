#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class CProxySettings;

// An internet session of one fetching thread: its own network manager (made
// and used on that thread only), the user agent that identifies the program,
// the transfer timeout and an optional stop flag that cuts every wait short.
class CHttpSession
{
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    // How often a wait looks at the stop flag.
    static constexpr int kStopPollMs = 100;

    explicit CHttpSession(const QByteArray& userAgent);
    ~CHttpSession();

    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

    const QByteArray& UserAgent() const { return m_userAgent; }
    QNetworkAccessManager& Manager() { return *m_manager; }

    // Longest pause without any byte moving before a request fails.
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }
    int TransferTimeout() const { return m_timeoutMs; }

    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    bool StopRequested() const { return m_stop && m_stop->load(); }

    // Routes the following requests through the proxy, or straight out.
    void ApplyProxy(const CProxySettings& proxy);

private:
    QByteArray m_userAgent;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_timeoutMs = kDefaultTimeoutMs;
    const std::atomic<bool>* m_stop = nullptr;
};
