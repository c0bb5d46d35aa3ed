#include "frame/ui/OrvantaApp.h"

#include "base/CursorHider.h"
#include "base/MessageBoxCodes.h"
#include "base/TextTrace.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/QtTranslations.h"
#include "batch/BatchRunner.h"
#include "browser/PhotoList.h"
#include "frame/CommandLine.h"
#include "frame/RecoveryNotice.h"
#include "frame/WallpaperMode.h"
#include "frame/ui/CommandLineMetadata.h"
#include "frame/ui/OptionsCommands.h"
#include "frame/ui/OrvantaDlg.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/XmpMeta.h"
#include "options/ShellIntegration.h"
#include "options/Wallpaper.h"
#include "options/ui/WallpaperDialogs.h"
#include "picture/PictureLoader.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/SessionEnd.h"
#include "platform/WriteJournal.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/ViewerWindow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

// The start-up thread: the executable's path as the profile's default value
// (the browser integration finds the program by it), then the desktop
// integration's upkeep.
void StartupThreadProc()
{
    CProfile::WriteString(QString::fromLatin1(CProfile::kDefaultValueName),
                          QCoreApplication::applicationFilePath());
    SaveOriginalAssociations();
    RefreshShellIntegration();
}

// Tests only (the trace file of base/TextTrace.h): traces when the main
// dialog shows ("shown") and when its first paint is done ("dialog
// painted"), what it receives from second starts
// ("WM_MAIN_SHOW <path>"), which picture the viewer holds when the dialog
// hides for it ("viewer <path>"), each picture the viewer has painted first
// ("painted <path>") and the fence key, Pause, which it takes for itself
// ("input handled"): a test that sends it after its keys knows from that line
// that every key before it has been handled and what it showed painted, so
// that a key still on its way is not taken for one that changed nothing.
class CTestEventLog : public QObject
{
public:
    explicit CTestEventLog(COrvantaDlg* dialog) : QObject(dialog), m_dialog(dialog)
    {
        // The whole application's events: the viewer may be made before this.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsFenceKey(event)) {
            // Traced behind the paints the keys before asked for, which wait
            // at the same low priority.
            if (event->type() == QEvent::KeyPress)
                QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
            return true;
        }
        if (watched != m_dialog) {
            if (event->type() == QEvent::Paint)
                LogPaintedPicture(watched);
            return false;
        }
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            Log(QStringLiteral("shown"));
        } else if (event->type() == QEvent::Paint && m_shown && !m_dialogPainted) {
            // Logged once the whole window is drawn, its children too.
            m_dialogPainted = true;
            QMetaObject::invokeMethod(
                this, [] { Log(QStringLiteral("dialog painted")); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide) {
            // The dialog hides before the viewer shows and decodes.
            LogViewerSoon(100);
        } else if (event->type() == WM_MAIN_SHOW) {
            Log(QStringLiteral("WM_MAIN_SHOW ") +
                CProfile::GetString(QStringLiteral("AnotherPhoto")));
        }
        return false;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            Log(QStringLiteral("input handled"));
    }

private:
    static bool IsFenceKey(const QEvent* event)
    {
        const QEvent::Type type = event->type();
        return (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
               static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Pause;
    }

    void LogViewerSoon(int tries)
    {
        QTimer::singleShot(50, this, [this, tries] {
            CViewerWindow* view = m_dialog->GetPhotoView();
            if (view && view->Window()->isVisible() && view->IsShowingPicture())
                Log(QStringLiteral("viewer ") + view->GetFullPath());
            else if (tries > 1)
                LogViewerSoon(tries - 1);
        });
    }

    // Logged once the paint is done, a new picture at a time.
    void LogPaintedPicture(QObject* watched)
    {
        CViewerWindow* view = m_dialog->GetPhotoView();
        if (!view || watched != view->Window() || !view->IsShowingPicture() ||
            view->GetFullPath() == m_painted)
            return;
        m_painted = view->GetFullPath();
        QMetaObject::invokeMethod(
            this, [path = m_painted] { Log(QStringLiteral("painted ") + path); },
            Qt::QueuedConnection);
    }

    static void Log(const QString& line) { TraceText(line); }

    COrvantaDlg* m_dialog;
    bool m_shown = false;
    bool m_dialogPainted = false;
    QString m_painted;
};

QString CommandLineOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << platform::DecodePath(argv[i]);
    return CommandLineFromArguments(arguments);
}

} // namespace

COrvantaApp::COrvantaApp(int argc, char** argv)
{
    // A run killed in a folder (renames, conversions, copies) left interim
    // names and temporary files there: they are put right before any folder
    // is read or shown.
    m_unrecovered = RecoveryNoticeText(platform::RecoverEndedWrites());
    m_commandLine = CommandLineOf(argc, argv);
    if (!QCoreApplication::instance()) {
        m_qtArgv[0] = argc > 0 ? argv[0] : const_cast<char*>("orvanta");
        m_ownApp = std::make_unique<QApplication>(m_qtArgc, m_qtArgv);
        // The list of the folder the program opens on is read beside the
        // making of the windows, but only once Qt has started: while it
        // starts it maps its libraries, plug-ins and fonts, and each change
        // to the memory map then has to reach the reader's processor too,
        // which slowed the start on a large folder more than the read gained.
        if (!IsRandDesktopCommandLine(m_commandLine) && !IsAddressCommandLine(m_commandLine))
            COrvantaDlg::ReadOpeningFolderAhead(m_commandLine);
    }
    InstallQtTranslations();
    // The main dialog hides while the viewer shows; closing the viewer then
    // closes the last visible window, which must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    CInstanceGuard::SetFrontHandler(&COrvantaApp::BringToFront);
}

COrvantaApp::~COrvantaApp()
{
    if (m_startupThread.joinable())
        m_startupThread.join();
    folder_read_ahead::Drop();
    CInstanceGuard::SetFrontHandler({});
    ShutdownXmpToolkit();
}

COrvantaApp* COrvantaApp::Current()
{
    return static_cast<COrvantaApp*>(CAppState::Current());
}

void COrvantaApp::StartStartupThread()
{
    if (!m_startupThread.joinable())
        m_startupThread = std::thread(&StartupThreadProc);
}

bool COrvantaApp::InitInstance()
{
    InitMetadataDictionaries();
    InitProcessorCount();
    if (ShowCommandLineMetadata(*this))
        return false;

    const QString versionKey = QStringLiteral("Version");
    if (CProfile::GetString(versionKey).isEmpty()) {
        CAboutDlg introduction(0, nullptr);
        introduction.DoModal();
        CProfile::WriteString(versionKey, QString::fromLatin1(kVersionText));
    }

    StartStartupThread();
    InstallWallpaperDialogs(&ChooseToolFolder);
    m_downloadReady = IsDownloadReady(Downloader());

    if (IsRandDesktopCommandLine(m_commandLine)) {
        RunWallpaperMode(m_downloadReady,
                         {[this] { return Downloader().DownloadToday(); }, &SetRandomWallpaper});
        return false;
    }

    // The running instance works in another folder: it gets the absolute path.
    const QString handOver = CommandLinePath(m_commandLine);
    if (!m_guard.Acquire(QString::fromLatin1(CInstanceGuard::kAppName), QString(), &handOver)) {
        m_guard.Release();
        return false;
    }

    // The update check runs through the proxy even when the download is off;
    // the keyring is asked here, on this thread.
    if (!m_downloadReady)
        Downloader().LoadProxySettings();
    UpdateCheck().ClearExitRequest();
    UpdateCheck().Start(Downloader(), m_updatePauseMs);

    RunMainDialog();

    m_guard.Release();
    UpdateCheck().RequestExit();
    Downloader().Stop();
    UpdateCheck().Wait();
    m_pictureLoader = nullptr;
    m_ownLoader.reset();
    return false;
}

void COrvantaApp::RunMainDialog()
{
    SetShowState(SW_SHOW);
    // The dialog initialises itself as it is made and then asks the
    // pre-loader for its first picture, so the pre-loader comes first.
    // Without one the program runs on, decoding each picture when shown.
    try {
        m_ownLoader = std::make_unique<CPictureLoader>();
    } catch (const std::exception&) {
        m_ownLoader.reset();
    }
    m_pictureLoader = m_ownLoader.get();

    COrvantaDlg dialog(m_commandLine, nullptr);
    m_mainWnd = &dialog;
    // The viewer's options command opens this dialog's options sheet.
    RegisterOptionsCommands();
    // Batch jobs over the main list stage their undo copies in the viewer's
    // per-file store, which exists only while a viewer was opened.
    SetBatchHost([&dialog] {
        CViewerWindow* view = dialog.GetPhotoView();
        return BatchHost{&dialog.GetPhotoList(), view ? &view->GetUndoManager() : nullptr};
    });
    if (TraceOn())
        new CTestEventLog(&dialog);
    CCursorHider::Instance().SetMainShownQuery([this] { return GetShowState() == SW_SHOW; });
    m_sessionEnd = std::make_unique<CSessionEndWatcher>();
    QObject::connect(m_sessionEnd.get(), &CSessionEndWatcher::SessionEnding, &dialog,
                     [this] { OnSessionEnd(); });
    if (m_downloadReady)
        Downloader().Start();
    if (!m_unrecovered.isEmpty()) {
        // The journal stays for the next start; the user learns where names wait.
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            ShowMessageDlg(&dialog, m_unrecovered, QStringLiteral("请注意！"),
                           MB_OK | MB_ICONWARNING);
        });
    }
    m_mainResult = dialog.DoModal();

    m_sessionEnd.reset();
    CCursorHider::Instance().SetMainShownQuery({});
    SetBatchHost({});
    m_mainWnd = nullptr;
}

// The session is ending: the modal dialogs above the main dialog close,
// then the main dialog ends as for a log-off.
void COrvantaApp::OnSessionEnd()
{
    COrvantaDlg* main = m_mainWnd;
    if (!main)
        return;
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == main || !modal->close())
            break;
    }
    main->OnQueryEndSession();
}

void COrvantaApp::BringToFront(QObject* window)
{
    auto* widget = qobject_cast<QWidget*>(window);
    if (!widget)
        return;
    if (widget->isMinimized())
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    if (widget->isVisible()) {
        widget->raise();
        widget->activateWindow();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != widget) {
        if (modal->isMinimized())
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        modal->raise();
        modal->activateWindow();
    }
}
