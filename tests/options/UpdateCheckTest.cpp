/*
 * Runs the comparison of a published version with the running one in two ways. A table hands
 * version and date texts straight to Judge, with no network involved. The fixture tests run whole
 * checks through CDailyPhotoDownloader against a loopback server, whose address they store in the
 * profile under kVersionUrlKey. There Start begins the tries, Wait returns once they have ended,
 * and the result and text are read after that. Bad replies, an unreachable server and an exit
 * request show when a try is repeated and when the run ends.
 */
#include "options/UpdateCheck.h"
#include "options/DailyPhotoDownloader.h"
#include "options/VersionCheck.h"
#include "platform/Profile.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QTest>

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;

namespace {

// Writes each key as name, blank, equals sign, blank and quoted value, the form the reader of the
// reply looks for.
QByteArray Reply(const char* version, const char* date)
{
    return QByteArray("var OrvantaVersion = \"") + version + "\";\nvar OrvantaDate = \"" + date +
           "\";\n";
}

TEST(UpdateCheckJudgeTest, Outcomes)
{
    struct Row
    {
        const char* version;
        const char* date;
        int result;
        const char* text;
    };
    // The date decides, not the version: 4.5 of 2009-03-01 counts as the newest, while one day
    // later is newer. The version then picks the text: 4.4d, in either letter case, is announced
    // as a correction of this version, 4.5 as a new one. A date that cannot be read fails, even
    // beside a good version.
    const Row rows[] = {
        {"4.5", "2009-04-01", CUpdateCheck::kNewer, "最新可用版本：4.5(2009-04-01)，双击下载"},
        {"4.4d", "Mar 15 2009", CUpdateCheck::kNewer, "本版本最新修正：Mar 15 2009，双击下载"},
        {"4.4D", "2009-03-02", CUpdateCheck::kNewer, "本版本最新修正：2009-03-02，双击下载"},
        {"4.5", "Mar  1 2009", CUpdateCheck::kNewest, "本版本为最新"},
        {"4.5", "2009-03-01", CUpdateCheck::kNewest, "本版本为最新"},
        {"4.3", "2008-12-24", CUpdateCheck::kNewest, "本版本为最新"},
        {"4.5", "someday", CUpdateCheck::kFailed, "获取版本信息失败或错误"},
        {"", "", CUpdateCheck::kFailed, "获取版本信息失败或错误"},
    };
    for (const Row& row : rows) {
        const auto outcome =
            CUpdateCheck::Judge(QString::fromUtf8(row.version), QString::fromUtf8(row.date));
        EXPECT_EQ(outcome.result, row.result) << row.version << " " << row.date;
        EXPECT_EQ(outcome.text, QString::fromUtf8(row.text)) << row.version << " " << row.date;
    }
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A proxy setting left in the profile must not come between the downloader and the
        // loopback server.
        CProfile::Remove(QStringLiteral("ProxyEnable"));
        PointAt(server.Url(QStringLiteral("/app/orvanta/version2.asp")));
    }

    static void PointAt(const QString& url)
    {
        CProfile::WriteString(QString::fromLatin1(kVersionUrlKey), url);
    }

    // Declared before the downloader, so it is destroyed after it.
    LoopbackHttpServer server;
    CDailyPhotoDownloader downloader;
};

TEST_F(UpdateCheckTest, NewerReleaseIsReported)
{
    server.SetDefaultReply(HttpReply::Ok(Reply("4.5", "2009-04-01")));
    CUpdateCheck check;
    // The waiting text and kNoResult are there before Start, so a caller can show the text at
    // once.
    EXPECT_EQ(check.GetText(), QStringLiteral("正在获取最新版本信息……"));
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kNoResult);
    // The number is the pause between two tries, kept short here so that a repeated try costs no
    // time.
    check.Start(downloader, 10);
    check.Wait();
    EXPECT_EQ(check.GetThreadState(), CUpdateCheck::kEnded);
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kNewer);
    EXPECT_EQ(check.GetText(), QStringLiteral("最新可用版本：4.5(2009-04-01)，双击下载"));
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(UpdateCheckTest, SameDayIsTheNewest)
{
    server.SetDefaultReply(HttpReply::Ok(Reply("4.4d", "Mar  1 2009")));
    CUpdateCheck check;
    check.Start(downloader, 10);
    check.Wait();
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kNewest);
    EXPECT_EQ(check.GetText(), QStringLiteral("本版本为最新"));
}

TEST_F(UpdateCheckTest, IncompleteReplyIsTriedAgain)
{
    int calls = 0;
    // The first reply lacks the date and its version alone must not be judged. The second names
    // 4.4d, so the text at the end proves which reply was used. The lambda holds the local counter
    // by reference; Wait returns before the counter goes out of scope.
    server.SetHandler([&calls](const testing_support::HttpRequestRecord&) {
        return ++calls == 1 ? HttpReply::Ok("OrvantaVersion = \"4.5\"")
                            : HttpReply::Ok(Reply("4.4d", "2009-03-20"));
    });
    CUpdateCheck check;
    check.Start(downloader, 10);
    check.Wait();
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kNewer);
    EXPECT_EQ(check.GetText(), QStringLiteral("本版本最新修正：2009-03-20，双击下载"));
}

TEST_F(UpdateCheckTest, ReplyCutShortIsTriedAgain)
{
    // The headers announce 5,000 bytes; the connection closes after half of
    // them, which hold both keys whole.
    QByteArray announced = Reply("4.5", "2009-04-01");
    // Blanks fill the body up to 5,000 bytes, so the half that arrives is 2,500 bytes. If that
    // half were judged, the result would be kNewer from 4.5; the whole second reply gives kNewest.
    announced.append(5000 - announced.size(), ' ');
    int calls = 0;
    server.SetHandler([&](const testing_support::HttpRequestRecord&) {
        return ++calls == 1 ? HttpReply{200, {}, announced, HttpReply::Mode::CutBody}
                            : HttpReply::Ok(Reply("4.4d", "Mar  1 2009"));
    });
    CUpdateCheck check;
    check.Start(downloader, 10);
    check.Wait();
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kNewest);
    EXPECT_EQ(check.GetText(), QStringLiteral("本版本为最新"));
}

TEST_F(UpdateCheckTest, GivesUpAfterTwelveTries)
{
    // This test sets no reply, and what the server answers by itself holds no version, so the
    // tries run out.
    CUpdateCheck check;
    check.Start(downloader, 5);
    check.Wait();
    EXPECT_EQ(server.RequestCount(), 12);
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kFailed);
    EXPECT_EQ(check.GetText(), QStringLiteral("无法从网络中获取版本信息"));

    // Nothing listens on this port, so the tries fail at connecting. The server sees none of them,
    // which leaves the result and text to check.
    PointAt(QStringLiteral("http://127.0.0.1:%1/v").arg(testing_support::UnusedLoopbackPort()));
    CUpdateCheck unreachable;
    unreachable.Start(downloader, 5);
    unreachable.Wait();
    EXPECT_EQ(unreachable.GetResult(), CUpdateCheck::kFailed);
    EXPECT_EQ(unreachable.GetText(), QStringLiteral("无法从网络中获取版本信息"));
}

TEST_F(UpdateCheckTest, ExitRequestEndsTheRetries)
{
    // With a pause far longer than the test, only the exit request can end it.
    CUpdateCheck check;
    check.Start(downloader, 600000);
    // The exit request must come after the first try has reached the server; sent earlier, it
    // could end the run with no request at all.
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    check.RequestExit();
    // Five seconds is far below the pause of 600000, so a run that slept the pause out would fail
    // here.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return check.GetThreadState() == CUpdateCheck::kEnded; }, 5000));
    check.Wait();
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(check.GetResult(), CUpdateCheck::kFailed);
}

TEST_F(UpdateCheckTest, ExitRequestCutsARunningTryShort)
{
    // The request stays unanswered, so the exit request meets a try still under way and not the
    // pause between two tries.
    server.SetDefaultReply({200, {}, {}, HttpReply::Mode::Silent});
    CUpdateCheck check;
    check.Start(downloader, 10);
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    check.RequestExit();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return check.GetThreadState() == CUpdateCheck::kEnded; }, 5000));
    EXPECT_EQ(server.RequestCount(), 1);
}

} // namespace
