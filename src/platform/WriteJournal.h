#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

// A process killed in a run leaves its temporary files and the interim names
// of its renames in the folders it wrote into, and nothing else would ever
// look there again. So each process keeps a small journal of those folders,
// $XDG_STATE_HOME/Orvanta/journal/<id>-<start>.journal, written before the
// first name of its own is made in a new folder; the next start of the
// program reads the journals whose writer has ended and puts their folders
// right (see RecoverEndedWrites). A process that ends normally removes its
// journal once everything it names is put right. The file, one line each,
// in UTF-8 text:
//
//   orvanta-write-journal 1
//   pid <writer id>
//   folder <the folder's path bytes, percent-encoded but for "/"> <device> <inode>
//   ...
//
// <id> is the writer id its temporary and interim names carry too (see
// WriterId); <start> is the process's start time in clock ticks after boot.
// <id>.lock beside it is locked by the writer for as long as it runs: the
// system drops the lock when the process ends, in whatever process-id
// namespace it ran, so that a writer's end is known without its process id.
//
// Beside it, <id>-<start>.titles holds, for each interim title of a run of
// renames, the title its files are to have, written before they move: their
// old one as they take the interim title, their new one as they leave it
// (the last line of an interim title counts):
//
//   title <interim title> <title> [<folder>] [@<device>:<inode>]...   (percent-encoded)
//   gone <interim title>            (its files are to go: a delete)
namespace platform {

// The number this process's temporary and interim names and its journal
// carry: its process id when no other writer holds that number (a writer in
// another process-id namespace may), else a number above any process id.
// Taken with the lock on <id>.lock in the journal folder.
pid_t WriterId();
// WriterId once taken; 0 before (no name of this process exists then).
pid_t WriterIdIfTaken();
// The lowest writer id that is no process id (process ids stay below it).
constexpr pid_t kFirstWriterNumber = (1 << 22) + 1;
// Whether the writer of that number still runs: its lock file in the
// journal folder is locked. A number without a lock file is an ended
// writer's (its lock file goes once its journal is put right, or never was).
bool WriterRuns(pid_t writer);
// Puts right the interim and temporary names in folder whose writer has
// ended: by that writer's journal where there is one, else each interim
// name gets the title it keeps (or the next free one). Called whenever a
// folder read meets a name of a writer other than this process. True when
// a name changed.
bool PutRightEndedWork(const QString& folder);
// How many times a note of this process's journal could not be written: a
// run that sees it grow stops and puts back what it renamed.
quint64 JournalWriteFailures();

// The folder that holds the journals.
QString WriteJournalFolder();

// Records folder in this process's journal, on disk (written to a temporary
// file, synced and renamed into place) before it returns; at once when the
// folder is recorded already. Called by whatever makes a temporary or an
// interim name, before the name exists. False when the journal cannot be
// written (errno says why): a name of the kind the recovery puts right is
// not made then. Its device and inode find the folder again should it be
// renamed before the next start.
bool NoteWriteFolder(const QString& folder);

// Records the title the files of an interim title are to have: their old
// one as a picture takes the interim title (which may be too short to keep
// all of it), their new one as it leaves it. files, when given, are the
// files about to take or leave it: their devices and inodes tell the next
// start that such a file it finds under the title is the unit's own (gone
// ahead, or left behind by a kill), not another program's. Should the run
// be killed before all the files of that title (its companions, its backup
// copy, the twin of a camera RAW file) have followed the picture, the next
// start sends them after it. The line is appended without a sync: a kill
// keeps what was written. False (errno set) when it could not be written
// whole: the picture must not move then.
bool NoteInterimTitle(const QString& interimTitle, const QString& title,
                      const QStringList& files = {});
// Records that the files of an interim title are to go (a picture deleted
// with its companions, set aside under one interim title first): should the
// run be killed before all of them went, the next start deletes the rest
// rather than giving them their title back. Before it, a kill gives the
// whole unit back. False (errno set) when it could not be written.
bool NoteInterimGone(const QString& interimTitle);

// One file of a unit (a picture with its companions and its copy) that a
// move or a copy takes to another folder; replace when it takes the place of
// a file of that name in one step. kept, when set, is where the file at to
// waits under an interim name while the unit replaces it: removed once the
// whole unit has landed, put back should it not. A step from a file to
// itself only sets that file aside (what belonged to a picture replaced).
// device and inode are the file's at from when the unit was noted (0 when
// there was none), by which the next start tells it from a file another
// program put under one of its names. A caller that has them from its
// listing of the folder gives them (with regular, when the listing saw a
// regular file), and the file is not looked at once more; else they are
// taken as the unit is noted.
struct UnitMove
{
    QString from;
    QString to;
    bool replace = false;
    bool copy = false;
    QString kept;
    quint64 device = 0;
    quint64 inode = 0;
    bool regular = false;
    // Its size and modification time (ns) as noted: a copy across file
    // systems keeps them, so that the next start tells it from a file another
    // program wrote under its new name. Taken as the unit is noted.
    qint64 size = -1;
    qint64 mtimeNs = 0;
};

// Records the files of one unit a move or copy takes elsewhere, the picture
// first, before the first of them moves (<pid>-<start>.moves, one line each,
// written at once: "move <unit> <r|k|c> <from> <to> [<kept>] [@<device>:<inode>]",
// paths percent-encoded; c a copy). The files a unit replaces go aside
// (kept) before the first file of the unit goes, the picture's first, and
// are removed after the last one has landed, the picture's last. Should the
// run be killed with the unit halfway, the next start finds its files by
// what they are (in their folders wherever those went since), completes it
// when the picture has arrived (and removes what was kept aside), else takes
// back what went and puts the kept files back; where another program's file
// holds a name either way needs, it does neither and says where each file
// is. False (errno set) when it cannot be written: the unit must not move
// then. unit receives the unit's number for NoteUnitLanded.
bool NoteUnitMove(const std::vector<UnitMove>& steps, quint64* unit = nullptr);

// Records that a unit of NoteUnitMove is whole where it was to go ("landed
// <unit>"), so that the next start never takes it for one halfway, whatever
// other programs made of its old names since.
void NoteUnitLanded(quint64 unit);
// The same for a run that goes on with its next unit at once: the note goes
// out with that unit's lines, one write fewer for each picture, or with
// WriteLandedNotes, which the run calls before it asks the user anything and
// at its end. A kill in between finds the unit whole where it was to go,
// which the next start leaves as it is.
void NoteUnitLandedLater(quint64 unit);
void WriteLandedNotes();

struct WriteRecovery
{
    int journals = 0;       // journals of ended processes put right and removed
    int folders = 0;        // their folders that were there to sweep
    int kept = 0;           // journals left for later (their process still runs, or
                            // a name they cover could not be put right)
    QStringList unresolved; // folders where names stay that could not be put right
    // The files of units a killed move or copy left apart that could be
    // neither completed nor taken back: "<where the file was> → <where it is>"
    // ("?" when it is nowhere to be found).
    QStringList apart;
    // The folders of journals left because their process still runs (another
    // start of the program): put right at a start after it has ended.
    QStringList waiting;
    // The folders a journal names that could not be reached (moved away, a
    // card out of its reader), with how many pictures of the run wait there:
    // "<folder>（<n> 张图片）". The journal stays for the next start.
    QStringList unreachable;
    // Files under a unit's names that are not the ones it noted (another
    // program's), left where they are.
    QStringList strangers;
};

// Puts right the folders of every journal whose writer has ended (its lock
// is free; folders found by device and inode when renamed meanwhile): the
// units of its moves are completed or taken back, moving only the files they
// noted; interim names get the title noted for them (NoteInterimTitle),
// else the one they keep; temporary files go. Then the journal goes, unless
// something could not be put right (a folder turned read-only: named in
// unresolved; a folder out of reach: named in unreachable): then it stays
// for the next start.
// A journal whose writer still runs is left as it is, and so are the files
// of every running writer (a file's writer is named in its name). Also
// sweeps the private temporary folder of every kind of file an ended
// process left there. Run once as the program starts, before it shows or
// lists anything.
WriteRecovery RecoverEndedWrites();

} // namespace platform
