#pragma once

#include <QString>
#include <QStringList>

// Packs pictures into a RAR archive by running the RAR archiver installed on
// the machine and waiting for it. The archiver is an outside program: this
// class only hands it its arguments and looks for the archive it leaves.
class CRarArchiver
{
public:
    // The profile value "RarPath" when it names an executable file, else the
    // first executable "rar" on PATH; empty when there is none (the callers
    // then offer no RAR choice).
    static QString GetArchiverPath();

    explicit CRarArchiver(QString archiverPath = GetArchiverPath());

    bool IsInstalled() const { return !m_archiver.isEmpty(); }
    const QString& ArchiverPath() const { return m_archiver; }

    // Packs a folder with its sub-folders, names taken relative to it. An
    // archive of that name is replaced. With deleteFolder the folder goes
    // afterwards whatever the outcome. True when the archive exists now.
    bool ArchiveFolder(const QString& folder, const QString& archive, bool deleteFolder) const;
    // Packs the listed files that exist, by their names alone. True when the
    // archive exists now.
    bool ArchiveFiles(const QStringList& files, const QString& archive) const;

    // The archiver's arguments (for the two calls above).
    static QStringList FolderArguments(const QString& folder, const QString& archive);
    static QStringList ListArguments(const QString& listFile, const QString& archive);

private:
    // Runs the archiver to its end, however long it takes.
    void Run(const QStringList& arguments) const;

    QString m_archiver;
};
