#include "platform/FolderWatcher.h"

#include "platform/NativePath.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace platform {

struct CFolderWatcher::Impl
{
    int inotifyFd = -1;
    int stopFd = -1;
    std::thread thread;
    std::atomic<bool> running{false};
};

namespace {

void Run(int inotifyFd, int stopFd, const std::function<void()>& onChange)
{
    alignas(inotify_event) char buffer[8192];
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            return;
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return;
        }
        onChange();
    }
}

} // namespace

CFolderWatcher::CFolderWatcher() : m_impl(std::make_unique<Impl>()) {}

CFolderWatcher::~CFolderWatcher()
{
    Stop();
}

bool CFolderWatcher::Start(const QString& folder, std::function<void()> onChange)
{
    Stop();
    if (folder.isEmpty())
        return false;
    const int inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd < 0)
        return false;
    // Only name changes count: what appears, vanishes or is renamed.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    if (::inotify_add_watch(inotifyFd, EncodePath(folder).constData(), mask) < 0) {
        ::close(inotifyFd);
        return false;
    }
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(inotifyFd);
        return false;
    }
    m_impl->inotifyFd = inotifyFd;
    m_impl->stopFd = stopFd;
    m_impl->running = true;
    m_impl->thread = std::thread([this, inotifyFd, stopFd, onChange = std::move(onChange)] {
        Run(inotifyFd, stopFd, onChange);
        m_impl->running = false;
    });
    return true;
}

void CFolderWatcher::Stop()
{
    if (m_impl->thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_impl->stopFd, &one, sizeof one);
        m_impl->thread.join();
    }
    if (m_impl->inotifyFd >= 0)
        ::close(m_impl->inotifyFd);
    if (m_impl->stopFd >= 0)
        ::close(m_impl->stopFd);
    m_impl->inotifyFd = -1;
    m_impl->stopFd = -1;
    m_impl->running = false;
}

bool CFolderWatcher::IsRunning() const
{
    return m_impl->running;
}

} // namespace platform
