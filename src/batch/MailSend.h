#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Handing pictures to the desktop's mail client: one compose window per mail
// through xdg-email, with the pictures as attachments. xdg-email returns at
// once, before the client has read the files, so every file the program
// makes for a mail (resized copies, archives) stays in a folder of the
// private temporary folder until the program ends.

// The outcome of one mail: handed to the client, cancelled, failed.
enum MailResult : int
{
    MAIL_SENT = 0,
    MAIL_CANCELLED = 1,
    MAIL_FAILED = 2,
};

// The files in order, grouped into mails of at most limitK kilobytes: a mail
// takes its first file whatever its size, then the following ones while the
// running total (each size in bytes shifted right by 10) stays below the
// limit. limitK 0 puts everything into one mail. Indexes into sizes.
std::vector<std::vector<int>> GroupForMails(const std::vector<std::int64_t>& sizes, int limitK);

// "图片邮件%i，共%i封": mail k of n.
QString MailSubject(int k, int n);
// The text under which the pictures go: an empty line, the program's name
// and its home page between two lines of hyphens (CR LF line ends).
QString MailNoteText();
// xdg-email's arguments for one mail.
QStringList MailClientArguments(const QString& subject, const QStringList& files);

// A new empty folder of its own in the private temporary folder, removed
// with everything in it when the program ends; empty when it cannot be made.
QString NewMailFolder();

// One mail: with packAsRar and an archiver the files go into one RAR archive
// in a new mail folder, which is then the only attachment (the files
// themselves when packing fails). A failure's reason goes to error: no
// xdg-email to start, or no mail client that answered it.
int SendPicturesByMailClient(const QStringList& files, bool packAsRar, const QString& subject,
                             const QString& archiverPath, QString* error = nullptr);

// Why xdg-email did not hand a mail to a client, from how it ended
// (started false: it could not be started at all).
QString MailClientFailureText(bool started, bool crashed, int exitCode);

// The files in mails by the attachment limit (0: one mail, no subject).
// askStop is asked, with the number of mails still to go, when a mail that is
// not the last one was cancelled; true stops. False when a mail failed, with
// its reason in error.
bool SendFilesInMails(const QStringList& files, int attachLimitK, bool packAsRar,
                      const QString& archiverPath, const std::function<bool(int left)>& askStop,
                      QString* error = nullptr);
