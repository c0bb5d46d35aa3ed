#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// File primitives with the behaviour the program expects of its file system:
// copies that replace a target only when complete, moves across file systems,
// a case-insensitive name lookup on a case-sensitive file system, and file
// times and attributes in one record.
namespace platform {

struct CFileStamp;

// A file time: 100-nanosecond ticks since 1601-01-01 UTC.
struct FileTime
{
    std::uint64_t ticks = 0;
    bool operator==(const FileTime&) const = default;
    auto operator<=>(const FileTime&) const = default;
};

FileTime FileTimeFromQDateTime(const QDateTime& time);
// A UTC QDateTime; invalid for a zero file time.
QDateTime FileTimeToQDateTime(FileTime time);

// Attribute bits, with the values the program's file-entry records carry.
constexpr std::uint32_t kAttributeReadOnly = 0x01; // no owner write bit
constexpr std::uint32_t kAttributeHidden = 0x02;   // the name starts with a dot
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeNormal = 0x80; // none of the above

struct FileAttributeData
{
    std::uint32_t attributes = 0;
    FileTime creationTime; // birth time where the file system has one, else last write
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    std::uint64_t size = 0;
};

// Fills data for the file or folder at path (symbolic links followed);
// false, with data untouched, when it cannot be queried.
bool GetFileAttributesEx(const QString& path, FileAttributeData* data);

// The file's birth time where the system records one, else its last write
// time; invalid when the file cannot be queried. It cannot be set.
QDateTime FileCreationTime(const QString& path);

// Copies a file. The copy is written to a temporary file in the target's
// folder and renamed over the target when complete, so a failed copy leaves
// the target as it was. With failIfExists an existing target is kept and the
// copy fails. Permissions and the last write time travel with the copy. True
// only when the copy and its name are on disk. Only a regular file is copied.
// Without sync the copy is complete under its name but may still be in the
// system's cache: a run of copies syncs once at its end (SyncFileSystem).
bool CopyFile(const QString& source, const QString& target, bool failIfExists, bool sync = true);

// Copies source's bytes and last write time over target while target is
// the file expected describes (links followed: a link's target gets the
// bytes and the link stays), checked right before the new file takes its
// place (WriteFileAtomicOver); false with errno ESTALE when it is not, and
// target is then as it was.
bool CopyFileOver(const QString& source, const QString& target, const CFileStamp& expected);

// Moves (renames) a file or folder. Across file systems a file is copied and
// the source deleted once the copy is on disk; should the source stay, the
// move fails and the target is as it was before (a target it replaced comes
// back; where the file system has no hard links to keep it by, the new copy
// stays in its place, beside the source). Without replaceExisting an existing
// target makes it fail. A rename that changes only the case of the name is
// allowed. A symbolic link moves as a link; one whose destination is relative
// is written anew in another folder, so that it points at the same file.
// A caller that listed source as a regular file a moment ago says so
// (MoveSource::Regular), and the move does not look at it once more for a link.
// A run of many moves between the same folders renames through their handles
// (folders), held for the run.
enum class MoveSource
{
    Any,
    Regular,
};
class COpenFolders;
bool MoveFile(const QString& source, const QString& target, bool replaceExisting,
              MoveSource known = MoveSource::Any, COpenFolders* folders = nullptr);

// The same over the file expected describes only (a file the user chose to
// replace): checked right before the rename, or, across file systems, right
// before the copy takes its place in one exchange; false with ESTALE when
// target is another file by then, and target is left as it is.
bool MoveFileOver(const QString& source, const QString& target, const CFileStamp& expected);

// Test hook: every MoveFile from or to this exact path fails with errno
// error, until ClearMoveFailures (a rename the file system refuses, which
// permissions cannot make happen for a test run as root).
void FailMovesInvolving(const QString& path, int error);
// Test hook: the next MoveFile from or to this exact path runs act first
// (another program acting between two moves of a run).
void ActBeforeMoveInvolving(const QString& path, std::function<void()> act);
// Test hook: a move across file systems from this source cannot delete it
// (a read-only card), until ClearMoveFailures.
void FailSourceDeletesOf(const QString& path, int error);
void ClearMoveFailures();

// Gives the owner the write permission (the counterpart of clearing a
// read-only attribute). True when the file is writable for its owner after.
bool MakeWritable(const QString& path);

// Whether entry names the same file as name for a picture's companions: the
// title by its exact bytes, only the extension without regard to case.
bool SameNameExtNoCase(const QString& entry, const QString& name);

// The name of an entry of folder that SameNameExtNoCase finds for name: name
// itself when it exists as written, else the first such entry in name order;
// empty when there is none.
QString FindNameExtNoCase(const QString& folder, const QString& name);

// The path of the entry of path's folder that FindNameExtNoCase finds for
// path's name; empty when there is none.
QString FindPathExtNoCase(const QString& path);

} // namespace platform
