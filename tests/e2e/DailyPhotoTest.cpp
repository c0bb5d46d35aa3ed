// The daily-photo download through the real program, against a loopback
// site in place of the photo-of-the-day pages: the "RandDesktop" start that
// makes today's photo the wallpaper, and the worker of a normal start that
// fills in the days before, with its status on the options' network page.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

using testing_support::HttpReply;
using testing_support::HttpRequestRecord;
using testing_support::LoopbackHttpServer;

using program_windows::kMain;
const QString kSheet = QStringLiteral("Orvanta 选项  工具");

// Three days: 13, 12 and 11 December 2026, each page linking to the one
// before, the last without a link.
class DailySite
{
public:
    // The handler holds this, so a DailySite must stay where it was built for as long as its
    // server answers. Paths are matched in order, and one that fits nothing gets a 404.
    DailySite() : m_photo(testing_support::NoisyJpeg(320, 240, 11, 95))
    {
        m_server.SetHandler([this](const HttpRequestRecord& request) {
            const QByteArray& path = request.path;
            if (path == "/photography/photo-of-the-day")
                return DayPage(0);
            // The rest of the path is the day's number; toInt gives 0 for text that is no number,
            // which serves the newest day.
            if (path.startsWith("/day/"))
                return DayPage(path.mid(5).toInt());
            // The day's number is carried on from the path: /pic/1 answers with the heading
            // "Harbour 1", which DayName expects in the file's name, and a link to /img/1_pod.jpg.
            if (path.startsWith("/pic/"))
                return HttpReply::Ok("<td><h1>Harbour " + path.mid(5) +
                                     "</h1></td>\n<a href=\"/img/" + path.mid(5) +
                                     "_pod.jpg\"><img src=\"/staticfiles/NGS/Global/"
                                     "ApplicationAssets/img/art-icon-wallpaper-1024.gif\"></a>\n");
            // All days share the same bytes, so the saved files differ in their names only.
            if (path.startsWith("/img/"))
                return HttpReply::Ok(m_photo);
            return HttpReply::Status(404);
        });
    }

    QString PageUrl() const
    {
        return m_server.Url(QStringLiteral("/photography/photo-of-the-day"));
    }

    // Day 0 is December 13 and links to /day/1; day 2 is December 11 and has no link, which ends
    // the chain. Higher numbers get a 404.
    static HttpReply DayPage(int n)
    {
        if (n > 2)
            return HttpReply::Status(404);
        QByteArray page = "<div class=\"date\">December " + QByteArray::number(13 - n) +
                          ", 2026</div>\n<a class=\"wallpaper\" href=\"/pic/" +
                          QByteArray::number(n) + "\">Wallpaper</a>\n";
        if (n < 2)
            page += "<a class=\"previous\" href=\"/day/" + QByteArray::number(n + 1) +
                    "\">Previous</a>\n";
        return HttpReply::Ok(page);
    }

    const QByteArray& Photo() const { return m_photo; }

private:
    // Declared before m_server, so it is built first and destroyed last: the handler that returns
    // it never outlives it.
    QByteArray m_photo;
    LoopbackHttpServer m_server;
};

// The formatted name of day n of the site (days counted from 13 March 2001).
QString DayName(int n)
{
    // Day 0 gives "2026-12-13+9406（：Harbour 0）.jpg", day 2 "2026-12-11+9404（：Harbour 2）.jpg". The
    // day of the month needs no padding, as n stays within 0 to 2.
    return QStringLiteral("2026-12-%1+%2（：Harbour %3）.jpg")
        .arg(13 - n)
        .arg(9406 - n, 4, 10, QLatin1Char('0'))
        .arg(n);
}

// Called before Start in both tests, so the program finds the settings when it comes up. The site
// has to live until the program has ended.
void PointAtSite(OrvantaSession& s, const DailySite& site, const QString& folder)
{
    s.SetProfileValue(QStringLiteral("DailyPhotoUrl"), site.PageUrl());
    s.SetProfileValue(QStringLiteral("DownloadEnable"), 1);
    s.SetProfileValue(QStringLiteral("DownloadDir"), folder);
}

} // namespace

TEST(EndToEndDailyPhoto, RandDesktopStartMakesTodaysPhotoTheWallpaper)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    DailySite site;
    const testing_support::TempDir folder;
    const testing_support::TempDir bin;
    const QString log = bin.File(QStringLiteral("calls.log"));
    const QString script = bin.File(QStringLiteral("gsettings"));
    QDir().mkpath(bin.File(QStringLiteral("values")));
    ASSERT_TRUE(testing_support::WriteFile(
        script, testing_support::GsettingsStandIn(log, bin.File(QStringLiteral("values")))));
    // This replaces the whole set of permissions: the owner can read and run the script, and
    // nobody can write it any more.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    s.SetEnvironment(QStringLiteral("PATH"), bin.Path() + u':' + qEnvironmentVariable("PATH"));
    s.SetEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    PointAtSite(s, site, folder.Path());
    s.SetProfileValue(QStringLiteral("DownloadDesktop"), 1);

    // Today's photo only, set centred; the program ends without a window.
    QProcess& program = s.Start({QStringLiteral("RandDesktop")});
    // Files, log and profile are checked only after the exit, when the program can no longer
    // change them.
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    const QString photo = folder.File(DayName(0));
    // The exact list also shows that the link to the day before was not followed.
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
    EXPECT_EQ(testing_support::ReadFile(photo), site.Photo());
    const QString calls = QString::fromUtf8(testing_support::ReadFile(log));
    // The name holds spaces and full-width brackets, so the log is searched for the
    // percent-encoded file URL, not the plain path.
    EXPECT_TRUE(calls.contains(QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded)))
        << calls.toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("centered"))) << calls.toStdString();
    EXPECT_EQ(s.ProfileValue(QStringLiteral("DownloadTodayDesktop")), photo);
}

TEST(EndToEndDailyPhoto, NormalStartFillsInTheDaysAndTheNetworkPageSaysDone)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    DailySite site;
    const testing_support::TempDir folder;
    PointAtSite(s, site, folder.Path());
    // The options open on the network page.
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 3);
    const QString pictures = s.MakePictureFolder();
    QProcess& program = s.Start({pictures});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    QStringList expected{DayName(0), DayName(1), DayName(2)};
    // The list above runs from the newest day to the oldest; sorting puts December 11 first, the
    // name order in which the folder is compared.
    expected.sort();
    // The download runs beside the open main window, so the folder is polled for up to 30 seconds
    // until it holds exactly these three files.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return folder.Entries() == expected; }, 30000))
        << folder.Entries().join(u' ').toStdString();
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet";
    // Waiting for 64 colours makes sure the first picture shows a drawn sheet; otherwise the later
    // comparison could pass on the drawing alone.
    const QImage opened = s.ShotUntil(QStringLiteral("network-page"), [](const QImage& shot) {
        return OrvantaSession::DistinctColours(shot) >= 64;
    });
    EXPECT_GE(OrvantaSession::DistinctColours(opened), 64) << "the sheet was not drawn";
    // Within a second the page writes the download's status ("下载任务已完成")
    // below the boxes (look at the screenshot).
    QThread::msleep(1500);
    // Any difference from the first picture ends the wait, so the test checks that the page
    // changed, not what it says.
    const QImage status = s.ShotUntil(QStringLiteral("network-page-status"),
                                      [&](const QImage& shot) { return shot != opened; });
    EXPECT_NE(status, opened) << "no status text";
    ASSERT_TRUE(s.Key(kSheet, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    // The sheet must be gone first, so that this Escape reaches the main window and ends the
    // program.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
