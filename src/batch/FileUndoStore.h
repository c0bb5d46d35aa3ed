#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CFileUndoEntry;
namespace platform {
struct CKnownFile;
}

// Undo of the file operations that destroy or change picture files
// (deleting a picture, its "PS" copy or both, stripping its metadata):
// before the operation the files are copied into the private temporary
// folder, one step per operation; Undo puts the newest step back. The store
// lives with the viewer; destroying it deletes every backup. User-interface
// thread only.
class CFileUndoStore
{
public:
    // What a backup is taken of.
    static constexpr int kPsCopy = 0;           // the "PS" copy only
    static constexpr int kPictureMoveAside = 1; // the picture; at undo a file back in
                                                // its place moves to the "PS" copy path
    static constexpr int kPictureAndPsCopy = 2; // the picture and its "PS" copy
    static constexpr int kPicture = 3;          // the picture only
    static constexpr int kEdit = 4;             // a file that goes with others; never put
                                                // back over a file; repeats join

    CFileUndoStore();
    ~CFileUndoStore();

    CFileUndoStore(const CFileUndoStore&) = delete;
    CFileUndoStore& operator=(const CFileUndoStore&) = delete;

    // Backs up folder/name before an operation of the kind; false when a copy
    // failed (no step is kept then).
    bool Backup(const QString& folder, const QString& name, int kind);
    // Backs up several files of one folder as edits in one step, so that one
    // undo puts them all back (the companions of a picture deleted together;
    // owner: that picture, which the undo shows again). False, with no step
    // kept, when any copy failed.
    bool BackupGroup(const QString& folder, const QStringList& names, const QString& owner = {});
    // Backs up, as one step, folder/name as the kind asks together with the
    // other files of that folder named in others (what goes with the picture:
    // its companions), so that one undo brings the picture back with all of
    // them. False, with no step kept, when any copy failed.
    bool BackupUnit(const QString& folder, const QString& name, int kind,
                    const QStringList& others);
    // Drops the newest step and its backups: the operation it was taken for
    // changed nothing.
    void DropNewest();
    // Forgets the newest step's backups of the files at paths, which the
    // operation left where they were: its undo must not bring back a second
    // copy of them beside the first.
    void ForgetInNewest(const QStringList& paths);
    // Tells the newest step which file the operation put in its picture's
    // place (a kept "PS" copy), for its undo to move back.
    void SetMovedAsideInNewest(const platform::CKnownFile& copy);
    // Whether a step is held; restoresEdit tells whether the newest one holds
    // edit backups.
    bool CanUndo(bool* restoresEdit = nullptr) const;
    // Undoes steps, newest first, until one restores a file; returns the path
    // to show again, or empty. A step whose files cannot be put back stays
    // with its backups and Undo reports nothing. The paths the step's
    // pictures and companions came back under are added to cameBack.
    QString Undo(QStringList* cameBack = nullptr);

    int StepCount() const { return static_cast<int>(m_stack.size()); }
    const CFileUndoEntry* NewestStep() const;
    QString TempFolder() const { return m_tempFolder; }

private:
    QString m_tempFolder;
    std::vector<std::unique_ptr<CFileUndoEntry>> m_stack; // oldest first
};
