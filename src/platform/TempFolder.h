#pragma once

#include <QString>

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
// Whether no process of that id runs any more.
bool ProcessEnded(long pid);

} // namespace platform
