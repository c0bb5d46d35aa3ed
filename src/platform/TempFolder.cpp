#include "platform/TempFolder.h"

#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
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

QString CreateTempFileIn(const QString& folder, const QString& prefix, const QString& suffix)
{
    if (folder.isEmpty())
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString unique =
            QString::number(QRandomGenerator::global()->generate64(), 36).left(10);
        const QString path = folder + QLatin1Char('/') + prefix + unique + suffix;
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

bool ProcessEnded(long pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int SweepEndedProcessFiles(const QString& suffix)
{
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : FolderEntryNames(folder)) {
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        if (dash <= 0 || !name.endsWith(suffix))
            continue;
        bool ok = false;
        const long pid = name.left(dash).toLong(&ok);
        if (ok && ProcessEnded(pid) && ::unlink(EncodePath(dir.filePath(name)).constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace platform
