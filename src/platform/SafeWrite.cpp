#include "platform/SafeWrite.h"

#include "platform/FileStamp.h"
#include "platform/NativePath.h"
#include "platform/TempFolder.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

const QString kTempPrefix = QStringLiteral(".~ov");
const QString kTempSuffix = QStringLiteral(".tmp");

std::atomic<int> g_failStep{-1};
std::atomic<int> g_failError{0};
std::atomic<int> g_actStep{-1};
std::mutex g_actMutex;
std::function<void()> g_act;
thread_local bool t_unsynced = false;
thread_local QString t_displaced;

// Runs what a test asked to happen right before this step; then true, with
// errno set, when a test asked this step to fail.
bool StepFails(WriteStep step)
{
    int acting = int(step);
    if (g_actStep.compare_exchange_strong(acting, -1)) {
        std::function<void()> act;
        {
            const std::lock_guard lock(g_actMutex);
            act.swap(g_act);
        }
        if (act)
            act();
    }
    int expected = int(step);
    if (!g_failStep.compare_exchange_strong(expected, -1))
        return false;
    errno = g_failError.load();
    return true;
}

// After a file took its name: a folder that cannot be synced leaves the
// write done, and says so to whoever asks (TakeUnsyncedWrite).
void SyncFolderAfterLanding(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (SyncFolder(folder))
        return;
    qWarning("The folder of %s could not be synced: %s", qPrintable(target), std::strerror(errno));
    t_unsynced = true;
}

// The mode a newly created file gets from this process (0666 less the umask),
// read without changing the process-wide umask under other threads.
mode_t NewFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
            }
        }
    }
    return 0644;
}

// The writer that named a temporary or interim file, or 0 when the name is
// not ours: ".~ov<writer id>-" and then the writer's own part (read as the
// undo copies' names are).
pid_t WriterOf(const QString& name)
{
    return OwnerOfTempName(name, kTempPrefix, QString());
}

// Whether the writers of names still run, each asked once for a sweep.
class CWritersNow
{
public:
    bool Runs(pid_t writer)
    {
        const auto known = m_runs.constFind(writer);
        if (known != m_runs.constEnd())
            return *known;
        const bool runs = WriterRuns(writer);
        m_runs.insert(writer, runs);
        return runs;
    }

private:
    QHash<pid_t, bool> m_runs;
};

// A name of this process's own kind: its writer id, then a unique part.
QString OwnWorkName(const QString& folder, const QString& unique, const QString& ending)
{
    return QDir(folder).filePath(kTempPrefix + QString::number(WriterId()) + QLatin1Char('-') +
                                 unique + ending);
}

QString UniqueWorkPart()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36).left(10);
}

// The writer's own part after the pid ends at the first '=' (an interim
// name, which keeps a file's own name after it) or '~' (a temporary file
// with an ending of the writer's choice); -1 for the plain ".tmp" kind.
qsizetype MarkOf(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'), kTempPrefix.size());
    for (qsizetype i = dash + 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == QLatin1Char('=') || c == QLatin1Char('~'))
            return i;
        if (!c.isLetterOrNumber())
            return -1;
    }
    return -1;
}

// One file of an interim title: its folder (the picture's, or its "PS"
// copies') and its name there.
struct InterimFile
{
    QString folder;
    QString name;
    QString ext; // after the interim title, with its dot
};

// The interim files of writer in folder and in its "PS" folder of copies,
// by interim title: a picture with its companions and its copy, one unit.
std::map<QString, std::vector<InterimFile>> InterimUnits(const QString& folder, pid_t writer)
{
    std::map<QString, std::vector<InterimFile>> units;
    const auto collect = [&](const QString& in, const QStringList& names) {
        for (const QString& name : names) {
            const qsizetype mark = MarkOf(name);
            if (WriterOf(name) != writer || mark <= 0 || name[mark] != QLatin1Char('='))
                continue;
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString ext = dot > mark + 1 ? name.mid(dot) : QString();
            units[name.left(name.size() - ext.size())].push_back({in, name, ext});
        }
    };
    const QStringList names = FolderEntryNames(folder);
    collect(folder, names);
    for (const QString& name : names) {
        const QString backups = QDir(folder).filePath(name);
        if (name == QLatin1String("PS") && IsFolder(backups))
            collect(backups, FolderEntryNames(backups));
    }
    return units;
}

// A unit a kill caught as it left its interim title, its copy and
// companions under their new names as second names already: where every
// file of the interim title has another name (the picture went ahead), the
// interim names go and the unit stays under its new title; else the second
// names go, and the unit is put right as a whole. A link of another program
// elsewhere is no name of the folder's and is left.
void DropSecondNames(std::map<QString, std::vector<InterimFile>>& units)
{
    // The names of a folder that are no work names, by inode; read once.
    std::map<QString, std::multimap<ino_t, QString>> named;
    const auto namesOf = [&](const QString& folder) -> const std::multimap<ino_t, QString>& {
        auto [it, added] = named.try_emplace(folder);
        if (added) {
            for (const QString& name : FolderEntryNames(folder)) {
                struct stat st
                {
                };
                if (!IsWorkName(name) &&
                    ::lstat(EncodePath(QDir(folder).filePath(name)).constData(), &st) == 0 &&
                    S_ISREG(st.st_mode) && st.st_nlink > 1)
                    it->second.emplace(st.st_ino, name);
            }
        }
        return it->second;
    };
    for (auto unit = units.begin(); unit != units.end();) {
        std::vector<QString> seconds;
        bool all = true;
        for (const InterimFile& file : unit->second) {
            struct stat st
            {
            };
            const QString path = QDir(file.folder).filePath(file.name);
            bool shared = false;
            if (::lstat(EncodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_nlink > 1) {
                const auto [first, last] = namesOf(file.folder).equal_range(st.st_ino);
                for (auto it = first; it != last; ++it) {
                    seconds.push_back(QDir(file.folder).filePath(it->second));
                    shared = true;
                }
            }
            all = all && shared;
        }
        if (seconds.empty()) {
            ++unit;
        } else if (all) {
            for (const InterimFile& file : unit->second)
                ::unlink(EncodePath(QDir(file.folder).filePath(file.name)).constData());
            unit = units.erase(unit);
        } else {
            for (const QString& second : seconds)
                ::unlink(EncodePath(second).constData());
            ++unit;
        }
    }
}

// The files of folder by title (the name before its last dot).
QHash<QString, QStringList> NamesByTitle(const QString& folder)
{
    QHash<QString, QStringList> names;
    for (const QString& name : FolderEntryNames(folder)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        names[dot > 0 ? name.left(dot) : name] << name;
    }
    return names;
}

// Gives the files of the interim titles of an ended process in folder the
// title noted for each, else the one its name keeps; the files of an
// interim title noted as gone (a delete halfway) go. Interim titles bound
// for one title (a picture and its camera RAW twin) go together. All the
// files of one title get it, or the next free "title-n" when a file holds
// one of their names or another program's file has that title: a picture
// never parts from its companions and its copy, and no file another
// program made gets a companion so. The files of the run's own units (one
// gone ahead of its sidecar, one a kill left behind, a twin) are no strangers.
void RestoreInterimUnits(const QString& folder, pid_t writer,
                         const QHash<QString, InterimNote>& notes)
{
    std::map<QString, std::vector<InterimFile>> units = InterimUnits(folder, writer);
    DropSecondNames(units);
    if (units.empty())
        return;
    // By title, the units that go there together: twins (files of other
    // kinds); a unit with a file of a kind the group has already is another
    // picture of that title, and waits for the next group.
    std::map<QString, std::vector<std::vector<InterimFile>>> byTitle;
    const auto join = [](std::vector<std::vector<InterimFile>>& groups,
                         const std::vector<InterimFile>& unit) {
        const auto clashes = [&](const std::vector<InterimFile>& group) {
            return std::any_of(unit.begin(), unit.end(), [&](const InterimFile& file) {
                return std::any_of(group.begin(), group.end(), [&](const InterimFile& other) {
                    return other.folder == file.folder &&
                           other.ext.compare(file.ext, Qt::CaseInsensitive) == 0;
                });
            });
        };
        const auto group = std::find_if_not(groups.begin(), groups.end(), clashes);
        if (group == groups.end())
            groups.push_back(unit);
        else
            group->insert(group->end(), unit.begin(), unit.end());
    };
    for (const auto& [interimTitle, files] : units) {
        const auto noted = notes.find(interimTitle);
        if (noted != notes.end() && noted->title.isEmpty()) {
            for (const InterimFile& file : files)
                ::unlink(EncodePath(QDir(file.folder).filePath(file.name)).constData());
            continue;
        }
        const QString title =
            noted != notes.end() ? noted->title : interimTitle.mid(MarkOf(interimTitle) + 1);
        if (!title.isEmpty())
            join(byTitle[title], files);
    }
    QSet<QPair<quint64, quint64>> sent;
    for (const InterimNote& note : notes)
        for (const auto& [device, inode] : note.files)
            sent.insert({device, inode});
    QHash<QString, QStringList> present = NamesByTitle(folder);
    const auto isSent = [&](const QString& name) {
        struct stat st
        {
        };
        return ::lstat(EncodePath(QDir(folder).filePath(name)).constData(), &st) == 0 &&
               sent.contains({quint64(st.st_dev), quint64(st.st_ino)});
    };
    const auto targetOf = [&](const InterimFile& file, const QString& candidate) {
        return EncodePath(QDir(file.folder).filePath(candidate + file.ext));
    };
    const auto restoreGroup = [&](const QString& title, const std::vector<InterimFile>& files) {
        for (int n = 0; n < 1000; ++n) {
            const QString candidate =
                n == 0 ? title : QString(title + QStringLiteral("-%1").arg(n));
            const QStringList& others = present[candidate];
            if (!std::all_of(others.begin(), others.end(), isSent))
                continue;
            const bool free =
                std::none_of(files.begin(), files.end(), [&](const InterimFile& file) {
                    return ::access(targetOf(file, candidate).constData(), F_OK) == 0 ||
                           errno != ENOENT;
                });
            if (!free)
                continue;
            for (const InterimFile& file : files) {
                RenameNoReplace(EncodePath(QDir(file.folder).filePath(file.name)),
                                targetOf(file, candidate));
                if (file.folder == folder)
                    present[candidate] << candidate + file.ext;
            }
            break;
        }
    };
    for (const auto& [title, groups] : byTitle) {
        for (const std::vector<InterimFile>& files : groups)
            restoreGroup(title, files);
    }
}

// Whether the folder's leftovers are due for a sweep: a batch writes one
// folder hundreds of times, and listing it at every write made a run's cost
// grow with the square of its files. Leftovers come only from processes that
// ended, so one sweep a folder every few seconds finds them all.
bool SweepDue(const QString& folder)
{
    static std::mutex mutex;
    static std::map<QString, std::chrono::steady_clock::time_point> lastSweep;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex);
    auto [it, added] = lastSweep.try_emplace(folder, now);
    if (!added && now - it->second < std::chrono::seconds(5))
        return false;
    it->second = now;
    if (lastSweep.size() > 256)
        std::erase_if(lastSweep, [&](const auto& entry) {
            return now - entry.second >= std::chrono::seconds(5);
        });
    return true;
}

// Removes the temporary files whose writer has gone (they can never be
// committed). Files of a running writer, this one included, stay, unless
// its id is endedWriter's; so do those of a writer without a lock (its
// journal folder could not be made) while a process of its id runs. The
// interim names of endedWriter's runs (with its "PS" copies) get their
// titles back; those of any other writer are left to the recovery of that
// writer's journal, which alone knows their titles. Returns how many of
// endedWriter's files are still there.
int SweepFolder(const QString& folder, pid_t endedWriter, const QHash<QString, InterimNote>& titles)
{
    if (endedWriter != 0)
        RestoreInterimUnits(folder, endedWriter, titles);
    const QDir dir(folder);
    CWritersNow writers;
    const auto mayWrite = [&](pid_t pid) {
        return writers.Runs(pid) ||
               (pid < kFirstWriterNumber && (pid == ::getpid() || !ProcessEnded(pid)));
    };
    for (const QString& name : FolderEntryNames(folder)) {
        const pid_t pid = WriterOf(name);
        if (pid == 0 || (pid != endedWriter && mayWrite(pid)))
            continue;
        const qsizetype mark = MarkOf(name);
        if ((mark > 0 && name[mark] == QLatin1Char('~')) || (mark < 0 && IsSafeFileTempName(name)))
            ::unlink(EncodePath(dir.filePath(name)).constData());
    }
    if (endedWriter == 0)
        return 0;
    int left = 0;
    for (const auto& [interimTitle, files] : InterimUnits(folder, endedWriter))
        left += int(files.size());
    for (const QString& name : FolderEntryNames(folder))
        left += WriterOf(name) == endedWriter && IsSafeFileTempName(name) ? 1 : 0;
    return left;
}

void RemoveStaleTempFiles(const QString& folder)
{
    if (SweepDue(folder))
        SweepFolder(folder, 0, {});
}

// A fresh name of our temporary kind in folder, which is journalled first.
QString TempNameIn(const QString& folder)
{
    NoteWriteFolder(folder);
    return OwnWorkName(folder, UniqueWorkPart(), kTempSuffix);
}

} // namespace

void FailNextWriteStep(WriteStep step, int error)
{
    g_failError = error;
    g_failStep = int(step);
}

void ActBeforeNextWriteStep(WriteStep step, std::function<void()> act)
{
    {
        const std::lock_guard lock(g_actMutex);
        g_act = std::move(act);
    }
    g_actStep = int(step);
}

bool WriteStepFails(WriteStep step)
{
    return StepFails(step);
}

bool TakeUnsyncedWrite()
{
    return std::exchange(t_unsynced, false);
}

QString TakeDisplacedFile()
{
    return std::exchange(t_displaced, QString());
}

void SyncFolderOfLanded(const QString& path)
{
    SyncFolderAfterLanding(path);
}

QString KeepUnderFreeName(const QString& temp, const QString& beside)
{
    const QFileInfo info(beside);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    const QByteArray from = EncodePath(temp);
    for (int n = 1; n < 1000; ++n) {
        const QString path =
            QDir(info.absolutePath()).filePath(title + QStringLiteral("-%1").arg(n) + ext);
        const QByteArray to = EncodePath(path);
        if (!StepFails(WriteStep::KeepAside) && RenameNoReplace(from, to))
            return path;
        if (errno == EEXIST)
            continue;
        // A folder that takes no rename may still take a second name, which
        // outlives the temporary one.
        if (::link(from.constData(), to.constData()) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    qWarning("Cannot give %s a name of its own: %s", from.constData(), std::strerror(errno));
    return temp;
}

bool IsSafeFileTempName(const QString& name)
{
    if (WriterOf(name) == 0)
        return false;
    const qsizetype mark = MarkOf(name);
    // An interim name keeps a picture's own name: never a file to delete.
    if (mark > 0)
        return name[mark] == QLatin1Char('~');
    return name.endsWith(kTempSuffix);
}

QString InterimTitle(const QString& title)
{
    // Room for the longest extension a picture's companion has, and more.
    constexpr qsizetype kMaxTitleBytes = NAME_MAX - 32;
    static std::atomic<quint64> next{0};
    const QString prefix = kTempPrefix + QString::number(WriterId()) + QLatin1Char('-') +
                           QString::number(++next) + QLatin1Char('=');
    QString interim = prefix + title;
    // Cut a whole character at a time (a pair of surrogates is one).
    while (EncodePath(interim).size() > kMaxTitleBytes && interim.size() > prefix.size()) {
        interim.chop(1);
        if (interim.back().isHighSurrogate())
            interim.chop(1);
    }
    return interim;
}

QString TitleKeptBy(const QString& interimTitle)
{
    const qsizetype mark = WriterOf(interimTitle) != 0 ? MarkOf(interimTitle) : -1;
    return mark > 0 && interimTitle[mark] == QLatin1Char('=') ? interimTitle.mid(mark + 1)
                                                              : QString();
}

namespace {

// ".~ov", the writer's id and "-": unit(i) is the name's i-th code unit.
template <typename Unit> bool IsWorkNameOf(qsizetype size, Unit unit)
{
    constexpr char kPrefix[] = ".~ov";
    constexpr qsizetype kLength = sizeof kPrefix - 1;
    if (size < kLength + 2)
        return false;
    for (qsizetype i = 0; i < kLength; ++i)
        if (unit(i) != char32_t(kPrefix[i]))
            return false;
    qsizetype end = kLength;
    while (end < size && unit(end) >= U'0' && unit(end) <= U'9')
        ++end;
    return end > kLength && end < size && unit(end) == U'-';
}

} // namespace

bool IsWorkName(QStringView name)
{
    return IsWorkNameOf(name.size(), [&](qsizetype i) { return char32_t(name[i].unicode()); });
}

bool IsWorkName(QByteArrayView name)
{
    return IsWorkNameOf(name.size(),
                        [&](qsizetype i) { return char32_t(static_cast<unsigned char>(name[i])); });
}

bool IsOwnInterimOrTempName(const QString& name)
{
    // Most names are a picture's own: no need to ask for the writer id.
    const pid_t writer = WriterOf(name);
    return writer != 0 && writer == WriterIdIfTaken();
}

QString TempFilePath(const QString& folder, const QString& ending)
{
    NoteWriteFolder(folder);
    return OwnWorkName(folder, UniqueWorkPart(), QLatin1Char('~') + ending);
}

QSet<pid_t> WorkWritersIn(const QString& folder)
{
    QSet<pid_t> writers;
    const auto collect = [&](const QStringList& names) {
        for (const QString& name : names)
            if (const pid_t writer = WriterOf(name))
                writers.insert(writer);
    };
    const QStringList names = FolderEntryNames(folder);
    collect(names);
    if (names.contains(QLatin1String("PS")))
        collect(FolderEntryNames(QDir(folder).filePath(QStringLiteral("PS"))));
    return writers;
}

int InterimFileCount(const QString& folder, pid_t writer)
{
    int count = 0;
    for (const auto& [interimTitle, files] : InterimUnits(folder, writer))
        count += int(files.size());
    return count;
}

int SweepStaleFiles(const QString& folder, pid_t endedWriter,
                    const QHash<QString, InterimNote>& titles)
{
    return SweepFolder(folder, endedWriter, titles);
}

bool LinkAside(const QByteArray& path, QByteArray* aside)
{
    const QString folder = QFileInfo(DecodePath(path)).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = EncodePath(TempNameIn(folder));
        if (::link(path.constData(), name.constData()) == 0) {
            *aside = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (!StepFails(WriteStep::NoReplaceFlag) &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link refuses an existing name too.
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::link(from.constData(), to.constData()) != 0)
            return false;
        // A file whose old name stays was not renamed: the new name made
        // here goes again, while it still names that file.
        if (StepFails(WriteStep::Unlink) || ::unlink(from.constData()) != 0) {
            const int saved = errno;
            struct stat now
            {
            };
            if (::lstat(to.constData(), &now) == 0 && now.st_dev == st.st_dev &&
                now.st_ino == st.st_ino)
                ::unlink(to.constData());
            errno = saved;
            return false;
        }
        return true;
    }
    if (::access(to.constData(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

COpenFolders::~COpenFolders()
{
    for (const auto& [folder, handle] : m_open)
        if (handle >= 0)
            ::close(handle);
}

int COpenFolders::Handle(QByteArrayView folder)
{
    for (const auto& [path, handle] : m_open)
        if (path == folder)
            return handle;
    QByteArray path = folder.toByteArray();
    const int handle = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_open.emplace_back(std::move(path), handle);
    return handle;
}

bool COpenFolders::RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    const qsizetype fromCut = from.lastIndexOf('/');
    const qsizetype toCut = to.lastIndexOf('/');
    // Only a name in a folder of its own path ("/a/b", not "/b" or "b").
    if (fromCut > 0 && toCut > 0 && fromCut + 1 < from.size() && toCut + 1 < to.size()) {
        const int fromFolder = Handle(QByteArrayView(from).first(fromCut));
        const int toFolder = Handle(QByteArrayView(to).first(toCut));
        if (fromFolder >= 0 && toFolder >= 0) {
            if (::renameat2(fromFolder, from.constData() + fromCut + 1, toFolder,
                            to.constData() + toCut + 1, RENAME_NOREPLACE) == 0)
                return true;
            if (errno != EINVAL && errno != ENOSYS)
                return false;
        }
    }
    return platform::RenameNoReplace(from, to);
}

bool SyncFolder(const QString& folder)
{
    if (StepFails(WriteStep::SyncFolder))
        return false;
    const int fd = ::open(EncodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder has nothing more to write.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool SyncFileSystem(const QString& path)
{
    if (StepFails(WriteStep::Sync))
        return false;
    const int fd = ::open(EncodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

namespace {

// The files put in place last, newest last. Whoever asks asks right after
// its own write (an edit ending), so a few hundred are plenty.
struct WrittenFile
{
    quint64 number;
    QString path;
    CFileStamp stamp;
};
constexpr std::size_t kWrittenKept = 256;
std::mutex g_writtenMutex;
std::deque<WrittenFile> g_written;
quint64 g_writes = 0;

// A second handle on a file being written, kept across the rename that
// names it: the file looked at afterwards is the one written, with the
// change time its rename gave it, whatever holds the name by then.
class WrittenWitness
{
public:
    // Closed on exec as the file's own handle is: a program started meanwhile
    // gets neither.
    explicit WrittenWitness(int fd) : m_fd(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1) {}
    ~WrittenWitness()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WrittenWitness(const WrittenWitness&) = delete;
    WrittenWitness& operator=(const WrittenWitness&) = delete;

    // The file written, as it is now (whatever name it has).
    CFileStamp Stamp() const
    {
        struct stat st
        {
        };
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? CFileStamp::FromStat(st) : CFileStamp{};
    }

    // Notes the file as now named path.
    void Named(const QString& path) const
    {
        struct stat st
        {
        };
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return;
        const std::lock_guard lock(g_writtenMutex);
        g_written.push_back({++g_writes, path, CFileStamp::FromStat(st)});
        if (g_written.size() > kWrittenKept)
            g_written.pop_front();
    }

private:
    int m_fd;
};

} // namespace

quint64 WritesSoFar()
{
    const std::lock_guard lock(g_writtenMutex);
    return g_writes;
}

CFileStamp WrittenStamp(const QString& path, quint64 since)
{
    // A link's file is written under the link's target's name.
    const QString target = IsSymLink(path) ? CanonicalPath(path) : path;
    {
        const std::lock_guard lock(g_writtenMutex);
        for (auto it = g_written.crbegin(); it != g_written.crend() && it->number > since; ++it)
            if (it->path == path || it->path == target)
                return it->stamp;
    }
    return CFileStamp::Of(path);
}

CSafeFile::CSafeFile(const QString& target) : m_target(target) {}

CSafeFile::~CSafeFile()
{
    Discard();
}

bool CSafeFile::Open()
{
    const QString folder = QFileInfo(m_target).absolutePath();
    RemoveStaleTempFiles(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = TempNameIn(folder);
        // Owner-only until Commit gives the final mode: nobody reads a half file.
        m_fd = ::open(EncodePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_tempPath = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CSafeFile::OpenAnonymous()
{
    // Its name comes through /proc; without /proc there is no way to give one.
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    const QString folder = QFileInfo(m_target).absolutePath();
    if (procMounted) {
        RemoveStaleTempFiles(folder);
        m_fd = ::open(EncodePath(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_anonymous = true;
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
    return Open();
}

bool CSafeFile::CopyFrom(int in, qint64 size, qint64& copied)
{
    copied = 0;
    if (StepFails(WriteStep::Write)) {
        Discard();
        return false;
    }
    while (copied < size) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, m_fd, nullptr, std::size_t(size - copied), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && copied == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return true;
        if (n < 0) {
            Discard();
            return false;
        }
        if (n == 0)
            break;
        copied += n;
    }
    return true;
}

bool CSafeFile::Write(QByteArrayView bytes)
{
    const char* data = bytes.data();
    auto left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = StepFails(WriteStep::Write) ? -1 : ::write(m_fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Discard();
            return false;
        }
        data += n;
        left -= std::size_t(n);
    }
    return true;
}

bool CSafeFile::GiveModeAndSync(mode_t mode, bool sync)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    if (StepFails(WriteStep::Chmod) || ::fchmod(m_fd, mode & 07777) != 0) {
        qWarning("Cannot give %s its mode %o: %s", qPrintable(m_target), unsigned(mode & 07777),
                 std::strerror(errno));
        Discard();
        return false;
    }
    // fsync, not fdatasync: the mode and times go to disk with the bytes.
    if (StepFails(WriteStep::Sync) || (sync && ::fsync(m_fd) != 0)) {
        Discard();
        return false;
    }
    return true;
}

bool CSafeFile::Finish(mode_t mode, bool sync)
{
    if (!GiveModeAndSync(mode, sync))
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool CSafeFile::CommitAnonymous(mode_t mode, bool replace, bool sync)
{
    if (!GiveModeAndSync(mode, sync))
        return false;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    const QByteArray to = EncodePath(m_target);
    bool named = false;
    if (!StepFails(WriteStep::Rename)) {
        if (!replace) {
            // A name that exists makes the link fail: never over another file.
            named = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(),
                             AT_SYMLINK_FOLLOW) == 0;
        } else {
            const QByteArray temp = EncodePath(TempNameIn(QFileInfo(m_target).absolutePath()));
            named = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(),
                             AT_SYMLINK_FOLLOW) == 0;
            if (named && ::rename(temp.constData(), to.constData()) != 0) {
                const int saved = errno;
                ::unlink(temp.constData());
                errno = saved;
                named = false;
            }
        }
    }
    const int saved = errno;
    if (named)
        WrittenWitness(m_fd).Named(m_target);
    ::close(m_fd);
    m_fd = -1;
    errno = saved;
    if (named && sync)
        SyncFolderAfterLanding(m_target);
    return named;
}

bool CSafeFile::Commit(mode_t mode, bool replace, bool sync)
{
    if (m_anonymous && m_fd >= 0)
        return CommitAnonymous(mode, replace, sync);
    const WrittenWitness witness(m_fd);
    if (!Finish(mode, sync))
        return false;
    const QByteArray from = EncodePath(m_tempPath);
    const QByteArray to = EncodePath(m_target);
    const bool renamed =
        !StepFails(WriteStep::Rename) &&
        (replace ? ::rename(from.constData(), to.constData()) == 0 : RenameNoReplace(from, to));
    if (!renamed) {
        Discard();
        return false;
    }
    witness.Named(m_target);
    m_tempPath.clear();
    if (sync)
        SyncFolderAfterLanding(m_target);
    return true;
}

bool CSafeFile::CommitOver(mode_t mode, const CFileStamp& expected, QString* kept)
{
    const WrittenWitness witness(m_fd);
    if (!Finish(mode, true))
        return false;
    const QByteArray from = EncodePath(m_tempPath);
    const QByteArray to = EncodePath(m_target);
    if (StepFails(WriteStep::Rename)) {
        Discard();
        return false;
    }
    // The whole stamp right before: a rewrite in place that kept the times
    // shows only in the change time, which the exchange itself sets anew.
    if (!(CFileStamp::Of(m_target) == expected)) {
        Discard();
        errno = ESTALE;
        return false;
    }
    // The names change places in one step; what came out is then looked at.
    if (!StepFails(WriteStep::Exchange) &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        if (CFileStamp::Of(m_tempPath).IsSameFileAs(expected)) {
            witness.Named(m_target);
            // m_tempPath names the old file now: it goes (or waits there for
            // the caller), and a clean-up that fails leaves a temporary file
            // the sweep removes.
            if (kept)
                *kept = m_tempPath;
            else if (StepFails(WriteStep::Unlink) || ::unlink(from.constData()) != 0)
                qWarning("Cannot remove %s: %s", from.constData(), std::strerror(errno));
            m_tempPath.clear();
            Discard();
            SyncFolderAfterLanding(m_target);
            return true;
        }
        if (!GiveBackAfterExchange(witness.Stamp()))
            return false;
        // Nothing of the file expected is kept: another program's took its place.
        witness.Named(m_target);
        if (kept)
            kept->clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        Discard();
        return false;
    }
    // A file system without the exchange: the check came right before the
    // rename, and the old file goes with it (nothing is kept aside).
    if (kept)
        kept->clear();
    if (::rename(from.constData(), to.constData()) != 0) {
        Discard();
        return false;
    }
    witness.Named(m_target);
    m_tempPath.clear();
    SyncFolderAfterLanding(m_target);
    return true;
}

bool CSafeFile::GiveBackAfterExchange(const CFileStamp& ours)
{
    // Another program's file came out: it gets its name back at once. From
    // here on no name is removed unless it holds our own file.
    const QString temp = m_tempPath;
    const QByteArray from = EncodePath(temp);
    const QByteArray to = EncodePath(m_target);
    m_tempPath.clear();
    Discard();
    if (!StepFails(WriteStep::SwapBack) &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        // The temporary name holds what the name held: ours, unless another
        // program moved it away meanwhile and put a file of its own there.
        if (!CFileStamp::Of(temp).IsSameFileAs(ours))
            KeepUnderFreeName(temp, m_target);
        else if (StepFails(WriteStep::Unlink) || ::unlink(from.constData()) != 0)
            qWarning("Cannot remove %s: %s", from.constData(), std::strerror(errno));
        errno = ESTALE;
        return false;
    }
    const int saved = errno;
    // Our file under the name goes in favour of theirs: a plain rename back,
    // checked right before to be ours still.
    if (CFileStamp::Of(m_target).IsSameFileAs(ours) && !StepFails(WriteStep::RenameBack) &&
        ::rename(from.constData(), to.constData()) == 0) {
        SyncFolderAfterLanding(m_target);
        errno = ESTALE;
        return false;
    }
    // Neither: ours keeps the name, and theirs leaves the temporary name,
    // which a sweep would take for ours, for a free name of its own beside
    // it. The write has landed: it is done, and says where theirs went.
    const QString at = KeepUnderFreeName(temp, m_target);
    qWarning("Cannot give %s its name back (%s); it is at %s", qPrintable(m_target),
             std::strerror(saved), qPrintable(at));
    t_displaced = at;
    SyncFolderAfterLanding(m_target);
    return true;
}

void CSafeFile::Discard()
{
    const int saved = errno;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        ::unlink(EncodePath(m_tempPath).constData());
    m_tempPath.clear();
    errno = saved;
}

bool WriteTarget(const QString& target, QString* path, mode_t* mode)
{
    *path = target;
    // A link stays a link: the file it points to gets the new bytes.
    if (IsSymLink(target) && !CanonicalPath(target).isEmpty())
        *path = CanonicalPath(target);
    struct stat st
    {
    };
    if (::stat(EncodePath(*path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        *mode = st.st_mode & 07777;
        return true;
    }
    if (errno != ENOENT)
        return false;
    *mode = NewFileMode();
    return true;
}

namespace {

// Opens out and writes the parts into it; false (and nothing left) when
// that fails.
bool WriteParts(CSafeFile& out, std::initializer_list<QByteArrayView> parts)
{
    if (!out.Open())
        return false;
    for (QByteArrayView part : parts) {
        if (!out.Write(part))
            return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomic(const QString& target, std::initializer_list<QByteArrayView> parts)
{
    QString path;
    mode_t mode = 0;
    if (!WriteTarget(target, &path, &mode))
        return false;
    CSafeFile out(path);
    return WriteParts(out, parts) && out.Commit(mode, true);
}

bool WriteFileAtomicNew(const QString& target, std::initializer_list<QByteArrayView> parts)
{
    CSafeFile out(target);
    if (!out.OpenAnonymous())
        return false;
    for (QByteArrayView part : parts) {
        if (!out.Write(part))
            return false;
    }
    return out.Commit(NewFileMode(), false);
}

bool WriteFileAtomicOver(const QString& target, std::initializer_list<QByteArrayView> parts,
                         const CFileStamp& expected)
{
    QString path;
    mode_t mode = 0;
    if (!WriteTarget(target, &path, &mode))
        return false;
    if (!expected.exists)
        return WriteFileAtomic(target, parts);
    CSafeFile out(path);
    return WriteParts(out, parts) && out.CommitOver(mode, expected);
}

} // namespace platform
