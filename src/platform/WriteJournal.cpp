#include "platform/WriteJournal.h"

#include "platform/DesktopFiles.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <vector>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray kHeader = "orvanta-write-journal 1";
const QString kJournalSuffix = QStringLiteral(".journal");
const QString kTitlesSuffix = QStringLiteral(".titles");
const QString kMovesSuffix = QStringLiteral(".moves");
const QString kLockSuffix = QStringLiteral(".lock");
const QByteArray kPidKey = "pid ";
const QByteArray kFolderKey = "folder ";
const QByteArray kTitleKey = "title ";
const QByteArray kMoveKey = "move ";
const QByteArray kLandedKey = "landed ";
const QByteArray kGoneKey = "gone ";
const QByteArray kPathKeep = "/";
// A journal names a few folders; anything far larger is not one of ours.
constexpr qint64 kMaxJournalBytes = 1 << 20;
// Two lines for each picture renamed in this process's runs; a line for
// each file moved.
constexpr qint64 kMaxTitlesBytes = 64 << 20;

// A journalled folder: its path, and its device and inode when the line
// gave them, by which it is found again should it be renamed before the
// next start.
struct JournalFolder
{
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
};

// What one journal says; valid is false when it names no process.
struct JournalEntry
{
    bool valid = false;
    pid_t pid = 0;
    // When its process started, as the file's name gives it; 0 when unknown.
    qint64 startTicks = 0;
    std::vector<JournalFolder> folders; // absolute paths only, each once
};

// The whole of a small file of /proc or of the journal folder, up to limit
// bytes (a longer one is read that far); empty when it cannot be read.
QByteArray ReadSmallFile(const QByteArray& path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n =
            ::read(fd, buffer, std::size_t(std::min<qint64>(sizeof buffer, limit - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// This process's journal file, without its ending: its writer id and its
// start time.
QString OwnJournalStem(const QString& journals, pid_t id)
{
    return journals +
           QStringLiteral("/%1-%2").arg(id).arg(std::max<qint64>(ProcessStartTicks(::getpid()), 0));
}

QByteArray LockPathOf(const QString& journals, pid_t writer)
{
    return EncodePath(journals + u'/' + QString::number(writer) + kLockSuffix);
}

// The whole file's write lock, held by this open file (another handle's
// close in this process does not drop it); the system drops it when the
// last handle closes, at the process's end whatever its namespace.
bool TakeLock(int fd)
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsLocked(int fd)
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// An ended writer's lock, held while its journal is put right, so that a
// second start meanwhile takes the writer for a running one and waits.
class CEndedWriter
{
public:
    CEndedWriter(const QString& journals, pid_t writer) : m_path(LockPathOf(journals, writer))
    {
        m_fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // No lock file: a writer whose journal was put right, or never had one.
        m_ended = m_fd >= 0 ? TakeLock(m_fd) : errno == ENOENT;
    }
    ~CEndedWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CEndedWriter(const CEndedWriter&) = delete;
    CEndedWriter& operator=(const CEndedWriter&) = delete;

    bool Ended() const { return m_ended; }
    // The lock file goes with the last of its writer's journal, held till then.
    void Forget()
    {
        if (m_ended && m_fd >= 0)
            ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_ended = false;
};

std::atomic<quint64> g_journalFailures{0};

QByteArray Encoded(const QString& text)
{
    return EncodePath(text).toPercentEncoding(kPathKeep);
}

// Appends text as Encoded gives it. A run notes every file it moves, and
// most paths hold only characters that stand for themselves: those are
// copied in place, without the two strings Encoded makes on the way.
void AppendEncoded(QByteArray& out, const QString& text)
{
    // What toPercentEncoding keeps: the unreserved characters and kPathKeep.
    const auto plain = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u'_' || c == u'~' ||
               (c < 0x80 && kPathKeep.contains(char(c)));
    };
    const QStringView view(text);
    if (!std::all_of(view.utf16(), view.utf16() + view.size(), plain)) {
        out += Encoded(text);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + view.size());
    std::copy(view.utf16(), view.utf16() + view.size(), out.data() + at);
}

void AppendNumber(QByteArray& out, quint64 number)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end - digits);
}

QString Decoded(const QByteArray& text)
{
    return DecodePath(QByteArray::fromPercentEncoding(text));
}

QByteArray JournalBytes(const JournalEntry& entry)
{
    QByteArray bytes = kHeader + '\n';
    bytes += kPidKey + QByteArray::number(entry.pid) + '\n';
    for (const JournalFolder& folder : entry.folders)
        bytes += kFolderKey + Encoded(folder.path) + ' ' +
                 QByteArray::number(quint64(folder.device)) + ' ' +
                 QByteArray::number(quint64(folder.inode)) + '\n';
    return bytes;
}

// The leading decimal digits of text as a process id; 0 when there are
// none or they cannot be one.
pid_t PidOf(const QByteArray& text)
{
    qsizetype end = 0;
    while (end < text.size() && end < 10 && text[end] >= '0' && text[end] <= '9')
        ++end;
    bool ok = false;
    const long pid = text.left(end).toLong(&ok);
    return ok && pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

// Reads a journal as far as it goes: a line that cannot be read is passed
// over, and the process id comes from the file's name when the text has none.
JournalEntry ParseJournal(const QByteArray& bytes, const QString& fileName)
{
    JournalEntry entry;
    QSet<QString> seen;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith(kPidKey)) {
            entry.pid = PidOf(line.mid(kPidKey.size()));
        } else if (line.startsWith(kFolderKey)) {
            // The path's blanks are encoded: blanks part it from the device and inode.
            const QList<QByteArray> parts = line.mid(kFolderKey.size()).split(' ');
            JournalFolder folder{Decoded(parts[0])};
            if (parts.size() == 3) {
                folder.device = dev_t(parts[1].toULongLong());
                folder.inode = ino_t(parts[2].toULongLong());
            }
            if (folder.path.startsWith(u'/') && !seen.contains(folder.path)) {
                seen.insert(folder.path);
                entry.folders.push_back(folder);
            }
        }
    }
    if (entry.pid == 0)
        entry.pid = PidOf(fileName.toLatin1());
    // "<pid>-<start>.journal"
    const qsizetype dash = fileName.indexOf(u'-');
    const qsizetype dot = fileName.indexOf(u'.');
    if (dash > 0 && dot > dash)
        entry.startTicks = std::max<qint64>(fileName.mid(dash + 1, dot - dash - 1).toLongLong(), 0);
    entry.valid = entry.pid > 0;
    return entry;
}

// The titles file: interim title -> the title its files are to have (empty:
// they are to go) and the files that were to take or leave it, the last
// line for a title winning. A line cut short by the kill is passed over,
// and so is a title that would take a file out of its folder.
QHash<QString, InterimNote> ParseTitles(const QByteArray& bytes)
{
    QHash<QString, InterimNote> titles;
    const QList<QByteArray> lines = bytes.split('\n');
    // The text after the last line break is a line the kill cut short.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // A title noted empty: the files of the interim title are to go.
        if (line.startsWith(kGoneKey) && line.size() > kGoneKey.size()) {
            titles.insert(Decoded(line.mid(kGoneKey.size())), InterimNote{});
            continue;
        }
        if (!line.startsWith(kTitleKey))
            continue;
        QList<QByteArray> parts = line.mid(kTitleKey.size()).split(' ');
        InterimNote note;
        while (parts.size() > 2 && parts.back().startsWith('@')) {
            const QList<QByteArray> id = parts.takeLast().mid(1).split(':');
            if (id.size() == 2)
                note.files.push_back({id[0].toULongLong(), id[1].toULongLong()});
        }
        if (parts.size() == 3 && parts[2].startsWith('/'))
            note.folder = Decoded(parts.takeLast());
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        note.title = Decoded(parts[1]);
        if (!note.title.contains(u'/'))
            titles.insert(Decoded(parts[0]), note);
    }
    return titles;
}

// The moves file: each unit's files, the picture first, by the unit's
// number, in the order written. A line cut short by the kill is passed over
// (a unit's lines are written at once: a unit is there whole or not at all).
std::map<quint64, std::vector<UnitMove>> ParseMoves(const QByteArray& bytes)
{
    std::map<quint64, std::vector<UnitMove>> units;
    QSet<quint64> landed;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(kLandedKey))
            landed.insert(lines[i].mid(kLandedKey.size()).toULongLong());
        if (!lines[i].startsWith(kMoveKey))
            continue;
        QList<QByteArray> parts = lines[i].mid(kMoveKey.size()).split(' ');
        // The file's identity comes last, after an "@" (a path starts with "/").
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        if (parts.size() > 4 && parts.back().startsWith('@')) {
            const QList<QByteArray> id = parts.takeLast().mid(1).split(':');
            if (id.size() == 2 || id.size() == 4) {
                device = id[0].toULongLong();
                inode = id[1].toULongLong();
            }
            if (id.size() == 4) {
                size = id[2].toLongLong();
                mtimeNs = id[3].toLongLong();
            }
        }
        bool ok = false;
        const quint64 unit = parts.size() == 4 || parts.size() == 5 ? parts[0].toULongLong(&ok) : 0;
        if (!ok)
            continue;
        UnitMove step{Decoded(parts[2]),
                      Decoded(parts[3]),
                      parts[1] == "r",
                      parts[1] == "c",
                      parts.size() == 5 ? Decoded(parts[4]) : QString(),
                      device,
                      inode,
                      false,
                      size,
                      mtimeNs};
        if (step.from.startsWith(u'/') && step.to.startsWith(u'/') &&
            (step.kept.isEmpty() || step.kept.startsWith(u'/')))
            units[unit].push_back(step);
    }
    for (const quint64 unit : landed)
        units.erase(unit);
    return units;
}

bool Exists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(EncodePath(path).constData(), &st) == 0;
}

// Whether two files hold the same bytes (a copy across file systems whose
// source was not deleted yet).
bool SameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// Syncs a folder's entries to disk (SyncFolder's own, which a test may make
// fail for the write it watches, is left to that write).
bool SyncDirectory(const QString& folder)
{
    const int fd = ::open(EncodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Writes the journal through a temporary file beside it, synced, renamed
// into place and the folder synced: on disk before anything it names is
// changed. The temporary name is of the kind a sweep removes.
bool WriteJournalFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = path.left(path.lastIndexOf(u'/'));
    const QByteArray temp = EncodePath(OwnedTempName(folder, QStringLiteral(".~ov"), ".tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* data = bytes.constData();
    auto left = std::size_t(bytes.size());
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            data += n;
            left -= std::size_t(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), EncodePath(path).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    return SyncDirectory(folder);
}

bool SameValue(const char* value, const std::optional<std::string>& kept)
{
    return value ? kept && *kept == value : !kept;
}

// hint: a folder being read, which may be one the journal names, moved far.
int RecoverJournal(const QString& path, const JournalEntry& entry, WriteRecovery& recovery,
                   const QString& hint = {});

// This process's journal: the folders it noted, and the files they and the
// interim titles are in. A normal end of the process removes the files (Remove); a
// kill leaves them.
class COwnJournal
{
public:
    bool Note(const QString& folder)
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        return NoteFolder(folder);
    }

    bool NoteTitle(const QString& interimTitle, const QString& title, const QByteArray& id)
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        const QByteArray line =
            title.isEmpty()
                ? QByteArray(kGoneKey + Encoded(interimTitle) + '\n')
                : QByteArray(kTitleKey + Encoded(interimTitle) + ' ' + Encoded(title) + id + '\n');
        return AppendTo(m_titles, kTitlesSuffix, line);
    }

    // The unit's lines, after the landed notes still to be written, with
    // the folders of its picture noted first.
    bool NoteMove(const QString& fromFolder, const QString& toFolder,
                  const std::vector<UnitMove>& steps, quint64* number)
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        if (!NoteFolder(fromFolder) || !NoteFolder(toFolder))
            return false;
        ++m_units;
        if (number)
            *number = m_units;
        // One allocation for the unit's lines: its paths, their keys and
        // identities (percent signs make a few paths longer).
        qsizetype size = m_landed.size();
        for (const UnitMove& step : steps)
            size += step.from.size() + step.to.size() + step.kept.size() + 64;
        QByteArray lines;
        lines.reserve(size);
        lines += m_landed;
        for (const UnitMove& step : steps) {
            lines += kMoveKey;
            AppendNumber(lines, m_units);
            lines += step.copy ? " c " : step.replace ? " r " : " k ";
            AppendEncoded(lines, step.from);
            lines += ' ';
            AppendEncoded(lines, step.to);
            if (!step.kept.isEmpty()) {
                lines += ' ';
                AppendEncoded(lines, step.kept);
            }
            if (step.inode != 0) {
                lines += " @";
                AppendNumber(lines, step.device);
                lines += ':';
                AppendNumber(lines, step.inode);
                if (step.size >= 0) {
                    lines += ':';
                    AppendNumber(lines, quint64(step.size));
                    lines += ':';
                    lines += QByteArray::number(step.mtimeNs);
                }
            }
            lines += '\n';
        }
        if (!AppendTo(m_moves, kMovesSuffix, lines))
            return false;
        m_landed.clear();
        m_open.insert(m_units);
        return true;
    }

    void NoteLanded(quint64 unit, bool later)
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        m_landed += kLandedKey;
        AppendNumber(m_landed, unit);
        m_landed += '\n';
        m_open.erase(unit);
        if (!later)
            WriteLanded();
    }

    void WriteLandedNotes()
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        WriteLanded();
    }

    // This process's journal file, or empty before its first note.
    QString Path()
    {
        const std::lock_guard lock(m_mutex);
        return m_entry.folders.empty() ? QString() : m_stem + kJournalSuffix;
    }

    pid_t Id()
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        if (m_id == 0)
            TakeId();
        return m_id;
    }

    pid_t IdIfTaken()
    {
        const std::lock_guard lock(m_mutex);
        return m_id;
    }

    // At the process's normal end: the files go once everything they name is
    // put right (a unit left open, an interim name left by a run that could
    // not write its journal any more is put right now); else they stay, and
    // the lock goes with the process, for the next start to finish.
    void End()
    {
        std::unique_lock lock(m_mutex);
        WriteLanded();
        if (!m_entry.folders.empty() && (!m_open.empty() || HasInterimNames())) {
            const QString path = m_stem + kJournalSuffix;
            JournalEntry entry = m_entry;
            entry.pid = m_id;
            lock.unlock();
            WriteRecovery recovery;
            const int left = RecoverJournal(path, entry, recovery);
            lock.lock();
            if (left > 0) {
                // The journal stays; the lock goes now, as it would with the process.
                CloseFiles();
                if (m_lockFd >= 0)
                    ::close(m_lockFd);
                m_lockFd = -1;
                m_id = 0;
                m_stem.clear();
                m_entry.folders.clear();
                m_open.clear();
                m_landed.clear();
                m_journals.clear();
                return;
            }
        }
        Remove();
        ReleaseId();
        m_landed.clear();
        m_open.clear();
        m_journals.clear();
    }

private:
    bool NoteFolder(const QString& folder)
    {
        if (std::any_of(m_entry.folders.begin(), m_entry.folders.end(),
                        [&](const JournalFolder& noted) { return noted.path == folder; }))
            return true;
        struct stat st
        {
        };
        if (::stat(EncodePath(folder).constData(), &st) != 0 || !MakeJournalFolder())
            return false;
        if (m_id == 0)
            TakeId();
        m_entry.pid = m_id;
        m_entry.folders.push_back({folder, st.st_dev, st.st_ino});
        if (!WriteJournalFile(m_stem + kJournalSuffix, JournalBytes(m_entry))) {
            m_entry.folders.pop_back();
            ++g_journalFailures;
            return false;
        }
        return true;
    }

    void WriteLanded()
    {
        if (!m_landed.isEmpty() && AppendTo(m_moves, kMovesSuffix, m_landed))
            m_landed.clear();
    }

    // Whether a run of this process left a file under an interim name.
    bool HasInterimNames() const
    {
        return std::any_of(
            m_entry.folders.begin(), m_entry.folders.end(),
            [&](const JournalFolder& folder) { return InterimFileCount(folder.path, m_id) > 0; });
    }

    // A writer id of this process's own, its lock taken on a file that gets
    // the id's name only once it is locked: no other process ever sees that
    // name unlocked while this one runs. The process id, unless a writer of
    // that number (in another process-id namespace, or ended with its journal
    // left) holds it; else a number above any process id.
    void TakeId()
    {
        m_id = ::getpid();
        m_stem = OwnJournalStem(m_journals, m_id);
        if (!MakeJournalFolder())
            return;
        const QString own = QString::number(m_id) + u'-';
        const QStringList names = FolderEntryNames(m_journals);
        const bool pidFree = std::none_of(
            names.begin(), names.end(), [&](const QString& name) { return name.startsWith(own); });
        // A start that sweeps the folder may take the file away before it is
        // locked: it is made anew then.
        for (int made = 0; made < 3 && m_lockFd < 0; ++made) {
            const QByteArray temp =
                EncodePath(OwnedTempName(m_journals, QStringLiteral(".~lock"), kLockSuffix));
            const int fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            for (int attempt = 0; attempt < 100 && TakeLock(fd); ++attempt) {
                const pid_t id = attempt == 0 && pidFree
                                     ? ::getpid()
                                     : pid_t(QRandomGenerator::global()->bounded(kFirstWriterNumber,
                                                                                 0x7fffffff));
                if (::link(temp.constData(), LockPathOf(m_journals, id).constData()) == 0) {
                    m_id = id;
                    m_lockFd = fd;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
            ::unlink(temp.constData());
            if (m_lockFd < 0)
                ::close(fd);
        }
        m_stem = OwnJournalStem(m_journals, m_id);
        SyncDirectory(m_journals);
    }

    // The lock file goes with the journal, and the lock with it.
    void ReleaseId()
    {
        if (m_lockFd >= 0) {
            ::unlink(LockPathOf(m_journals, m_id).constData());
            ::close(m_lockFd);
        }
        m_lockFd = -1;
        m_id = 0;
    }

    void CloseFiles()
    {
        for (int* fd : {&m_titles, &m_moves}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    // The journal folder follows $XDG_STATE_HOME (a test moves it): in a new
    // one the files of the old one go and the notes start anew.
    void Follow()
    {
        // Noted for every unit a run moves: the variables the folder is made
        // of are compared as they stand before the path is made again.
        const char* state = std::getenv("XDG_STATE_HOME");
        const char* home = std::getenv("HOME");
        if (!m_journals.isEmpty() && SameValue(state, m_stateHome) && SameValue(home, m_home))
            return;
        m_stateHome = state ? std::optional<std::string>(state) : std::nullopt;
        m_home = home ? std::optional<std::string>(home) : std::nullopt;
        const QString journals = WriteJournalFolder();
        if (journals == m_journals)
            return;
        Remove();
        ReleaseId();
        m_landed.clear();
        m_open.clear();
        m_journals = journals;
        m_entry = JournalEntry{true, ::getpid(), 0, {}};
    }

    // Appends to this process's file of that ending, opened at its first line.
    bool AppendTo(int& fd, const QString& suffix, const QByteArray& lines)
    {
        if (m_id == 0)
            TakeId();
        if (fd < 0 && MakeJournalFolder())
            fd = ::open(EncodePath(m_stem + suffix).constData(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0 && AppendWhole(fd, lines))
            return true;
        ++g_journalFailures;
        return false;
    }

    // One write, so that a kill leaves the lines whole or not at all.
    static bool AppendWhole(int fd, const QByteArray& lines)
    {
        if (WriteStepFails(WriteStep::Journal))
            return false;
        ssize_t n = 0;
        do
            n = ::write(fd, lines.constData(), std::size_t(lines.size()));
        while (n < 0 && errno == EINTR);
        if (n == lines.size())
            return true;
        // Lines written in part (a full disk) would join the next ones: they are taken back.
        if (n > 0 && ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - n) != 0)
            return false;
        if (n >= 0)
            errno = ENOSPC;
        return false;
    }

    void Remove()
    {
        CloseFiles();
        if (m_stem.isEmpty())
            return;
        ::unlink(EncodePath(m_stem + kJournalSuffix).constData());
        ::unlink(EncodePath(m_stem + kTitlesSuffix).constData());
        ::unlink(EncodePath(m_stem + kMovesSuffix).constData());
    }

    bool MakeJournalFolder()
    {
        if (IsFolder(m_journals))
            return true;
        if (!MakePath(m_journals))
            return false;
        ::chmod(EncodePath(m_journals).constData(), 0700);
        // The new folder's own name reaches the disk with the journal.
        return SyncDirectory(m_journals.left(m_journals.lastIndexOf(u'/')));
    }

    std::mutex m_mutex;
    QString m_journals;
    QString m_stem;
    JournalEntry m_entry;
    int m_titles = -1;
    int m_moves = -1;
    quint64 m_units = 0;
    // The units noted and not yet landed.
    std::set<quint64> m_open;
    pid_t m_id = 0;
    int m_lockFd = -1;
    // Landed notes of a run that went on at once with its next unit.
    QByteArray m_landed;
    // The environment the journal folder was made from.
    std::optional<std::string> m_stateHome;
    std::optional<std::string> m_home;
};

// Never destroyed: a write at the end of the process, after the static
// objects have begun to go, still finds it. The files go at a normal exit.
COwnJournal& OwnJournal()
{
    static COwnJournal* const journal = [] {
        auto* made = new COwnJournal;
        std::atexit([] { OwnJournal().End(); });
        return made;
    }();
    return *journal;
}

bool IsRegularFile(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder a journal line names: its path while that is the folder
// journalled (or the line gave no inode), else the folder of that device and
// inode near it (renamed or moved within the folder above it, or the one
// above that); empty when it is nowhere to be found.
QString LocateFolder(const JournalFolder& noted, const QString& hint = {})
{
    const auto sameFolder = [&](const QString& path) {
        struct stat st
        {
        };
        return ::stat(EncodePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_dev == noted.device && st.st_ino == noted.inode;
    };
    if (IsFolder(noted.path) && (noted.inode == 0 || sameFolder(noted.path)))
        return noted.path;
    if (noted.inode == 0)
        return {};
    // A folder being read, wherever it went.
    if (!hint.isEmpty() && sameFolder(hint))
        return hint;
    // A bounded look, breadth first, from the nearest folder above that is still there.
    QString base = noted.path;
    for (int up = 0; up < 2 && base.lastIndexOf(u'/') > 0; ++up) {
        base = base.left(base.lastIndexOf(u'/'));
        if (IsFolder(base))
            break;
    }
    QStringList level{base};
    int looked = 0;
    for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
        QStringList next;
        for (const QString& folder : level) {
            for (const QString& name : FolderEntryNames(folder)) {
                const QString path =
                    folder == u'/' ? QString(u'/' + name) : QString(folder + u'/' + name);
                if (++looked > 20000)
                    return {};
                if (sameFolder(path))
                    return path;
                if (IsFolder(path))
                    next << path;
            }
        }
        level = next;
    }
    return {};
}

// Where the folders a journal names are now (renamed or moved since, found
// by their device and inode), each looked for once: the files of its units
// are looked for there.
class CFoldersNow
{
public:
    CFoldersNow(const std::vector<JournalFolder>& folders, const QString& hint)
        : m_folders(folders), m_hint(hint)
    {}

    // The path of the file at path once its folder, or the folder its "PS"
    // folder of copies is in, is looked for where it is now; empty when that
    // folder is nowhere to be found. A folder the journal does not name
    // stays as it is.
    QString Of(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash);
        QString now = FolderNow(folder);
        if (now == folder && folder.endsWith(QLatin1String("/PS"))) {
            const QString above = FolderNow(folder.chopped(3));
            now = above.isEmpty() ? QString() : QString(above + QLatin1String("/PS"));
        }
        return now.isEmpty() ? QString() : QString(now + path.mid(slash));
    }

private:
    QString FolderNow(const QString& folder)
    {
        const auto known = m_now.constFind(folder);
        if (known != m_now.constEnd())
            return *known;
        QString now = folder;
        for (const JournalFolder& noted : m_folders)
            if (noted.path == folder)
                now = LocateFolder(noted, m_hint);
        m_now.insert(folder, now);
        return now;
    }

    const std::vector<JournalFolder>& m_folders;
    QString m_hint;
    QHash<QString, QString> m_now;
};

// The file at path (a link as itself), when there is one.
std::optional<struct stat> StatOf(const QString& path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::lstat(EncodePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// One file of a unit, where it is now.
struct StepNow
{
    QString from; // its place before the move, in its folder as it is now
    QString to;   // its place after it
    bool atFrom = false;
    // Both: copied across file systems, the source not yet deleted.
    bool atTo = false;
    // A file at its new place that is not the one noted (another program's).
    bool stranger = false;
};

// Looks for a file of a plain move: at its old place when that holds the
// file noted; at its new place when that holds it under the same identity
// (a rename on one file system), or, moved across file systems where it is
// a copy, when the source is gone (it goes only once the copy is whole) or
// still there with the same bytes. A file of another identity under one of
// its names is another program's.
StepNow FindStep(const UnitMove& step, CFoldersNow& folders)
{
    StepNow now{folders.Of(step.from), folders.Of(step.to)};
    const auto isNoted = [&](const std::optional<struct stat>& st) {
        return st && (step.inode == 0 ||
                      (quint64(st->st_dev) == step.device && quint64(st->st_ino) == step.inode));
    };
    // A copy across file systems keeps the size and time the file had.
    const auto isCopyOfNoted = [&](const struct stat& st) {
        return step.size < 0 ||
               (st.st_size == step.size &&
                qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == step.mtimeNs);
    };
    const std::optional<struct stat> from = StatOf(now.from);
    const std::optional<struct stat> to = StatOf(now.to);
    now.atFrom = isNoted(from);
    if (to && step.inode != 0 && isNoted(to))
        now.atTo = true;
    else if (to && (step.inode == 0 || quint64(to->st_dev) != step.device) && isCopyOfNoted(*to))
        now.atTo = !now.atFrom || SameBytes(now.from, now.to);
    now.stranger = to && !now.atTo && !now.atFrom;
    return now;
}

// Whether a file can take path: nothing holds it and its folder is there
// (a "PS" folder is made).
bool CanTake(const QString& path)
{
    if (path.isEmpty() || Exists(path))
        return false;
    const QString folder = path.left(path.lastIndexOf(u'/'));
    return IsFolder(folder) ||
           (folder.endsWith(QLatin1String("/PS")) && IsFolder(folder.chopped(3)));
}

bool MoveOnto(const QString& from, const QString& to)
{
    const QString folder = to.left(to.lastIndexOf(u'/'));
    return (IsFolder(folder) || MakePath(folder)) && MoveFile(from, to, false);
}

// Whether the files of the unit still on the other side can all go to one
// side (a copy across whose source is still there only loses one of the two).
bool CanGo(const std::vector<StepNow>& files, bool forward)
{
    return std::all_of(files.begin(), files.end(), [&](const StepNow& file) {
        const bool moves = forward ? file.atFrom && !file.atTo : file.atTo && !file.atFrom;
        return !moves || CanTake(forward ? file.to : file.from);
    });
}

// Puts a unit of a killed move right, its files found by what they are:
// when its picture reached its new folder the files still at their old place
// follow it, else those that went go back; should another program's file
// hold a name that way needs, the other way is taken. A copy across file
// systems whose source is still there counts where the unit goes (the copy
// or the source goes). False when neither way is open.
bool FinishMoveUnit(const std::vector<UnitMove>& steps, CFoldersNow& folders,
                    std::vector<StepNow>& files)
{
    for (const UnitMove& step : steps)
        files.push_back(FindStep(step, folders));
    const bool anyThere =
        std::any_of(files.begin(), files.end(), [](const StepNow& file) { return file.atTo; });
    const bool anyHere = std::any_of(files.begin(), files.end(),
                                     [](const StepNow& file) { return file.atFrom && !file.atTo; });
    const bool pictureThere = files.front().atTo;
    // Split, and the picture nowhere to be found: nothing tells which way.
    if (anyThere && anyHere && !pictureThere && !files.front().atFrom)
        return false;
    bool forward = pictureThere || !anyHere;
    if (anyThere && anyHere && !CanGo(files, forward))
        forward = !forward;
    if (anyThere && anyHere && !CanGo(files, forward))
        return false;
    bool ok = true;
    for (const StepNow& file : files) {
        if (file.atFrom && file.atTo) {
            // The copy across and its source: one of them goes.
            ok = ::unlink(EncodePath(forward ? file.from : file.to).constData()) == 0 && ok;
        } else if (forward && file.atFrom) {
            ok = MoveOnto(file.from, file.to) && ok;
        } else if (!forward && file.atTo) {
            ok = MoveOnto(file.to, file.from) && ok;
        }
    }
    return ok;
}

// The same for the legacy step that replaced a file at its target in one
// rename: a unit once past its picture is never taken back (the file it
// replaced is gone).
bool FinishReplacingUnit(const std::vector<UnitMove>& steps, CFoldersNow& folders)
{
    const QString pictureFrom = folders.Of(steps.front().from);
    const QString pictureTo = folders.Of(steps.front().to);
    const bool forward = Exists(pictureTo) && !Exists(pictureFrom);
    bool ok = true;
    for (const UnitMove& step : steps) {
        const QString from = folders.Of(forward ? step.from : step.to);
        const QString to = folders.Of(forward ? step.to : step.from);
        if (from.isEmpty() || to.isEmpty() || !Exists(from) || (!forward && step.replace))
            continue;
        ok = MoveFile(from, to, step.replace && forward) && ok;
    }
    return ok;
}

// Puts right a unit of a copy, or of a run that set the files it replaces
// aside: when the picture has arrived, every file of the unit has its old
// file aside, so the files still missing follow and then what was kept
// aside goes (the picture's last); else nothing of the unit went yet and
// what was set aside comes back. The picture's file aside gone means the
// unit had not begun, or has landed whole and was cleaned up.
bool FinishCopyOrKeptUnit(const std::vector<UnitMove>& steps, CFoldersNow& folders,
                          std::vector<StepNow>& files)
{
    for (const UnitMove& step : steps)
        files.push_back({folders.Of(step.from), folders.Of(step.to)});
    const auto keptOf = [&](const UnitMove& step) {
        return step.kept.isEmpty() ? QString() : folders.Of(step.kept);
    };
    const UnitMove& picture = steps.front();
    if (!picture.kept.isEmpty() && !Exists(keptOf(picture)))
        return true;
    bool ok = true;
    if (!Exists(files.front().to)) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const QString kept = keptOf(steps[i]);
            if (!kept.isEmpty() && Exists(kept))
                ok = MoveFile(kept, files[i].to, false) && ok;
        }
        return ok;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StepNow& file = files[i];
        if (!Exists(file.from) || (Exists(file.to) && steps[i].copy))
            continue;
        if (Exists(file.to)) {
            // A move across file systems whose source was not yet deleted.
            ok = SameBytes(file.from, file.to) &&
                 ::unlink(EncodePath(file.from).constData()) == 0 && ok;
            continue;
        }
        ok = (steps[i].copy ? CopyFile(file.from, file.to, true) : MoveOnto(file.from, file.to)) &&
             ok;
    }
    if (!ok)
        return false;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const QString kept = keptOf(*it);
        if (!kept.isEmpty() && Exists(kept))
            ok = ::unlink(EncodePath(kept).constData()) == 0 && ok;
    }
    return ok;
}

// Where each file of a unit left apart is: "<its place before> → <where it
// is now>", "?" when nowhere to be found.
QStringList Whereabouts(const std::vector<UnitMove>& steps, const std::vector<StepNow>& files)
{
    QStringList lines;
    for (std::size_t i = 0; i < steps.size() && i < files.size(); ++i) {
        const StepNow& file = files[i];
        QString at = file.atTo ? file.to : file.atFrom ? file.from : QString();
        if (at.isEmpty()) {
            for (const QString& candidate : {file.to, file.from})
                if (at.isEmpty() && Exists(candidate))
                    at = candidate;
        }
        lines << QStringLiteral("%1 → %2").arg(steps[i].from,
                                               at.isEmpty() ? QStringLiteral("?") : at);
    }
    return lines;
}

// Puts a unit of a killed move or copy right; false, with where its files
// are in apart, when it could not be.
bool FinishUnit(const std::vector<UnitMove>& steps, CFoldersNow& folders, QStringList& apart,
                QStringList& strangers)
{
    std::vector<StepNow> files;
    const UnitMove& picture = steps.front();
    bool done = false;
    if (picture.copy || !picture.kept.isEmpty())
        done = FinishCopyOrKeptUnit(steps, folders, files);
    else if (std::any_of(steps.begin(), steps.end(), [](const UnitMove& s) { return s.replace; }))
        return FinishReplacingUnit(steps, folders);
    else
        done = FinishMoveUnit(steps, folders, files);
    for (const StepNow& file : files)
        if (file.stranger)
            strangers << file.to;
    if (!done)
        apart << Whereabouts(steps, files);
    return done;
}

// The folder a unit's file is in, should its folder be out of reach now
// (empty when every folder of the unit is there).
QString UnitFolderAway(const std::vector<UnitMove>& steps, CFoldersNow& folders)
{
    for (const UnitMove& step : steps) {
        for (const QString* path : {&step.from, &step.to, &step.kept}) {
            if (!path->isEmpty() && folders.Of(*path).isEmpty())
                return path->left(path->lastIndexOf(u'/'));
        }
    }
    return {};
}

// Puts right what one ended writer's journal names: its units, then the
// names in its folders. Returns how much is left: the names that could not
// be put right, and the pictures in folders out of reach (each such folder
// is named in recovery with how many of the run's pictures wait there).
int RecoverJournal(const QString& path, const JournalEntry& entry, WriteRecovery& recovery,
                   const QString& hint)
{
    const QString stem = path.chopped(kJournalSuffix.size());
    const QByteArray titlesPath = EncodePath(stem + kTitlesSuffix);
    const QHash<QString, InterimNote> titles =
        IsRegularFile(titlesPath) ? ParseTitles(ReadSmallFile(titlesPath, kMaxTitlesBytes))
                                  : QHash<QString, InterimNote>();
    int left = 0;
    std::map<QString, int> waiting;
    const QByteArray movesPath = EncodePath(stem + kMovesSuffix);
    CFoldersNow foldersNow(entry.folders, hint);
    if (IsRegularFile(movesPath)) {
        for (const auto& [unit, steps] : ParseMoves(ReadSmallFile(movesPath, kMaxTitlesBytes))) {
            const QString away = UnitFolderAway(steps, foldersNow);
            if (!away.isEmpty()) {
                ++waiting[away];
                ++left;
                continue;
            }
            if (!FinishUnit(steps, foldersNow, recovery.apart, recovery.strangers)) {
                // Where its files wait: the target's folder for a unit that set files aside.
                const UnitMove& picture = steps.front();
                const QString at =
                    foldersNow.Of(picture.kept.isEmpty() ? picture.from : picture.to);
                if (!at.isEmpty())
                    recovery.unresolved << at.left(at.lastIndexOf(u'/'));
                ++left;
            }
        }
    }
    // A folder before its "PS" folder of copies, which goes with its pictures.
    std::vector<JournalFolder> folders = entry.folders;
    std::sort(folders.begin(), folders.end(),
              [](const JournalFolder& a, const JournalFolder& b) { return a.path < b.path; });
    for (const JournalFolder& noted : folders) {
        const QString folder = LocateFolder(noted, hint);
        if (folder.isEmpty()) {
            // Out of reach: the pictures the run gave interim titles there
            // wait for a start that reaches it (the same title noted as it
            // was taken and as it was left counts once).
            QSet<QString> pictures;
            for (auto it = titles.begin(); it != titles.end(); ++it)
                if (!it->title.isEmpty() && (it->folder.isEmpty() || it->folder == noted.path))
                    pictures.insert(it.key());
            if (!pictures.isEmpty()) {
                waiting[noted.path] += int(pictures.size());
                left += int(pictures.size());
            }
            continue;
        }
        const int unresolved = SweepStaleFiles(folder, entry.pid, titles);
        if (unresolved > 0) {
            recovery.unresolved << folder;
            left += unresolved;
        }
        ++recovery.folders;
    }
    for (const auto& [folder, count] : waiting)
        recovery.unreachable << QStringLiteral("%1（%2 张图片）").arg(folder).arg(count);
    return left;
}

} // namespace

QString WriteJournalFolder()
{
    return UserStateHome() + QStringLiteral("/Orvanta/journal");
}

bool NoteWriteFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return OwnJournal().Note(folder);
}

bool NoteInterimTitle(const QString& interimTitle, const QString& title, const QStringList& files)
{
    if (title.isEmpty()) {
        errno = EINVAL;
        return false;
    }
    // The folder of its files, so that a start that cannot reach it knows
    // how many pictures wait there.
    QByteArray ids;
    if (!files.isEmpty() && files.front().startsWith(u'/'))
        ids += ' ' + Encoded(files.front().left(files.front().lastIndexOf(u'/')));
    for (const QString& file : files)
        if (const std::optional<struct stat> st = StatOf(file))
            ids += " @" + QByteArray::number(quint64(st->st_dev)) + ':' +
                   QByteArray::number(quint64(st->st_ino));
    return OwnJournal().NoteTitle(interimTitle, title, ids);
}

bool NoteInterimGone(const QString& interimTitle)
{
    return OwnJournal().NoteTitle(interimTitle, {}, {});
}

bool NoteUnitMove(const std::vector<UnitMove>& steps, quint64* unit)
{
    if (unit)
        *unit = 0;
    if (steps.empty())
        return true;
    // The journal names the picture's two folders, whose sweeps remove a copy cut short.
    const UnitMove& picture = steps.front();
    const QString from = picture.from.left(picture.from.lastIndexOf(u'/'));
    const QString to = picture.to.left(picture.to.lastIndexOf(u'/'));
    if (from.isEmpty() || to.isEmpty())
        return false;
    // What each file is, so that the next start tells it from another
    // program's: across file systems, where a move is a copy, by its size
    // and time too (the target folder's device is looked at once a run).
    static thread_local std::pair<QString, quint64> targetDevice;
    if (targetDevice.first != to) {
        const std::optional<struct stat> st = StatOf(to);
        targetDevice = {to, st ? quint64(st->st_dev) : 0};
    }
    std::vector<UnitMove> noted = steps;
    for (UnitMove& step : noted) {
        if (step.inode != 0 && (step.device == targetDevice.second || step.size >= 0))
            continue;
        if (const std::optional<struct stat> st = StatOf(step.from)) {
            step.device = quint64(st->st_dev);
            step.inode = quint64(st->st_ino);
            if (step.device != targetDevice.second) {
                step.size = st->st_size;
                step.mtimeNs = qint64(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec;
            }
        }
    }
    return OwnJournal().NoteMove(from, to, noted, unit);
}

void NoteUnitLanded(quint64 unit)
{
    OwnJournal().NoteLanded(unit, false);
}

void NoteUnitLandedLater(quint64 unit)
{
    OwnJournal().NoteLanded(unit, true);
}

void WriteLandedNotes()
{
    OwnJournal().WriteLandedNotes();
}

pid_t WriterId()
{
    return OwnJournal().Id();
}

pid_t WriterIdIfTaken()
{
    return OwnJournal().IdIfTaken();
}

bool WriterRuns(pid_t writer)
{
    if (writer <= 0)
        return false;
    if (writer == OwnJournal().IdIfTaken())
        return true;
    const int fd = ::open(LockPathOf(WriteJournalFolder(), writer).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno != ENOENT;
    const bool runs = IsLocked(fd);
    ::close(fd);
    return runs;
}

quint64 JournalWriteFailures()
{
    return g_journalFailures.load();
}

bool PutRightEndedWork(const QString& folder)
{
    const QString journals = WriteJournalFolder();
    const pid_t own = OwnJournal().IdIfTaken();
    bool changed = false;
    for (const pid_t writer : WorkWritersIn(folder)) {
        if (writer == own)
            continue;
        CEndedWriter ended(journals, writer);
        if (!ended.Ended())
            continue;
        changed = true;
        // Its journal knows the titles and the units: the whole of it is put
        // right first, wherever its folders are now.
        bool journalFound = false;
        bool journalLeft = false;
        const QString stem = QString::number(writer) + u'-';
        for (const QString& name : FolderEntryNames(journals)) {
            if (!name.startsWith(stem) || !name.endsWith(kJournalSuffix))
                continue;
            journalFound = true;
            const QString path = journals + u'/' + name;
            const QByteArray native = EncodePath(path);
            JournalEntry entry = ParseJournal(ReadSmallFile(native, kMaxJournalBytes), name);
            entry.pid = writer;
            WriteRecovery recovery;
            if (RecoverJournal(path, entry, recovery, folder) > 0) {
                journalLeft = true;
                continue;
            }
            const QString chopped = path.chopped(kJournalSuffix.size());
            ::unlink(EncodePath(chopped + kMovesSuffix).constData());
            ::unlink(EncodePath(chopped + kTitlesSuffix).constData());
            ::unlink(native.constData());
        }
        // Without a journal (lost) each name gets the title it keeps; a
        // journal that could not put everything right keeps its say.
        if (!journalFound && SweepStaleFiles(folder, writer, {}) == 0)
            ended.Forget();
        else if (journalFound && !journalLeft)
            ended.Forget();
    }
    return changed;
}

WriteRecovery RecoverEndedWrites()
{
    WriteRecovery recovery;
    const QString journals = WriteJournalFolder();
    const QStringList names = FolderEntryNames(journals);
    const pid_t own = OwnJournal().IdIfTaken();
    QSet<pid_t> left;
    for (const QString& name : names) {
        if (!name.endsWith(kJournalSuffix))
            continue;
        const QString path = journals + u'/' + name;
        const QByteArray native = EncodePath(path);
        if (!IsRegularFile(native))
            continue;
        const JournalEntry entry = ParseJournal(ReadSmallFile(native, kMaxJournalBytes), name);
        if (entry.valid && entry.pid == own && path == OwnJournal().Path())
            continue;
        // A writer that runs (another start of the program, in whatever
        // process-id namespace) holds its lock: its journal waits for its end.
        const std::optional<CEndedWriter> ended =
            entry.valid ? std::make_optional<CEndedWriter>(journals, entry.pid) : std::nullopt;
        if (ended && !ended->Ended()) {
            ++recovery.kept;
            for (const JournalFolder& folder : entry.folders)
                recovery.waiting << folder.path;
            left.insert(entry.pid);
            continue;
        }
        if (RecoverJournal(path, entry, recovery) > 0) {
            ++recovery.kept;
            left.insert(entry.pid);
            continue;
        }
        const QString stem = path.chopped(kJournalSuffix.size());
        ::unlink(EncodePath(stem + kMovesSuffix).constData());
        ::unlink(EncodePath(stem + kTitlesSuffix).constData());
        ::unlink(native.constData());
        ++recovery.journals;
    }
    // A titles or moves file whose journal is gone (never written, or removed
    // above), and the lock of an ended writer with nothing left to put right.
    for (const QString& name : names) {
        for (const QString& suffix : {kTitlesSuffix, kMovesSuffix, kLockSuffix}) {
            if (!name.endsWith(suffix))
                continue;
            const QString stem = journals + u'/' + name.chopped(suffix.size());
            const JournalEntry writer = ParseJournal({}, name);
            if (!writer.valid || writer.pid == own || left.contains(writer.pid) ||
                (suffix != kLockSuffix && PathExists(stem + kJournalSuffix)))
                continue;
            CEndedWriter ended(journals, writer.pid);
            if (!ended.Ended())
                continue;
            if (suffix == kLockSuffix)
                ended.Forget();
            else
                ::unlink(EncodePath(journals + u'/' + name).constData());
        }
    }
    // A lock file a writer killed as it took its id left under its first name.
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String(".~lock")))
            continue;
        const QByteArray path = EncodePath(journals + u'/' + name);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && TakeLock(fd))
            ::unlink(path.constData());
        if (fd >= 0)
            ::close(fd);
    }
    if (!names.isEmpty()) {
        // Leftovers of journal writes cut short, then the removals on disk.
        SweepStaleFiles(journals);
        SyncDirectory(journals);
    }
    SweepPrivateTempFolder();
    return recovery;
}

} // namespace platform
