// Every test process runs in its own world: its own profile, data, state,
// runtime and temporary folders, and Qt on the offscreen platform unless told
// otherwise.
// Every test starts on an empty profile.
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef ORVANTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <cstdlib>

namespace {

// No test sees the values an earlier test left in the profile: the open
// profile is written out and forgotten, and its file removed, before each.
class FreshProfile : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        CProfile::Reopen();
        QFile::remove(CProfile::FilePath());
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvanta-test-XXXXXX"));
    const QString root = home.path();
    for (const char* sub : {"config", "data", "state", "cache", "runtime", "tmp", "home"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/state")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    // No test may change the wallpaper of the desktop it runs on.
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfile);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
