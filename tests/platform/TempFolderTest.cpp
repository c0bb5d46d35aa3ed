#include "platform/TempFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(TempFolder, PrivateFolderIsOwnerOnly)
{
    const QString folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

TEST(TempFolder, CreatedNamesAreUniqueAndSweepTakesOnlyMatches)
{
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString path =
            platform::CreateTempFile(QStringLiteral("~ex"), QStringLiteral(".tmp"));
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(QFileInfo::exists(path));
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 200);
    const QString keep = platform::CreateTempFile(QStringLiteral("mail"), QStringLiteral(".jpg"));
    EXPECT_EQ(platform::SweepTempFiles(QStringLiteral("~ex*.tmp")), 200);
    EXPECT_TRUE(QFileInfo::exists(keep));
}

TEST(TempFolder, OwnedNamesTellTheirProcess)
{
    const QString mine = platform::OwnedTempName(QStringLiteral("/f"), QStringLiteral("~ex"),
                                                 QStringLiteral(".tmp"));
    ASSERT_TRUE(mine.startsWith(QStringLiteral("/f/~ex%1-").arg(::getpid()))) << mine.toStdString();
    const struct
    {
        const char* name;
        pid_t owner;
    } rows[] = {
        {"~ex42-a1b.tmp", 42}, {"~ex42-.tmp", 0},    {"~ex-a1b.tmp", 0},    {"~exa1b.tmp", 0},
        {"~ex4x-a1b.tmp", 0},  {"~ex42-a1b.jpg", 0}, {".~ov42-a1b.tmp", 0}, {"~ex0-a.tmp", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::OwnerOfTempName(QString::fromLatin1(row.name), QStringLiteral("~ex"),
                                            QStringLiteral(".tmp")),
                  row.owner)
            << row.name;
    EXPECT_EQ(platform::OwnerOfTempName(mine.mid(3), QStringLiteral("~ex"), QStringLiteral(".tmp")),
              ::getpid());
}

// A process killed while another of its threads is in a call shows its main
// thread as a zombie: it has not ended until that thread has, and a wait
// sees that end or runs out.
TEST(TempFolder, AProcessEndsWithItsLastThread)
{
    const testing_support::EndingChild child = testing_support::StartEndingChild();
    ASSERT_NE(child.pid, 0);
    EXPECT_FALSE(platform::ProcessEnded(child.pid));
    EXPECT_FALSE(platform::ProcessEnded(child.pid, 100));
    std::thread finish([&] {
        QThread::msleep(200);
        ::close(child.hold);
    });
    EXPECT_TRUE(platform::ProcessEnded(child.pid, 10000));
    finish.join();
    // Ended, not yet waited for: a zombie without threads.
    EXPECT_TRUE(platform::ProcessEnded(child.pid));
    ::waitpid(child.pid, nullptr, 0);
}

// A lock left empty by a program killed as it made it goes, one made a
// moment ago once the moment has passed (a start right after the kill); a
// lock that a holder has locked or written, or writes meanwhile, stays.
TEST(TempFolder, OnlyAnEmptyLockOfNobodyGoes)
{
    const testing_support::TempDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        int ageSeconds;
        bool held;
        bool writtenMeanwhile;
        bool goes;
    } rows[] = {
        {"left.lock", "", 60, false, false, true},
        {"just-made.lock", "", 0, false, false, true},
        {"just-made-then-written.lock", "", 0, false, true, false},
        {"written.lock", "4242\norvanta\nhost\n", 60, false, false, false},
        {"held.lock", "", 60, true, false, false},
    };
    for (const auto& row : rows) {
        const QString path = dir.File(QString::fromLatin1(row.name));
        ASSERT_TRUE(testing_support::WriteFile(path, row.bytes));
        ASSERT_TRUE(testing_support::AgeFile(path, row.ageSeconds));
        const int holder = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (row.held) {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        // A live holder's id, written while the removal waits out the moment.
        std::thread writer([&] {
            if (!row.writtenMeanwhile)
                return;
            QThread::msleep(300);
            const QByteArray id = QByteArray::number(::getpid()) + "\norvanta\nhost\n";
            EXPECT_EQ(::write(holder, id.constData(), std::size_t(id.size())), id.size());
        });
        EXPECT_EQ(platform::RemoveLeftoverEmptyLock(path), row.goes) << row.name;
        writer.join();
        EXPECT_EQ(QFileInfo::exists(path), !row.goes) << row.name;
        ::close(holder);
    }
    EXPECT_FALSE(platform::RemoveLeftoverEmptyLock(dir.File(QStringLiteral("none.lock"))));
}

// The files a killed process left ("<pid>-…") go at the next sweep; those of
// running processes and names without a process stay.
TEST(TempFolder, SweepTakesOnlyTheFilesOfEndedProcesses)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(platform::ProcessEnded(child));
    EXPECT_FALSE(platform::ProcessEnded(::getpid()));

    const QString gone = platform::CreateTempFile(QString::number(child) + u'-', ".ovTmp");
    const QString mine = platform::CreateTempFile(platform::ProcessTempPrefix(), ".ovTmp");
    const QString anonymous = platform::CreateTempFile(QString(), ".ovTmp");
    const QString otherKind = platform::CreateTempFile(QString::number(child) + u'-', ".jpg");
    EXPECT_EQ(platform::SweepEndedProcessFiles(QStringLiteral(".ovTmp")), 1);
    EXPECT_FALSE(QFileInfo::exists(gone));
    for (const QString& kept : {mine, anonymous, otherKind})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}
