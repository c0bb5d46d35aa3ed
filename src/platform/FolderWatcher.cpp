#include "platform/FolderWatcher.h"

#include "platform/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

struct CFolderWatcher::Impl
{
    int inotifyFd = -1;
    int stopFd = -1;
    std::thread thread;
    std::atomic<bool> running{false};
    // From the thread's waking on notices until their handlers have run.
    std::atomic<bool> handling{false};
    Names names = Names::All;
    std::function<void(const QString&)> onChange;
    // Two paths of one folder (a link and its target) share the kernel's watch.
    std::mutex lock;
    std::map<int, std::set<QString>> foldersOfWatch;
    std::map<QString, int> watchOfFolder;

    // Whether a notice counts: at once, or only when the new name is a link.
    enum class Verdict
    {
        No,
        Yes,
        IfLink,
    };
    void Run();
    Verdict Judge(const inotify_event& event) const;
    bool AnyIsLink(int watch, const std::set<std::string>& names);
    std::vector<QString> FoldersOf(const std::set<int>& watches, bool all);
    void Forget(int watch);
};

namespace {

// Only name changes count: what appears, vanishes or is renamed.
constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// How long the notices of one burst may take to gather.
constexpr int kSettleMs = 20;
// A batch of this many notices is part of a burst (a run that moves
// thousands of pictures in): the watch of a folder tree, which looks at each
// new name (is it a link?), then lets the next batch gather longer, so that
// its names are judged from one reading of the folder rather than one look-up
// each, which would take the processor from the run a few microseconds a
// file.
constexpr std::size_t kBurstNotices = 256;
constexpr int kBurstSettleMs = 100;

} // namespace

CFolderWatcher::Impl::Verdict CFolderWatcher::Impl::Judge(const inotify_event& event) const
{
    if ((event.mask & kNameChanges) == 0)
        return Verdict::No;
    if (names == Names::All || (event.mask & IN_ISDIR) != 0)
        return Verdict::Yes;
    // A link that appears may lead to a folder; one that vanishes is not
    // told apart from a file.
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) == 0 || event.len == 0)
        return Verdict::No;
    return Verdict::IfLink;
}

namespace {

// Whether the entry at name in the folder is a link.
bool IsLinkAt(int folder, const char* name)
{
    struct stat info = {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Whether one of the names is a link, from one reading of the folder.
bool AnyIsLinkListed(int folder, const std::set<std::string>& names)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if ((entry->d_type == DT_LNK ||
             (entry->d_type == DT_UNKNOWN && IsLinkAt(folder, entry->d_name))) &&
            names.count(entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool CFolderWatcher::Impl::AnyIsLink(int watch, const std::set<std::string>& names)
{
    const std::vector<QString> folders = FoldersOf({watch}, false);
    if (folders.empty())
        return false;
    const int folder =
        ::open(EncodePath(folders.front()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    // A few names are asked about one by one; a burst (a run that moves a
    // thousand pictures in) from one reading of the folder, when that is
    // quicker: an entry takes some 32 bytes of its folder's size, and is
    // read some sixteen times quicker than a name is looked up (0.2 against
    // 4 microseconds in a folder of 10,000 files).
    constexpr std::size_t kAskedOneByOne = 16;
    struct stat info = {};
    bool found = false;
    if (names.size() > kAskedOneByOne && ::fstat(folder, &info) == 0 &&
        names.size() * 16 * 32 >= std::size_t(info.st_size)) {
        found = AnyIsLinkListed(folder, names);
    } else {
        found = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return IsLinkAt(folder, name.c_str());
        });
    }
    ::close(folder);
    return found;
}

std::vector<QString> CFolderWatcher::Impl::FoldersOf(const std::set<int>& watches, bool all)
{
    std::lock_guard guard(lock);
    std::vector<QString> folders;
    if (all) {
        for (const auto& [watch, paths] : foldersOfWatch)
            folders.insert(folders.end(), paths.begin(), paths.end());
        return folders;
    }
    for (const int watch : watches) {
        const auto found = foldersOfWatch.find(watch);
        if (found != foldersOfWatch.end())
            folders.insert(folders.end(), found->second.begin(), found->second.end());
    }
    return folders;
}

void CFolderWatcher::Impl::Forget(int watch)
{
    std::lock_guard guard(lock);
    const auto found = foldersOfWatch.find(watch);
    if (found == foldersOfWatch.end())
        return;
    for (const QString& folder : found->second)
        watchOfFolder.erase(folder);
    foldersOfWatch.erase(found);
}

void CFolderWatcher::Impl::Run()
{
    alignas(inotify_event) char buffer[8192];
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int settleMs = kSettleMs;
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
        // Set before the notices are read: until the handlers have run, a
        // caller asking whether any are unhandled hears so.
        handling = true;
        // A burst of names (a run that moves a thousand pictures) is read in
        // a few batches: after the first notice the thread lets the rest
        // gather, instead of the kernel waking it for every name. A stop is
        // still heard at once.
        pollfd stop = {stopFd, POLLIN, 0};
        if (::poll(&stop, 1, settleMs) > 0)
            return;
        std::set<int> changed;
        // The new names that count if they are links, by folder.
        std::map<int, std::set<std::string>> maybeLinks;
        std::size_t notices = 0;
        bool overflow = false;
        for (;;) {
            const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length < 0 && errno == EAGAIN)
                break;
            if (length <= 0)
                return;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                ++notices;
                if (event->mask & IN_Q_OVERFLOW) {
                    overflow = true;
                    continue;
                }
                if (event->mask & IN_IGNORED) {
                    // The folder is gone (or no longer watched): its watch ended.
                    Forget(event->wd);
                    continue;
                }
                if (changed.count(event->wd))
                    continue;
                const Verdict verdict = Judge(*event);
                if (verdict == Verdict::Yes)
                    changed.insert(event->wd);
                else if (verdict == Verdict::IfLink)
                    maybeLinks[event->wd].insert(event->name);
            }
        }
        for (const auto& [watch, names] : maybeLinks) {
            if (!changed.count(watch) && AnyIsLink(watch, names))
                changed.insert(watch);
        }
        settleMs =
            names == Names::Subfolders && notices >= kBurstNotices ? kBurstSettleMs : kSettleMs;
        // Notices lost to a full queue may concern any folder.
        for (const QString& folder : FoldersOf(changed, overflow))
            onChange(folder);
        handling = false;
    }
}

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
    if (!Start([onChange = std::move(onChange)](const QString&) { onChange(); }) ||
        !Watch(folder)) {
        Stop();
        return false;
    }
    return true;
}

bool CFolderWatcher::Start(std::function<void(const QString& folder)> onChange, Names names)
{
    Stop();
    const int inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd < 0)
        return false;
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(inotifyFd);
        return false;
    }
    m_impl->inotifyFd = inotifyFd;
    m_impl->stopFd = stopFd;
    m_impl->names = names;
    m_impl->onChange = std::move(onChange);
    m_impl->running = true;
    m_impl->thread = std::thread([impl = m_impl.get()] {
        impl->Run();
        impl->handling = false;
        impl->running = false;
    });
    return true;
}

bool CFolderWatcher::HasUnhandledNotices() const
{
    if (m_impl->inotifyFd < 0)
        return false;
    if (m_impl->handling)
        return true;
    pollfd queued = {m_impl->inotifyFd, POLLIN, 0};
    return ::poll(&queued, 1, 0) > 0 && (queued.revents & POLLIN) != 0;
}

bool CFolderWatcher::Watch(const QString& folder)
{
    if (m_impl->inotifyFd < 0 || folder.isEmpty())
        return false;
    std::lock_guard guard(m_impl->lock);
    if (m_impl->watchOfFolder.count(folder))
        return true;
    const int watch = ::inotify_add_watch(m_impl->inotifyFd, EncodePath(folder).constData(),
                                          kNameChanges | IN_ONLYDIR);
    if (watch < 0)
        return false;
    m_impl->watchOfFolder[folder] = watch;
    m_impl->foldersOfWatch[watch].insert(folder);
    return true;
}

void CFolderWatcher::Unwatch(const QString& folder)
{
    std::lock_guard guard(m_impl->lock);
    const auto found = m_impl->watchOfFolder.find(folder);
    if (found == m_impl->watchOfFolder.end())
        return;
    const int watch = found->second;
    m_impl->watchOfFolder.erase(found);
    std::set<QString>& paths = m_impl->foldersOfWatch[watch];
    paths.erase(folder);
    if (paths.empty()) {
        m_impl->foldersOfWatch.erase(watch);
        ::inotify_rm_watch(m_impl->inotifyFd, watch);
    }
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
    std::lock_guard guard(m_impl->lock);
    m_impl->foldersOfWatch.clear();
    m_impl->watchOfFolder.clear();
}

bool CFolderWatcher::IsRunning() const
{
    return m_impl->running;
}

} // namespace platform
