/*
 * Sends HTTP GETs to servers on the loopback interface and checks how each answer is reported. The
 * open calls take the URL by reference, may change it, and hand out a file only on success. A
 * single open stops at a redirect and leaves the target in the URL, the following variant goes on
 * up to a limit, and the download copies the final body to a device. Replies are registered before
 * the request that needs them.
 */
#include "options/HttpGet.h"
#include "options/HttpFile.h"
#include "options/HttpSession.h"
#include "options/ProxySettings.h"
#include "options/VersionCheck.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;

namespace {

// Reads in 7-byte blocks, so even the 11 bytes of "hello, body" need more than one read. Zero from
// Read is the end and a negative count an error; the marker then replaces what was gathered, so a
// partial body cannot pass for a whole one.
QByteArray ReadBody(CHttpFile& file)
{
    QByteArray body;
    char block[7];
    qint64 n = 0;
    while ((n = file.Read(block, sizeof block)) > 0)
        body.append(block, n);
    return n == 0 ? body : QByteArray("<failed>");
}

TEST(ResolveRedirectTargetTest, Cases)
{
    struct Row
    {
        const char* request;
        const char* location;
        const char* expected; // "" = refused
    };
    // Relative targets resolve against the request URL: "other?q=1" replaces "page" but keeps
    // "/x/". A target starting with // takes the request's scheme, and blanks around the value are
    // dropped. Refused are a step from https down to http, file and ftp targets, and an empty
    // location.
    const Row rows[] = {
        {"http://a.test/x/page", "http://b.test/new", "http://b.test/new"},
        {"http://a.test/x/page", "other?q=1", "http://a.test/x/other?q=1"},
        {"http://a.test/x/page", "/root", "http://a.test/root"},
        {"http://a.test/x/page", "//c.test/p", "http://c.test/p"},
        {"http://a.test/x/page", "  https://b.test/s  ", "https://b.test/s"},
        {"https://a.test/x", "http://b.test/plain", ""},
        {"https://a.test/x", "//b.test/p", "https://b.test/p"},
        {"http://a.test/x", "file:///etc/passwd", ""},
        {"http://a.test/x", "ftp://b.test/f", ""},
        {"http://a.test/x", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ResolveRedirectTarget(QUrl(QString::fromLatin1(row.request)), row.location),
                  QString::fromLatin1(row.expected))
            << row.request << " + " << row.location;
    }
}

// Googletest builds a new fixture for each test, so replies, request counts and session settings
// do not carry over.
class HttpGetTest : public ::testing::Test
{
protected:
    LoopbackHttpServer server;
    CHttpSession session{kProgramUserAgent};
    CProxySettings noProxy;
};

TEST_F(HttpGetTest, ClassifiesAnswers)
{
    // The second server has its own port, so /moved leads to another origin and the URL comparison
    // shows an absolute target is kept.
    LoopbackHttpServer other;
    other.SetReply("/there", HttpReply::Ok("elsewhere"));
    server.SetReply("/ok", HttpReply::Ok("hello, body"));
    server.SetReply("/moved", HttpReply::Redirect(302, other.Url("/there").toLatin1()));
    server.SetReply("/dir/relative", HttpReply::Redirect(301, "next?x=1"));
    server.SetReply("/see", HttpReply::Redirect(303, "/ok"));
    server.SetReply("/temporary", HttpReply::Redirect(307, "/ok"));
    server.SetReply("/nolocation", HttpReply::Status(302));
    server.SetReply("/error", {500, {}, "server error page", HttpReply::Mode::Normal});
    server.SetReply("/nocontent", HttpReply::Status(204));

    struct Row
    {
        const char* path;
        int result;
        QString url; // the URL afterwards
    };
    // A redirect is reported, not followed: /dir/relative comes back as /dir/next?x=1. In the
    // other cases, a 302 without a Location among them, the URL stays as it was. A 204 counts as
    // success although it has no body.
    const Row rows[] = {
        {"/ok", HTTP_GET_OK, server.Url("/ok")},
        {"/moved", HTTP_GET_REDIRECT, other.Url("/there")},
        {"/dir/relative", HTTP_GET_REDIRECT, server.Url("/dir/next?x=1")},
        {"/see", HTTP_GET_REDIRECT, server.Url("/ok")},
        {"/temporary", HTTP_GET_REDIRECT, server.Url("/ok")},
        {"/nolocation", HTTP_GET_NO_LOCATION, server.Url("/nolocation")},
        {"/missing", HTTP_GET_NOT_FOUND, server.Url("/missing")},
        {"/error", HTTP_GET_FAILED, server.Url("/error")},
        {"/nocontent", HTTP_GET_OK, server.Url("/nocontent")},
    };
    for (const Row& row : rows) {
        QString url = server.Url(QString::fromLatin1(row.path));
        std::unique_ptr<CHttpFile> file;
        EXPECT_EQ(HttpOpenGet(url, session, file, noProxy), row.result) << row.path;
        EXPECT_EQ(url, row.url) << row.path;
        EXPECT_EQ(file != nullptr, row.result == HTTP_GET_OK) << row.path;
    }

    QString url = server.Url(QStringLiteral("/ok"));
    std::unique_ptr<CHttpFile> file;
    ASSERT_EQ(HttpOpenGet(url, session, file, noProxy), HTTP_GET_OK);
    EXPECT_EQ(ReadBody(*file), "hello, body");
    const auto requests = server.Requests();
    EXPECT_EQ(requests.last().headers.value("user-agent"), "Orvanta 4.4d");
    EXPECT_EQ(requests.last().method, "GET");
}

TEST_F(HttpGetTest, FailsWithoutAnAnswer)
{
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/x").arg(testing_support::UnusedLoopbackPort());
    // On the first address nothing listens; the others are empty, without a scheme, or not HTTP.
    // The result is the same for all four, so it does not tell callers which it was.
    for (const QString& address : {refused, QStringLiteral(""), QStringLiteral("not a url"),
                                   QStringLiteral("file:///etc/hostname")}) {
        QString url = address;
        std::unique_ptr<CHttpFile> file;
        EXPECT_EQ(HttpOpenGet(url, session, file, noProxy), HTTP_GET_FAILED)
            << address.toStdString();
        EXPECT_EQ(file, nullptr);
    }
}

TEST_F(HttpGetTest, UsesThePortOfTheAddress)
{
    server.SetReply("/p", HttpReply::Ok("x"));
    QString url = server.Url(QStringLiteral("/p"));
    std::unique_ptr<CHttpFile> file;
    EXPECT_EQ(HttpOpenGet(url, session, file, noProxy), HTTP_GET_OK);
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(HttpGetTest, FollowsAtMostTenRedirects)
{
    // Each /rN points to the next, then /r10 is replaced by a real answer, which makes exactly ten
    // redirects from /r0.
    for (int i = 0; i < 12; ++i) {
        server.SetReply("/r" + QByteArray::number(i),
                        HttpReply::Redirect(302, "/r" + QByteArray::number(i + 1)));
    }
    server.SetReply("/r10", HttpReply::Ok("arrived"));

    QString url = server.Url(QStringLiteral("/r0"));
    std::unique_ptr<CHttpFile> file;
    ASSERT_EQ(HttpOpenGetFollowing(url, session, file, noProxy), HTTP_GET_OK);
    EXPECT_EQ(ReadBody(*file), "arrived");
    EXPECT_EQ(url, server.Url(QStringLiteral("/r10")));
    file.reset();

    // One more hop than allowed.
    server.SetReply("/r10", HttpReply::Redirect(302, "/r11"));
    server.SetReply("/r11", HttpReply::Ok("too far"));
    const int before = server.RequestCount();
    url = server.Url(QStringLiteral("/r0"));
    EXPECT_EQ(HttpOpenGetFollowing(url, session, file, noProxy), HTTP_GET_FAILED);
    // The first request and ten followed redirects make eleven, /r0 to /r10. The redirect in the
    // last answer is not followed, so /r11 is never requested.
    EXPECT_EQ(server.RequestCount() - before, 11);
}

TEST_F(HttpGetTest, SilentServerTimesOut)
{
    server.SetDefaultReply({200, {}, {}, HttpReply::Mode::Silent});
    session.SetTransferTimeout(300);
    QString url = server.Url(QStringLiteral("/silent"));
    std::unique_ptr<CHttpFile> file;
    EXPECT_EQ(HttpOpenGet(url, session, file, noProxy), HTTP_GET_FAILED);
}

TEST_F(HttpGetTest, StopFlagEndsTheWait)
{
    server.SetDefaultReply({200, {}, {}, HttpReply::Mode::Silent});
    std::atomic<bool> stop{false};
    session.SetStopFlag(&stop);
    // The timer fires only if an event loop runs in this thread, so the flag gets set only if
    // HttpOpenGet processes events while it waits.
    QTimer::singleShot(50, [&] { stop = true; });
    // An ignored flag would also end in HTTP_GET_FAILED once the transfer timed out; only the
    // elapsed time tells the two apart.
    QElapsedTimer clock;
    clock.start();
    QString url = server.Url(QStringLiteral("/silent"));
    std::unique_ptr<CHttpFile> file;
    EXPECT_EQ(HttpOpenGet(url, session, file, noProxy), HTTP_GET_FAILED);
    // Well before the transfer timeout.
    EXPECT_LT(clock.elapsed(), CHttpSession::kDefaultTimeoutMs / 2);
}

TEST_F(HttpGetTest, ProxyWithoutUserGetsOnlyTheAddress)
{
    server.SetDefaultReply(HttpReply::Ok("via proxy"));
    CProxySettings proxy;
    proxy.enabled = true;
    proxy.serverPort = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    // Names under .invalid do not resolve, so an answer proves that the request went to the proxy
    // address.
    QString url = QStringLiteral("http://version.example.invalid/app/page?x=1");
    std::unique_ptr<CHttpFile> file;
    ASSERT_EQ(HttpOpenGet(url, session, file, proxy), HTTP_GET_OK);
    EXPECT_EQ(ReadBody(*file), "via proxy");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].target, "http://version.example.invalid/app/page?x=1");
    EXPECT_FALSE(requests[0].headers.contains("proxy-authorization"));
}

TEST_F(HttpGetTest, ProxyUserAndPasswordAnswerTheChallenge)
{
    // Answers 407 until the right credentials arrive, so a client that starts without them has to
    // repeat the request and report only the final answer.
    server.SetHandler([](const testing_support::HttpRequestRecord& request) {
        if (request.headers.value("proxy-authorization") !=
            "Basic " + QByteArray("pat:s3cret").toBase64())
            return HttpReply{407,
                             {{"Proxy-Authenticate", "Basic realm=\"proxy\""}},
                             {},
                             HttpReply::Mode::Normal};
        return HttpReply::Ok("authorised");
    });
    CProxySettings proxy;
    proxy.enabled = true;
    proxy.serverPort = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    proxy.user = QStringLiteral("pat");
    proxy.password = QStringLiteral("s3cret");
    QString url = QStringLiteral("http://site.example.invalid/pic.jpg");
    std::unique_ptr<CHttpFile> file;
    ASSERT_EQ(HttpOpenGet(url, session, file, proxy), HTTP_GET_OK);
    EXPECT_EQ(ReadBody(*file), "authorised");
}

TEST_F(HttpGetTest, DownloadUrlToFileCopiesOnlyWholeBodies)
{
    QByteArray big(100000, '\0');
    // Steps of 7 run through all 256 byte values, zeros and line ends included, so a text
    // conversion or a stop at a zero byte would show.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    server.SetReply("/big", HttpReply::Ok(big));
    server.SetReply("/to-big", HttpReply::Redirect(302, "/big"));
    server.SetReply("/cut", {200, {}, big, HttpReply::Mode::CutBody});
    server.SetReply("/error", {500, {}, "oops", HttpReply::Mode::Normal});

    struct Row
    {
        const char* path;
        int result;
    };
    // Redirects are followed here. A body that ends early fails despite its status 200, with the
    // same result as a missing page or a server error. After a failure the buffer's content is not
    // checked.
    for (const Row& row :
         {Row{"/to-big", 0}, Row{"/missing", 2}, Row{"/cut", 2}, Row{"/error", 2}}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(DownloadUrlToFile(server.Url(QString::fromLatin1(row.path)), buffer, noProxy),
                  row.result)
            << row.path;
        if (row.result == 0) {
            EXPECT_EQ(buffer.data(), big);
        }
    }
}

} // namespace
