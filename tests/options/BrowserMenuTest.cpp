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
#include <fcntl.h>
#include <unistd.h>

namespace {

using testing_support::ReadFile;

class BrowserMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installing writes below these folders, so leftovers of an earlier test would break the
        // first check, that nothing is installed yet.
        QDir(platform::UserDataHome() + QStringLiteral("/Orvanta")).removeRecursively();
        QDir(platform::UserConfigHome() + QStringLiteral("/chromium")).removeRecursively();
        QDir(QDir::homePath() + QStringLiteral("/.mozilla")).removeRecursively();
        SetProgramPathForTests(m_bin.File(QStringLiteral("orvanta")));
    }
    // The override is set through a free function and so outlives the fixture, while the path it
    // holds lies in this test's own folder.
    void TearDown() override { SetProgramPathForTests({}); }

    // The callback holds a pointer to the fixture and must not outlive it. Notices are appended in
    // the order they come, which lets the tests check the first and the last one.
    MenuExtNotice Recorder()
    {
        return [this](const QString& text, unsigned icon) { m_notices << qMakePair(text, icon); };
    }

    testing_support::TempDir m_bin;
    QList<QPair<QString, unsigned>> m_notices;
};

// Text that does not parse, or whose top level is not an object, gives an empty object. The
// lookups then return defaults and the expectations fail by themselves.
QJsonObject ReadJson(const QString& path)
{
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

// One native-messaging message: its length in the machine's byte order, then the bytes.
QByteArray Framed(const QByteArray& json)
{
    // The prefix is four bytes and counts only the JSON. On a little-endian machine "42" becomes
    // 02 00 00 00 34 32.
    const quint32 length = static_cast<quint32>(json.size());
    QByteArray bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + json;
}

// Expects exactly one message: {"ok":true} is 11 bytes, so 15 must have arrived. Anything written
// after the answer fails the length check. Fewer than four bytes give an empty object without a
// failure here, so callers must check the fields.
QJsonObject Unframed(const QByteArray& bytes)
{
    quint32 length = 0;
    if (bytes.size() < qsizetype(sizeof length))
        return {};
    std::memcpy(&length, bytes.constData(), sizeof length);
    EXPECT_EQ(qsizetype(length), bytes.size() - qsizetype(sizeof length));
    return QJsonDocument::fromJson(bytes.mid(sizeof length)).object();
}

// The host's standard input: a pipe holding the bytes, its writing end closed
// after them, or kept open as long as this lives.
class HostInput
{
public:
    enum Writer
    {
        // With Close the reader meets the end of the input right after the bytes. With KeepOpen a
        // reader that wants more bytes gets neither data nor an end, and only a deadline gets it
        // out.
        Close,
        KeepOpen,
    };
    explicit HostInput(const QByteArray& bytes, Writer writer = Close)
    {
        EXPECT_EQ(::pipe(m_fds), 0);
        // The pipe's buffer holds every message of the tests but the one past
        // the limit, whose bytes beyond the buffer are never read anyway.
        ::fcntl(m_fds[1], F_SETFL, O_NONBLOCK);
        // Nothing reads the pipe until the constructor has returned, so a blocking write of more
        // than the pipe holds would hang the test. A short write is accepted for that reason.
        [[maybe_unused]] const ssize_t written = ::write(m_fds[1], bytes.constData(), bytes.size());
        if (writer == Close)
            CloseWriter();
    }
    ~HostInput()
    {
        CloseWriter();
        ::close(m_fds[0]);
    }
    // A copy would close the same two descriptors a second time.
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;
    int Fd() const { return m_fds[0]; }

private:
    void CloseWriter()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        // Marks the end as closed. The destructor calls this again after the constructor's Close,
        // and by then the number may belong to another open file.
        m_fds[1] = -1;
    }
    int m_fds[2] = {-1, -1};
};

} // namespace

TEST_F(BrowserMenuTest, InstallUninstallAndReinstallInTheUsersFolders)
{
    EXPECT_FALSE(IsMenuExtInstalled());
    ASSERT_TRUE(InstallMenuExt(Recorder()));
    EXPECT_TRUE(IsMenuExtInstalled());
    // Stops the test here when no notice came, since the next lines index the list.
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
    // The browser finds the host by this name, so the script and the host manifests have to agree
    // on it.
    EXPECT_TRUE(script.contains(kNativeHostName));

    // Both host manifests name the launcher and only our extension.
    const QJsonObject chromium = ReadJson(ChromiumHostManifestPath());
    // Chromium compares the whole origin, closing slash included. Firefox goes by the extension's
    // id instead, under a key of its own, hence the separate checks below.
    EXPECT_EQ(chromium.value(QStringLiteral("path")).toString(), NativeHostLauncherPath());
    EXPECT_EQ(chromium.value(QStringLiteral("allowed_origins")).toArray(),
              QJsonArray{QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")});
    const QJsonObject firefox = ReadJson(FirefoxHostManifestPath());
    EXPECT_EQ(firefox.value(QStringLiteral("name")).toString(),
              QString::fromLatin1(kNativeHostName));
    EXPECT_EQ(firefox.value(QStringLiteral("allowed_extensions")).toArray(),
              QJsonArray{QString::fromLatin1(kFirefoxExtensionId)});
    // The browser starts the launcher as a program, so writing the file without the execute bit
    // would not be enough.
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
    // One host manifest is already gone at this point, so removal has to cope with a missing piece
    // and still take away the rest.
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
    // The extension folder and the launcher do not depend on Chromium's folder, so the checks
    // below require that whatever was already written is taken back when the manifest fails.
    EXPECT_FALSE(InstallMenuExt(Recorder()));
    ASSERT_FALSE(m_notices.isEmpty());
    EXPECT_EQ(m_notices.last().first, QStringLiteral("创建浏览器本地程序清单失败！"));
    EXPECT_EQ(m_notices.last().second, MB_ICONERROR);
    EXPECT_FALSE(IsMenuExtInstalled());
    EXPECT_FALSE(QFileInfo::exists(BrowserExtensionFolder()));
    EXPECT_FALSE(QFileInfo::exists(NativeHostLauncherPath()));
    // SetUp's recursive removal works on directories and would leave this plain file standing,
    // which would make the installs of later tests fail.
    QFile::remove(platform::UserConfigHome() + QStringLiteral("/chromium"));
}

TEST_F(BrowserMenuTest, TheLauncherRunsTheProgramAsHostAndFollowsItWhenItMoves)
{
    // A program that writes its arguments.
    const QString log = m_bin.File(QStringLiteral("log"));
    // The script writes one argument per line, so an argument with a space in it stays
    // recognisable. It overwrites the log, which therefore holds the last run only.
    auto makeProgram = [&](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testing_support::WriteFile(
            path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                      QFile::encodeName(log) + "'\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    };
    makeProgram(ProgramPath());
    ASSERT_TRUE(InstallMenuExt({}));
    // The space and the apostrophe would split or end a carelessly quoted path, so the launcher
    // has to carry both through.
    const QString moved = m_bin.File(QStringLiteral("it's moved/orvanta"));
    makeProgram(moved);
    SetProgramPathForTests(moved);
    RefreshBrowserMenuHost();

    QProcess launcher;
    // A browser passes the calling extension's origin as an argument. The launcher must put its
    // own switch before it and keep the origin as it came.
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
    // The ampersand and the $(id) would act in a shell, and the %20 could get decoded on the way.
    // All of them must reach the program unchanged, in a single argument.
    HostInput in(Framed(R"j({"url":"https://pics.example.org/a%20b/photo.jpg?x=1&y=$(id)"})j"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(RunNativeHost(in.Fd(), out, program.Path()), 0);
    EXPECT_TRUE(Unframed(out.data()).value(QStringLiteral("ok")).toBool());
    // The program runs as a process of its own, so its arguments can be read only after it has
    // reported its run.
    ASSERT_TRUE(program.WaitForRun());
    EXPECT_EQ(program.Arguments(),
              QStringList{QStringLiteral("https://pics.example.org/a%20b/photo.jpg?x=1&y=$(id)")});
}

TEST(NativeHost, RefusesEveryOtherMessageNamingWhatIsWrong)
{
    // Each message with the browser's end of the pipe kept open, as a
    // browser keeps it while it waits for the answer.
    const struct
    {
        // The rows go from a bad address through wrong JSON to broken framing. The address of 9014
        // characters makes a message of 9024 bytes, which must be refused for the address, so the
        // address has a limit below that of the message.
        QByteArray bytes;
        const char* error;
    } refused[] = {
        {Framed(R"j({"url":"file:///etc/passwd"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":"javascript:alert(1)"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":"ftp://example.org/p.jpg"})j"),
         "only http and https addresses are shown"},
        {Framed(R"j({"url":"data:image/png;base64,AAAA"})j"),
         "only http and https addresses are shown"},
        {Framed(R"j({"url":"RandDesktop"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":"/home/user/p.jpg"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":"http:///no-host.jpg"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":"-h"})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":""})j"), "only http and https addresses are shown"},
        {Framed(R"j({"url":42})j"), "url is not a string"},
        {Framed(R"j({"address":"https://example.org/p.jpg"})j"), "message has no url"},
        {Framed(R"j(["https://example.org/p.jpg"])j"), "message is not a JSON object"},
        {Framed(R"j("https://example.org/p.jpg")j"), "message is not a JSON object"},
        {Framed("42"), "message is not a JSON object"},
        {Framed("1, 2"), "message is not JSON"},
        {Framed(R"j({"url":"https://example.org/p.jpg")j"), "message is not JSON"},
        {Framed("{\"url\":\"https://e.org/" + QByteArray(9000, 'a') + "\"}"), "address too long"},
        {Framed(""), "empty message"},
        {Framed(QByteArray(kMaxHostMessageBytes + 1, 'x')), "message too long"},
        // Cut short: a length of 100 and 13 bytes; a header of two bytes.
        {Framed(QByteArray(100, 'x')).left(4 + 13), "message cut short"},
        {QByteArray("\x01\x00", 2), "message cut short"},
    };
    for (const auto& row : refused) {
        testing_support::StandInProgram program(QStringLiteral("orvanta-stand-in"));
        HostInput in(row.bytes, HostInput::KeepOpen);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The real deadline is the host's own; here a short one stands in.
        EXPECT_EQ(RunNativeHost(in.Fd(), out, program.Path(), 300), 1) << row.error;
        const QJsonObject answer = Unframed(out.data());
        // The default is true, so an answer without an "ok" field fails as well instead of passing
        // for a refusal.
        EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool(true)) << row.error;
        EXPECT_EQ(answer.value(QStringLiteral("error")).toString(), QLatin1String(row.error));
        // A refusal must also start nothing. This waits 200 ms for a run that should not come,
        // once for each row.
        EXPECT_FALSE(program.WaitForRun(200)) << row.error;
    }
    // A browser that went away without a word gets none.
    HostInput nothing({});
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(RunNativeHost(nothing.Fd(), out, QStringLiteral("/bin/true")), 1);
    EXPECT_TRUE(out.data().isEmpty());
}
