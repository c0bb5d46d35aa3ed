#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <ctime>
#include <sys/types.h>

// What tells that a folder's listing changed: a name added, removed or
// renamed sets its modification time.
struct FolderStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    timespec changed = {};
    bool operator==(const FolderStamp& o) const;
};

// False when the path is no folder or cannot be read.
bool StampFolder(const QString& folder, FolderStamp& stamp);
// File system times come from a clock that may lag the real one by a tick: a
// change made within that tick after the stamp was taken could keep the
// stamp. A folder changed that recently is read again rather than trusted;
// any later change of its names moves its modification time on.
bool ChangedTooRecently(const FolderStamp& stamp);

// Tells the interface thread that a listing expected on another thread is done.
class CListingNotifier : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void Listed(const QString& folder);
};

// The sub-folders that the last full listing of a folder met (the photo
// list's load, the start-up's read-ahead), kept for the folder tree: a folder
// of 100,000 pictures is not read a second time on the interface thread to
// find them. One folder is kept, and only while it is as it was listed.
namespace listed_subfolders {
// Lives as long as the program; made by the first Expect (on the interface
// thread, before the application object exists) or the first user.
CListingNotifier& Notifier();
// A listing of the folder has begun on another thread.
void Expect(const QString& folder);
// True while that listing runs: its names come with Notifier's Listed.
bool IsPending(const QString& folder);
// The names the listing met (hidden ones too, in listing order), with the
// folder's stamp from before it began; without a stamp (a listing that could
// not be trusted) it only ends the expectation.
void Publish(const QString& folder, const FolderStamp* before, QStringList names);
// The sub-folder names of the folder when its last listing is kept and the
// folder has not changed since; false otherwise (the caller reads it).
bool Find(const QString& folder, QStringList& names);
} // namespace listed_subfolders
