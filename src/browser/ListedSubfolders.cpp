/*
 * Remembers the sub-folder names of one listed folder, so that another thread can use them without
 * reading the folder again. Expect marks a listing as running, Publish ends that mark, stores the
 * names if the folder stayed unchanged and signals the waiting side, and Find hands them out after
 * comparing the folder's stamp once more. One mutex guards the shared memo; the file system is
 * asked outside it.
 */
#include "browser/ListedSubfolders.h"

#include "platform/NativePath.h"

#include <cstdint>
#include <mutex>
#include <sys/stat.h>

namespace {

constexpr std::int64_t kRecentChangeNs = 1'000'000'000;

// Widened to 64 bits before the multiplication, so that the seconds cannot overflow a narrower
// time type.
std::int64_t Nanoseconds(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Memo
{
    std::mutex mutex;
    QString pending;
    QString folder;
    FolderStamp stamp;
    QStringList names;
};

Memo& TheMemo()
{
    static Memo memo;
    return memo;
}

} // namespace

bool FolderStamp::operator==(const FolderStamp& o) const
{
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

// stat follows links, so a link to a folder counts as one. On failure the stamp is left untouched.
bool StampFolder(const QString& folder, FolderStamp& stamp)
{
    struct stat info = {};
    if (folder.isEmpty() || ::stat(platform::EncodePath(folder).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return false;
    stamp = {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
    return true;
}

bool ChangedTooRecently(const FolderStamp& stamp)
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A modification time ahead of the clock gives a negative difference and so counts as recent
    // too.
    return Nanoseconds(now) - Nanoseconds(stamp.modified) < kRecentChangeNs;
}

namespace listed_subfolders {

CListingNotifier& Notifier()
{
    static CListingNotifier notifier;
    return notifier;
}

void Expect(const QString& folder)
{
    // A QObject belongs to the thread that creates it: made here, it belongs to the caller's
    // thread and not to the one that publishes.
    Notifier();
    Memo& memo = TheMemo();
    std::lock_guard lock(memo.mutex);
    memo.pending = folder;
}

bool IsPending(const QString& folder)
{
    Memo& memo = TheMemo();
    std::lock_guard lock(memo.mutex);
    // An empty pending text means that no listing is expected, so an empty folder must not match
    // it.
    return !folder.isEmpty() && memo.pending == folder;
}

void Publish(const QString& folder, const FolderStamp* before, QStringList names)
{
    FolderStamp after;
    const bool trusted = before && StampFolder(folder, after) && after == *before;
    Memo& memo = TheMemo();
    bool expected = false;
    {
        // The lock ends before the signal: a receiver called directly may use Find, which takes
        // this mutex and then already sees the new names.
        std::lock_guard lock(memo.mutex);
        expected = memo.pending == folder;
        if (expected)
            memo.pending.clear();
        if (trusted) {
            memo.folder = folder;
            memo.stamp = *before;
            memo.names = std::move(names);
        } else if (memo.folder == folder) {
            memo.folder.clear();
            memo.names.clear();
        }
    }
    // Queued to the interface thread's receivers.
    if (expected)
        Q_EMIT Notifier().Listed(folder);
}

bool Find(const QString& folder, QStringList& names)
{
    Memo& memo = TheMemo();
    std::unique_lock lock(memo.mutex);
    if (memo.folder != folder)
        return false;
    // Copied so that the stamp can be read without holding up other threads; names is changed only
    // on success.
    const FolderStamp kept = memo.stamp;
    QStringList keptNames = memo.names;
    lock.unlock();
    FolderStamp now;
    if (!StampFolder(folder, now) || !(now == kept))
        return false;
    names = std::move(keptNames);
    return true;
}

} // namespace listed_subfolders
