#include "options/BrowserMenu.h"

#include "base/MessageBoxCodes.h"
#include "options/NativeHost.h"
#include "options/ShellIntegration.h"
#include "platform/DesktopFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstring>

namespace {

using testing_support::ReadFile;

class BrowserMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(platform::UserDataHome() + QStringLiteral("/Orvanta")).removeRecursively();
        QDir(platform::UserConfigHome() + QStringLiteral("/chromium")).removeRecursively();
        QDir(QDir::homePath() + QStringLiteral("/.mozilla")).removeRecursively();
        SetProgramPathForTests(m_bin.File(QStringLiteral("orvanta")));
    }
    void TearDown() override { SetProgramPathForTests({}); }

    MenuExtNotice Recorder()
    {
        return [this](const QString& text, unsigned icon) { m_notices << qMakePair(text, icon); };
    }

    testing_support::TempDir m_bin;
    QList<QPair<QString, unsigned>> m_notices;
};

QJsonObject ReadJson(const QString& path)
{
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

// One native-messaging message: its length in the machine's byte order, then the bytes.
QByteArray Framed(const QByteArray& json)
{
    const quint32 length = static_cast<quint32>(json.size());
    QByteArray bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + json;
}

QJsonObject Unframed(const QByteArray& bytes)
{
    quint32 length = 0;
    if (bytes.size() < qsizetype(sizeof length))
        return {};
    std::memcpy(&length, bytes.constData(), sizeof length);
    EXPECT_EQ(qsizetype(length), bytes.size() - qsizetype(sizeof length));
    return QJsonDocument::fromJson(bytes.mid(sizeof length)).object();
}

} // namespace

TEST_F(BrowserMenuTest, InstallUninstallAndReinstallInTheUsersFolders)
{
    EXPECT_FALSE(IsMenuExtInstalled());
    ASSERT_TRUE(InstallMenuExt(Recorder()));
    EXPECT_TRUE(IsMenuExtInstalled());
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices[0].first.startsWith(QStringLiteral("安装成功！")));
    EXPECT_TRUE(m_notices[0].first.contains(BrowserExtensionFolder()));

    // The extension asks for the menu on images and for the host by name.
    const QJsonObject manifest =
        ReadJson(BrowserExtensionFolder() + QStringLiteral("/manifest.json"));
    EXPECT_EQ(manifest.value(QStringLiteral("manifest_version")).toInt(), 3);
    EXPECT_TRUE(manifest.value(QStringLiteral("permissions"))
                    .toArray()
                    .contains(QStringLiteral("nativeMessaging")));
    const QByteArray script = ReadFile(BrowserExtensionFolder() + QStringLiteral("/background.js"));
    EXPECT_TRUE(script.contains("[Orvanta] 查看Exif信息"));
    EXPECT_TRUE(script.contains(kNativeHostName));

    // Both host manifests name the launcher and only our extension.
    const QJsonObject chromium = ReadJson(ChromiumHostManifestPath());
    EXPECT_EQ(chromium.value(QStringLiteral("path")).toString(), NativeHostLauncherPath());
    EXPECT_EQ(chromium.value(QStringLiteral("allowed_origins")).toArray(),
              QJsonArray{QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")});
    const QJsonObject firefox = ReadJson(FirefoxHostManifestPath());
    EXPECT_EQ(firefox.value(QStringLiteral("name")).toString(),
              QString::fromLatin1(kNativeHostName));
    EXPECT_EQ(firefox.value(QStringLiteral("allowed_extensions")).toArray(),
              QJsonArray{QString::fromLatin1(kFirefoxExtensionId)});
    EXPECT_TRUE(QFileInfo(NativeHostLauncherPath()).isExecutable());

    // Installing again first removes what is there, with a notice.
    m_notices.clear();
    ASSERT_TRUE(InstallMenuExt(Recorder()));
    ASSERT_GE(m_notices.size(), 3);
    EXPECT_EQ(m_notices.first().first,
              QStringLiteral("检查到原有已安装程序，将在卸载后重新安装！"));
    EXPECT_EQ(m_notices.first().second, MB_ICONINFORMATION);
    EXPECT_TRUE(IsMenuExtInstalled());

    // A piece removed by hand: not installed.
    QFile::remove(FirefoxHostManifestPath());
    EXPECT_FALSE(IsMenuExtInstalled());

    m_notices.clear();
    ASSERT_TRUE(UninstallMenuExt(Recorder(), true));
    EXPECT_EQ(m_notices.last().first, QStringLiteral("已全部删除！浏览器重新启动后生效！"));
    EXPECT_FALSE(IsMenuExtInstalled());
    for (const QString& path : {BrowserExtensionFolder(), NativeHostLauncherPath(),
                                ChromiumHostManifestPath(), FirefoxHostManifestPath()})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(BrowserMenuTest, AFailedInstallSaysWhatFailedAndLeavesNothing)
{
    // Chromium's folder is taken by a file: its host manifest cannot be written.
    testing_support::WriteFile(platform::UserConfigHome() + QStringLiteral("/chromium"),
                               "not a folder");
    EXPECT_FALSE(InstallMenuExt(Recorder()));
    ASSERT_FALSE(m_notices.isEmpty());
    EXPECT_EQ(m_notices.last().first, QStringLiteral("创建浏览器本地程序清单失败！"));
    EXPECT_EQ(m_notices.last().second, MB_ICONERROR);
    EXPECT_FALSE(IsMenuExtInstalled());
    EXPECT_FALSE(QFileInfo::exists(BrowserExtensionFolder()));
    EXPECT_FALSE(QFileInfo::exists(NativeHostLauncherPath()));
    QFile::remove(platform::UserConfigHome() + QStringLiteral("/chromium"));
}

TEST_F(BrowserMenuTest, TheLauncherRunsTheProgramAsHostAndFollowsItWhenItMoves)
{
    // A program that writes its arguments.
    const QString log = m_bin.File(QStringLiteral("log"));
    auto makeProgram = [&](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testing_support::WriteFile(
            path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                      QFile::encodeName(log) + "'\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    };
    makeProgram(ProgramPath());
    ASSERT_TRUE(InstallMenuExt({}));
    const QString moved = m_bin.File(QStringLiteral("it's moved/orvanta"));
    makeProgram(moved);
    SetProgramPathForTests(moved);
    RefreshBrowserMenuHost();

    QProcess launcher;
    launcher.start(NativeHostLauncherPath(),
                   {QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")});
    ASSERT_TRUE(launcher.waitForFinished(10000));
    EXPECT_EQ(
        QString::fromUtf8(ReadFile(log)).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("--native-host"),
                     QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")}));
    // Nothing is made where nothing was installed.
    UninstallMenuExt({}, false);
    RefreshBrowserMenuHost();
    EXPECT_FALSE(QFileInfo::exists(NativeHostLauncherPath()));
}

TEST(NativeHost, StartsTheProgramWithAWebAddressAsItsOneArgument)
{
    testing_support::StandInProgram program(QStringLiteral("orvanta-stand-in"));
    QBuffer in;
    in.setData(Framed(R"j({"url":"https://pics.example.org/a%20b/photo.jpg?x=1&y=$(id)"})j"));
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(RunNativeHost(in, out, program.Path()), 0);
    EXPECT_TRUE(Unframed(out.data()).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(program.WaitForRun());
    EXPECT_EQ(program.Arguments(),
              QStringList{QStringLiteral("https://pics.example.org/a%20b/photo.jpg?x=1&y=$(id)")});
}

TEST(NativeHost, RefusesAnythingButAnHttpOrHttpsAddress)
{
    const char* refused[] = {
        R"j({"url":"file:///etc/passwd"})j",
        R"j({"url":"javascript:alert(1)"})j",
        R"j({"url":"ftp://example.org/p.jpg"})j",
        R"j({"url":"data:image/png;base64,AAAA"})j",
        R"j({"url":"RandDesktop"})j",
        R"j({"url":"/home/user/p.jpg"})j",
        R"j({"url":"http:///no-host.jpg"})j",
        R"j({"url":"-h"})j",
        R"j({"url":42})j",
        R"j({"address":"https://example.org/p.jpg"})j",
        R"j(["https://example.org/p.jpg"])j",
        R"j({"url":"https://example.org/p.jpg")j",
    };
    for (const char* json : refused) {
        testing_support::StandInProgram program(QStringLiteral("orvanta-stand-in"));
        QBuffer in;
        in.setData(Framed(json));
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(RunNativeHost(in, out, program.Path()), 1) << json;
        EXPECT_FALSE(Unframed(out.data()).value(QStringLiteral("ok")).toBool(true)) << json;
        EXPECT_FALSE(program.WaitForRun(200)) << json;
    }
    // A message longer than the limit is not read at all; a cut one is refused.
    for (const QByteArray& bytes :
         {Framed(QByteArray(kMaxHostMessageBytes + 1, 'x')),
          Framed(R"j({"url":"https://e.org/p.jpg"})j").left(10), QByteArray("\x01\x00", 2)}) {
        testing_support::StandInProgram program(QStringLiteral("orvanta-stand-in"));
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(RunNativeHost(in, out, program.Path()), 1);
        EXPECT_FALSE(program.WaitForRun(200));
    }
}
