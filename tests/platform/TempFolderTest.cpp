#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
