#include "platform/InstanceGuard.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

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
