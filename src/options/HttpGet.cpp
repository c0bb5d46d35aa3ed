/*
 * Opens web addresses with GET and handles redirects itself. HttpOpenGet sends one request, waits
 * for the headers and sorts the status into a result. For a redirect it rewrites the caller's url,
 * so HttpOpenGetFollowing only has to call it again with the same variable. Seeing each hop lets
 * ResolveRedirectTarget refuse a target that is not a web address or that drops from https to
 * http.
 */
#include "options/HttpGet.h"

#include "options/HttpFile.h"
#include "options/HttpSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A URL such as "http:/path" can be valid and still name no host, so the host is tested
    // separately.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QNetworkRequest MakeRequest(const QUrl& url, const CHttpSession& session, int requestFlags)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, session.UserAgent());
    // Qt 6 follows redirects on its own by default; the manual policy lets the 3xx answer reach
    // HttpOpenGet.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(session.TransferTimeout());
    if (requestFlags & INTERNET_FLAG_FROM_CACHE)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
    if (requestFlags & INTERNET_FLAG_NO_CACHE_WRITE)
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

} // namespace

QString ResolveRedirectTarget(const QUrl& requestUrl, const QByteArray& location)
{
    const QByteArray trimmed = location.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl target = requestUrl.resolved(QUrl::fromEncoded(trimmed));
    if (!IsWebAddress(target))
        return {};
    if (requestUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return {};
    return target.toString(QUrl::FullyEncoded);
}

int HttpOpenGet(QString& url, CHttpSession& session, std::unique_ptr<CHttpFile>& file,
                const CProxySettings& proxy, int requestFlags)
{
    // Emptied first, so that a file from an earlier call does not stay open beside a failure or
    // redirect result.
    file.reset();
    const QUrl address(url);
    if (!IsWebAddress(address))
        return HTTP_GET_FAILED;
    session.ApplyProxy(proxy);
    auto answer = std::make_unique<CHttpFile>(
        session, session.Manager().get(MakeRequest(address, session, requestFlags)));
    if (!answer->WaitForHeaders())
        return HTTP_GET_FAILED;
    const int status = answer->StatusCode();
    if (IsRedirect(status)) {
        const QString target = ResolveRedirectTarget(address, answer->Header("Location"));
        answer->Close();
        if (target.isEmpty())
            return HTTP_GET_NO_LOCATION;
        url = target;
        return HTTP_GET_REDIRECT;
    }
    if (status == 404)
        return HTTP_GET_NOT_FOUND;
    if (status < 200 || status > 299)
        return HTTP_GET_FAILED;
    file = std::move(answer);
    return HTTP_GET_OK;
}

int HttpOpenGetFollowing(QString& url, CHttpSession& session, std::unique_ptr<CHttpFile>& file,
                         const CProxySettings& proxy, int requestFlags)
{
    for (int redirects = 0;; ++redirects) {
        const int result = HttpOpenGet(url, session, file, proxy, requestFlags);
        if (result != HTTP_GET_REDIRECT)
            return result;
        // Tested after the request, so a limit of 10 allows 11 requests: the first address and ten
        // targets. An eleventh redirect fails.
        if (redirects == kMaxHttpRedirects)
            return HTTP_GET_FAILED;
    }
}
