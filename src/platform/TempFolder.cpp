#include "platform/TempFolder.h"

#include "platform/NativePath.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder we made ourselves, owned by us and closed to others.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

QString MakePrivateFolder()
{
    const QString base = QDir::tempPath();
    const QString path = base + QStringLiteral("/orvanta-") + QString::number(::getuid());
    const QByteArray native = EncodePath(path);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateFolder(native))
            return path;
    }
    // Someone else holds the usual name: take a fresh random one instead.
    QByteArray templ = EncodePath(base + QStringLiteral("/orvanta-XXXXXX"));
    if (::mkdtemp(templ.data()))
        return DecodePath(templ);
    return {};
}

} // namespace

QString PrivateTempFolder()
{
    static std::mutex mutex;
    static QString folder;
    static QString madeFor;
    std::lock_guard lock(mutex);
    // Tests move TMPDIR between runs; follow it.
    const QString base = QDir::tempPath();
    if (folder.isEmpty() || madeFor != base || !QFile::exists(folder)) {
        folder = MakePrivateFolder();
        madeFor = base;
    }
    return folder;
}

namespace {

QString UniquePart()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36).left(10);
}

// Creates the file that name() names, exclusively; tries new names while one exists.
template <typename Name> QString CreateExclusive(const QString& folder, const Name& name)
{
    if (folder.isEmpty())
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = name();
        const QByteArray native = EncodePath(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

QString CreateTempFileIn(const QString& folder, const QString& prefix, const QString& suffix)
{
    return CreateExclusive(folder, [&]() -> QString {
        return folder + QLatin1Char('/') + prefix + UniquePart() + suffix;
    });
}

QString OwnedTempName(const QString& folder, const QString& prefix, const QString& suffix)
{
    return folder + QLatin1Char('/') + prefix + QString::number(::getpid()) + QLatin1Char('-') +
           UniquePart() + suffix;
}

QString CreateOwnedTempFileIn(const QString& folder, const QString& prefix, const QString& suffix)
{
    return CreateExclusive(folder, [&] { return OwnedTempName(folder, prefix, suffix); });
}

pid_t OwnerOfTempName(const QString& name, const QString& prefix, const QString& suffix)
{
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return 0;
    const qsizetype dash = name.indexOf(QLatin1Char('-'), prefix.size());
    if (dash <= prefix.size() || dash + 1 >= name.size() - suffix.size())
        return 0;
    bool ok = false;
    const long pid = name.mid(prefix.size(), dash - prefix.size()).toLong(&ok);
    return ok && pid > 0 ? pid_t(pid) : 0;
}

int SweepEndedProcessFiles(const QString& folder, const QString& prefix, const QString& suffix)
{
    int removed = 0;
    for (const QString& name : FolderEntryNames(folder)) {
        const pid_t pid = OwnerOfTempName(name, prefix, suffix);
        if (pid == 0 || pid == ::getpid())
            continue;
        if (ProcessEnded(pid) &&
            ::unlink(EncodePath(folder + QLatin1Char('/') + name).constData()) == 0)
            ++removed;
    }
    return removed;
}

QString CreateTempFile(const QString& prefix, const QString& suffix)
{
    return CreateTempFileIn(PrivateTempFolder(), prefix, suffix);
}

int SweepTempFiles(const QString& pattern)
{
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return 0;
    QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (dir.remove(name))
            ++removed;
    }
    return removed;
}

QString ProcessTempPrefix()
{
    return QString::number(::getpid()) + QLatin1Char('-');
}

namespace {

// The fields of a process's stat line after the command's closing bracket
// (which may itself hold blanks and brackets): the state first; empty when
// no such process is seen.
QList<QByteArray> StatFields(const QString& path)
{
    const int fd = ::open(EncodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const QByteArray stat(buffer, int(std::max<ssize_t>(n, 0)));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return {};
    return stat.mid(close + 2).split(' ');
}

QList<QByteArray> StatFields(long pid)
{
    return StatFields(QStringLiteral("/proc/%1/stat").arg(pid));
}

// Whether a stat line's state is a thread's end.
bool Ended(const QList<QByteArray>& statFields)
{
    return !statFields.isEmpty() && (statFields[0] == "Z" || statFields[0] == "X");
}

// Whether a thread of the process has not ended (its main thread aside,
// which has).
bool ThreadsRemain(long pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& id : FolderEntryNames(tasks)) {
        bool ok = false;
        const long thread = id.toLong(&ok);
        if (!ok || thread == pid)
            continue;
        // A thread gone between the listing and the look has ended.
        const QList<QByteArray> fields = StatFields(QStringLiteral("%1/%2/stat").arg(tasks, id));
        if (!fields.isEmpty() && !Ended(fields))
            return true;
    }
    return false;
}

} // namespace

bool ProcessEnded(long pid, int waitMs)
{
    if (pid <= 0)
        return false;
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::kill(pid_t(pid), 0) != 0)
            return errno == ESRCH;
        // The main thread's state stands for the process's: while it runs,
        // the process runs.
        if (!Ended(StatFields(pid)))
            return false;
        // A zombie has ended once the last of its threads has: only its
        // parent has not taken note of it yet.
        if (!ThreadsRemain(pid))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

bool RemoveLeftoverEmptyLock(const QString& lockPath)
{
    const QByteArray native = EncodePath(lockPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    constexpr qint64 kHolderWritesWithinMs = 2000;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // An empty lock made a moment ago may be a live holder's that has not
    // written its id yet, or a killed one's: the start right after a kill
    // waits out the moment (Qt would wait for the stale time) and looks again.
    const auto ageMs = [&] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return qint64(now.tv_sec - opened.st_mtim.tv_sec) * 1000 +
               (now.tv_nsec - opened.st_mtim.tv_nsec) / 1000000;
    };
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0) {
        const qint64 age = ageMs();
        if (age < kHolderWritesWithinMs) {
            // A little past it, so that the look after it finds the moment over.
            constexpr qint64 kPast = 50;
            QThread::msleep(std::clamp<qint64>(kHolderWritesWithinMs - age + kPast, 0,
                                               kHolderWritesWithinMs + kPast));
            ::fstat(fd, &opened);
        }
    }
    // Under the lock no holder can be writing its id, and no other process
    // can take the file for stale and make a new one meanwhile; the name must
    // still be the file looked at.
    const bool removed = S_ISREG(opened.st_mode) && opened.st_size == 0 &&
                         ageMs() >= kHolderWritesWithinMs && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::lstat(native.constData(), &named) == 0 &&
                         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                         ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

qint64 ProcessStartTicks(long pid)
{
    // Field 22 of the line; field 3 (the state) is the first after the bracket.
    const QList<QByteArray> fields = pid > 0 ? StatFields(pid) : QList<QByteArray>();
    bool ok = false;
    const qint64 ticks = fields.size() >= 20 ? fields[19].toLongLong(&ok) : -1;
    return ok ? ticks : -1;
}

int SweepEndedProcessFiles(const QString& suffix)
{
    return SweepEndedProcessFiles(PrivateTempFolder(), QString(), suffix);
}

namespace {

// The process named in a name of the private folder: after a prefix without
// digits, the digits of the id and a "-"; 0 when the name is not of that form.
pid_t MakerOfPrivateName(const QString& name)
{
    qsizetype start = 0;
    while (start < name.size() && !name[start].isDigit())
        ++start;
    const qsizetype dash = name.indexOf(u'-', start);
    if (start == name.size() || dash <= start || dash - start > 10)
        return 0;
    bool ok = false;
    const long pid = name.mid(start, dash - start).toLong(&ok);
    // A longer number is a time stamp, not a process id.
    return ok && pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

// Removes a file, or a folder with everything in it; true when it is gone.
bool RemoveEntry(const QByteArray& path)
{
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                RemoveEntry(path + '/' + name);
        }
        ::closedir(dir);
    }
    return ::rmdir(path.constData()) == 0;
}

} // namespace

int SweepPrivateTempFolder()
{
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    for (const QString& name : FolderEntryNames(folder)) {
        const pid_t pid = MakerOfPrivateName(name);
        if (pid == 0 || pid == ::getpid() || !ProcessEnded(pid))
            continue;
        if (RemoveEntry(EncodePath(folder + u'/' + name)))
            ++removed;
    }
    return removed;
}

} // namespace platform
