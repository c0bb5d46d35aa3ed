/*
 * Writes settings through CProfile and reads them back, both through CProfile and straight from
 * the file. The calls are static and share one profile, so each test keeps to keys of its own, and
 * the default checks need Version and ShowTree unset at the start.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

TEST(Profile, ValuesRoundTripWithDefaults)
{
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Version")), QString());
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowTree"), 1), 1);
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Version"), QStringLiteral("4.4d")));
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("SlideWaitTime"), 7));
    ASSERT_TRUE(
        CProfile::WriteString(QStringLiteral("HistroyTree0"), QStringLiteral("/照片/Trip")));
    CProfile::Reopen();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Version")), QStringLiteral("4.4d"));
    // The default 3 differs from the stored 7, so a lost value would show.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("SlideWaitTime"), 3), 7);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("HistroyTree0")), QStringLiteral("/照片/Trip"));
}

TEST(Profile, FileIsPrivateAndInTheOrvantaGroup)
{
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("Nailed"), 1));
    const QString path = CProfile::FilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Orvanta/Orvanta.conf")));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    // The mask drops the owner's bits: mode 0600 leaves nothing, while 0640 would leave ReadGroup
    // and fail.
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Orvanta]"));
    EXPECT_TRUE(text.contains("Nailed=1"));
}

TEST(Profile, SyncSeesAnotherWriterOfTheFile)
{
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("AnotherPhoto"), QStringLiteral("old")));
    {
        // Another process writing the same file.
        QSettings other(CProfile::FilePath(), QSettings::IniFormat);
        // QSettings writes pending changes out when destroyed, so the block must close before Sync
        // is called.
        other.setValue(QStringLiteral("Orvanta/AnotherPhoto"), QStringLiteral("/p/new.jpg"));
    }
    CProfile::Sync();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("AnotherPhoto")), QStringLiteral("/p/new.jpg"));
}
