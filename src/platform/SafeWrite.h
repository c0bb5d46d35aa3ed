#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <sys/types.h>

namespace platform {

// Writes the parts one after the other into a temporary file beside target
// and renames it over target only when every byte is on disk; a failure at
// any point leaves target as it was, with its mode, and returns false with
// errno set. The new file keeps an existing target's mode.
bool WriteFileAtomic(const QString& target, std::initializer_list<QByteArrayView> parts);

// A new file beside a target, under a name the folder listing never shows
// (".~ov<pid>-<unique>.tmp"). Commit replaces the target only when the file's
// bytes are on disk, and succeeds only when the rename is on disk too. Left
// uncommitted, the file removes itself. Opening one also removes the files
// of that kind in the folder whose writing process has gone (a kill between
// write and rename).
class CSafeFile
{
public:
    explicit CSafeFile(const QString& target);
    ~CSafeFile();
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    bool Open();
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

private:
    void Discard();

    QString m_target;
    QString m_tempPath;
    int m_fd = -1;
};

// Whether a name is one of our temporary files (any process's).
bool IsSafeFileTempName(const QString& name);

// Renames without replacing; false with EEXIST when the target exists.
bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

// Syncs the folder's entries (a rename or unlink in it) to disk.
bool SyncFolder(const QString& folder);
// Syncs everything written to the file system that holds path (syncfs).
bool SyncFileSystem(const QString& path);

// The steps of a safe write or copy where a test can make the next call fail.
enum class WriteStep
{
    Write,
    Chmod,
    Sync,
    Rename,
    SyncFolder
};
// Test hook: the next time step is reached it fails with errno error.
void FailNextWriteStep(WriteStep step, int error);

} // namespace platform
