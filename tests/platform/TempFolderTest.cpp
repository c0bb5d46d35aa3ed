#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
