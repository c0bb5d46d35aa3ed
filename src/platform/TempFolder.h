#pragma once

#include <QString>

#include <sys/types.h>

// The program's temporary files live in one private folder per user (mode
// 0700) under the system's temporary location, never under predictable names
// in the shared folder.
namespace platform {

// The private folder, created on first use; empty when it cannot be made safe.
QString PrivateTempFolder();

// Creates a new empty file in the private folder, exclusively, named
// prefix + unique part + suffix, and returns its path (empty on failure).
QString CreateTempFile(const QString& prefix, const QString& suffix);

// Same as CreateTempFile, in a folder of the caller's choice (for a copy that
// must end on the target's file system).
QString CreateTempFileIn(const QString& folder, const QString& prefix, const QString& suffix);

// A name in folder for a file of this process: prefix + the process's id +
// "-" + a unique part + suffix. Whoever sweeps the folder can tell from it
// whether the process that made the file still runs. Nothing is created.
QString OwnedTempName(const QString& folder, const QString& prefix, const QString& suffix);
// Same as CreateTempFileIn, under an OwnedTempName.
QString CreateOwnedTempFileIn(const QString& folder, const QString& prefix, const QString& suffix);
// The process named in an OwnedTempName (the name without its folder) with
// that prefix and suffix; 0 when the name is not such a name.
pid_t OwnerOfTempName(const QString& name, const QString& prefix, const QString& suffix);
// Deletes the files of folder named by OwnedTempName with that prefix and
// suffix whose process has ended; files of running processes, this one
// included, stay. Returns how many were deleted.
int SweepEndedProcessFiles(const QString& folder, const QString& prefix, const QString& suffix);

// Deletes the files of the private folder whose names match a wildcard
// pattern such as "~ex*.tmp"; returns how many were deleted.
int SweepTempFiles(const QString& pattern);

// "<pid>-": the start of the name of a temporary file that belongs to this
// process alone (its undo backups), so that other processes can tell when
// it has become nobody's.
QString ProcessTempPrefix();
// Deletes the files of the private folder whose names end with suffix and
// start with the prefix of a process that has ended (a kill, a crash): no
// later run can use them. Returns how many were deleted.
int SweepEndedProcessFiles(const QString& suffix);
// Whether no process of that id runs any more: none is there, or every
// thread of it has ended (a zombie its parent has not waited for yet). A
// process whose main thread has ended while another still finishes a call
// (killed during a rename or a flush) has not ended: its writes may still
// land and its files are still open. That last stretch is waited for up to
// waitMs.
bool ProcessEnded(long pid, int waitMs = 0);
// How long a start waits for the last threads of a process killed a moment
// before it (a rename or a flush of a loaded disk).
constexpr int kEndingProcessWaitMs = 5000;
// A lock file (QLockFile's) that a process killed between making it and
// writing its id in it left empty names no holder, and Qt keeps such a lock
// until it is older than its stale time: half a minute for the profile's
// (every write waits for it), for ever for the single instance's (no start
// runs). Removes the lock file at lockPath when it is empty, no process
// holds it and it is older than a moment (a holder locks it as it makes it
// and writes its id at once); a younger one is waited for until the moment
// has passed (two seconds at most). Returns whether it went.
bool RemoveLeftoverEmptyLock(const QString& lockPath);
// When the process of that id started, in clock ticks after boot; -1 when no
// such process is seen. A process given an ended one's id started later.
qint64 ProcessStartTicks(long pid);

// Every file and folder the program makes in the private folder carries its
// maker's process id after a prefix of its kind ("~ex<pid>-", "<pid>-",
// "~web<pid>-", "ovrar<pid>-", "mail<pid>-"). This removes those of ended
// processes, whatever their kind (a folder with what it holds); names of
// another form, and what running processes made, stay. Returns how many went.
int SweepPrivateTempFolder();

} // namespace platform
