#include "batch/RarArchiver.h"

#include "batch/PhotoFileOps.h"
#include "platform/NativePath.h"
#include "platform/OutsideProgram.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

QString CRarArchiver::GetArchiverPath()
{
    const QString chosen = CProfile::GetString(QStringLiteral("RarPath"));
    if (IsExecutableFile(chosen))
        return QFileInfo(chosen).absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("rar"));
}

CRarArchiver::CRarArchiver(QString archiverPath) : m_archiver(std::move(archiverPath)) {}

QStringList CRarArchiver::FolderArguments(const QString& folder, const QString& archive)
{
    // Add, names without the base folder, recurse, overwrite, assume yes.
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    return {QStringLiteral("a"),
            QStringLiteral("-ep1"),
            QStringLiteral("-r"),
            QStringLiteral("-o+"),
            QStringLiteral("-y"),
            archive,
            base};
}

QStringList CRarArchiver::ListArguments(const QString& listFile, const QString& archive)
{
    return {QStringLiteral("a"),
            QStringLiteral("-ep1"),
            QStringLiteral("-o+"),
            QStringLiteral("-y"),
            archive,
            u'@' + listFile};
}

void CRarArchiver::Run(const QStringList& arguments) const
{
    if (m_archiver.isEmpty())
        return;
    // A program that does not start shows only as the missing archive. The
    // names go as their bytes: the archive gets these files.
    platform::RunProgram(m_archiver, arguments, {QFileInfo(m_archiver).absolutePath()});
}

bool CRarArchiver::ArchiveFolder(const QString& folder, const QString& archive,
                                 bool deleteFolder) const
{
    if (!platform::IsFolder(folder))
        return false;
    platform::RemoveFile(archive);
    Run(FolderArguments(folder, archive));
    if (deleteFolder)
        DeleteFolderTree(folder);
    return QFileInfo(archive).isFile();
}

bool CRarArchiver::ArchiveFiles(const QStringList& files, const QString& archive) const
{
    platform::RemoveFile(archive);
    // One path a line; a name with a line break in it could not be told
    // apart from two names, so such a file stays out.
    QByteArray lines;
    for (const QString& file : files) {
        if (file.contains(u'\n') || file.contains(u'\r') || !platform::IsRegularFile(file))
            continue;
        lines += platform::EncodePath(file) + '\n';
    }
    const QString listFile = platform::CreateOwnedTempFileIn(
        platform::PrivateTempFolder(), QStringLiteral("ovrar"), QStringLiteral(".lst"));
    if (listFile.isEmpty())
        return false;
    if (platform::WriteFileAtomic(listFile, {lines}))
        Run(ListArguments(listFile, archive));
    platform::RemoveFile(listFile);
    return QFileInfo(archive).isFile();
}
