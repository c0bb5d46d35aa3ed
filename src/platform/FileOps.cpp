#include "platform/FileOps.h"

#include "platform/FileStamp.h"
#include "platform/NativePath.h"
#include "platform/RegularFile.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochSeconds = 11644473600LL;

FileTime FromTimestamp(const struct statx_timestamp& ts)
{
    const std::int64_t ticks =
        (static_cast<std::int64_t>(ts.tv_sec) + kUnixEpochSeconds) * 10000000LL + ts.tv_nsec / 100;
    return FileTime{ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0};
}

bool StatX(const QString& path, struct statx& st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = EncodePath(path);
    return ::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
}

FileTime CreationOf(const struct statx& st)
{
    return (st.stx_mask & STATX_BTIME) ? FromTimestamp(st.stx_btime) : FromTimestamp(st.stx_mtime);
}

// Copies in's bytes into out; false when a read or write fails.
bool CopyContents(int in, qint64 size, CSafeFile& out)
{
    // In the kernel first; whatever it could not take goes through a buffer.
    qint64 copied = 0;
    if (!out.CopyFrom(in, size, copied))
        return false;
    if (copied == size) {
        char probe = 0;
        ssize_t n = 0;
        do
            n = ::read(in, &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        // The file grew meanwhile: the rest follows the usual way.
        if (!out.Write(QByteArrayView(&probe, 1)))
            return false;
    }
    std::vector<char> buffer(1 << 18);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!out.Write(QByteArrayView(buffer.data(), n)))
            return false;
    }
}

bool SameEntry(const QByteArray& a, const QByteArray& b)
{
    struct stat sa
    {
    }, sb{};
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::mutex g_moveFailureLock;
std::map<QString, int> g_moveFailures;

// True, with errno set, when a test asked moves from or to one of the paths
// to fail.
std::map<QString, std::function<void()>> g_moveActs;

bool MoveFails(const QString& source, const QString& target)
{
    std::function<void()> act;
    {
        const std::lock_guard<std::mutex> hold(g_moveFailureLock);
        for (const QString& path : {source, target}) {
            if (const auto found = g_moveActs.find(path); !act && found != g_moveActs.end()) {
                act = std::move(found->second);
                g_moveActs.erase(found);
            }
        }
    }
    if (act)
        act();
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    if (g_moveFailures.empty())
        return false;
    for (const QString& path : {source, target}) {
        const auto found = g_moveFailures.find(path);
        if (found != g_moveFailures.end()) {
            errno = found->second;
            return true;
        }
    }
    return false;
}

std::map<QString, int> g_deleteFailures;

// True, with errno set, when a test asked the deletes of this source to fail.
bool SourceDeleteFails(const QString& source)
{
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    const auto found = g_deleteFailures.find(source);
    if (found == g_deleteFailures.end())
        return false;
    errno = found->second;
    return true;
}

// What a relative link at source must hold at target to point at the same
// file; false when source is no relative link or keeps its folder.
bool RelinkedDestination(const QString& source, const QString& target, QByteArray* text)
{
    const QByteArray from = EncodePath(source);
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(from.constData(), link.data(), std::size_t(link.size()));
    if (n <= 0 || link.startsWith('/'))
        return false;
    link.truncate(n);
    const QString fromFolder = QFileInfo(source).absolutePath();
    const QString toFolder = QFileInfo(target).absolutePath();
    if (QDir::cleanPath(fromFolder) == QDir::cleanPath(toFolder))
        return false;
    // The file pointed at, with every link on the way resolved, seen from
    // the new folder as the system resolves it; a dangling link keeps
    // pointing at the same place.
    QString pointed = CanonicalPath(source);
    if (pointed.isEmpty()) {
        const QString base = CanonicalPath(fromFolder);
        pointed = QDir::cleanPath((base.isEmpty() ? fromFolder : base) + u'/' + DecodePath(link));
    }
    const QString canonicalTo = CanonicalPath(toFolder);
    *text =
        EncodePath(QDir(canonicalTo.isEmpty() ? toFolder : canonicalTo).relativeFilePath(pointed));
    return true;
}

// Whether the entry at path is a link holding text.
bool IsLinkTo(const QByteArray& path, const QByteArray& text)
{
    QByteArray now(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), now.data(), std::size_t(now.size()));
    return n >= 0 && now.left(n) == text;
}

// Moves a link as a new link at target holding text, then removes the old
// one; the old one stays when anything fails.
bool MoveLink(const QString& source, const QString& target, const QByteArray& text,
              bool replaceExisting)
{
    const QByteArray to = EncodePath(target);
    QByteArray made = to;
    if (replaceExisting)
        made = EncodePath(TempFilePath(QFileInfo(target).absolutePath(), QStringLiteral(".lnk")));
    if (::symlink(text.constData(), made.constData()) != 0)
        return false;
    // The entry the new link replaces stays reachable under a second name
    // until the old link is gone: a failure halfway gives it back.
    struct stat entry
    {
    };
    const bool replaces = replaceExisting && ::lstat(to.constData(), &entry) == 0;
    QByteArray kept;
    if (replaces && !LinkAside(to, &kept))
        kept.clear();
    if (replaceExisting && ::rename(made.constData(), to.constData()) != 0) {
        const int saved = errno;
        ::unlink(made.constData());
        if (!kept.isEmpty())
            ::unlink(kept.constData());
        errno = saved;
        return false;
    }
    if (SourceDeleteFails(source) || ::unlink(EncodePath(source).constData()) != 0) {
        const int saved = errno;
        // The name goes back to what it held: the entry replaced, else
        // nothing (the link made here, while it is still the one made). An
        // entry replaced that cannot take its name back over that link
        // keeps a free name of its own: its temporary one is swept.
        if (!kept.isEmpty()) {
            if (!IsLinkTo(to, text) || WriteStepFails(WriteStep::RenameBack) ||
                ::rename(kept.constData(), to.constData()) != 0)
                KeepUnderFreeName(DecodePath(kept), target);
        } else if (!replaces && IsLinkTo(to, text)) {
            ::unlink(to.constData());
        }
        errno = saved;
        return false;
    }
    if (!kept.isEmpty())
        ::unlink(kept.constData());
    return true;
}

} // namespace

void FailSourceDeletesOf(const QString& path, int error)
{
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    g_deleteFailures[path] = error;
}

void FailMovesInvolving(const QString& path, int error)
{
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    g_moveFailures[path] = error;
}

void ActBeforeMoveInvolving(const QString& path, std::function<void()> act)
{
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    g_moveActs[path] = std::move(act);
}

void ClearMoveFailures()
{
    const std::lock_guard<std::mutex> hold(g_moveFailureLock);
    g_moveActs.clear();
    g_moveFailures.clear();
    g_deleteFailures.clear();
}

FileTime FileTimeFromQDateTime(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const std::int64_t ticks = (time.toMSecsSinceEpoch() + kUnixEpochSeconds * 1000) * 10000;
    return FileTime{ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0};
}

QDateTime FileTimeToQDateTime(FileTime time)
{
    if (time.ticks == 0)
        return {};
    const auto msecs = static_cast<std::int64_t>(time.ticks / 10000) - kUnixEpochSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

bool GetFileAttributesEx(const QString& path, FileAttributeData* data)
{
    struct statx st
    {
    };
    if (!StatX(path, st))
        return false;
    FileAttributeData d;
    if (S_ISDIR(st.stx_mode))
        d.attributes |= kAttributeDirectory;
    if (!(st.stx_mode & S_IWUSR))
        d.attributes |= kAttributeReadOnly;
    if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        d.attributes |= kAttributeHidden;
    if (d.attributes == 0)
        d.attributes = kAttributeNormal;
    d.creationTime = CreationOf(st);
    d.lastAccessTime = FromTimestamp(st.stx_atime);
    d.lastWriteTime = FromTimestamp(st.stx_mtime);
    d.size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    if (data)
        *data = d;
    return true;
}

QDateTime FileCreationTime(const QString& path)
{
    struct statx st
    {
    };
    if (!StatX(path, st))
        return {};
    return FileTimeToQDateTime(CreationOf(st));
}

namespace {

// Opens out (without a name until its commit when anonymous) and copies the
// bytes and the times of in, whose status st is, into it; false when that
// fails. In is closed either way, errno kept.
bool WriteCopy(int in, const struct stat& st, CSafeFile& out, bool anonymous)
{
    const bool ok =
        (anonymous ? out.OpenAnonymous() : out.Open()) && CopyContents(in, st.st_size, out);
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.Handle(), times);
    }
    const int saved = errno;
    ::close(in);
    errno = saved;
    return ok;
}

} // namespace

bool CopyFile(const QString& source, const QString& target, bool failIfExists, bool sync)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    struct stat st
    {
    };
    const int in = OpenRegularFile(source, &st);
    if (in < 0)
        return false;
    // Onto a free name the copy has no name until it is whole, and taking
    // the name fails (EEXIST) should a file hold it by then: no probe first.
    CSafeFile out(target);
    return WriteCopy(in, st, out, failIfExists) && out.Commit(st.st_mode, !failIfExists, sync);
}

bool CopyFileOver(const QString& source, const QString& target, const CFileStamp& expected)
{
    QString path;
    mode_t mode = 0;
    if (source.isEmpty() || !WriteTarget(target, &path, &mode))
        return false;
    struct stat st
    {
    };
    const int in = OpenRegularFile(source, &st);
    if (in < 0)
        return false;
    CSafeFile out(path);
    return WriteCopy(in, st, out, false) && out.CommitOver(mode, expected);
}

namespace {

// The file a move across file systems replaced, set aside under a temporary
// name (kept), takes its name back while that name still holds the move's
// copy, which then goes. Should the name hold another program's file by
// then, or the exchange fail, that file stays and the one set aside gets a
// free name of its own, which no sweep takes.
void PutBackReplaced(const QString& kept, const QString& target, const CFileStamp& copy)
{
    const QByteArray aside = EncodePath(kept);
    const QByteArray to = EncodePath(target);
    if (!WriteStepFails(WriteStep::SwapBack) && CFileStamp::Of(target).IsSameFileAs(copy) &&
        ::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        // The temporary name holds what the name held right before.
        if (!CFileStamp::Of(kept).IsSameFileAs(copy))
            KeepUnderFreeName(kept, target);
        else if (WriteStepFails(WriteStep::Unlink) || ::unlink(aside.constData()) != 0)
            qWarning("Cannot remove %s: %s", aside.constData(), std::strerror(errno));
        return;
    }
    const QString at = KeepUnderFreeName(kept, target);
    qWarning("%s could not take its name back; it is at %s", qPrintable(target), qPrintable(at));
}

// Across file systems a file is copied onto target's file system and takes
// target's name (over the file expected describes only, checked right
// before, when given); the source goes once the copy is on disk.
bool MoveAcross(const QString& source, const QString& target, bool replaceExisting,
                const CFileStamp* expected);

bool MoveFileChecked(const QString& source, const QString& target, bool replaceExisting,
                     MoveSource known, COpenFolders* folders, const CFileStamp* expected)
{
    if (source.isEmpty() || target.isEmpty() || MoveFails(source, target))
        return false;
    // A file about to take an interim name: its folder goes into the journal
    // first, so that a kill before the file gets its name back is put right
    // at the next start.
    // A name the journal does not cover is not made.
    if (IsOwnInterimOrTempName(target.mid(target.lastIndexOf(u'/') + 1)) &&
        !NoteWriteFolder(QFileInfo(target).absolutePath()))
        return false;
    // A link moved to another folder points at the same picture there: a
    // relative link is written anew from its new folder.
    QByteArray relinked;
    if (known != MoveSource::Regular && RelinkedDestination(source, target, &relinked))
        return MoveLink(source, target, relinked, replaceExisting);
    const QByteArray from = EncodePath(source);
    const QByteArray to = EncodePath(target);
    // Onto a free name the rename itself refuses a name that is taken; only
    // then is it worth looking whether both names are one entry.
    if (!replaceExisting &&
        (folders ? folders->RenameNoReplace(from, to) : RenameNoReplace(from, to)))
        return true;
    if (!replaceExisting && errno != EEXIST && errno != EXDEV)
        return false;
    // Only the case changes (or the same entry under another spelling on a
    // case-folding file system): a plain rename.
    if ((replaceExisting || errno == EEXIST) && SameEntry(from, to)) {
        if (source.compare(target, Qt::CaseInsensitive) == 0)
            return ::rename(from.constData(), to.constData()) == 0;
        // Two hard links of one file: rename would keep both names.
        if (!replaceExisting) {
            errno = EEXIST;
            return false;
        }
        return ::unlink(from.constData()) == 0;
    }
    if (!replaceExisting && errno == EEXIST)
        return false;
    // Over the file expected only, checked right before the rename.
    if (expected && !(CFileStamp::Of(target) == *expected)) {
        errno = ESTALE;
        return false;
    }
    const bool renamed = replaceExisting && ::rename(from.constData(), to.constData()) == 0;
    if (renamed)
        return true;
    if (errno != EXDEV)
        return false;
    return MoveAcross(source, target, replaceExisting, expected);
}

bool MoveAcross(const QString& source, const QString& target, bool replaceExisting,
                const CFileStamp* expected)
{
    const QByteArray from = EncodePath(source);
    const QByteArray to = EncodePath(target);
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return false;
    }
    // The target being replaced stays reachable under a temporary name until
    // the source is gone: a source that cannot be deleted (a read-only card)
    // gets the old target back. Where the file system has no hard links (or
    // no exchange) the new copy stays in its place beside the source: one of
    // the two is always there.
    QString kept;
    const quint64 writesBefore = WritesSoFar();
    // The copy is on disk when it has its name; only then may the source go.
    TakeUnsyncedWrite();
    bool copied = false;
    if (expected) {
        // The copy takes the target's place in one exchange right after the
        // check, and what it replaced waits under the copy's temporary name.
        struct stat now
        {
        };
        const int in = OpenRegularFile(source, &now);
        CSafeFile out(target);
        copied = in >= 0 && WriteCopy(in, now, out, false) &&
                 out.CommitOver(now.st_mode, *expected, &kept);
    } else {
        QByteArray aside;
        if (replaceExisting && ::access(to.constData(), F_OK) == 0 && LinkAside(to, &aside))
            kept = DecodePath(aside);
        copied = CopyFile(source, target, !replaceExisting);
        // The second name made here goes again.
        if (!copied && !kept.isEmpty())
            ::unlink(aside.constData());
    }
    if (!copied)
        return false;
    // The copy goes again: the target it replaced takes its name back, or
    // the copy's name goes, only while it still holds the copy made here.
    const auto takeBack = [&](int error) {
        const CFileStamp copy = WrittenStamp(target, writesBefore);
        if (!kept.isEmpty())
            PutBackReplaced(kept, target, copy);
        else if (!replaceExisting && copy.exists && CFileStamp::Of(target) == copy)
            ::unlink(to.constData());
        SyncFolder(QFileInfo(target).absolutePath());
        errno = error;
        return false;
    };
    // A copy whose name may not be on disk cannot stand for the source.
    if (TakeUnsyncedWrite())
        return takeBack(EIO);
    // The copy must hold every byte of the source before the source goes.
    struct stat copiedStat
    {
    };
    if (::stat(to.constData(), &copiedStat) != 0 || copiedStat.st_size != st.st_size)
        return takeBack(EIO);
    // The copy took a while: the source goes only while it is the file copied.
    if (!(CFileStamp::Of(source) == CFileStamp::FromStat(st)))
        return takeBack(ESTALE);
    if (SourceDeleteFails(source) || ::unlink(from.constData()) != 0)
        return takeBack(errno);
    // What the copy replaced goes; left, it keeps a temporary name the sweep removes.
    if (!kept.isEmpty() && ::unlink(EncodePath(kept).constData()) != 0)
        qWarning("Cannot remove %s: %s", qPrintable(kept), std::strerror(errno));
    SyncFolder(QFileInfo(source).absolutePath());
    return true;
}

} // namespace

bool MoveFile(const QString& source, const QString& target, bool replaceExisting, MoveSource known,
              COpenFolders* folders)
{
    return MoveFileChecked(source, target, replaceExisting, known, folders, nullptr);
}

bool MoveFileOver(const QString& source, const QString& target, const CFileStamp& expected)
{
    return MoveFileChecked(source, target, true, MoveSource::Any, nullptr, &expected);
}

bool MakeWritable(const QString& path)
{
    const QByteArray native = EncodePath(path);
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return false;
    if (st.st_mode & S_IWUSR)
        return true;
    return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

namespace {

// name as written when it exists, else the first entry in name order that
// same takes for it.
QString FindEntry(const QString& folder, const QString& name,
                  bool (*same)(const QString& entry, const QString& name))
{
    if (name.isEmpty())
        return {};
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (PathExists(QDir(dir).filePath(name)))
        return name;
    QStringList entries = FolderEntryNames(dir);
    std::sort(entries.begin(), entries.end());
    for (const QString& entry : entries) {
        if (same(entry, name))
            return entry;
    }
    return {};
}

} // namespace

bool SameNameExtNoCase(const QString& entry, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return entry == name;
    return entry.size() == name.size() && entry.lastIndexOf(u'.') == dot &&
           QStringView(entry).left(dot) == QStringView(name).left(dot) &&
           QStringView(entry).mid(dot).compare(QStringView(name).mid(dot), Qt::CaseInsensitive) ==
               0;
}

QString FindNameExtNoCase(const QString& folder, const QString& name)
{
    return FindEntry(folder, name, SameNameExtNoCase);
}

QString FindPathExtNoCase(const QString& path)
{
    const QFileInfo info(path);
    const QString found = FindNameExtNoCase(info.path(), info.fileName());
    if (found.isEmpty())
        return {};
    return QDir(info.path()).filePath(found);
}

} // namespace platform
