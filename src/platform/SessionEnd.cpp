/*
 * Brings two sources to the same SessionEnding signal: SIGTERM, by way of a process-wide pipe and
 * a socket notifier, and Qt's commit request, passed on directly. Each source emits on its own, so
 * a listener can hear the signal more than once. The destructor restores the earlier SIGTERM
 * handling but leaves the pipe open for a later watcher.
 */
#include "platform/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a pipe; the notifier reads it on the
// user-interface thread.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous;

void OnTerminate(int)
{
    const char byte = 1;
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written;
}

} // namespace

CSessionEndWatcher::CSessionEndWatcher(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    if (g_pipe[0] >= 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CSessionEndWatcher::OnSignalPipe);
        struct sigaction action = {};
        action.sa_handler = &OnTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &g_previous);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { Q_EMIT SessionEnding(); });
    }
}

CSessionEndWatcher::~CSessionEndWatcher()
{
    if (m_notifier)
        ::sigaction(SIGTERM, &g_previous, nullptr);
}

void CSessionEndWatcher::OnSignalPipe()
{
    char buffer[16];
    // The pipe does not block, so the loop ends once it is empty; several SIGTERMs waiting here
    // give one signal.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT SessionEnding();
}
