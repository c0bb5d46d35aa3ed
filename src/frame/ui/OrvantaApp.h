#pragma once

#include "options/AppState.h"
#include "platform/InstanceGuard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class QApplication;
class COrvantaDlg;
class CPictureLoader;
class CSessionEndWatcher;

// The application object: owns the QApplication and runs the program's whole
// life in InitInstance.
class COrvantaApp : public CAppState
{
public:
    static constexpr const char* kVersionText = "4.4d";

    // Makes the QApplication unless one exists already (tests make their own).
    // The command line is the arguments after the program's path, every one
    // of them a name for the program: Qt is given the program's name alone,
    // so that a picture named "-style=x.jpg" is not taken as Qt's option.
    COrvantaApp(int argc, char** argv);
    ~COrvantaApp() override;

    // The running application; null outside its lifetime.
    static COrvantaApp* Current();

    // The start-up sequence, the main dialog's run and the shut-down.
    // Always FALSE: the process ends when it returns.
    bool InitInstance();

    const QString& CommandLine() const { return m_commandLine; }
    // The main dialog while it exists, else null.
    COrvantaDlg* GetMainWnd() const { return m_mainWnd; }
    CInstanceGuard& InstanceGuard() { return m_guard; }
    // What the main dialog's loop ended with; 0 until it ended.
    int MainDialogResult() const { return m_mainResult; }

    // How long the update check pauses between two tries (tests shorten it).
    void SetUpdatePause(int ms) { m_updatePauseMs = ms; }

    // Brings a marked main window forward for a second start: restored when
    // minimised, raised and activated, and its open modal dialog above it.
    static void BringToFront(QObject* window);

private:
    void StartStartupThread();
    void RunMainDialog();
    void OnSessionEnd();

    // What Qt is given in place of the command line; it must outlive m_ownApp.
    int m_qtArgc = 1;
    char* m_qtArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_ownApp;
    QString m_commandLine;
    // What the start-up recovery could not put right, for the user.
    QString m_unrecovered;
    CInstanceGuard m_guard;
    COrvantaDlg* m_mainWnd = nullptr;
    std::thread m_startupThread;
    std::unique_ptr<CSessionEndWatcher> m_sessionEnd;
    std::unique_ptr<CPictureLoader> m_ownLoader;
    int m_updatePauseMs = CUpdateCheck::kPauseMs;
    int m_mainResult = 0;
    bool m_downloadReady = false;
};
