#pragma once

#include <QString>

#include <memory>

class QUrl;
class CHttpFile;
class CHttpSession;
class CProxySettings;

// Results of HttpOpenGet.
enum HttpGetResult
{
    HTTP_GET_OK = 0,          // a 2xx answer; the file is open for its body
    HTTP_GET_NO_LOCATION = 1, // a redirect without a usable target
    HTTP_GET_REDIRECT = 2,    // a redirect: the URL now holds its target; call again
    HTTP_GET_NOT_FOUND = 3,   // 404
    HTTP_GET_FAILED = 4,      // no answer, a timeout, a stop, any other status
};

// Request flags of the callers, kept as cache hints.
constexpr int INTERNET_FLAG_CACHE_IF_NET_FAIL = 0x00010000;
constexpr int INTERNET_FLAG_FROM_CACHE = 0x01000000;
constexpr int INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;

// The most redirects one fetch follows.
constexpr int kMaxHttpRedirects = 10;

// One GET of an http or https address through the session, with the proxy
// when it is enabled. It follows no redirect itself: on 301, 302, 303, 307
// or 308 it writes the target into url and returns HTTP_GET_REDIRECT. The
// file is set only for HTTP_GET_OK.
int HttpOpenGet(QString& url, CHttpSession& session, std::unique_ptr<CHttpFile>& file,
                const CProxySettings& proxy, int requestFlags = 0);

// HttpOpenGet, following up to kMaxHttpRedirects redirects (more fail);
// never returns HTTP_GET_REDIRECT.
int HttpOpenGetFollowing(QString& url, CHttpSession& session, std::unique_ptr<CHttpFile>& file,
                         const CProxySettings& proxy, int requestFlags = 0);

// The address a Location header leads to from the request's address, made
// absolute; empty when it is not an http(s) address or would go from https
// down to plain http.
QString ResolveRedirectTarget(const QUrl& requestUrl, const QByteArray& location);
