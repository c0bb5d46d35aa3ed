#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the end of the user's session into one signal on the user-interface
// thread: the session manager's commit request and SIGTERM (what a logout
// or shutdown sends to the programs still running).
class CSessionEndWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSessionEndWatcher(QObject* parent = nullptr);
    ~CSessionEndWatcher() override;

Q_SIGNALS:
    void SessionEnding();

private:
    void OnSignalPipe();

    QSocketNotifier* m_notifier = nullptr;
};
