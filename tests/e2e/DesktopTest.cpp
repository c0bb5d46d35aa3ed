// The program on a real desktop: the window manager's close request, the
// screen saver held off during a slideshow, F11 through the file manager,
// the file associations and the browser menu switched from the options
// sheet, and Qt's own dialogs in Chinese.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
const QString kSheet = QStringLiteral("Orvanta 选项  工具");
// The program's notices carry its name as their window title.
const QString kNotice = QStringLiteral("Orvanta");

using shot_checks::ShowsSomething;

// Opens the viewer on the first picture of a fresh picture folder.
QProcess& StartInViewer(OrvantaSession& s, QString* folder = nullptr)
{
    s.SetUpReturningUser();
    const QString pictures = s.MakePictureFolder();
    if (folder)
        *folder = pictures;
    QProcess& program = s.Start({pictures});
    EXPECT_FALSE(s.WaitForWindow(kMain).isEmpty());
    EXPECT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    EXPECT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no viewer";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }));
    return program;
}

// The stand-in desktop services on the session's own bus; their calls, one a line.
class BusServices
{
public:
    explicit BusServices(OrvantaSession& s) : m_log(s.HomeFile(QStringLiteral("bus-calls.log")))
    {
        if (s.StartSessionBus())
            m_ready = s.StartHelper(QStringLiteral(ORVANTA_BUS_STANDIN), {m_log}) &&
                      OrvantaSession::WaitFor([this] { return Calls().contains("ready"); });
    }
    bool Ready() const { return m_ready; }
    QStringList Calls() const
    {
        return QString::fromUtf8(testing_support::ReadFile(m_log)).split(u'\n', Qt::SkipEmptyParts);
    }
    bool WaitForCall(const QString& start) const
    {
        return OrvantaSession::WaitFor([&] {
            const QStringList calls = Calls();
            return std::any_of(calls.begin(), calls.end(),
                               [&](const QString& call) { return call.startsWith(start); });
        });
    }

private:
    QString m_log;
    bool m_ready = false;
};

// Types keys into a window one after another.
bool Keys(const OrvantaSession& s, const QString& title, const QString& key, int times)
{
    for (int i = 0; i < times; ++i) {
        if (!s.Key(title, key))
            return false;
    }
    return true;
}

// The options sheet from the main dialog, on its settings page; the box that
// many Tabs from the page's tabs toggled; OK.
bool ToggleSettingsBox(OrvantaSession& s, int tabs, const QString& label)
{
    if (!s.Key(kMain, QStringLiteral("ctrl+o")) || s.WaitForWindow(kSheet).isEmpty())
        return false;
    if (!Keys(s, kSheet, QStringLiteral("Tab"), tabs) || !s.Key(kSheet, QStringLiteral("space")))
        return false;
    s.Shot(label);
    return s.Key(kSheet, QStringLiteral("Return"));
}

// One native-messaging message: its length in the machine's byte order, then the bytes.
QByteArray Framed(const QByteArray& json)
{
    const quint32 length = static_cast<quint32>(json.size());
    QByteArray message(sizeof length, '\0');
    std::memcpy(message.data(), &length, sizeof length);
    return message + json;
}

// The browser's side of the native-messaging host: the real host process
// ("orvanta --native-host") on three pipes of the test's own, the message
// written and the writing end kept open, as a browser keeps it while it
// waits; the answer and the ends of the host's output and errors read as a
// browser reads them.
class BrowserSideOfHost
{
public:
    BrowserSideOfHost(const OrvantaSession& s, const QByteArray& message)
    {
        int in[2];
        int out[2];
        int err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        QByteArray program(ORVANTA_PROGRAM);
        QByteArray option("--native-host");
        QByteArray origin("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/");
        char* argv[] = {program.data(), option.data(), origin.data(), nullptr};
        QList<QByteArray> environment;
        for (const QString& pair : s.ProgramEnvironment().toStringList())
            environment << pair.toLocal8Bit();
        std::vector<char*> envp;
        for (QByteArray& pair : environment)
            envp.push_back(pair.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (const int* pipe : {in, out, err}) {
            struct stat info = {};
            ::fstat(pipe[0], &info);
            m_pipes << QStringLiteral("pipe:[%1]").arg(info.st_ino);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_writer = in[1];
        m_output = out[0];
        m_errors = err[0];
        EXPECT_NE(m_pid, 0) << "the host did not start";
        // What the pipe does not take at once is never read by a host that
        // refuses the message by its length.
        ::fcntl(m_writer, F_SETFL, O_NONBLOCK);
        [[maybe_unused]] const ssize_t written =
            ::write(m_writer, message.constData(), size_t(message.size()));
    }
    ~BrowserSideOfHost()
    {
        for (int fd : {m_writer, m_output, m_errors}) {
            if (fd >= 0)
                ::close(fd);
        }
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    BrowserSideOfHost(const BrowserSideOfHost&) = delete;
    BrowserSideOfHost& operator=(const BrowserSideOfHost&) = delete;

    // The host's answer, once whole; empty when none came before the deadline.
    QJsonObject Answer(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!AnswerWhole() && clock.elapsed() < ms && ReadSome(m_output, m_answer, 100) != 0) {
        }
        return AnswerWhole() ? QJsonDocument::fromJson(m_answer.mid(4)).object() : QJsonObject();
    }
    // Whether the host ended by itself within ms.
    bool WaitForEnd(int ms)
    {
        m_ended = OrvantaSession::WaitFor(
            [&] { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, ms);
        return m_ended;
    }
    // Whether the host's output and errors reached their ends within ms: no
    // process holds their writing ends any longer.
    bool PipesEnd(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray ignored;
        bool outputEnded = false;
        bool errorsEnded = false;
        while ((!outputEnded || !errorsEnded) && clock.elapsed() < ms) {
            outputEnded = outputEnded || ReadSome(m_output, ignored, 100) == 0;
            errorsEnded = errorsEnded || ReadSome(m_errors, ignored, 100) == 0;
        }
        return outputEnded && errorsEnded;
    }
    // The host's pipes that the process holds open.
    QStringList HeldBy(qint64 pid) const
    {
        QStringList held;
        const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(folder + u'/' + fd);
            const QString link =
                target.isEmpty() ? QString() : QFileInfo(target).fileName(); // "pipe:[n]"
            if (m_pipes.contains(link))
                held << fd + u'=' + link;
        }
        return held;
    }

private:
    bool AnswerWhole() const
    {
        quint32 length = 0;
        if (m_answer.size() < 4)
            return false;
        std::memcpy(&length, m_answer.constData(), sizeof length);
        return m_answer.size() >= qsizetype(4 + length);
    }
    // Reads what is there within ms: the count read, 0 at the pipe's end,
    // -1 when nothing came.
    static int ReadSome(int fd, QByteArray& into, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return -1;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0)
            return errno == EINTR || errno == EAGAIN ? -1 : 0;
        into.append(buffer, got);
        return int(got);
    }

    pid_t m_pid = 0;
    bool m_ended = false;
    int m_writer = -1;
    int m_output = -1;
    int m_errors = -1;
    QStringList m_pipes;
    QByteArray m_answer;
};

// The process whose argument list holds the argument, or 0.
qint64 ProcessWithArgument(const QString& argument)
{
    const QByteArray wanted = argument.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> arguments =
            testing_support::ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
        if (arguments.size() > 1 && arguments.mid(1).contains(wanted))
            return pid;
    }
    return 0;
}

// The options sheet from the main dialog, on its settings page: a click on
// the JPG box of the file associations, then on OK.
bool ClickJpgBox(OrvantaSession& s, const QString& label)
{
    if (!s.Key(kMain, QStringLiteral("ctrl+o")) || s.WaitForWindow(kSheet).isEmpty())
        return false;
    // The sheet has one size: the box under "文件关联", the OK button below.
    if (!s.Click(kSheet, 66, 175))
        return false;
    s.Shot(label);
    return s.Click(kSheet, 300, 492) && s.WaitUntilGone(kSheet);
}

} // namespace

TEST(EndToEnd, TheWindowManagersCloseOfTheViewerEndsTheProgram)
{
    ORVANTA_START_SESSION(s);
    QString folder;
    QProcess& program = StartInViewer(s, &folder);
    EXPECT_TRUE(s.ShotShows(QStringLiteral("viewer"), ShowsSomething));
    // Alt+F4 is the window manager's: it asks the viewer's window to close.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+F4")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0) << "the program did not end";
    EXPECT_EQ(QDir(s.ProfileValue(QStringLiteral("DirSelected"))), QDir(folder));
}

TEST(EndToEnd, ASlideshowHoldsOffTheScreenSaverAndF11AsksTheFileManager)
{
    ORVANTA_START_SESSION(s);
    BusServices bus(s);
    ASSERT_TRUE(bus.Ready()) << "no stand-in desktop services on a session bus";
    QString folder;
    StartInViewer(s, &folder);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F11")));
    EXPECT_TRUE(bus.WaitForCall(QStringLiteral("ShowItemProperties ") +
                                QUrl::fromLocalFile(folder + QStringLiteral("/p1.jpg")).toString()))
        << bus.Calls().join(u'|').toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+p")));
    EXPECT_TRUE(bus.WaitForCall(QStringLiteral("Inhibit 41 Orvanta")))
        << bus.Calls().join(u'|').toStdString();
    s.Shot(QStringLiteral("slideshow"));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    EXPECT_TRUE(bus.WaitForCall(QStringLiteral("UnInhibit 41")))
        << bus.Calls().join(u'|').toStdString();
}

TEST(EndToEnd, F11WithoutAFileManagerServiceOpensTheFolderOrSaysWhyNot)
{
    ORVANTA_START_SESSION(s);
    // A desktop without the file-manager service: xdg-open opens the folder.
    testing_support::TempDir bin;
    const QString log = bin.File(QStringLiteral("xdg-open.log"));
    const QString xdgOpen = bin.File(QStringLiteral("xdg-open"));
    testing_support::WriteFile(
        xdgOpen, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(log) + "'\n[ -f '" +
                     QFile::encodeName(bin.File("fail")) + "' ] && exit 3\nexit 0\n");
    QFile::setPermissions(xdgOpen, QFile::permissions(xdgOpen) | QFileDevice::ExeOwner);
    s.PrependPath(bin.Path());
    QString folder;
    StartInViewer(s, &folder);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F11")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(log).trimmed() == QFile::encodeName(folder);
    })) << testing_support::ReadFile(log).toStdString();

    // No program answers: the user hears and reads why.
    testing_support::WriteFile(bin.File("fail"), "");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F11")));
    ASSERT_FALSE(s.WaitForWindow(QStringLiteral("Orvanta")).isEmpty()) << "no message";
    s.Shot(QStringLiteral("cannot-open"));
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(QStringLiteral("Orvanta")));
}

TEST(EndToEnd, TheAssociationBoxesMakeTheProgramTheDefaultAndGiveItBack)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 1);
    QDir().mkpath(s.DataHome() + QStringLiteral("/applications"));
    testing_support::WriteFile(s.DataHome() + QStringLiteral("/applications/eog.desktop"),
                               "[Desktop Entry]\nType=Application\nName=Eye\nExec=/bin/true %f\n");
    testing_support::WriteFile(s.ConfigHome() + QStringLiteral("/mimeapps.list"),
                               "[Default Applications]\nimage/jpeg=eog.desktop;\n");
    s.Start({s.MakePictureFolder()});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    // The start-up wrote the program's desktop entry.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return QFileInfo::exists(s.DataHome() + QStringLiteral("/applications/orvanta.desktop"));
    }));
    auto defaultApp = [&] {
        QString answer;
        s.RunTool(
            QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/jpeg")},
            &answer);
        return answer;
    };
    ASSERT_EQ(defaultApp(), QStringLiteral("eog.desktop"));

    // The JPG box: after the six picture types.
    ASSERT_TRUE(ToggleSettingsBox(s, 7, QStringLiteral("jpg-on")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return defaultApp() == QStringLiteral("orvanta.desktop");
    })) << defaultApp().toStdString();
    ASSERT_TRUE(ToggleSettingsBox(s, 7, QStringLiteral("jpg-off")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return defaultApp() == QStringLiteral("eog.desktop");
    })) << defaultApp().toStdString();
}

// A program that was the default before the box was ticked and was removed
// since is not named again when the box is cleared: the desktop's own choice
// (here a default of the system's list) takes over, and the box stays clear.
TEST(EndToEnd, ClearingTheJpgBoxNamesNoProgramThatIsGone)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 1);
    const QString applications = s.DataHome() + QStringLiteral("/applications/");
    QDir().mkpath(applications);
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\n";
    testing_support::WriteFile(applications + QStringLiteral("eog.desktop"), entry);
    testing_support::WriteFile(applications + QStringLiteral("desktop-viewer.desktop"), entry);
    testing_support::WriteFile(s.ConfigHome() + QStringLiteral("/mimeapps.list"),
                               "[Default Applications]\nimage/jpeg=eog.desktop;\n");
    // The desktop's own default, from its list of the system's.
    const QString system = s.HomeFile(QStringLiteral("etc-xdg"));
    QDir().mkpath(system);
    testing_support::WriteFile(system + QStringLiteral("/mimeapps.list"),
                               "[Default Applications]\nimage/jpeg=desktop-viewer.desktop;\n");
    s.SetEnvironment(QStringLiteral("XDG_CONFIG_DIRS"), system);
    s.Start({s.MakePictureFolder()});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    auto defaultApp = [&] {
        QString answer;
        s.RunTool(
            QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/jpeg")},
            &answer);
        return answer.trimmed();
    };
    const auto jpegLine = [&] {
        for (const QByteArray& line :
             testing_support::ReadFile(s.ConfigHome() + QStringLiteral("/mimeapps.list"))
                 .split('\n')) {
            if (line.startsWith("image/jpeg="))
                return QString::fromUtf8(line);
        }
        return QString();
    };
    ASSERT_EQ(defaultApp(), QStringLiteral("eog.desktop"));

    ASSERT_TRUE(ClickJpgBox(s, QStringLiteral("jpg-ticked")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return defaultApp() == QStringLiteral("orvanta.desktop");
    })) << defaultApp().toStdString();

    // The picture viewer is uninstalled; the box is cleared.
    ASSERT_TRUE(QFile::remove(applications + QStringLiteral("eog.desktop")));
    ASSERT_TRUE(ClickJpgBox(s, QStringLiteral("jpg-cleared")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return jpegLine().isEmpty(); }))
        << jpegLine().toStdString();
    EXPECT_EQ(defaultApp(), QStringLiteral("desktop-viewer.desktop"));
}

TEST(EndToEnd, TheBrowserMenuIsInstalledFromTheOptionsAndItsHostStartsTheProgram)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 1);
    s.Start({s.MakePictureFolder()});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // The browser box follows the three association boxes.
    ASSERT_TRUE(ToggleSettingsBox(s, 10, QStringLiteral("browser-on")));
    ASSERT_FALSE(s.WaitForWindow(kNotice).isEmpty()) << "no word of the install";
    s.Shot(QStringLiteral("installed"));
    ASSERT_TRUE(s.Key(kNotice, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    const QString launcher = s.DataHome() + QStringLiteral("/Orvanta/orvanta-native-host");
    for (const QString& path : QStringList{
             launcher, s.DataHome() + QStringLiteral("/Orvanta/browser-extension/manifest.json"),
             s.ConfigHome() +
                 QStringLiteral("/chromium/NativeMessagingHosts/com.orvanta.exif.json"),
             s.HomeFile(
                 QStringLiteral("home/.mozilla/native-messaging-hosts/com.orvanta.exif.json"))})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    // The browser's side: a message with a picture's address to the host.
    testing_support::LoopbackHttpServer server;
    server.SetReply("/photo.jpg",
                    testing_support::HttpReply::Ok(testing_support::ReadFile(
                        testing_support::DataPath(QStringLiteral("nikon-e950.jpg")))));
    const QByteArray json =
        "{\"url\":\"" + server.Url(QStringLiteral("/photo.jpg")).toUtf8() + "\"}";
    QString answer;
    ASSERT_TRUE(s.RunTool(launcher,
                          {QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")},
                          &answer, Framed(json)));
    EXPECT_TRUE(answer.contains(QStringLiteral("\"ok\":true"))) << answer.toStdString();
    const QString exifDialog = QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");
    ASSERT_FALSE(s.WaitForWindow(exifDialog).isEmpty()) << "the picture's information is not shown";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("picture-information"), ShowsSomething));
    ASSERT_GE(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests().first().headers.value("user-agent"), QByteArray("Orvanta 4.4d"));
    ASSERT_TRUE(s.Key(exifDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(exifDialog));

    // Switched off: every file goes again.
    ASSERT_TRUE(ToggleSettingsBox(s, 10, QStringLiteral("browser-off")));
    for (int notices = 0; notices < 2; ++notices) {
        const QString notice = s.WaitForWindow(kNotice);
        ASSERT_FALSE(notice.isEmpty()) << "notice " << notices;
        s.Shot(QStringLiteral("removed"));
        ASSERT_TRUE(s.Key(kNotice, QStringLiteral("Return")));
        // Gone, or the next notice in its place: never the same one twice.
        ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.VisibleWindow(kNotice) != notice; }))
            << "notice " << notices << " stayed";
    }
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_FALSE(QFileInfo::exists(launcher));
    EXPECT_FALSE(QFileInfo::exists(s.DataHome() + QStringLiteral("/Orvanta/browser-extension")));
}

TEST(EndToEnd, TheBrowserMenusHostNamesWhatIsWrongAndLeavesTheBrowserItsPipes)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // Each message with the browser's end of the pipe kept open. A message cut
    // short must be answered or given up within the host's own limit, far
    // below this one.
    constexpr int kLongerThanTheHostWaits = 45000;
    // The most a message may hold (64 KB).
    constexpr int kMessageLimit = 64 * 1024;
    const struct
    {
        QByteArray bytes;
        const char* error;
    } refused[] = {
        {Framed(QByteArray(100, 'x')).left(4 + 13), "message cut short"},
        {Framed(""), "empty message"},
        {Framed(R"j({"url":"https://example.org/p.jpg")j"), "message is not JSON"},
        {Framed(R"j(["https://example.org/p.jpg"])j"), "message is not a JSON object"},
        {Framed(R"j({"address":"https://example.org/p.jpg"})j"), "message has no url"},
        {Framed(QByteArray(kMessageLimit + 1, 'x')), "message too long"},
        {Framed(R"j({"url":"file:///etc/passwd"})j"), "only http and https addresses are shown"},
    };
    for (const auto& row : refused) {
        BrowserSideOfHost host(s, row.bytes);
        const QJsonObject answer = host.Answer(kLongerThanTheHostWaits);
        EXPECT_EQ(answer.value(QStringLiteral("error")).toString(), QLatin1String(row.error))
            << QJsonDocument(answer).toJson().toStdString();
        EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool(true)) << row.error;
        EXPECT_TRUE(host.WaitForEnd(kLongerThanTheHostWaits))
            << "the host still runs: " << row.error;
    }

    // A picture's address: the program shows its information, and the
    // browser, reading its host's output and errors to their ends, reaches
    // them while the information is still on screen.
    testing_support::LoopbackHttpServer server;
    server.SetReply("/photo.jpg",
                    testing_support::HttpReply::Ok(testing_support::ReadFile(
                        testing_support::DataPath(QStringLiteral("nikon-e950.jpg")))));
    const QString url = server.Url(QStringLiteral("/photo.jpg"));
    BrowserSideOfHost host(s, Framed("{\"url\":\"" + url.toUtf8() + "\"}"));
    EXPECT_TRUE(host.Answer(OrvantaSession::kDeadlineMs).value(QStringLiteral("ok")).toBool());
    const QString exifDialog = QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");
    ASSERT_FALSE(s.WaitForWindow(exifDialog).isEmpty()) << "the picture's information is not shown";
    const qint64 shown = ProcessWithArgument(url);
    ASSERT_NE(shown, 0) << "no process shows " << url.toStdString();
    // The program is not the session's: it is ended here whatever happens.
    const auto end = qScopeGuard([shown] { ::kill(pid_t(shown), SIGTERM); });
    EXPECT_TRUE(host.WaitForEnd(OrvantaSession::kDeadlineMs));
    EXPECT_TRUE(host.PipesEnd(OrvantaSession::kDeadlineMs))
        << "the browser would wait for the host's pipes as long as the program runs";
    EXPECT_EQ(host.HeldBy(shown), QStringList());
    s.Shot(QStringLiteral("picture-information"));
    EXPECT_FALSE(s.VisibleWindow(exifDialog).isEmpty());
    ASSERT_TRUE(s.Key(exifDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(exifDialog));
}
