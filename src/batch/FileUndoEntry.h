#pragma once

#include "platform/KnownFile.h"

#include <QByteArray>
#include <QString>

#include <map>

class CFileUndoStore;

// One undo step of the file-operation undo store: the backups taken before
// one operation. A backup leaves the step once it is back in place; what
// could not be put back stays, so that nothing is lost. Destroying the step
// deletes the backups it still holds.
class CFileUndoEntry
{
public:
    explicit CFileUndoEntry(const CFileUndoStore* store);
    ~CFileUndoEntry();

    CFileUndoEntry(const CFileUndoEntry&) = delete;
    CFileUndoEntry& operator=(const CFileUndoEntry&) = delete;

    // Backs up folder/name (or its "PS" copy) as the kind asks; false when a
    // copy failed.
    bool Backup(const QString& folder, const QString& name, int kind);
    // The picture the step's edits belong to (the one shown when its
    // companions were deleted): the one to show again once they are back.
    void SetOwner(const QString& path) { m_owner = path; }
    // The "PS" copy the delete put in the picture's place, as it stands
    // there: the undo moves it back to "PS" only while it is that file, or
    // its very bytes (a later step's undo may have put it back).
    void SetMovedAside(const platform::CKnownFile& copy);
    // Puts the backups back and returns the picture to show again; empty when
    // nothing was restored. The picture, its companions and its "PS" copy
    // come back as one unit under one title: their own while every name of
    // it is free, else the first "title-n" that no file holds in the folder
    // or its "PS" (a file that took a place meanwhile is never overwritten,
    // and no file comes back as another picture's). The paths the files
    // came back under are added to cameBack (when given).
    QString Restore(QStringList* cameBack = nullptr);

    int GetKind() const { return m_kind; }
    // True when the step holds no backup any more.
    bool IsEmpty() const;
    // Drops the backup of the file at path, which did not go after all.
    void Forget(const QString& path);
    bool HoldsEdits() const { return !m_edits.empty(); }
    // The backup files the step still holds (tests look at them).
    QStringList BackupFiles() const;

private:
    QString NewBackupFile() const;
    bool CopyIn(const QString& source, std::map<QString, QString>& map);
    // The picture the step belongs to (its unit's folder and title).
    QString UnitPath() const;
    // Where each backup of the unit comes back: all under one title that is
    // free for every one of them.
    std::map<QString, QString> UnitTargets() const;
    static QString TargetOf(const std::map<QString, QString>& targets, const QString& path);
    void MoveAsideBack();
    QString RestorePicture(const std::map<QString, QString>& targets, bool& failed);
    QString RestorePsCopy(const std::map<QString, QString>& targets, bool pictureRestored,
                          bool& failed);
    // Puts the edits back, never over a file; returns where they came back.
    QStringList RestoreEdits(const std::map<QString, QString>& targets);

    const CFileUndoStore* m_store;
    int m_kind = 0;
    QString m_owner;
    platform::CKnownFile m_movedAside;
    QByteArray m_movedAsideHash;
    std::map<QString, QString> m_edits;    // edited file -> backup (kind 4)
    std::map<QString, QString> m_pictures; // picture -> backup (kinds 1, 2, 3)
    std::map<QString, QString> m_psCopies; // "PS" copy -> backup (kinds 0, 2)
};
