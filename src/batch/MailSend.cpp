/*
 * Splits a list of pictures into mails by size and hands each mail to xdg-email as a subject, a
 * fixed body text and attachments. SendFilesInMails measures the files, has GroupForMails turn the
 * sizes into groups of indexes, and passes each group on to SendPicturesByMailClient, which may
 * first pack it into one archive in a folder from NewMailFolder. The folders made are kept in a
 * list shared under a mutex, which an exit routine works through to delete them.
 */
#include "batch/MailSend.h"

#include "batch/PhotoFileOps.h"
#include "batch/RarArchiver.h"
#include "platform/NativePath.h"
#include "platform/OutsideProgram.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <mutex>

namespace {

constexpr const char* kHomePage = "https://www.orvanta.com/app/orvanta/";

std::mutex g_foldersLock;
QStringList g_folders;

// Runs as a Qt post routine, which NewMailFolder registers, when the application object is
// destroyed.
void RemoveMailFolders()
{
    std::lock_guard lock(g_foldersLock);
    for (const QString& folder : g_folders)
        DeleteFolderTree(folder);
    g_folders.clear();
}

} // namespace

std::vector<std::vector<int>> GroupForMails(const std::vector<std::int64_t>& sizes, int limitK)
{
    std::vector<std::vector<int>> mails;
    std::int64_t total = 0;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        // The shift drops the remainder: 2047 bytes count as 1, and a file under 1024 bytes adds
        // nothing to the total.
        const std::int64_t kb = sizes[static_cast<std::size_t>(i)] >> 10;
        // Reaching the limit already opens a new mail: with limitK 100, files of 60 and 39 share
        // one (99), and a further file of 1 would make 100, so it starts the next. The test for no
        // mails yet also ensures that back() below has a group to add to.
        if (mails.empty() || (limitK > 0 && total + kb >= limitK)) {
            mails.push_back({i});
            total = kb;
            continue;
        }
        mails.back().push_back(i);
        total += kb;
    }
    return mails;
}

QString MailSubject(int k, int n)
{
    return QStringLiteral("图片邮件%1，共%2封").arg(k).arg(n);
}

QString MailNoteText()
{
    const QString rule(54, u'-');
    const QString end = QStringLiteral("\r\n");
    return end + rule + end + QStringLiteral("短小精悍的数码照片浏览器 Orvanta v4.4d") + end +
           QStringLiteral("Newest Version on ") + QString::fromLatin1(kHomePage) + u' ' + end +
           rule + end;
}

QStringList MailClientArguments(const QString& subject, const QStringList& files)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    arguments << QStringLiteral("--body") << MailNoteText();
    // Absolute paths stay valid whatever working directory the mail client has.
    for (const QString& file : files)
        arguments << QStringLiteral("--attach") << platform::AbsolutePath(file);
    return arguments;
}

QString NewMailFolder()
{
    const QString base = platform::PrivateTempFolder();
    if (base.isEmpty())
        return {};
    // The process's id in the name: should the program be killed, its next
    // start removes the folder (platform::SweepPrivateTempFolder).
    const QString stamp =
        platform::ProcessTempPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
    // mkdir fails on a name that exists, so a second folder within the same millisecond gets "-1",
    // then "-2", up to "-999". When no folder can be made at all, the tries run out and the result
    // is empty.
    for (int n = 0; n < 1000; ++n) {
        const QString folder = QDir(base).filePath(QStringLiteral("mail") + stamp +
                                                   (n ? u'-' + QString::number(n) : QString()));
        if (!QDir().mkdir(folder))
            continue;
        std::lock_guard lock(g_foldersLock);
        // The application object goes last, after every window: no mail
        // client is handed one of these files later.
        static const bool cleanUp = (qAddPostRoutine(RemoveMailFolders), true);
        (void)cleanUp;
        g_folders << folder;
        return folder;
    }
    return {};
}

QString MailClientFailureText(bool started, bool crashed, int exitCode)
{
    // The exit code means something only for a program that started and ended by itself, so the
    // other two cases are ruled out first.
    if (!started)
        return QStringLiteral("没有找到 xdg-email，无法启动邮件程序");
    if (crashed)
        return QStringLiteral("xdg-email 意外退出");
    switch (exitCode) {
    case 3:
        return QStringLiteral("没有找到可用的邮件程序（xdg-email 找不到需要的工具）");
    case 4:
        return QStringLiteral("邮件程序没有响应（xdg-email 的操作失败）");
    default:
        return QStringLiteral("xdg-email 出错，返回值 %1").arg(exitCode);
    }
}

int SendPicturesByMailClient(const QStringList& files, bool packAsRar, const QString& subject,
                             const QString& archiverPath, QString* error)
{
    // Starts with the files themselves, so that they still go out when no mail folder can be made
    // or packing fails.
    QStringList attachments = files;
    if (packAsRar && !archiverPath.isEmpty() && !files.isEmpty()) {
        const QString folder = NewMailFolder();
        const QString archive =
            folder + u'/' +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss")) +
            QStringLiteral(".rar");
        // The folder is tested first: with an empty one the archive's path would lie in the root
        // folder.
        if (!folder.isEmpty() && CRarArchiver(archiverPath).ArchiveFiles(files, archive))
            attachments = {archive};
    }
    // Each attachment's name goes as its bytes: the mail gets this file.
    const platform::ProgramOutcome client = platform::RunProgram(
        QStringLiteral("xdg-email"), MailClientArguments(subject, attachments));
    if (client.Succeeded())
        return MAIL_SENT;
    if (error)
        *error =
            MailClientFailureText(client.started, client.started && !client.ended, client.exitCode);
    return MAIL_FAILED;
}

bool SendFilesInMails(const QStringList& files, int attachLimitK, bool packAsRar,
                      const QString& archiverPath, const std::function<bool(int left)>& askStop,
                      QString* error)
{
    // Without a limit even an empty list starts the client once; with a limit it gives no groups,
    // and true is returned without a mail.
    if (attachLimitK <= 0)
        return SendPicturesByMailClient(files, packAsRar, QString(), archiverPath, error) !=
               MAIL_FAILED;
    std::vector<std::int64_t> sizes;
    // A negative size counts as 0, as it would otherwise lower a mail's running total. The sizes
    // are those before packing, so the limit applies to the pictures and not to the archive.
    for (const QString& file : files)
        sizes.push_back(std::max<qint64>(platform::FileSize(file), 0));
    const auto mails = GroupForMails(sizes, attachLimitK);
    const int count = static_cast<int>(mails.size());
    for (int k = 0; k < count; ++k) {
        QStringList group;
        for (int index : mails[static_cast<std::size_t>(k)])
            group << files[index];
        const int result = SendPicturesByMailClient(group, packAsRar, MailSubject(k + 1, count),
                                                    archiverPath, error);
        // The first failure ends the run; mails handed over before it stay with the client.
        if (result == MAIL_FAILED)
            return false;
        if (result == MAIL_CANCELLED && k + 1 < count && askStop && askStop(count - k - 1))
            break;
    }
    return true;
}
