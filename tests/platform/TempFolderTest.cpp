#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
