#pragma once

#include "support/LoopbackHttpServer.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// One run of the real program as a user meets it: a virtual X server of its
// own with a real window manager on it (openbox, tests/e2e/openbox-rc.xml:
// frames, focus, the close button and Alt+F4), a fresh home folder (profile, data, cache and
// runtime folders inside it), the built orvanta started as processes on that server, and the tools
// that drive it from outside: xdotool for windows, keys and the mouse, and
// screenshots read from the X server. Every wait polls against a deadline.
class OrvantaSession
{
public:
    static constexpr int kDeadlineMs = 10000;

    // Whether the X server gets its window manager; a bare server is where
    // the program must move, raise and activate its windows itself.
    enum class WindowManager
    {
        Openbox,
        None,
    };

    // Starts the X server; Error() tells what is missing when it could not.
    explicit OrvantaSession(WindowManager windowManager = WindowManager::Openbox);
    ~OrvantaSession();
    OrvantaSession(const OrvantaSession&) = delete;
    OrvantaSession& operator=(const OrvantaSession&) = delete;

    bool Ready() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }

    // The profile of this home, written before a start and read after one.
    QString ProfilePath() const;
    void SetProfileValue(const QString& name, const QVariant& value);
    QString ProfileValue(const QString& name) const;
    // A profile that is not a first run and keeps the update check on this machine.
    void SetUpReturningUser();
    // An address on this machine where no server can answer while the session lives.
    QString UnansweredUrl(const QString& path) const;

    // A folder of five distinct pictures p1.jpg .. p5.jpg; empty when a fixture is missing.
    QString MakePictureFolder();

    // Puts a folder before the others on the program's PATH (for stand-ins of
    // outside programs); later calls go in front of earlier ones.
    void PrependPath(const QString& folder);
    // An environment value for the programs started after it (a stand-in
    // tool's folder first on PATH, the desktop's name).
    void SetEnvironment(const QString& name, const QString& value);

    // Starts orvanta with the arguments (in the working folder when one is
    // given); the session ends it if a test does not.
    QProcess& Start(const QStringList& arguments, const QString& workingFolder = {});
    // Starts another program with the program's environment (a stand-in
    // service); the session ends it. False when it did not start.
    [[nodiscard]] bool StartHelper(const QString& program, const QStringList& arguments);
    // Runs a tool with the program's environment to its end, with input on
    // its standard input; true when it ended with 0, its output in output.
    bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
                 const QByteArray& input = {}) const;
    // A session bus of this home's own (dbus-daemon) for the programs started
    // after it; false when none could be started.
    [[nodiscard]] bool StartSessionBus();
    // The environment the program and the tools get (for a process a test
    // starts its own way).
    QProcessEnvironment ProgramEnvironment() const;

    // Paths in this home: any file, and the configuration and data folders
    // ($XDG_CONFIG_HOME, $XDG_DATA_HOME of the program).
    QString HomeFile(const QString& name) const { return m_home.filePath(name); }
    QString ConfigHome() const { return m_home.filePath(QStringLiteral("config")); }
    QString DataHome() const { return m_home.filePath(QStringLiteral("data")); }
    // The exit code once the process ended by itself, or -1 after the deadline.
    [[nodiscard]] static int WaitForExit(QProcess& process);
    // Waits for the started programs that have ended (a killed one): until
    // then each stays a zombie that holds its process id.
    void ReapEnded();

    // The id of a visible window whose whole title is title, or empty.
    QString VisibleWindow(const QString& title) const;
    // The titles of the visible modal dialogs (which hold the keys of the
    // windows beneath them).
    QStringList ModalTitles() const;
    [[nodiscard]] QString WaitForWindow(const QString& title) const;
    [[nodiscard]] bool WaitUntilGone(const QString& title) const;
    // The id of the window that has the keyboard, as xdotool names windows.
    QString FocusedWindow() const;
    // Focuses the window and types the keys (xdotool key names, e.g. "Next", "alt+F4";
    // several apart by spaces).
    [[nodiscard]] bool Key(const QString& title, const QString& keys) const;
    // Clicks (count times) at a point given in the window's own coordinates,
    // with the left button or another (4 and 5 turn the wheel up and down, 6
    // and 7 scroll sideways).
    [[nodiscard]] bool Click(const QString& title, int x, int y, int count = 1,
                             int button = 1) const;
    // Presses the left button at from and moves to to (window coordinates);
    // releases it there unless hold is set (MouseUp releases it then).
    [[nodiscard]] bool Drag(const QString& title, const QPoint& from, const QPoint& to,
                            bool hold = false) const;
    [[nodiscard]] bool MouseUp() const;
    // The same in screen coordinates, for a drag that moves the window itself.
    [[nodiscard]] bool DragOnScreen(const QPoint& from, const QPoint& to) const;
    // Where the window lies on the screen.
    QRect WindowGeometry(const QString& title) const;

    // A screenshot of the whole screen, kept as <shots>/<test>/<NN>-<label>.png.
    QImage Shot(const QString& label);
    // Screenshots until one passes the check, which the caller still tests
    // (the last one is returned and kept either way).
    [[nodiscard]] QImage ShotUntil(const QString& label,
                                   const std::function<bool(const QImage&)>& check);
    // Whether a screenshot passed the check before the deadline.
    [[nodiscard]] bool ShotShows(const QString& label,
                                 const std::function<bool(const QImage&)>& check);
    QString ShotsFolder() const { return m_shots; }

    // The band and notice texts the viewer showed, one per line, oldest first.
    QStringList Trace() const;
    // The last band text that tells the picture's place.
    QString LastBand() const;
    // A band text that tells the picture's place: "[" followed by the
    // position. A band shown while the list is still read tells none.
    static bool TellsPlace(const QString& band);

    [[nodiscard]] static bool WaitFor(const std::function<bool()>& done, int ms = kDeadlineMs);
    static int DistinctColours(const QImage& image, int enough = 256);
    // Where the viewer shows its picture in a screenshot: the bounding box of
    // what is not its black background, between the name line and the band.
    static QRect PictureArea(const QImage& shot);
    // The size a picture file stores, before any turn its orientation asks for.
    static QSize StoredSize(const QString& path);

private:
    // The program's trace (ORVANTA_TRACE_FILE).
    QString TraceFile() const;
    // Keeps a screenshot as the next <NN>-<label>.png; null when it could not.
    QImage Kept(const QString& label, const QImage& shot);
    // Screenshots until one passes the check; shot is the last one taken.
    bool ShotPasses(const QString& label, const std::function<bool(const QImage&)>& check,
                    QImage& shot);
    // Runs a tool on this X server to its end; its output, or nothing on failure.
    bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) const;
    void StartWindowManager();

    QString m_error;
    QTemporaryDir m_home;
    QString m_display;
    QString m_shots;
    int m_shotCount = 0;
    QProcessEnvironment m_extraEnvironment;
    QProcess m_xServer;
    QProcess m_windowManager;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    QStringList m_pathFolders;
    // Where a returning user's update check asks: held by the session, so
    // that no server of a test run beside it can answer there.
    testing_support::RefusingLoopbackPort m_refusingPort;
};

// Starts a session named session in a test, or ends the test with what is
// missing; _ON names whether the X server gets its window manager.
#define ORVANTA_START_SESSION_ON(session, windowManager)                                           \
    OrvantaSession session(windowManager);                                                         \
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString()
#define ORVANTA_START_SESSION(session)                                                             \
    ORVANTA_START_SESSION_ON(session, OrvantaSession::WindowManager::Openbox)
