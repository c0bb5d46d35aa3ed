#pragma once

#include "platform/FileOps.h"
#include "platform/OleDateTime.h"

#include <QIcon>
#include <QString>

#include <cstdint>
#include <functional>

// The file-level vocabulary of the program: cutting a path into folder,
// title and extension, the backup and companion paths of a picture, size and
// time texts, and the icon of a file type.
//
// Paths are POSIX paths. A folder is handed on without a trailing slash,
// except the root "/", which keeps it (the role of a bare drive). Extensions
// from GetFileExt keep their dot; the Split functions give them without.
// None of the path functions touches the disk unless it says so.

// The folder of a path: "/photos/a.jpg" -> "/photos", "/a.jpg" -> "/",
// "a.jpg" -> "".
QString GetFileFolder(const QString& path);
// The name with its extension: "/photos/a.jpg" -> "a.jpg".
QString GetFileName(const QString& path);
// The name without its extension: "a.b.jpg" -> "a.b".
QString GetFileTitle(const QString& path);
// The extension with its dot (".jpg"); empty when the name has no dot.
QString GetFileExt(const QString& path);
// The folder above a path, trailing slashes ignored: "/a/b/" -> "/a",
// "/a" -> "/"; empty for "/" and for a text without a slash.
QString GetParentFolder(const QString& path);
// The text after the last slash; the whole text when there is none.
QString GetPathLastPart(const QString& path);
// The name of the last folder of a folder path: "/a/b/" -> "b".
QString GetLastFolderName(const QString& path);
// The picture's backup copy in the sub-folder "PS" beside it:
// "/p/x.jpg" -> "/p/PS/x.jpg".
QString GetBackupPath(const QString& path);
// The camera's thumbnail companion of a ".crw" or ".cr2" picture (any case):
// the path with its last three characters replaced by "thm"; empty for any
// other extension.
QString GetCompanionPath(const QString& path);

// The existing backup copy of a picture in the "PS" folder beside it, as
// ChooseBackupName picks it; empty when there is none. Reads the folders.
QString FindBackupFile(const QString& path);
// Which entry of a picture's "PS" folder is its backup copy, given the
// entries whose name is the picture's name with the extension in any case
// (psMatches): the exact name first; another only when no file of the
// picture's folder has that entry's exact name, for it is then that
// picture's own ("PS/a.JPG" beside "a.jpg" and "a.JPG" is a.JPG's). The
// first such one in name order; empty when none is the picture's.
QString ChooseBackupName(const QString& name, QStringList psMatches,
                         const std::function<bool(const QString& name)>& folderHas);
// The existing thumbnail companion of a ".crw" or ".cr2" picture, its title
// exact and its extension in any case (IMG_0001.THM beside IMG_0001.CR2); empty
// when there is none. Reads the folder.
QString FindCompanionFile(const QString& path);

// folder = the folder (as GetFileFolder), name = title + extension; true.
bool SplitFolderAndName(const QString& path, QString& folder, QString& name);
// title, and the extension without its dot; true.
bool SplitTitleAndExt(const QString& path, QString& title, QString& ext);
// Cuts the path into folder, title and extension without its dot (filled in
// any case) and returns whether the extension is a picture, camera RAW or
// font extension (a bare dot is none).
bool SplitViewablePath(const QString& path, QString& folder, QString& title, QString& ext);

// The user's font folder, $XDG_DATA_HOME/fonts (the fonts installed here).
QString GetFontsFolder();

// The size of a file in bytes, all 64 bits; 0 when it cannot be queried.
std::uint64_t GetFileLength(const QString& path);
inline std::uint64_t GetFileLengthOf(const QString& path)
{
    return GetFileLength(path);
}
// The last write time of a file (zero when it cannot be queried); true.
bool GetFileWriteTime(const QString& path, platform::FileTime* out);

// Whether a path that does not exist lies on media that can be taken out
// (a disc or a stick no longer mounted), so that callers can tell a missing
// disc from a deleted folder. False for every existing path.
bool IsOnRemovableMedia(const QString& path);

// A file time as a local date; invalid for a zero file time.
COleDateTime FileTimeToOleDate(platform::FileTime time);

// "1023BYTE", "1.5K", "1.0M", "4.0G": below 1024 the byte count, below
// 1 MiB kilobytes, below 1 GiB megabytes, else gigabytes, one decimal.
QString FormatFileSize(std::uint64_t bytes);

// The index of a file's icon in the process-wide icon list, cached by its
// extension (case-sensitive, without the dot): every file of one extension
// gets the icon of the first one asked for.
int GetFileIconIndex(const QString& path);
// The cached index of an extension; an extension not yet cached is entered
// with 0 (the generic file icon), and 0 is returned.
int GetCachedIconIndex(const QString& ext);
// The icon at an index of the icon list (the generic file icon for an index
// out of range). User-interface thread only.
QIcon GetIconAt(int index);
