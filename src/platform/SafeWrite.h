#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

struct CFileStamp;

// Writes the parts one after the other into a temporary file beside target
// and renames it over target only when every byte is on disk; a failure
// before the rename leaves target as it was, with its mode, and returns
// false with errno set. Once renamed the write is done, even should its
// folder fail to sync (TakeUnsyncedWrite). The new file keeps an existing
// target's mode.
bool WriteFileAtomic(const QString& target, std::initializer_list<QByteArrayView> parts);

// The same onto a free name only: a file that holds target (made meanwhile by
// another program) keeps it, and the write fails with errno EEXIST. The new
// file gets the mode a new file of this process gets.
bool WriteFileAtomicNew(const QString& target, std::initializer_list<QByteArrayView> parts);

// The same over a file that must still be the one expected describes when
// it is replaced (an edit of a picture read earlier): the whole stamp is
// compared right before, the new file takes its place in one exchange of
// names, and should the file taken out not be the one expected (another
// program replaced it in between), the two change back at once and nothing
// is lost. False with errno ESTALE then; the temporary name is removed only
// while it holds the program's own file.
bool WriteFileAtomicOver(const QString& target, std::initializer_list<QByteArrayView> parts,
                         const CFileStamp& expected);

// The file a write to target writes (a link's target: the link stays a
// link) and the mode it gets (an existing file's, else a new file's); false
// when target is not a regular file or cannot be looked at.
bool WriteTarget(const QString& target, QString* path, mode_t* mode);

// A new file beside a target, under a name the folder listing never shows
// (".~ov<pid>-<unique>.tmp"). Commit replaces the target only when the file's
// bytes are on disk, and succeeds once the file holds the target's name (a
// folder that cannot be synced after that leaves it done, and
// TakeUnsyncedWrite tells). Left uncommitted, the file removes itself. Opening one also removes the
// files of that kind in the folder whose writing process has gone (a kill between write and
// rename).
class CSafeFile
{
public:
    explicit CSafeFile(const QString& target);
    ~CSafeFile();
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    bool Open();
    // A file without any name until Commit gives it the target's (Commit
    // onto a free name): a kill leaves nothing behind at all. Where the file
    // system has no unnamed files this is Open.
    bool OpenAnonymous();
    int Handle() const { return m_fd; }
    QString TempPath() const { return m_tempPath; }
    bool Write(QByteArrayView bytes);
    // Appends up to size bytes read from the file in, inside the kernel where
    // the file systems allow it; copied receives how many went. False only
    // on an error (a partial copy is for the caller to finish with Write).
    bool CopyFrom(int in, qint64 size, qint64& copied);
    // Gives the file mode, syncs it and renames it over the target (only onto
    // a free name without replace); then syncs the folder. Without sync the
    // two syncs are left to the caller, who syncs the file system once
    // after a run of new files (SyncFileSystem) before it reports them done.
    bool Commit(mode_t mode, bool replace, bool sync = true);
    // Commits over the target only while it is the file expected describes
    // (see WriteFileAtomicOver); false with ESTALE when it is not. With kept,
    // the file replaced is not removed but waits under the temporary name,
    // which kept receives (empty where the file system has no exchange and
    // the old file went with the rename), for the caller to remove or give
    // back.
    bool CommitOver(mode_t mode, const CFileStamp& expected, QString* kept = nullptr);

private:
    bool GiveModeAndSync(mode_t mode, bool sync);
    bool Finish(mode_t mode, bool sync);
    bool CommitAnonymous(mode_t mode, bool replace, bool sync);
    // After an exchange that brought out another program's file than the
    // one expected (ours is our file as written): false with ESTALE once
    // that file has its name back; true when ours keeps the name and theirs
    // a free name of its own (TakeDisplacedFile).
    bool GiveBackAfterExchange(const CFileStamp& ours);
    void Discard();

    QString m_target;
    QString m_tempPath;
    int m_fd = -1;
    bool m_anonymous = false;
};

// What this process wrote, as it wrote it. The file an edit put in place is
// remembered as that file, not as whatever holds its name once the write
// returns: another program may have put its own file there in between, and
// that file must not be taken for the edit's. WritesSoFar counts the files
// put in place by CSafeFile (and so by every write above); WrittenStamp is
// the file the last of them after since put at path (the file itself,
// whatever holds the name now), else, with none remembered (a file written
// by other means, or long ago), the file at path now.
quint64 WritesSoFar();
CFileStamp WrittenStamp(const QString& path, quint64 since);

// Whether a name is one of our temporary files (any process's), which a
// sweep deletes once its process has ended.
bool IsSafeFileTempName(const QString& name);
// Whether a name is a temporary or interim name of this process. A file
// takes such a name only once its folder is in the write journal
// (NoteWriteFolder), so that a kill leaves nothing the next start misses.
bool IsOwnInterimOrTempName(const QString& name);
// Whether a name is a temporary or interim name of any process (".~ov" and
// the writer's id): never a picture to list or act on, whoever wrote it.
bool IsWorkName(QStringView name);
bool IsWorkName(QByteArrayView name);

// The title a file takes for a moment in a run of renames (".~ov<pid>-<n>="
// + its title, cut where the name would pass the file system's limit; its
// extension stays after it; n is new at each call, so that no two pictures
// of this process ever share one): hidden, and put back under its own name
// by the sweep should the process end in between. A rename to it goes
// through MoveFile, which journals the folder first.
QString InterimTitle(const QString& title);
// The title an interim title keeps after its writer's part (empty when the
// name is none).
QString TitleKeptBy(const QString& interimTitle);
// A new temporary file path in folder (".~ov<pid>-<unique>~" + ending) for a
// file that must end in a given way while it is written (an encoder chosen
// by the extension); the folder is journalled first, and a sweep deletes the
// file once its process has ended.
QString TempFilePath(const QString& folder, const QString& ending);
// What the journal says of an interim title (platform::NoteInterimTitle):
// the title its files are to have (empty: they are to go), and the files
// (device, inode) that were to take or leave it.
struct InterimNote
{
    QString title;
    QString folder; // where its files are, when noted
    std::vector<std::pair<quint64, quint64>> files;
};

// The writer ids of the temporary and interim names in folder and its "PS"
// folder of copies.
QSet<pid_t> WorkWritersIn(const QString& folder);
// How many files of folder and its "PS" folder are under an interim name of
// writer.
int InterimFileCount(const QString& folder, pid_t writer);

// Sweeps the folder now: the temporary files of ended processes go. The
// interim files of endedWriter (an ended process whose journal is being put
// right; its files count as an ended process's even when a process of that
// id runs, this one, started after it), in the folder and in its "PS"
// folder of copies, get the title titles names for their interim title
// (platform::NoteInterimTitle), else the one their name keeps; those noted
// as gone (an empty title, platform::NoteInterimGone) are deleted. Every
// file bound for one title gets the same one, or the next free "title-n"
// for all when another file has one of their names or a file of another
// program has that title (a file of the run's own units, by its device and
// inode in the notes, is no stranger). Interim files of any other
// writer are left for the recovery of that writer's journal. Returns how
// many of endedWriter's interim and temporary files could not be put right.
// (Opening a CSafeFile sweeps its folder every few seconds at most.)
int SweepStaleFiles(const QString& folder, pid_t endedWriter = 0,
                    const QHash<QString, InterimNote>& titles = {});

// A second name for the file at path (a hard link), beside it under the
// temporary prefix, so that a kill leaves nothing the next write does not
// sweep. False where the file system has no hard links.
bool LinkAside(const QByteArray& path, QByteArray* aside);

// Renames without replacing; false with EEXIST when the target exists. A
// rename that cannot be made leaves the file under its old name only.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

// The folders a run renames files between, each opened once and held until
// the run ends: every rename then names its file by its folder's handle and
// its own name, and the system does not walk both whole paths again for each
// of thousands of files. A folder stays the one the run first renamed in,
// should another program put a folder of that path in its place meanwhile.
class COpenFolders
{
public:
    COpenFolders() = default;
    ~COpenFolders();
    COpenFolders(const COpenFolders&) = delete;
    COpenFolders& operator=(const COpenFolders&) = delete;

    // RenameNoReplace through the two folders' handles; through the paths
    // where a folder cannot be opened or the file system lacks the flag.
    bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

private:
    // The handle of folder, opened on first use; -1 when it cannot be.
    int Handle(QByteArrayView folder);

    std::vector<std::pair<QByteArray, int>> m_open;
};

// Syncs the folder's entries (a rename or unlink in it) to disk.
bool SyncFolder(const QString& folder);
// Syncs everything written to the file system that holds path (syncfs).
bool SyncFileSystem(const QString& path);

// Whether the last write of this thread that put its file in place could
// not sync its folder afterwards (the file holds its name, which a power
// cut might still take back); cleared by asking. The write itself counts as
// done: its caller keeps what undoes it and tells the user what went wrong.
bool TakeUnsyncedWrite();

// Where the last write of this thread that took its name over another
// program's file (put there right before, in place of the file expected)
// left that file, when the name could not be given back to it: a free
// "title-n" beside it; empty when none; cleared by asking. The write itself
// counts as done: its caller keeps what undoes it and names that file.
QString TakeDisplacedFile();

// Gives a file that is not ours but holds one of our temporary names (which
// a sweep removes once this process has ended) the next free "title-n" of
// beside's name in beside's folder, or, where the folder takes no rename,
// that name as a second name; returns where it is now (temp when neither
// could be made).
QString KeepUnderFreeName(const QString& temp, const QString& beside);

// Syncs the folder of a file that has just taken its name by other means (a
// rename of a finished temporary file); a folder that cannot be synced
// leaves that write done and says so to TakeUnsyncedWrite, as for a write here.
void SyncFolderOfLanded(const QString& path);

// The steps of a safe write or copy where a test can make the next call fail.
enum class WriteStep
{
    Write,
    Chmod,
    Sync,
    Rename,
    SyncFolder,
    Exchange,   // the exchange of names over a file expected (CommitOver)
    SwapBack,   // giving another program's file its name back after it
    RenameBack, // the same by a plain rename, once the exchange back failed
    KeepAside,  // giving a file that is not ours a free name of its own
    // A rename onto a free name, failing here as on a file system without
    // the flag for it (the next way is taken then).
    NoReplaceFlag,
    Unlink,  // removing the file a write replaced
    Journal, // a line of the write journal
};
// Whether a test made this step fail now (with errno set), for the steps
// taken outside this file (the journal's writes).
bool WriteStepFails(WriteStep step);
// Test hook: the next time step is reached it fails with errno error.
void FailNextWriteStep(WriteStep step, int error);
// Test hook: the next time step is reached, act runs first (another
// program acting between two steps of a write).
void ActBeforeNextWriteStep(WriteStep step, std::function<void()> act);

} // namespace platform
