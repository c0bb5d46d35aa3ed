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
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstring>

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

} // namespace

TEST(EndToEnd, TheWindowManagersCloseOfTheViewerEndsTheProgram)
{
    ORVANTA_START_SESSION(s);
    QString folder;
    QProcess& program = StartInViewer(s, &folder);
    s.ShotUntil(QStringLiteral("viewer"), ShowsSomething);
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
    const quint32 length = static_cast<quint32>(json.size());
    QByteArray message(sizeof length, '\0');
    std::memcpy(message.data(), &length, sizeof length);
    QString answer;
    ASSERT_TRUE(s.RunTool(launcher,
                          {QStringLiteral("chrome-extension://copoaekobkonpfeafbkfoemkgebijhcd/")},
                          &answer, message + json));
    EXPECT_TRUE(answer.contains(QStringLiteral("\"ok\":true"))) << answer.toStdString();
    const QString exifDialog = QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");
    ASSERT_FALSE(s.WaitForWindow(exifDialog).isEmpty()) << "the picture's information is not shown";
    s.ShotUntil(QStringLiteral("picture-information"), ShowsSomething);
    ASSERT_GE(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests().first().headers.value("user-agent"), QByteArray("Orvanta 4.4d"));
    ASSERT_TRUE(s.Key(exifDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(exifDialog));

    // Switched off: every file goes again.
    ASSERT_TRUE(ToggleSettingsBox(s, 10, QStringLiteral("browser-off")));
    for (int notices = 0; notices < 2; ++notices) {
        ASSERT_FALSE(s.WaitForWindow(kNotice).isEmpty()) << "notice " << notices;
        s.Shot(QStringLiteral("removed"));
        ASSERT_TRUE(s.Key(kNotice, QStringLiteral("Return")));
        OrvantaSession::WaitFor([&] { return s.VisibleWindow(kNotice).isEmpty(); }, 2000);
    }
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_FALSE(QFileInfo::exists(launcher));
    EXPECT_FALSE(QFileInfo::exists(s.DataHome() + QStringLiteral("/Orvanta/browser-extension")));
}
