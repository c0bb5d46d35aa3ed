#include "platform/InstanceGuard.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

const QString kApp = QString::fromLatin1(CInstanceGuard::kAppName);
const QString kDownload = QString::fromLatin1(CInstanceGuard::kDownloadName);

// A window stand-in that counts the WM_MAIN_SHOW it is posted and keeps the
// hand-off text it found in the profile at that moment.
class Receiver : public QObject
{
public:
    int shows = 0;
    QString anotherPhoto;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == WM_MAIN_SHOW) {
            ++shows;
            anotherPhoto = CProfile::GetString(QStringLiteral("AnotherPhoto"));
            return true;
        }
        return QObject::event(event);
    }
};

class InstanceGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { CProfile::Remove(QStringLiteral("AnotherPhoto")); }
    void TearDown() override { CInstanceGuard::SetFrontHandler({}); }
};

TEST_F(InstanceGuardTest, SecondHolderHandsOverToTheMarkedWindowOnly)
{
    CInstanceGuard first;
    ASSERT_TRUE(first.Acquire(kApp, QString(), nullptr));
    EXPECT_TRUE(first.IsHeld());

    Receiver window;
    QList<QObject*> broughtForward;
    CInstanceGuard::SetFrontHandler([&](QObject* w) { broughtForward << w; });

    // Still starting: nothing is marked, so nothing can be posted.
    const QString early = QStringLiteral("/photos/early.jpg");
    CInstanceGuard second;
    EXPECT_FALSE(second.Acquire(kApp, QString(), &early));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")), early);

    ASSERT_TRUE(CInstanceGuard::MarkWindow(kApp, &window));
    const QString later = QStringLiteral("\"/photos/with blank.jpg\"");
    EXPECT_FALSE(second.Acquire(kApp, QString(), &later));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.shows > 0; }, 5000));
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(window.anotherPhoto, later);
    EXPECT_EQ(broughtForward, QList<QObject*>{&window});

    // A start without an argument hands over an empty text and still shows.
    const QString empty;
    EXPECT_FALSE(second.Acquire(kApp, QString(), &empty));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.shows > 1; }, 5000));
    EXPECT_EQ(window.shows, 2);
    EXPECT_EQ(window.anotherPhoto, QString());
}

TEST_F(InstanceGuardTest, WithoutTextNothingIsHandedOver)
{
    CInstanceGuard first;
    ASSERT_TRUE(first.Acquire(kApp, QString(), nullptr));
    Receiver window;
    ASSERT_TRUE(CInstanceGuard::MarkWindow(kApp, &window));

    CInstanceGuard second;
    EXPECT_FALSE(second.Acquire(kApp, QString(), nullptr));
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("AnotherPhoto")));

    // A later hand-off arrives as the first one: the text-less try posted nothing.
    const QString photo = QStringLiteral("/a.jpg");
    EXPECT_FALSE(second.Acquire(kApp, QString(), &photo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.shows > 0; }, 5000));
    EXPECT_EQ(window.shows, 1);
}

TEST_F(InstanceGuardTest, ReleasedRoleCanBeTakenAgain)
{
    CInstanceGuard first;
    ASSERT_TRUE(first.Acquire(kApp, QString(), nullptr));
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    CInstanceGuard second;
    EXPECT_TRUE(second.Acquire(kApp, QString(), nullptr));
}

TEST_F(InstanceGuardTest, DownloadGuardIsIndependentAndNeverHandsOver)
{
    CInstanceGuard app;
    ASSERT_TRUE(app.Acquire(kApp, QString(), nullptr));
    CInstanceGuard download;
    EXPECT_TRUE(download.Acquire(kDownload, QString(), nullptr));
    CInstanceGuard otherDownload;
    EXPECT_FALSE(otherDownload.Acquire(kDownload, QString(), nullptr));
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("AnotherPhoto")));
}

TEST_F(InstanceGuardTest, LeftoversOfACrashedInstanceDoNotBlock)
{
    // A lock of a process that no longer exists, and its socket file.
    ASSERT_TRUE(QFile::remove(CInstanceGuard::LockPath(kApp)) ||
                !QFile::exists(CInstanceGuard::LockPath(kApp)));
    QFile lock(CInstanceGuard::LockPath(kApp));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("2147483646\norvanta\n\n");
    lock.close();
    QFile socket(CInstanceGuard::SocketPath(kApp));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    CInstanceGuard guard;
    EXPECT_TRUE(guard.Acquire(kApp, QString(), nullptr));
    EXPECT_TRUE(guard.IsHeld());
    Receiver window;
    ASSERT_TRUE(CInstanceGuard::MarkWindow(kApp, &window));

    CInstanceGuard second;
    const QString photo = QStringLiteral("/b.jpg");
    EXPECT_FALSE(second.Acquire(kApp, QString(), &photo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.shows == 1; }, 5000));
}

// A first instance killed a moment ago: its main thread has ended while
// another still finishes a call, keeping its lock and its listening socket.
// A new start waits for it to end and takes its place rather than hand the
// picture to a socket that nobody reads.
TEST_F(InstanceGuardTest, AHolderStillEndingIsWaitedForNotHandedTo)
{
    const testing_support::EndingChild holder = testing_support::StartEndingChild([] {
        // Held to the child's end.
        auto* guard = new CInstanceGuard;
        const QByteArray socketPath = QFile::encodeName(CInstanceGuard::SocketPath(kApp));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(socketPath.constData());
        if (!guard->Acquire(kApp, QString(), nullptr) ||
            ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening, 4) != 0)
            ::_exit(1);
    });
    ASSERT_NE(holder.pid, 0);
    qint64 owner = 0;
    QString host;
    QString app;
    ASSERT_TRUE(QLockFile(CInstanceGuard::LockPath(kApp)).getLockInfo(&owner, &host, &app));
    ASSERT_EQ(owner, holder.pid);

    std::thread finish([&] {
        QThread::msleep(300);
        ::close(holder.hold);
    });
    CInstanceGuard second;
    const QString photo = QStringLiteral("/c.jpg");
    EXPECT_TRUE(second.Acquire(kApp, QString(), &photo));
    EXPECT_TRUE(second.IsHeld());
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("AnotherPhoto")));
    finish.join();
    ::waitpid(holder.pid, nullptr, 0);
}

TEST_F(InstanceGuardTest, MarkEndsWithTheWindow)
{
    CInstanceGuard first;
    ASSERT_TRUE(first.Acquire(kApp, QString(), nullptr));
    {
        Receiver gone;
        ASSERT_TRUE(CInstanceGuard::MarkWindow(kApp, &gone));
    }
    EXPECT_FALSE(QFile::exists(CInstanceGuard::SocketPath(kApp)));

    // Marking a new window works after the old one is gone.
    Receiver window;
    ASSERT_TRUE(CInstanceGuard::MarkWindow(kApp, &window));
    CInstanceGuard second;
    const QString photo = QStringLiteral("/c.jpg");
    EXPECT_FALSE(second.Acquire(kApp, QString(), &photo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.shows == 1; }, 5000));
}

} // namespace
