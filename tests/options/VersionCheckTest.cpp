/*
 * Tests how the version page is fetched and read, and how the downloader takes its settings from
 * the profile. ParseVersionReply gets bodies directly, while CheckVersion goes through the
 * loopback server, with a redirect and with an error status. The fixture clears the proxy and
 * download values and points kVersionUrlKey at the server's /start before each test. The last
 * tests leave the server aside and look at the default address and at what LoadSettings reads,
 * refuses and creates.
 */
#include "options/VersionCheck.h"
#include "options/DailyPhotoDownloader.h"
#include "platform/Profile.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;

namespace {

TEST(ParseVersionReplyTest, Cases)
{
    struct Row
    {
        QByteArray body;
        const char* version;
        const char* date;
    };
    // Used twice in one row, it puts the first key behind 20,000 bytes and the second behind more
    // than 40,000.
    const QByteArray padding(20000, 'x');
    // The two values are found independently: a body with one key fills that text and leaves the
    // other empty.
    const Row rows[] = {
        {"<script>\nvar OrvantaVersion = \"4.5\";\nvar OrvantaDate = \"2009-04-01\";\n</script>",
         "4.5", "2009-04-01"},
        {"OrvantaVersion = \"4.4d\"", "4.4d", ""},
        {"OrvantaDate = \"Mar 15 2009\"", "", "Mar 15 2009"},
        // Only " = " with blanks counts, and the value needs its closing quote.
        {"OrvantaVersion=\"4.5\" OrvantaDate = \"2009-04-01", "", ""},
        // Keys far into the body, past any one block of the reader.
        {padding + "OrvantaVersion = \"5.0\"" + padding + "OrvantaDate = \"2010-01-02\"", "5.0",
         "2010-01-02"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        QString version;
        QString date;
        ParseVersionReply(row.body, version, date);
        // Shows the first 80 bytes on failure, since the padded body would flood the output.
        EXPECT_EQ(version, QString::fromLatin1(row.version)) << row.body.left(80).toStdString();
        EXPECT_EQ(date, QString::fromLatin1(row.date)) << row.body.left(80).toStdString();
    }
}

class VersionCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values left by another test would change what LoadSettings returns or send the requests
        // through a proxy.
        for (const char* key : {"ProxyEnable", "ProxyServerPort", "ProxyUser", "ProxyPassword",
                                "DownloadDir", "DownloadDesktop", "DownloadToday"})
            CProfile::Remove(QString::fromLatin1(key));
        CProfile::WriteString(QString::fromLatin1(kVersionUrlKey),
                              server.Url(QStringLiteral("/start")));
    }

    LoopbackHttpServer server;
};

TEST_F(VersionCheckTest, CheckVersionFollowsARedirectToTheVersionPage)
{
    server.SetReply("/start", HttpReply::Redirect(302, "/app/orvanta/version2.asp"));
    server.SetReply("/app/orvanta/version2.asp",
                    HttpReply::Ok("OrvantaVersion = \"4.5\"\r\nOrvantaDate = \"2009-04-01\"\r\n"));
    CDailyPhotoDownloader downloader;
    // Both texts start filled, so the test notices if CheckVersion leaves an old value in place.
    QString version = QStringLiteral("stale");
    QString date = QStringLiteral("stale");
    downloader.CheckVersion(version, date);
    EXPECT_EQ(version, QStringLiteral("4.5"));
    EXPECT_EQ(date, QStringLiteral("2009-04-01"));
    const auto requests = server.Requests();
    // Stops here unless there are two requests, as the next line reads the second, the one sent
    // after the redirect.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].headers.value("user-agent"), "Orvanta 4.4d");
}

TEST_F(VersionCheckTest, CheckVersionClearsBothTextsOnFailure)
{
    // The body is complete and would give 4.5 and its date, so empty texts show that the status
    // 500 outweighs the content.
    server.SetReply("/start", {500,
                               {},
                               "OrvantaVersion = \"4.5\" OrvantaDate = \"2009-04-01\"",
                               HttpReply::Mode::Normal});
    CDailyPhotoDownloader downloader;
    QString version = QStringLiteral("stale");
    QString date = QStringLiteral("stale");
    downloader.CheckVersion(version, date);
    EXPECT_TRUE(version.isEmpty());
    EXPECT_TRUE(date.isEmpty());
}

TEST_F(VersionCheckTest, VersionPageDefaultsToTheMakersSite)
{
    // Takes back the address SetUp stored, which leaves the built-in default.
    CProfile::Remove(QString::fromLatin1(kVersionUrlKey));
    EXPECT_EQ(VersionPageUrl(), QString::fromLatin1(kDefaultVersionUrl));
    // The line above compares with the constant and would pass whatever it held; this one pins the
    // path itself.
    EXPECT_TRUE(VersionPageUrl().endsWith(QStringLiteral("/app/orvanta/version2.asp")));
}

TEST_F(VersionCheckTest, LoadSettingsReadsTheFolderAndNeverAProfilePassword)
{
    testing_support::TempDir temp;
    CProfile::WriteInt(QStringLiteral("ProxyEnable"), 1);
    CProfile::WriteString(QStringLiteral("ProxyServerPort"), QStringLiteral("proxy.test:3128"));
    // Stored on purpose: the proxy settings must come back with an empty password although the
    // profile holds one.
    CProfile::WriteString(QStringLiteral("ProxyPassword"), QStringLiteral("left-in-profile"));
    CProfile::WriteInt(QStringLiteral("DownloadDesktop"), 1);

    CDailyPhotoDownloader downloader;
    // The result speaks for the folder alone. The proxy and desktop values are loaded even though
    // it is false, as the next lines check.
    EXPECT_FALSE(downloader.LoadSettings(true)); // no folder set
    const CProxySettings proxy = downloader.ProxySettings();
    EXPECT_TRUE(proxy.enabled);
    EXPECT_EQ(proxy.serverPort, QStringLiteral("proxy.test:3128"));
    EXPECT_TRUE(proxy.password.isEmpty());
    EXPECT_TRUE(downloader.SetAsDesktop());
    EXPECT_FALSE(downloader.KeepOnlyToday());

    // Two levels are missing, daily and photos below it. With false LoadSettings refuses the
    // folder and leaves the disk alone; with true it creates both levels and accepts it.
    const QString missing = temp.File(QStringLiteral("daily/photos"));
    CProfile::WriteString(QStringLiteral("DownloadDir"), missing);
    EXPECT_FALSE(downloader.LoadSettings(false));
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(downloader.LoadSettings(true));
    EXPECT_TRUE(QDir(missing).exists());
    EXPECT_EQ(downloader.DownloadFolder(), missing);
}

} // namespace
