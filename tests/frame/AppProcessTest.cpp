// The program itself, started as a user would start it, with this test's
// profile and runtime folders.
#include "options/VersionCheck.h"
#include "platform/InstanceGuard.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

constexpr int kDeadlineMs = 20000;

QString ProgramPath()
{
    return QStringLiteral(ORVANTA_BINARY_DIR "/src/orvanta");
}

class Receiver : public QObject
{
public:
    int shows = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != WM_MAIN_SHOW)
            return QObject::event(event);
        ++shows;
        return true;
    }
};

class AppProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Not a first run, and the update check stays on this machine.
        CProfile::WriteString(QStringLiteral("Version"), QStringLiteral("4.4d"));
        CProfile::WriteString(QString::fromLatin1(kVersionUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/app/orvanta/version2.asp")
                                  .arg(testing_support::UnusedLoopbackPort()));
        CProfile::WriteInt(QStringLiteral("DownloadEnable"), 0);
        CProfile::Remove(QStringLiteral("AnotherPhoto"));
    }

    void TearDown() override
    {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kDeadlineMs);
            }
        }
    }

    QProcess& Start(const QStringList& arguments, const QString& traceFile = {},
                    const QString& workingFolder = {})
    {
        auto process = std::make_unique<QProcess>();
        if (!workingFolder.isEmpty())
            process->setWorkingDirectory(workingFolder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("ORVANTA_TRACE_FILE"));
        if (!traceFile.isEmpty())
            environment.insert(QStringLiteral("ORVANTA_TRACE_FILE"), traceFile);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ProgramPath(), arguments);
        processes.push_back(std::move(process));
        return *processes.back();
    }

    static bool LogHas(const QString& path, const QByteArray& line)
    {
        return QTest::qWaitFor(
            [&] { return testing_support::ReadFile(path).split('\n').contains(line); },
            kDeadlineMs);
    }

    static void ExpectCleanExit(QProcess& process)
    {
        ASSERT_TRUE(process.waitForFinished(kDeadlineMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    testing_support::TempDir temp;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(AppProcessTest, RandDesktopEndsWithoutAWindow)
{
    const QString log = temp.File(QStringLiteral("events.log"));
    QProcess& process = Start({QStringLiteral("randDESKTOP")}, log);
    ExpectCleanExit(process);
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(AppProcessTest, SecondStartHandsItsPictureToTheFirst)
{
    const QString log = temp.File(QStringLiteral("first.log"));
    QProcess& first = Start({}, log);
    ASSERT_TRUE(LogHas(log, "shown"));

    // A real picture in a folder the first program has not opened.
    ASSERT_TRUE(QDir().mkpath(temp.File(QStringLiteral("handed over"))));
    const QString picture = temp.File(QStringLiteral("handed over/second picture.jpg"));
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("BlueSquare.jpg")), picture));
    QProcess& second = Start({picture});
    ExpectCleanExit(second);
    EXPECT_TRUE(LogHas(log, "WM_MAIN_SHOW " + picture.toUtf8()));
    // The first program's viewer holds that very picture, decoded.
    EXPECT_TRUE(LogHas(log, "viewer " + picture.toUtf8()));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The end of the session closes the main dialog and the program ends normally.
    first.terminate();
    ExpectCleanExit(first);
}

TEST_F(AppProcessTest, SecondStartBeforeTheMarkPostsNothing)
{
    // This process is the first instance, still starting: it holds the role
    // but has not marked a window yet.
    CInstanceGuard guard;
    ASSERT_TRUE(guard.Acquire(QString::fromLatin1(CInstanceGuard::kAppName), QString(), nullptr));

    ExpectCleanExit(Start({QStringLiteral("/early.jpg")}));
    CProfile::Sync();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")), QStringLiteral("/early.jpg"));

    Receiver window;
    ASSERT_TRUE(CInstanceGuard::MarkWindow(QString::fromLatin1(CInstanceGuard::kAppName), &window));
    ExpectCleanExit(Start({QStringLiteral("/later.jpg")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.shows > 0; }, kDeadlineMs));
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")), QStringLiteral("/later.jpg"));

    // A path given relative to the second start's working folder reaches the
    // running program, which has another, as a whole path; no argument stays empty.
    ExpectCleanExit(Start({QStringLiteral("trip/p1.jpg")}, {}, temp.Path()));
    CProfile::Sync();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")),
              temp.File(QStringLiteral("trip/p1.jpg")));
    ExpectCleanExit(Start({}, {}, temp.Path()));
    CProfile::Sync();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.shows == 3; }, kDeadlineMs));
}

} // namespace
