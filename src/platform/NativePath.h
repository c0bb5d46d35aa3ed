#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

class QFile;

// File names are bytes; most are UTF-8, but a card or an archive written on
// another system brings names in Latin-1 or GBK. Qt converts names through
// UTF-8 with no way back for the other bytes, so such a name could be listed
// but never opened. Names therefore travel in a QString by the "surrogate
// escape" rule: every byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80 + (byte - 0x80). No valid UTF-8 decodes to a lone
// surrogate, so no two names meet, and EncodePath gives each name its bytes
// back. Every path the user reaches goes to the system through these
// functions, never through QFile, QFileInfo or QDir by name.
namespace platform {

// The name's bytes: UTF-8, with each escaped byte given back as it was.
QByteArray EncodePath(const QString& path);
// The name as text: valid UTF-8 decoded, every other byte escaped.
QString DecodePath(QByteArrayView bytes);
// Whether path holds escaped bytes (a name that is not UTF-8).
bool HasEscapedBytes(QStringView path);
// Whether every byte, or character, is ASCII: the same in UTF-8, Latin-1 and
// GBK, so that a conversion of it can skip the tables.
bool IsAscii(QByteArrayView bytes);
bool IsAscii(QStringView text);

// The name as it can best be shown: each name of the path that holds
// escaped bytes is read as GBK where its bytes are GBK, else byte by byte as
// Latin-1 (Windows-1252 for 0x80-0x9F). Never U+FFFD; a UTF-8 name is
// returned as it is.
QString DisplayName(const QString& path);

// Whether something is at path (links followed).
bool PathExists(const QString& path);
// Whether path is a folder (links followed).
bool IsFolder(const QString& path);
// Whether path is a regular file (links followed).
bool IsRegularFile(const QString& path);
// Whether path itself is a symbolic link.
bool IsSymLink(const QString& path);
// The file's size in bytes; -1 when it cannot be queried.
qint64 FileSize(const QString& path);
// The last write time in local time; invalid when it cannot be queried.
QDateTime LastWriteTime(const QString& path);
// Removes a file (not a folder); false with errno set when it stays.
bool RemoveFile(const QString& path);
// Makes one folder; false when it cannot (or exists already).
bool MakeFolder(const QString& path);
// Makes a folder and the folders above it that are missing; true when it is
// a folder after.
bool MakePath(const QString& path);
// The absolute path with links and "." and ".." resolved; empty when path
// does not exist.
QString CanonicalPath(const QString& path);
// The path as an absolute one: a relative path is taken against the current
// folder, whose name keeps its bytes. Nothing else changes ("." and ".."
// stay, links are not followed); empty for an empty path.
QString AbsolutePath(const QString& path);
// The names in folder other than "." and "..", in the order the file system
// gives; empty when it cannot be read.
QStringList FolderEntryNames(const QString& folder);
// The names of the files in folder (links followed; folders left out), in
// code-unit order; empty when it cannot be read.
QStringList FolderFileNames(const QString& folder);

// The "file:" address of the path, encoded, keeping the name's bytes: each
// byte outside UTF-8 is percent-encoded as it is (QUrl would turn it into
// U+FFFD), as other programs read such addresses.
QByteArray FileUri(const QString& path);
// The same address of the path made absolute, as a QUrl that hands it on
// as these bytes (QUrl::fromLocalFile takes the name as text): what the
// desktop's handlers are given to open or show a file or folder.
QUrl FileUrl(const QString& path);

// Opens file on path in mode (ReadOnly, WriteOnly with Truncate or Append,
// ReadWrite). Opened this way the QFile has no file name: it reads, writes
// and sets times through its handle, which it closes.
bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace platform
