#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

// xdg-open's exit status as a shell code: 2 a file that does not exist, 3 a
// tool it needs is missing, 4 the handler failed.
int CodeOfExit(int status)
{
    switch (status) {
    case 0:
        return kDesktopOpened;
    case 2:
        return kDesktopFileNotFound;
    default:
        return kDesktopNoHandler;
    }
}

} // namespace

void OpenWithDesktop(const QString& target, QObject* context, std::function<void(int)> done,
                     int answerMs)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto answered = std::make_shared<bool>(false);
    auto answer = [guard, hasContext, answered, done](int code) {
        // A handler still running when the program ends is not a failure.
        if (*answered || QCoreApplication::closingDown())
            return;
        *answered = true;
        if ((guard || !hasContext) && done)
            done(code);
    };
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [answer] { answer(kDesktopNoHandler); });
        return;
    }
    // The process belongs to the application, not to the window that asked:
    // a handler xdg-open waits for must not end with that window.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int exitCode, QProcess::ExitStatus status) {
                         answer(status == QProcess::NormalExit ? CodeOfExit(exitCode)
                                                               : kDesktopNoHandler);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             answer(kDesktopNoHandler);
                             process->deleteLater();
                         }
                     });
    QTimer::singleShot(answerMs, process, [answer] { answer(kDesktopOpened); });
    process->start(program, {target});
}

} // namespace platform
