// The daily-photo download against a loopback site: day pages that link to
// the previous day, picture pages and JPEG bodies, served from a script.
#include "options/DailyPhotoDownloader.h"
#include "platform/Profile.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QUrl>

#include <functional>
#include <set>

namespace {

using testing_support::HttpReply;
using testing_support::HttpRequestRecord;
using testing_support::LoopbackHttpServer;
using testing_support::TempDir;

// A noisy picture, so that its JPEG is well above the smallest photo size.
const QByteArray& Photo()
{
    // Encoded once and then shared, so the bytes served and the bytes compared with the saved file
    // are the same.
    static const QByteArray photo = testing_support::NoisyJpeg(320, 240, 7, 95);
    return photo;
}

// Today is 13 December 2026 on the site; day n is n days before.
COleDateTime SiteDay(int n)
{
    // Day 3, for example, is 10 December 2026.
    return COleDateTime(2026, 12, 13, 0, 0, 0) - COleDateTimeSpan(static_cast<double>(n));
}

// The site: "/photography/photo-of-the-day" is day 0, "/day/<n>" day n,
// "/pic/<n>" its picture page, "/img/<n>_pod.jpg" its photo. Pages up to
// lastDay link to the previous day. Tests replace single answers.
class Site
{
public:
    // The page of this day still exists but has no previous-day link; the pages after it answer
    // 404. With 3, days 0 to 3 can be reached.
    int lastDay = 3;
    // An empty function, or one that returns nullopt for a path, leaves the normal answer in
    // place.
    std::function<std::optional<HttpReply>(const QByteArray& path)> override;

    HttpReply Answer(const QByteArray& path) const
    {
        if (override)
            if (auto reply = override(path))
                return *reply;
        if (path == "/photography/photo-of-the-day")
            return DayPage(0);
        // Both "/day/" and "/pic/" are five characters long, so mid(5) leaves the number:
        // "/day/12" gives 12.
        if (path.startsWith("/day/"))
            return DayPage(path.mid(5).toInt());
        if (path.startsWith("/pic/"))
            return HttpReply::Ok(PicturePage(path.mid(5).toInt()));
        // Any name below /img/ gets the same photo, which lets a test invent a file name without
        // serving it separately.
        if (path.startsWith("/img/"))
            return HttpReply::Ok(Photo());
        return HttpReply::Status(404);
    }

    HttpReply DayPage(int n) const
    {
        if (n > lastDay)
            return HttpReply::Status(404);
        // The # drops the leading zero of the day, so day 8 reads "December 5, 2026".
        QByteArray page = "<html><body>\n<div class=\"date\">" +
                          SiteDay(n).Format(u"%B %#d, %Y").toUtf8() + "</div>\n";
        // This link comes first on the page but leads to a 404, so a downloader that followed it
        // in place of the wallpaper link would get no photo.
        page += "<a class=\"enlarge\" href=\"/nowhere\">enlarge</a>\n";
        page += "<p><a class=\"wallpaper\" href=\"/pic/" + QByteArray::number(n) +
                "\">Wallpaper</a></p>\n";
        if (n < lastDay)
            page += "<a class=\"previous\" href=\"/day/" + QByteArray::number(n + 1) +
                    "\">Previous</a>\n";
        return HttpReply::Ok(page + "</body></html>\n");
    }

    static QByteArray PicturePage(int n, const QByteArray& title = {})
    {
        // The default heading has to match the title that DayName() builds its file names from.
        // The description says "Other", so a title taken from there would show up as a wrong file
        // name.
        const QByteArray heading = title.isEmpty() ? "Day " + QByteArray::number(n) : title;
        return "<html><head><meta name=\"description\" content=\"National Geographic Photo of "
               "the Day: Other\"></head>\n<table><tr><td><h1>" +
               heading + "</h1></td></tr></table>\n<a href=\"/img/" + QByteArray::number(n) +
               "_pod.jpg\"><img "
               "src=\"/staticfiles/NGS/Global/ApplicationAssets/img/art-icon-wallpaper-1024.gif\""
               "></a>\n";
    }
};

class DailyPhotoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock is held while an override runs too, so an override must not call SetSite(): the
        // mutex is not recursive and would deadlock.
        server.SetHandler([this](const HttpRequestRecord& request) {
            std::lock_guard lock(siteMutex);
            return site.Answer(request.path);
        });
        // Tests switch some of these on and TearDown does not clear them, so each test starts by
        // removing what the one before may have left.
        for (const char* name :
             {"ProxyEnable", "DownloadDesktop", "DownloadToday", "DownloadTodayDesktop"})
            CProfile::Remove(QString::fromLatin1(name));
        // The downloader picks its settings up in LoadSettings(). A test that changes one of them
        // has to write it before that call.
        CProfile::WriteInt(QStringLiteral("DownloadEnable"), 1);
        CProfile::WriteString(QStringLiteral("DownloadDir"), folder.Path());
        CProfile::WriteString(QString::fromLatin1(kDailyPhotoUrlKey),
                              server.Url(QStringLiteral("/photography/photo-of-the-day")));
        // The tests that count dozens of tries would otherwise spend their time in the pauses
        // between them.
        downloader.SetPauses({0, 0, 0});
    }

    void TearDown() override
    {
        // The worker must have ended before the settings go and before the folder and the server
        // are destroyed.
        downloader.Stop();
        CProfile::Remove(QString::fromLatin1(kDailyPhotoUrlKey));
        CProfile::Remove(QStringLiteral("DownloadEnable"));
        CProfile::Remove(QStringLiteral("DownloadDir"));
    }

    // A change stays until it is replaced: a later call that only sets lastDay keeps the override
    // of an earlier one.
    void SetSite(const std::function<void(Site&)>& change)
    {
        std::lock_guard lock(siteMutex);
        change(site);
    }

    // Uses the function under test to build the name, so the exact format is pinned down
    // separately, by the literal names in NamesAndLinks.
    QString DayName(int n) const
    {
        return DailyPhotoFileName(SiteDay(n), QStringLiteral("Day %1").arg(n));
    }

    // Compares the whole path, so "/day/1" does not count "/day/10".
    int Requests(const QByteArray& path) const
    {
        int count = 0;
        for (const HttpRequestRecord& request : server.Requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    bool WaitStopped(int timeoutMs = 60000)
    {
        // A downloader that was never started is in this state too, so the wait means something
        // only after Start() has succeeded.
        for (int waited = 0; downloader.GetState() != CDailyPhotoDownloader::kStopped;
             waited += 20) {
            // The time is the sum of the sleeps, not a clock reading, so the real wait is somewhat
            // longer than the limit. A limit of 10000 gives up when the count reaches 10020.
            if (waited > timeoutMs)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Members are destroyed in reverse order: the downloader goes first, then the folder and the
    // server, and last the site and its mutex, which the server's handler uses.
    std::mutex siteMutex;
    Site site;
    LoopbackHttpServer server;
    TempDir folder;
    CDailyPhotoDownloader downloader;
};

TEST(DailyPhotoNameTest, NamesAndLinks)
{
    // The number in the name counts days from this date, which is 0000 itself. 13 December 2026 is
    // 9406 days later, and the hour of 15:00 in the next check does not round it up.
    const COleDateTime first(2001, 3, 13, 0, 0, 0);
    EXPECT_EQ(DailyPhotoFileName(first, QStringLiteral("Lake")),
              QStringLiteral("2001-03-13+0000（：Lake）.jpg"));
    EXPECT_EQ(DailyPhotoFileName(COleDateTime(2026, 12, 13, 15, 0, 0),
                                 QStringLiteral("Lake/Shore: Why?")),
              QStringLiteral("2026-12-13+9406（：Lake-Shore- Why-）.jpg"));
    // The sequence wraps at 10000 days.
    EXPECT_EQ(DailyPhotoFileName(first + COleDateTimeSpan(10001.0), QStringLiteral("a\tb|<c>")),
              QStringLiteral("2028-07-30+0001（：a$b--c-）.jpg"));

    // A long title is cut to 80 characters, and further until the name fits
    // the file system's 255 bytes, never inside a character.
    const QString wide = QString(80, QChar(0x6D77)) + QStringLiteral("尾");
    // The 80th UTF-16 unit here is the first half of a surrogate pair, so a plain cut at 80 would
    // split the character; 79 units may stay. The other title, "wide", hits the byte limit
    // instead: the fixed parts take 28 bytes, which leaves 227, or at most 75 characters of three
    // bytes.
    const QString emoji = QString(79, u'a') + QString::fromUcs4(U"\U0001F30A", 1).repeated(40);
    for (const QString& title : {QString(300, u'x'), wide, emoji}) {
        const QString name = DailyPhotoFileName(first, title);
        EXPECT_LE(name.toUtf8().size(), 255) << title.size();
        EXPECT_TRUE(name.startsWith(QStringLiteral("2001-03-13+0000（：")));
        EXPECT_TRUE(name.endsWith(QStringLiteral("）.jpg")));
        // Takes off the fixed parts: 15 characters of date and number plus two full-width signs in
        // front, five characters behind. What is left is the title as it was kept.
        const QString kept = name.mid(17).chopped(5);
        EXPECT_LE(kept.size(), 80);
        EXPECT_TRUE(title.startsWith(kept));
        EXPECT_FALSE(kept.back().isHighSurrogate());
    }
    // The checks in the loop would also accept a title cut far too short. This one requires the
    // full 80 where the bytes allow it.
    EXPECT_EQ(DailyPhotoFileName(first, QString(300, u'x')).mid(17).chopped(5), QString(80, u'x'));

    const QString base = QStringLiteral("https://site.example");
    struct Row
    {
        const char* link;
        const char* joined;
    };
    // A full http address passes unchanged, even to another host, and a path with one leading
    // slash is put behind the base. Two slashes would name a host, not a path, so that link is
    // refused like the other schemes and the bare relative name. An empty string means refused.
    const Row rows[] = {
        {"/photography/day/1", "https://site.example/photography/day/1"},
        {"http://other.example/x.jpg", "http://other.example/x.jpg"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://site.example/x.jpg", ""},
        {"//elsewhere.example/x.jpg", ""},
        {"x.jpg", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JoinPageLink(base, QString::fromLatin1(row.link)),
                  QString::fromLatin1(row.joined))
            << row.link;
}

TEST_F(DailyPhotoTest, TodaysPhotoArrivesUnderItsName)
{
    // Every save in these tests depends on this: a smaller photo would be rejected for its size,
    // and the failures would point elsewhere.
    ASSERT_GT(Photo().size(), kMinDailyPhotoBytes);
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
    EXPECT_EQ(testing_support::ReadFile(folder.File(DayName(0))), Photo());
    // The question takes a folder and a date but no title, so a day's photo can be found before
    // its picture page has been read.
    EXPECT_TRUE(DayPictureExists(folder.Path(), SiteDay(0)));
    EXPECT_FALSE(DayPictureExists(folder.Path(), SiteDay(1)));
    // The page now leads to the day before; today's page again finds its photo there.
    EXPECT_EQ(downloader.PageAddress(), server.Url(QStringLiteral("/day/1")));
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_ALREADY_THERE);
    // Still one request after the second run, so the photo was recognised as present before it was
    // fetched again.
    EXPECT_EQ(Requests("/img/0_pod.jpg"), 1);
    // No title on the picture page: the photo file's own name gives it.
    SetSite([](Site& s) {
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/pic/1")
                return HttpReply::Ok("<a href=\"/img/Sunset_pod.jpg\"><img src=\"/staticfiles/NGS/"
                                     "Global/ApplicationAssets/img/art-icon-wallpaper-1024.gif\">"
                                     "</a>\n");
            return std::nullopt;
        };
    });
    // Goes on from the address that DownloadToday() left behind. Finding today's photo already
    // there must have moved it on to day 1 as well, or this would not save that day's photo.
    EXPECT_EQ(downloader.DownloadDay(folder.Path(), false), DAILY_SAVED);
    EXPECT_TRUE(
        QFile::exists(folder.File(DailyPhotoFileName(SiteDay(1), QStringLiteral("Sunset")))));
}

TEST_F(DailyPhotoTest, FailuresLeaveNothingBehind)
{
    struct Row
    {
        const char* what;
        QByteArray path;
        HttpReply reply;
        int result;
    };
    QByteArray noMarker = Site().DayPage(0).body;
    // Both class names go, so that neither link can serve as the way to the picture page.
    noMarker.replace("class=\"wallpaper\"", "class=\"other\"")
        .replace("class=\"enlarge\"", "class=\"x\"");
    QByteArray noDate = Site().DayPage(0).body;
    noDate.replace("<div class=\"date\">", "<div>");
    QByteArray outside = Site::PicturePage(0);
    outside.replace("/img/0_pod.jpg", "file:///etc/hostname");
    HttpReply cut = HttpReply::Ok(Photo());
    cut.mode = HttpReply::Mode::CutBody;
    // The results tell two kinds of failure apart. A missing page, or a page without usable
    // content, means there is no picture; a server error on the day page, or anything wrong with
    // the photo itself, counts as a network failure.
    const Row rows[] = {
        {"no picture-page marker", "/photography/photo-of-the-day", HttpReply::Ok(noMarker),
         DAILY_NO_PICTURE},
        {"no date", "/photography/photo-of-the-day", HttpReply::Ok(noDate), DAILY_NO_PICTURE},
        {"day page gone", "/photography/photo-of-the-day", HttpReply::Status(404),
         DAILY_NO_PICTURE},
        {"server error", "/photography/photo-of-the-day", HttpReply::Status(500),
         DAILY_NETWORK_FAILED},
        {"picture page gone", "/pic/0", HttpReply::Status(404), DAILY_NO_PICTURE},
        {"picture link not on the web", "/pic/0", HttpReply::Ok(outside), DAILY_NO_PICTURE},
        {"photo gone", "/img/0_pod.jpg", HttpReply::Status(404), DAILY_NETWORK_FAILED},
        {"photo cut off", "/img/0_pod.jpg", cut, DAILY_NETWORK_FAILED},
        {"photo one byte short", "/img/0_pod.jpg",
         HttpReply::Ok(Photo().left(kMinDailyPhotoBytes - 1)), DAILY_NETWORK_FAILED},
    };
    for (const Row& row : rows) {
        // The override keeps a reference to the row. That holds because the table outlives the
        // loop and the override is replaced before the function ends.
        SetSite([&row](Site& s) {
            s.override = [&row](const QByteArray& path) -> std::optional<HttpReply> {
                if (path == row.path)
                    return row.reply;
                return std::nullopt;
            };
        });
        ASSERT_TRUE(downloader.LoadSettings(false));
        EXPECT_EQ(downloader.DownloadToday(), row.result) << row.what;
        // The folder must be quite empty, so a partly written file left under some other name
        // fails here too.
        EXPECT_TRUE(folder.Entries().isEmpty())
            << row.what << ": " << folder.Entries().join(u' ').toStdString();
    }
    // A photo exactly as large as the smallest one is kept.
    SetSite([](Site& s) {
        // These are only the first bytes of the JPEG, without its end. A picture check that
        // demanded a complete image would break this case.
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/img/0_pod.jpg")
                return HttpReply::Ok(Photo().left(kMinDailyPhotoBytes));
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
}

TEST_F(DailyPhotoTest, APhotoWithALongTitleIsSavedUnderAShortenedName)
{
    SetSite([](Site& s) {
        // 120 characters of three bytes make 360 bytes, more than a file name may have, so saving
        // under the full title would fail.
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/pic/0")
                return HttpReply::Ok(Site::PicturePage(0, QString(120, QChar(0x6D77)).toUtf8()));
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    ASSERT_EQ(folder.Entries().size(), 1);
    // The expectation passes the uncut title, so the saved name has to be the one that
    // DailyPhotoFileName() shortens by itself.
    EXPECT_EQ(folder.Entries().first(),
              DailyPhotoFileName(SiteDay(0), QString(120, QChar(0x6D77))));
    EXPECT_EQ(testing_support::ReadFile(folder.File(folder.Entries().first())), Photo());
}

TEST_F(DailyPhotoTest, OnlyAPictureOfBoundedSizeIsKept)
{
    // An error page sent as a success, large enough to pass for a photo.
    const QByteArray errorPage = "<html><body>" + QByteArray(30000, 'x') + "</body></html>";
    // The page is 30026 bytes and comes with status 200, so neither the status nor the smallest
    // size stops it. Only a look at the content can.
    SetSite([&](Site& s) {
        s.override = [&](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/img/0_pod.jpg")
                return HttpReply::Ok(errorPage);
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_NETWORK_FAILED);
    EXPECT_TRUE(folder.Entries().isEmpty()) << folder.Entries().join(u' ').toStdString();

    // A body one byte over the cap is dropped; one at the cap is kept.
    SetSite([](Site& s) { s.override = nullptr; });
    // The cap is inclusive: with the limit at size minus one the same photo is dropped, with the
    // limit at its exact size it is saved.
    downloader.SetMaxPhotoBytes(Photo().size() - 1);
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_NETWORK_FAILED);
    EXPECT_TRUE(folder.Entries().isEmpty());
    downloader.SetMaxPhotoBytes(Photo().size());
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
}

TEST_F(DailyPhotoTest, TheWalkEndsAtAPageWithoutAPreviousLinkAfterAFailedDay)
{
    // Day 1 has no previous-day link and its photo fails: the walk has
    // nowhere to go and ends at once, without going round.
    SetSite([](Site& s) {
        s.lastDay = 1;
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/img/1_pod.jpg")
                return HttpReply::Status(500);
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped(10000)) << "the worker goes round";
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
    EXPECT_EQ(Requests("/img/1_pod.jpg"), 1);
    // A straight walk takes six requests: day page, picture page and photo for each of the two
    // days. The bound leaves room for two more but not for a loop.
    EXPECT_LE(server.RequestCount(), 8);
}

TEST_F(DailyPhotoTest, NoFolderDownloadsNothing)
{
    CProfile::WriteString(QStringLiteral("DownloadDir"), folder.File(QStringLiteral("missing")));
    EXPECT_FALSE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_NETWORK_FAILED);
    // The missing folder has to be noticed before the network is used, even though DownloadToday()
    // was called after the settings had failed to load.
    EXPECT_EQ(server.RequestCount(), 0);
    CProfile::WriteInt(QStringLiteral("DownloadEnable"), 0);
    EXPECT_FALSE(downloader.Start());
    EXPECT_EQ(downloader.GetState(), CDailyPhotoDownloader::kStopped);
    // Never switched on, so nothing was done.
    EXPECT_EQ(downloader.GetStatusText(), QStringLiteral("下载任务未开始"));
}

TEST_F(DailyPhotoTest, WorkerFillsInTheMissingDaysAndStops)
{
    // Day 3 is already there: the walk ends after day 2, before asking for day 3.
    SetSite([](Site& s) { s.lastDay = 10; });
    // The content is no picture at all, so a day counts as present by its file name alone.
    ASSERT_TRUE(testing_support::WriteFile(folder.File(DayName(3)), "old"));
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    QStringList expected{DayName(0), DayName(1), DayName(2), DayName(3)};
    // The names begin with the date, so the sorted order is oldest first, the reverse of the order
    // in which they were listed and downloaded.
    expected.sort();
    EXPECT_EQ(folder.Entries(), expected);
    // The page of day 2 does link to day 3, so the walk must work out the next date itself and
    // look in the folder before following the link.
    EXPECT_EQ(Requests("/day/3"), 0);
    EXPECT_EQ(downloader.GetStatusText(), QStringLiteral("下载任务已完成"));

    // Today already there and yesterday too: nothing more to do.
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(folder.Entries(), expected);
    // The one request is that of the first walk. The second one ended at today's page.
    EXPECT_EQ(Requests("/day/1"), 1);

    // The site's first day ends the walk as well.
    SetSite([](Site& s) { s.lastDay = 5; });
    for (const QString& name : expected)
        ASSERT_TRUE(QFile::remove(folder.File(name)));
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    // Days 0 to 5. The page of day 5 has no previous link, and this counts as the normal end, not
    // as a failure to retry.
    EXPECT_EQ(folder.Entries().size(), 6);
    EXPECT_EQ(Requests("/day/6"), 0);
}

TEST_F(DailyPhotoTest, WorkerWalksBackAtMostSixtyDays)
{
    SetSite([](Site& s) { s.lastDay = 1000; });
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    // The page of day 60 links to a further day, so the limit and not the site ends this walk.
    EXPECT_EQ(folder.Entries().size(), 61); // today and 60 days before it
    EXPECT_EQ(Requests("/day/61"), 0);
}

TEST_F(DailyPhotoTest, WorkerGivesUpAfterSixtyOneFailuresInARow)
{
    SetSite([](Site& s) {
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            // The page itself fails, so no previous-day link is ever learned and each new try asks
            // for the same address again.
            if (path == "/day/1")
                return HttpReply::Status(503);
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    // Today's photo was saved before the failures began, so all 61 tries fall on this page.
    EXPECT_EQ(Requests("/day/1"), 61);
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});
}

TEST_F(DailyPhotoTest, KeepingOnlyTodayRetriesTodaySevenTimes)
{
    CProfile::WriteInt(QStringLiteral("DownloadToday"), 1);
    SetSite([](Site& s) {
        s.override = [](const QByteArray&) -> std::optional<HttpReply> {
            return HttpReply::Status(500);
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    ASSERT_TRUE(WaitStopped());
    // Seven requests in all, the first try included. In this mode the worker gives up much sooner
    // than the 61 tries of a walk through the past days.
    EXPECT_EQ(Requests("/photography/photo-of-the-day"), 7);
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST_F(DailyPhotoTest, StopEndsTheWorker)
{
    // The photo never comes: only the stop request ends the wait.
    SetSite([](Site& s) {
        s.override = [](const QByteArray& path) -> std::optional<HttpReply> {
            if (path == "/img/0_pod.jpg")
                return HttpReply{200, {}, {}, HttpReply::Mode::Silent};
            return std::nullopt;
        };
    });
    ASSERT_TRUE(downloader.LoadSettings(false));
    ASSERT_TRUE(downloader.Start());
    // Day page, picture page and photo: the third request shows that the worker now waits for the
    // silent answer and knows the date for its status text.
    ASSERT_TRUE(server.WaitForRequests(3, 10000));
    EXPECT_EQ(downloader.GetStatusText(), QStringLiteral("正在下载：2026-12-13"));
    // A second downloader of the user does not start while this one runs.
    CDailyPhotoDownloader second;
    // The settings load without trouble while the first one runs, so the refusal comes from
    // Start() itself.
    ASSERT_TRUE(second.LoadSettings(false));
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.GetState(), CDailyPhotoDownloader::kStopped);
    downloader.Stop();
    // Checked without polling: Stop() may return only once the worker has ended.
    EXPECT_EQ(downloader.GetState(), CDailyPhotoDownloader::kStopped);
    EXPECT_TRUE(folder.Entries().isEmpty());
}

// Runs the wallpaper change against a fake gsettings that logs its arguments instead of touching
// the desktop. PATH is narrowed to the folder of that script, so the real command cannot be found,
// and both environment variables are put back afterwards.
class DailyPhotoDesktopTest : public DailyPhotoTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the base removes DownloadDesktop, which is switched on at the end
        // here.
        DailyPhotoTest::SetUp();
        m_oldPath = qgetenv("PATH");
        m_oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        QDir().mkpath(bin.File(QStringLiteral("bin")));
        qputenv("PATH", QFile::encodeName(bin.File(QStringLiteral("bin"))));
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        const QString script = bin.File(QStringLiteral("bin/gsettings"));
        // Appends to the log, so the arguments of several calls are all kept. The echo is built
        // into the shell and works without the usual PATH.
        ASSERT_TRUE(testing_support::WriteFile(script, "#!/bin/sh\necho \"$@\" >> '" +
                                                           QFile::encodeName(Log()) + "'\n"));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        CProfile::WriteInt(QStringLiteral("DownloadDesktop"), 1);
    }

    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qputenv("XDG_CURRENT_DESKTOP", m_oldDesktop);
        DailyPhotoTest::TearDown();
    }

    QString Log() const { return bin.File(QStringLiteral("calls.log")); }

    TempDir bin;
    QByteArray m_oldPath;
    QByteArray m_oldDesktop;
};

TEST_F(DailyPhotoDesktopTest, TodaysPhotoBecomesTheWallpaper)
{
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    const QString path = folder.File(DayName(0));
    // The path is remembered because a later download that keeps only today's photo has to know
    // which file to delete.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("DownloadTodayDesktop")), path);
    const QString calls = QString::fromUtf8(testing_support::ReadFile(Log()));
    // Either form of the path will do. The URL is fully encoded, as the file name contains
    // full-width characters.
    EXPECT_TRUE(calls.contains(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) ||
                calls.contains(path))
        << calls.toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("centered"))) << calls.toStdString();
}

TEST_F(DailyPhotoDesktopTest, KeepingOnlyTodayDeletesTheLastPhotoOnly)
{
    CProfile::WriteInt(QStringLiteral("DownloadToday"), 1);
    const QString older = folder.File(DayName(1));
    ASSERT_TRUE(testing_support::WriteFile(older, Photo()));
    // Stands in for an earlier run: this entry marks the older photo as the download's own, and so
    // as one it may delete.
    CProfile::WriteString(QStringLiteral("DownloadTodayDesktop"), older);
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    EXPECT_EQ(folder.Entries(), QStringList{DayName(0)});

    // A remembered file outside the folder is never the download's to delete.
    TempDir elsewhere;
    // The name has the form of a daily photo, so only its folder sets it apart from a file that
    // may be deleted.
    const QString foreign = elsewhere.File(DayName(5));
    ASSERT_TRUE(testing_support::WriteFile(foreign, "x"));
    CProfile::WriteString(QStringLiteral("DownloadTodayDesktop"), foreign);
    // With today's photo still there the download would report it as present and save nothing, and
    // the deletion after a save would not be tried.
    ASSERT_TRUE(QFile::remove(folder.File(DayName(0))));
    ASSERT_TRUE(downloader.LoadSettings(false));
    EXPECT_EQ(downloader.DownloadToday(), DAILY_SAVED);
    EXPECT_TRUE(QFile::exists(foreign));
}

} // namespace
