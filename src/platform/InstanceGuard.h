#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QObject;

// Keeps a named role to one process of the user: the program itself
// ("COrvantaDlg") and the daily-photo download ("RAvodavuvAravev"). The role
// is a lock file in the user's runtime folder; the window that takes a second
// start's hand-off listens on a local socket of the same name.
class CInstanceGuard
{
public:
    static constexpr const char* kAppName = "COrvantaDlg";
    static constexpr const char* kDownloadName = "RAvodavuvAravev";

    CInstanceGuard();
    virtual ~CInstanceGuard();

    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // TRUE when this process now holds the role. Otherwise, when a text is
    // given, it becomes the profile value `AnotherPhoto` and the holder's
    // marked window, if there is one yet, is asked to come to the front and
    // is posted WM_MAIN_SHOW. The second word is kept for its callers and
    // ignored.
    bool Acquire(const QString& name, const QString& ignored, const QString* handOver);
    // Gives the role up when held.
    void Release();
    bool IsHeld() const;

    // Makes the window the receiver of second starts' hand-offs under that
    // name: from now on a second start's request brings it to the front and
    // posts WM_MAIN_SHOW to it. Marking again moves the mark. The mark ends
    // when the window is destroyed.
    static bool MarkWindow(const QString& name, QObject* window);
    // What "bring to the front" means for a marked window (restore, raise,
    // activate, and its open modal dialog above it); installed by the user
    // interface, since the guard knows no widgets.
    static void SetFrontHandler(std::function<void(QObject* window)> handler);

    // The files behind a name, in the user's runtime folder.
    static QString LockPath(const QString& name);
    static QString SocketPath(const QString& name);

private:
    std::unique_ptr<QLockFile> m_lock;
};
