#include "platform/WriteJournal.h"

#include "platform/DesktopFiles.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray kHeader = "orvanta-write-journal 1";
const QString kJournalSuffix = QStringLiteral(".journal");
const QString kTitlesSuffix = QStringLiteral(".titles");
const QByteArray kPidKey = "pid ";
const QByteArray kFolderKey = "folder ";
const QByteArray kTitleKey = "title ";
const QByteArray kPathKeep = "/";
// A journal names a few folders; anything far larger is not one of ours.
constexpr qint64 kMaxJournalBytes = 1 << 20;
// Two lines for each picture renamed in this process's runs.
constexpr qint64 kMaxTitlesBytes = 64 << 20;

// What one journal says; valid is false when it names no process.
struct JournalEntry
{
    bool valid = false;
    pid_t pid = 0;
    QStringList folders; // absolute paths only, each once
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

// When the process started, in clock ticks after boot (the 22nd field of
// its stat line, counted after the command's closing bracket, which may
// itself hold blanks and brackets); -1 when no such process is seen.
qint64 StartTicksOf(pid_t pid)
{
    const QByteArray stat = ReadSmallFile("/proc/" + QByteArray::number(pid) + "/stat", 4096);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 3 (the state) is the first after the bracket: field 22 is the 20th.
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const qint64 ticks = fields[19].toLongLong(&ok);
    return ok ? ticks : -1;
}

// This process's journal file, without its ending: its id and its start
// time, so that a later process given the same id (a sandbox starts each
// with the same) has a journal of its own.
QString OwnJournalStem()
{
    const pid_t pid = ::getpid();
    return QStringLiteral("%1-%2").arg(pid).arg(std::max<qint64>(StartTicksOf(pid), 0));
}

QByteArray Encoded(const QString& text)
{
    return EncodePath(text).toPercentEncoding(kPathKeep);
}

QString Decoded(const QByteArray& text)
{
    return DecodePath(QByteArray::fromPercentEncoding(text));
}

QByteArray JournalBytes(const JournalEntry& entry)
{
    QByteArray bytes = kHeader + '\n';
    bytes += kPidKey + QByteArray::number(entry.pid) + '\n';
    for (const QString& folder : entry.folders)
        bytes += kFolderKey + Encoded(folder) + '\n';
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
            const QString folder = Decoded(line.mid(kFolderKey.size()));
            if (folder.startsWith(u'/') && !seen.contains(folder)) {
                seen.insert(folder);
                entry.folders << folder;
            }
        }
    }
    if (entry.pid == 0)
        entry.pid = PidOf(fileName.toLatin1());
    entry.valid = entry.pid > 0;
    return entry;
}

// The titles file: interim title -> the title its files are to have, the
// last line for a title winning. A line cut short by the kill is passed
// over, and so is a title that would take a file out of its folder.
QHash<QString, QString> ParseTitles(const QByteArray& bytes)
{
    QHash<QString, QString> titles;
    const QList<QByteArray> lines = bytes.split('\n');
    // The text after the last line break is a line the kill cut short.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.startsWith(kTitleKey))
            continue;
        const QList<QByteArray> parts = line.mid(kTitleKey.size()).split(' ');
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            continue;
        const QString title = Decoded(parts[1]);
        if (!title.contains(u'/'))
            titles.insert(Decoded(parts[0]), title);
    }
    return titles;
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
        if (m_entry.folders.contains(folder))
            return true;
        if (!MakeJournalFolder())
            return false;
        m_entry.folders << folder;
        if (!WriteJournalFile(m_stem + kJournalSuffix, JournalBytes(m_entry))) {
            m_entry.folders.removeLast();
            return false;
        }
        return true;
    }

    void NoteTitle(const QString& interimTitle, const QString& title)
    {
        const std::lock_guard lock(m_mutex);
        Follow();
        if (m_titles < 0 && MakeJournalFolder())
            m_titles = ::open(EncodePath(m_stem + kTitlesSuffix).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_titles < 0)
            return;
        // One write, so that a kill leaves the line whole or not at all.
        const QByteArray line = kTitleKey + Encoded(interimTitle) + ' ' + Encoded(title) + '\n';
        ssize_t n = 0;
        do
            n = ::write(m_titles, line.constData(), std::size_t(line.size()));
        while (n < 0 && errno == EINTR);
    }

    // This process's journal file, or empty before its first note.
    QString Path()
    {
        const std::lock_guard lock(m_mutex);
        return m_entry.folders.isEmpty() ? QString() : m_stem + kJournalSuffix;
    }

    // The files go; a write after this starts a journal anew.
    void End()
    {
        const std::lock_guard lock(m_mutex);
        Remove();
        m_journals.clear();
    }

private:
    // The journal folder follows $XDG_STATE_HOME (a test moves it): in a new
    // one the files of the old one go and the notes start anew.
    void Follow()
    {
        const QString journals = WriteJournalFolder();
        if (journals == m_journals)
            return;
        Remove();
        m_journals = journals;
        m_stem = journals + u'/' + OwnJournalStem();
        m_entry = JournalEntry{true, ::getpid(), {}};
    }

    void Remove()
    {
        if (m_titles >= 0)
            ::close(m_titles);
        m_titles = -1;
        if (m_stem.isEmpty())
            return;
        ::unlink(EncodePath(m_stem + kJournalSuffix).constData());
        ::unlink(EncodePath(m_stem + kTitlesSuffix).constData());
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

// Whether the process a journal names may still be writing. While any
// process has that id the journal waits for a later start: were it another
// process given the id again, its files could not be told from the ended
// one's. This process's own id in another journal than its own is an ended
// process's: nothing of this one has been written when the recovery runs.
bool WriterMayRun(const JournalEntry& entry, const QString& path)
{
    if (entry.pid == ::getpid())
        return path == OwnJournal().Path();
    return !ProcessEnded(entry.pid);
}

bool IsRegularFile(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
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

void NoteInterimTitle(const QString& interimTitle, const QString& title)
{
    OwnJournal().NoteTitle(interimTitle, title);
}

WriteRecovery RecoverEndedWrites()
{
    WriteRecovery recovery;
    const QString journals = WriteJournalFolder();
    const QStringList names = FolderEntryNames(journals);
    for (const QString& name : names) {
        if (!name.endsWith(kJournalSuffix))
            continue;
        const QString path = journals + u'/' + name;
        const QByteArray native = EncodePath(path);
        if (!IsRegularFile(native))
            continue;
        const JournalEntry entry = ParseJournal(ReadSmallFile(native, kMaxJournalBytes), name);
        if (entry.valid && WriterMayRun(entry, path)) {
            ++recovery.kept;
            continue;
        }
        const QByteArray titlesPath =
            EncodePath(path.chopped(kJournalSuffix.size()) + kTitlesSuffix);
        const QHash<QString, QString> titles =
            IsRegularFile(titlesPath) ? ParseTitles(ReadSmallFile(titlesPath, kMaxTitlesBytes))
                                      : QHash<QString, QString>();
        for (const QString& folder : entry.folders) {
            if (!IsFolder(folder))
                continue;
            SweepStaleFiles(folder, entry.pid, titles);
            ++recovery.folders;
        }
        ::unlink(titlesPath.constData());
        ::unlink(native.constData());
        ++recovery.journals;
    }
    // A titles file whose journal is gone (never written, or removed above).
    for (const QString& name : names) {
        const pid_t pid = PidOf(name.toLatin1());
        if (name.endsWith(kTitlesSuffix) && pid != ::getpid() && ProcessEnded(pid) &&
            !PathExists(journals + u'/' + name.chopped(kTitlesSuffix.size()) + kJournalSuffix))
            ::unlink(EncodePath(journals + u'/' + name).constData());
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
