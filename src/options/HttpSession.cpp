/*
 * Owns the network manager of a session and translates the proxy settings into the form Qt takes.
 */
#include "options/HttpSession.h"

#include "options/ProxySettings.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

CHttpSession::CHttpSession(const QByteArray& userAgent)
    : m_userAgent(userAgent), m_manager(std::make_unique<QNetworkAccessManager>())
{}

CHttpSession::~CHttpSession() = default;

void CHttpSession::ApplyProxy(const CProxySettings& proxy)
{
    if (!proxy.enabled || proxy.serverPort.isEmpty()) {
        // Set explicitly, which also clears a proxy applied by an earlier call.
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QString host = proxy.serverPort.trimmed();
    quint16 port = 80;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // "proxy:8080" gives port 8080, while "proxy" and "proxy:99999" both give host "proxy" with
    // port 80, since the text after the colon is cut off even when it is no usable port.
    if (colon > 0) {
        bool ok = false;
        const uint value = host.mid(colon + 1).toUInt(&ok);
        if (ok && value > 0 && value <= 65535)
            port = static_cast<quint16>(value);
        host.truncate(colon);
    }
    QNetworkProxy networkProxy(QNetworkProxy::HttpProxy, host, port);
    if (!proxy.user.isEmpty())
        networkProxy.setUser(proxy.user);
    if (!proxy.password.isEmpty())
        networkProxy.setPassword(proxy.password);
    m_manager->setProxy(networkProxy);
}
