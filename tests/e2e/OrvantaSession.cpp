#include "e2e/OrvantaSession.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The tools the tests drive the program with, and the Debian packages that bring them.
constexpr struct
{
    const char* program;
    const char* package;
} kTools[] = {
    {"Xvfb", "xvfb"}, {"openbox", "openbox"}, {"xprop", "x11-utils"}, {"xdotool", "xdotool"}};

// The five pictures of the folder, in the order the program lists them.
constexpr const char* kPictures[] = {"BlueSquare.jpg", "iptc-nokia-n70.jpg", "photoshop-200dpi.jpg",
                                     "app13-multiple.jpg", "nikon-e950.jpg"};

// Waits for a started tool to end (ending it at the deadline): true when it
// ended with 0, its output in output.
bool FinishTool(QProcess& tool, QString* output)
{
    if (!tool.waitForFinished(OrvantaSession::kDeadlineMs)) {
        tool.kill();
        tool.waitForFinished(OrvantaSession::kDeadlineMs);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// How a process ended, for a failure message.
QString DescribeEnd(const QProcess& process)
{
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("not started (%1)").arg(process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("ended by a signal");
    return QStringLiteral("ended with %1").arg(process.exitCode());
}

// The end of a log, trimmed, for a failure message.
QString FileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 kTail = 1500;
    file.seek(std::max<qint64>(0, file.size() - kTail));
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

// The whole screen of the X server at display, read from the server itself:
// a few milliseconds, where a screenshot program took a second of a busy
// machine's time, and a walk takes hundreds of screenshots. Null when the
// screen is not the 24-bit one the session starts.
QImage GrabScreen(const QString& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    QImage image;
    const xcb_setup_t* setup =
        xcb_connection_has_error(connection) ? nullptr : xcb_get_setup(connection);
    xcb_screen_iterator_t screens =
        setup ? xcb_setup_roots_iterator(setup) : xcb_screen_iterator_t{nullptr, 0, 0};
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.rem > 0 ? screens.data : nullptr;
    // Pixels of 32 bits, blue first, as QImage's RGB32 keeps them.
    if (screen && screen->root_depth == 24 &&
        setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
        const int width = screen->width_in_pixels;
        const int height = screen->height_in_pixels;
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                              0, 0, width, height, ~0u),
                                nullptr);
        if (reply && xcb_get_image_data_length(reply) == width * height * 4) {
            image =
                QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32)
                    .copy();
            // The byte X leaves unused is the alpha a PNG of the screen reads back as opaque.
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x)
                    line[x] |= 0xFF000000u;
            }
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return image;
}

// An atom of the X server by its name; XCB_ATOM_NONE when it has none.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What is asked of each window: whether it is viewable, its names and its
// states (a modal dialog's among them).
struct WindowQuery
{
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t xName;
    xcb_get_property_cookie_t desktopName;
    xcb_get_property_cookie_t states;
};

// The atoms a window is looked at with.
struct WindowAtoms
{
    xcb_atom_t desktopName;
    xcb_atom_t utf8;
    xcb_atom_t states;
    xcb_atom_t modal;
};

// A viewable window with a name.
struct ViewableWindow
{
    xcb_window_t id;
    QString name;
    bool modal;
};

// Whether a window's states hold the one given.
bool HasState(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t state)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        found = std::find(atoms, atoms + count, state) != atoms + count;
    }
    std::free(reply);
    return found;
}

// A text property of 8-bit units as a string: UTF-8 where its type says so,
// else Latin-1; empty when the window has none.
QString PropertyText(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                     xcb_atom_t utf8)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QString text;
    if (reply && reply->format == 8) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        text = reply->type == utf8 ? QString::fromUtf8(bytes, length)
                                   : QString::fromLatin1(bytes, length);
    }
    std::free(reply);
    return text;
}

// The viewable windows below window that have a name, in xdotool's order
// (the children of a window before their own children). A window has a name
// as xdotool sees one: an X name (WM_NAME, which the window manager's own
// hidden windows lack); its text is read from the desktop's name
// (_NET_WM_NAME, UTF-8) where there is one, since the X name of a Chinese
// title is in the X server's compound text.
void AddViewable(xcb_connection_t* connection, xcb_window_t window, const WindowAtoms& atoms,
                 std::vector<ViewableWindow>& windows)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t* first = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> children(first, first + xcb_query_tree_children_length(tree));
    std::free(tree);
    // Every question of the level is sent before the first answer is read.
    constexpr uint32_t kLongestName = 1024;
    std::vector<WindowQuery> queries;
    queries.reserve(children.size());
    for (const xcb_window_t child : children)
        queries.push_back(
            {xcb_get_window_attributes(connection, child),
             xcb_get_property(connection, 0, child, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                              kLongestName),
             xcb_get_property(connection, 0, child, atoms.desktopName, XCB_GET_PROPERTY_TYPE_ANY, 0,
                              kLongestName),
             xcb_get_property(connection, 0, child, atoms.states, XCB_ATOM_ATOM, 0, kLongestName)});
    for (std::size_t i = 0; i < children.size(); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, queries[i].attributes, nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        const QString xName = PropertyText(connection, queries[i].xName, atoms.utf8);
        const QString name = PropertyText(connection, queries[i].desktopName, atoms.utf8);
        const bool modal = HasState(connection, queries[i].states, atoms.modal);
        if (viewable && !xName.isEmpty())
            windows.push_back({children[i], name.isEmpty() ? xName : name, modal});
    }
    for (const xcb_window_t child : children)
        AddViewable(connection, child, atoms, windows);
}

// The viewable windows of the display that have a name, as "xdotool search
// --onlyvisible" finds them, but asked of the X server itself: a wait asks
// ten times a second, and a started xdotool took a busy machine's processor
// for tens of milliseconds each time.
std::vector<ViewableWindow> ViewableWindows(const QString& display)
{
    std::vector<ViewableWindow> windows;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (!xcb_connection_has_error(connection)) {
        const WindowAtoms atoms = {
            Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"),
            Atom(connection, "_NET_WM_STATE"), Atom(connection, "_NET_WM_STATE_MODAL")};
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0)
            AddViewable(connection, screens.data->root, atoms, windows);
    }
    xcb_disconnect(connection);
    return windows;
}

// The test's whole name, suite and parameters too: tests run side by side, and
// two of the same name in different suites must not clear each other's shots.
QString CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return QStringLiteral("outside-a-test");
    QString name =
        QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
    return name.replace(u'/', u'_');
}

} // namespace

OrvantaSession::OrvantaSession(WindowManager windowManager)
{
    for (const auto& tool : kTools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty())
            m_error +=
                QStringLiteral("%1 is missing: install the package %2 (scripts/setup.sh does). ")
                    .arg(QString::fromLatin1(tool.program), QString::fromLatin1(tool.package));
    }
    for (const char* name : kPictures) {
        const QString fixture = testing_support::DataPath(QString::fromLatin1(name));
        if (!QFileInfo::exists(fixture))
            m_error += QStringLiteral("missing fixture %1 ").arg(fixture);
    }
    if (!QFileInfo::exists(QStringLiteral(ORVANTA_PROGRAM)))
        m_error += QStringLiteral("the program is not built: " ORVANTA_PROGRAM " ");
    if (!m_home.isValid())
        m_error += QStringLiteral("no temporary home folder ");
    if (!m_error.isEmpty())
        return;

    for (const char* sub : {"home", "config", "data", "state", "cache", "runtime", "tmp"})
        QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Runs of one test side by side (seeds of the walk run by hand) keep their
    // screens apart with a suffix of their own; the screens are read back.
    m_shots = QStringLiteral(ORVANTA_E2E_SHOTS_DIR "/") + CurrentTestName() +
              qEnvironmentVariable("ORVANTA_SHOTS_SUFFIX");
    QDir(m_shots).removeRecursively();
    QDir().mkpath(m_shots);

    // The server picks a free display itself and writes its number to stdout.
    // It never resets: by default a server resets whenever its last client
    // leaves (an xprop or xdotool before the window manager or the program
    // is there, compiling its keymap anew each time), and a client that
    // connects meanwhile is turned away, as openbox then is.
    m_xServer.setStandardErrorFile(m_home.filePath(QStringLiteral("xvfb.log")));
    m_xServer.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    QByteArray number;
    // As patient as the window manager's start below: a busy machine is slow to start both.
    const int serverDeadlineMs = 6 * kDeadlineMs;
    QDeadlineTimer deadline(serverDeadlineMs);
    while (!number.contains('\n') && !deadline.hasExpired() &&
           m_xServer.state() != QProcess::NotRunning) {
        m_xServer.waitForReadyRead(100);
        number += m_xServer.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_error = QStringLiteral("Xvfb did not start within %1 ms").arg(serverDeadlineMs);
        return;
    }
    m_display = u':' + QString::fromLatin1(number.trimmed());
    if (windowManager == WindowManager::Openbox)
        StartWindowManager();
}

void OrvantaSession::StartWindowManager()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("wm-config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_windowManager.setProcessEnvironment(environment);
    // What it says is kept for the failure message.
    const QString log = m_home.filePath(QStringLiteral("openbox.log"));
    m_windowManager.setStandardOutputFile(log, QIODevice::Append);
    m_windowManager.setStandardErrorFile(log, QIODevice::Append);
    const QStringList arguments = {QStringLiteral("--config-file"),
                                   QStringLiteral(ORVANTA_SOURCE_DIR "/tests/e2e/openbox-rc.xml"),
                                   QStringLiteral("--sm-disable")};
    // The window manager is in charge once it named its check window on the
    // root. One that ends before is started again; the failure tells its last end.
    const int deadlineMs = 6 * kDeadlineMs;
    int starts = 0;
    QString lastEnd;
    QString answer;
    const bool managing = WaitFor(
        [&] {
            // Without an event loop here, the end of a started process is
            // seen only when asked for.
            if (m_windowManager.state() == QProcess::NotRunning ||
                m_windowManager.waitForFinished(0)) {
                if (starts++ > 0)
                    lastEnd = DescribeEnd(m_windowManager);
                m_windowManager.start(QStringLiteral("openbox"), arguments);
                m_windowManager.waitForStarted(kDeadlineMs);
            }
            return m_windowManager.state() == QProcess::Running &&
                   Run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                       &answer) &&
                   answer.contains(QLatin1String("window id"));
        },
        deadlineMs);
    if (managing)
        return;
    // What xprop sees now, its complaints included.
    QProcess xprop;
    QProcessEnvironment xpropEnvironment = QProcessEnvironment::systemEnvironment();
    xpropEnvironment.insert(QStringLiteral("DISPLAY"), m_display);
    xprop.setProcessEnvironment(xpropEnvironment);
    xprop.setProcessChannelMode(QProcess::MergedChannels);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    QString xpropSays;
    FinishTool(xprop, &xpropSays);
    m_windowManager.waitForFinished(0);
    m_xServer.waitForFinished(0);
    m_error =
        QStringLiteral("openbox did not take the display %1 within %2 ms; it ended %3 time(s)%4; "
                       "it is %5; the X server is %6; xprop says \"%7\"; openbox said \"%8\"")
            .arg(m_display)
            .arg(deadlineMs)
            .arg(starts - 1)
            .arg(lastEnd.isEmpty() ? QString() : QStringLiteral(", the last time ") + lastEnd)
            .arg(m_windowManager.state() == QProcess::Running ? QStringLiteral("running")
                                                              : DescribeEnd(m_windowManager))
            .arg(m_xServer.state() == QProcess::Running ? QStringLiteral("running")
                                                        : DescribeEnd(m_xServer))
            .arg(xpropSays, FileText(log)) +
        QStringLiteral("; the X server said \"%1\"")
            .arg(FileText(m_home.filePath(QStringLiteral("xvfb.log"))));
}

OrvantaSession::~OrvantaSession()
{
    for (auto& program : m_programs) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(kDeadlineMs);
        }
    }
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(kDeadlineMs)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(kDeadlineMs);
        }
    }
    if (m_xServer.state() != QProcess::NotRunning) {
        m_xServer.terminate();
        if (!m_xServer.waitForFinished(kDeadlineMs)) {
            m_xServer.kill();
            m_xServer.waitForFinished(kDeadlineMs);
        }
    }
}

QString OrvantaSession::ProfilePath() const
{
    return m_home.filePath(QStringLiteral("config/Orvanta/Orvanta.conf"));
}

void OrvantaSession::SetProfileValue(const QString& name, const QVariant& value)
{
    QSettings profile(ProfilePath(), QSettings::IniFormat);
    profile.setValue(QStringLiteral("Orvanta/") + name, value);
}

QString OrvantaSession::ProfileValue(const QString& name) const
{
    const QSettings profile(ProfilePath(), QSettings::IniFormat);
    return profile.value(QStringLiteral("Orvanta/") + name).toString();
}

void OrvantaSession::SetUpReturningUser()
{
    SetProfileValue(QStringLiteral("Version"), QStringLiteral("4.4d"));
    SetProfileValue(QStringLiteral("VersionUrl"),
                    UnansweredUrl(QStringLiteral("/app/orvanta/version2.asp")));
}

QString OrvantaSession::UnansweredUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_refusingPort.Port()) + path;
}

QString OrvantaSession::MakePictureFolder()
{
    // In the program's home folder, which the folder tree shows first: under
    // the shared temporary folder, where other tests make and remove folders
    // all the time, the tree (which follows the file system) would move the
    // folder's row between a screenshot and a click.
    const QString folder = m_home.filePath(QStringLiteral("home/pictures"));
    QDir().mkpath(folder);
    int number = 0;
    for (const char* name : kPictures) {
        const QString source = testing_support::DataPath(QString::fromLatin1(name));
        const QString target = folder + QStringLiteral("/p%1.jpg").arg(++number);
        if (!QFile::copy(source, target)) {
            ADD_FAILURE() << "missing fixture " << source.toStdString();
            return {};
        }
    }
    return folder;
}

QProcessEnvironment OrvantaSession::ProgramEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the desktop's name the program leaves the real wallpaper alone.
    for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
                             "SESSION_MANAGER", "XDG_CURRENT_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       m_home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("ORVANTA_TRACE_FILE"), TraceFile());
    if (!m_pathFolders.isEmpty())
        environment.insert(QStringLiteral("PATH"), m_pathFolders.join(u':') + u':' +
                                                       environment.value(QStringLiteral("PATH")));
    environment.insert(m_extraEnvironment);
    return environment;
}

void OrvantaSession::PrependPath(const QString& folder)
{
    m_pathFolders.prepend(folder);
}

void OrvantaSession::SetEnvironment(const QString& name, const QString& value)
{
    m_extraEnvironment.insert(name, value);
}

QProcess& OrvantaSession::Start(const QStringList& arguments, const QString& workingFolder)
{
    // Each program writes the trace whole with its own lines, but only from
    // its first line on: until then a killed or ended program's band would
    // pass for the new one's. A program still running writes all its lines
    // again with its next one.
    QFile::remove(TraceFile());
    auto program = std::make_unique<QProcess>();
    if (!workingFolder.isEmpty())
        program->setWorkingDirectory(workingFolder);
    program->setProcessEnvironment(ProgramEnvironment());
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(QStringLiteral(ORVANTA_PROGRAM), arguments);
    program->waitForStarted(kDeadlineMs);
    m_programs.push_back(std::move(program));
    return *m_programs.back();
}

bool OrvantaSession::StartHelper(const QString& program, const QStringList& arguments)
{
    auto helper = std::make_unique<QProcess>();
    helper->setProcessEnvironment(ProgramEnvironment());
    helper->setProcessChannelMode(QProcess::ForwardedChannels);
    helper->start(program, arguments);
    const bool started = helper->waitForStarted(kDeadlineMs);
    m_programs.push_back(std::move(helper));
    return started;
}

bool OrvantaSession::RunTool(const QString& program, const QStringList& arguments, QString* output,
                             const QByteArray& input) const
{
    QProcess tool;
    tool.setProcessEnvironment(ProgramEnvironment());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForStarted(kDeadlineMs))
        return false;
    tool.write(input);
    tool.closeWriteChannel();
    return FinishTool(tool, output);
}

bool OrvantaSession::StartSessionBus()
{
    const QString address = QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("bus"));
    auto bus = std::make_unique<QProcess>();
    bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=") + address});
    QByteArray printed;
    const bool ready = bus->waitForStarted(kDeadlineMs) && WaitFor([&] {
                           bus->waitForReadyRead(100);
                           printed += bus->readAllStandardOutput();
                           return printed.contains('\n');
                       });
    m_programs.push_back(std::move(bus));
    if (!ready)
        return false;
    m_extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                              QString::fromUtf8(printed.trimmed()));
    return true;
}

int OrvantaSession::WaitForExit(QProcess& process)
{
    if (!process.waitForFinished(kDeadlineMs) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void OrvantaSession::ReapEnded()
{
    for (const std::unique_ptr<QProcess>& program : m_programs)
        if (program->state() != QProcess::NotRunning)
            program->waitForFinished(0);
}

bool OrvantaSession::Run(const QString& program, const QStringList& arguments,
                         QString* output) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    return FinishTool(tool, output);
}

QString OrvantaSession::VisibleWindow(const QString& title) const
{
    // The whole name matches, in any case, as xdotool's --name matched it.
    const QRegularExpression pattern(u'^' + title + u'$',
                                     QRegularExpression::CaseInsensitiveOption);
    for (const ViewableWindow& window : ViewableWindows(m_display))
        if (pattern.match(window.name).hasMatch())
            return QString::number(window.id);
    return {};
}

QStringList OrvantaSession::ModalTitles() const
{
    QStringList titles;
    for (const ViewableWindow& window : ViewableWindows(m_display))
        if (window.modal)
            titles << window.name;
    return titles;
}

QString OrvantaSession::WaitForWindow(const QString& title) const
{
    QString id;
    return WaitFor([&] { return !(id = VisibleWindow(title)).isEmpty(); }) ? id : QString();
}

bool OrvantaSession::WaitUntilGone(const QString& title) const
{
    return WaitFor([&] { return VisibleWindow(title).isEmpty(); });
}

QString OrvantaSession::FocusedWindow() const
{
    QString id;
    Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &id);
    return id;
}

bool OrvantaSession::Key(const QString& title, const QString& keys) const
{
    const QString id = WaitForWindow(title);
    // One run focuses the window and types (xdotool runs its commands in
    // turn); keys apart by spaces follow each other as fast as a user's
    // repeated key.
    const QStringList arguments =
        QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), id,
                    QStringLiteral("key"), QStringLiteral("--clearmodifiers")} +
        keys.split(u' ', Qt::SkipEmptyParts);
    return !id.isEmpty() && Run(QStringLiteral("xdotool"), arguments);
}

bool OrvantaSession::Click(const QString& title, int x, int y, int count, int button) const
{
    const QString id = WaitForWindow(title);
    return !id.isEmpty() &&
           Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x),
                QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
                QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"),
                QString::number(button)});
}

bool OrvantaSession::Drag(const QString& title, const QPoint& from, const QPoint& to,
                          bool hold) const
{
    const QString id = WaitForWindow(title);
    auto moveTo = [&](const QPoint& p) {
        return Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                    QString::number(p.x()), QString::number(p.y())});
    };
    return !id.isEmpty() && moveTo(from) &&
           Run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}) &&
           moveTo((from + to) / 2) && moveTo(to) && (hold || MouseUp());
}

bool OrvantaSession::DragOnScreen(const QPoint& from, const QPoint& to) const
{
    auto moveTo = [&](const QPoint& p) {
        return Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };
    return moveTo(from) &&
           Run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}) &&
           moveTo((from + to) / 2) && moveTo(to) && MouseUp();
}

bool OrvantaSession::MouseUp() const
{
    return Run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

QRect OrvantaSession::WindowGeometry(const QString& title) const
{
    QString shell;
    const QString id = WaitForWindow(title);
    if (id.isEmpty() ||
        !Run(QStringLiteral("xdotool"),
             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &shell))
        return {};
    QRect geometry;
    for (const QString& line : shell.split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value);
    }
    return geometry;
}

QImage OrvantaSession::Shot(const QString& label)
{
    return Kept(label, GrabScreen(m_display));
}

QImage OrvantaSession::Kept(const QString& label, const QImage& shot)
{
    const QString path =
        m_shots +
        QStringLiteral("/%1-%2.png").arg(++m_shotCount, 2, 10, QLatin1Char('0')).arg(label);
    // Kept for a person to look at: the quickest compression will do.
    QImageWriter writer(path, "png");
    writer.setCompression(1);
    if (shot.isNull() || !writer.write(shot))
        return {};
    return shot;
}

QImage OrvantaSession::ShotUntil(const QString& label,
                                 const std::function<bool(const QImage&)>& check)
{
    QImage shot;
    ShotPasses(label, check, shot);
    return shot;
}

bool OrvantaSession::ShotShows(const QString& label,
                               const std::function<bool(const QImage&)>& check)
{
    QImage shot;
    return ShotPasses(label, check, shot);
}

bool OrvantaSession::ShotPasses(const QString& label,
                                const std::function<bool(const QImage&)>& check, QImage& shot)
{
    // Only the last screenshot is kept: writing each one of a wait took more
    // of the test's time than taking it.
    const bool passed = WaitFor([&] {
        shot = GrabScreen(m_display);
        return !shot.isNull() && check(shot);
    });
    shot = Kept(label, shot);
    return passed && !shot.isNull();
}

QString OrvantaSession::TraceFile() const
{
    return m_home.filePath(QStringLiteral("trace.txt"));
}

QStringList OrvantaSession::Trace() const
{
    QFile file(TraceFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString OrvantaSession::LastBand() const
{
    const QStringList lines = Trace();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (TellsPlace(*line))
            return *line;
    }
    return {};
}

bool OrvantaSession::TellsPlace(const QString& band)
{
    return band.size() > 1 && band[0] == u'[' && band[1].isDigit();
}

bool OrvantaSession::WaitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QRect OrvantaSession::PictureArea(const QImage& shot)
{
    QRect area;
    for (int y = 120; y < shot.height() - 120; y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (qGray(shot.pixel(x, y)) > 24)
                area |= QRect(x, y, 1, 1);
    return area;
}

QSize OrvantaSession::StoredSize(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.size();
}

int OrvantaSession::DistinctColours(const QImage& image, int enough)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 2) {
            colours.insert(line[x]);
            if (colours.size() >= enough)
                return enough;
        }
    }
    return colours.size();
}
