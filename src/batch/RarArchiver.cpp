#include "batch/RarArchiver.h"

#include "batch/PhotoFileOps.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "platform/TempFolder.h"

#include <QFileInfo>
#include <QProcess>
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
    QProcess process;
    process.setProgram(m_archiver);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(m_archiver).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // A program that does not start shows only as the missing archive.
    if (process.waitForStarted(-1))
        process.waitForFinished(-1);
}

bool CRarArchiver::ArchiveFolder(const QString& folder, const QString& archive,
                                 bool deleteFolder) const
{
    if (!QFileInfo(folder).isDir())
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
        if (file.contains(u'\n') || file.contains(u'\r') || !QFileInfo(file).isFile())
            continue;
        lines += QFile::encodeName(file) + '\n';
    }
    const QString listFile =
        platform::CreateTempFile(QStringLiteral("ovrar"), QStringLiteral(".lst"));
    if (listFile.isEmpty())
        return false;
    if (platform::WriteFileAtomic(listFile, {lines}))
        Run(ListArguments(listFile, archive));
    platform::RemoveFile(listFile);
    return QFileInfo(archive).isFile();
}
