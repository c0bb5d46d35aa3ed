// Sending pictures by mail, as a user does it: F8, the mail dialog, Enter.
// A recording stand-in takes xdg-email's place on PATH.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using program_windows::kMailDialog;
using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using program_windows::MailAsArchive;

// bin/xdg-email writes its arguments, one a line, into run1.log, run2.log, ...
struct MailClient
{
    testing_support::TempDir dir;
    QString Bin() const { return dir.File(QStringLiteral("bin")); }
    // The script numbers its runs from 1, and a log exists under this name only once its run has
    // recorded every argument.
    QString Log(int n) const { return dir.File(QStringLiteral("run%1.log").arg(n)); }

    MailClient()
    {
        QDir().mkpath(Bin());
        const QString script = Bin() + QStringLiteral("/xdg-email");
        // The script needs the path as the bytes the file system uses. It stands there in single
        // quotes, so spaces in it do no harm.
        const QByteArray logs = QFile::encodeName(dir.Path());
        testing_support::WriteFile(script, "#!/bin/sh\n"
                                           "n=1; while [ -e '" +
                                               logs +
                                               "'/run$n.log ]; do n=$((n+1)); done\n"
                                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                               logs +
                                               "'/run$n.log.tmp; done\n"
                                               "mv '" +
                                               logs + "'/run$n.log.tmp '" + logs + "'/run$n.log\n");
        // Without the execute bit the lookup on PATH would pass the script over.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    }
    // Returns, in the order given, the argument that follows each "--attach" in run n. The lines
    // "--attach", "/a/p1.jpg", "--attach", "/a/p2.jpg" give the two paths; other options are
    // ignored.
    QStringList Attachments(int n) const
    {
        const QStringList lines =
            QString::fromUtf8(testing_support::ReadFile(Log(n))).split(u'\n', Qt::SkipEmptyParts);
        QStringList files;
        // Stopping one line early keeps lines[i + 1] in range when "--attach" is the last
        // argument.
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == QStringLiteral("--attach"))
                files << lines[i + 1];
        return files;
    }
};

} // namespace

// With nothing marked and the stored choice "unchanged", the shown picture
// itself is the one attachment of one mail.
TEST(EndToEnd, F8MailsTheShownPictureAsItIs)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    MailClient client;
    // Must come before Start, since a process gets its environment when it is started.
    s.PrependPath(client.Bin());

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    // p2.jpg is the second of five pictures, so this count tells that the right one is shown
    // before F8 is pressed.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/5"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F8")));
    ASSERT_FALSE(s.WaitForWindow(kMailDialog).isEmpty()) << "F8 opened no dialog";
    s.Shot(QStringLiteral("dialog"));
    ASSERT_TRUE(s.Key(kMailDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kMailDialog));

    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(client.Log(1)); }))
        << "the mail client was not started";
    // Comparing the whole list checks both that there is one attachment and that it is the
    // original path, not a copy.
    EXPECT_EQ(client.Attachments(1), QStringList({folder + QStringLiteral("/p2.jpg")}));
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("发送图片失败！")));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("MailMode")), QStringLiteral("0"));
    LeaveViewerAndQuit(s, program);
}

// All pictures marked, the stored choice "long edge 100 px" and an
// attachment limit: every picture is copied, resized and mailed from the
// private temporary folder; the copies stay until the program ends.
TEST(EndToEnd, F8MailsTheMarkedPicturesResizedInMails)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("MailMode"), 1);
    s.SetProfileValue(QStringLiteral("MailResizeLength"), 100);
    // The limit has to leave room for all five copies in one mail, which the check for a second
    // log relies on.
    s.SetProfileValue(QStringLiteral("MailAttachSize"), 100000);
    MailClient client;
    s.PrependPath(client.Bin());

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();
    // Without the marks F8 would mail only the shown picture, as in the test before.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F8")));
    ASSERT_FALSE(s.WaitForWindow(kMailDialog).isEmpty()) << "F8 opened no dialog";
    s.Shot(QStringLiteral("dialog"));
    ASSERT_TRUE(s.Key(kMailDialog, QStringLiteral("Return")));

    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(client.Log(1)); }))
        << "the mail client was not started; " << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("sent"));
    EXPECT_FALSE(QFileInfo::exists(client.Log(2))) << "the pictures fit into one mail";
    const QStringList attached = client.Attachments(1);
    // Has to stop the test on failure: with no attachments the loop would leave the copies path
    // empty, and the last check would pass without having looked at anything.
    ASSERT_EQ(attached.size(), 5);
    QString copies;
    for (int i = 0; i < attached.size(); ++i) {
        SCOPED_TRACE(attached[i].toStdString());
        // Copies keep the file names and the folder's order: index 0 is p1.jpg, index 4 is p5.jpg.
        EXPECT_EQ(QFileInfo(attached[i]).fileName(), QStringLiteral("p%1.jpg").arg(i + 1));
        EXPECT_FALSE(attached[i].startsWith(folder));
        const QSize size = OrvantaSession::StoredSize(attached[i]);
        // The limit holds for the longer edge, whichever that is: 640 x 480 becomes 100 wide.
        EXPECT_EQ(std::max(size.width(), size.height()), 100);
        copies = QFileInfo(attached[i]).path();
    }
    // The pictures themselves are untouched.
    const QSize original = OrvantaSession::StoredSize(folder + QStringLiteral("/p1.jpg"));
    EXPECT_GT(std::max(original.width(), original.height()), 100);
    LeaveViewerAndQuit(s, program);
    // Only meaningful after the program has quit; until then the copies must exist, as the loop
    // above reads their sizes.
    EXPECT_FALSE(QFileInfo::exists(copies)) << "the mail copies outlived the program";
}

// "压缩成RAR文件" with an archiver on PATH: the mail's one attachment is an
// archive in the private temporary folder, nothing is left beside the pictures.
TEST(EndToEnd, F8MailsTheShownPicturePackedAsRar)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    MailClient client;
    const QString rar = client.Bin() + QStringLiteral("/rar");
    // Takes the last argument as "@" plus a list file and the one before it as the archive, then
    // copies the list into the archive. With three arguments, ${3} is the list and ${2} the
    // archive. The "archive" is thus plain text naming what would have been packed.
    testing_support::WriteFile(rar, "#!/bin/sh\n"
                                    "eval list=\\${$#}\n"
                                    "eval archive=\\${$(($# - 1))}\n"
                                    "cat \"${list#@}\" > \"$archive\"\n");
    QFile::setPermissions(rar, QFile::permissions(rar) | QFileDevice::ExeOwner);
    s.PrependPath(client.Bin());

    QProcess& program = s.Start({folder + QStringLiteral("/p3.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/5"); }))
        << s.LastBand().toStdString();
    // A failed ASSERT inside the helper only returns from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(MailAsArchive(s));

    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(client.Log(1)); }))
        << "the mail client was not started";
    const QStringList attached = client.Attachments(1);
    ASSERT_EQ(attached.size(), 1);
    EXPECT_TRUE(attached[0].endsWith(QStringLiteral(".rar"))) << attached[0].toStdString();
    EXPECT_FALSE(attached[0].startsWith(folder));
    EXPECT_EQ(QString::fromUtf8(testing_support::ReadFile(attached[0])),
              folder + QStringLiteral("/p3.jpg\n"));
    // Five entries are the pictures alone; an archive or list file left here would make it six.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 5);
    LeaveViewerAndQuit(s, program);
}

// "图片象素不大于 1200" on 640 x 480 pictures sends them at their own size,
// and a mail client that does not answer (xdg-email's code 3: no client
// found) is named in the failure, not just "发送图片失败！".
TEST(EndToEnd, F8NeverEnlargesAndSaysWhyTheMailFailed)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("MailMode"), 1);
    // Above the long edge of 640, so a program that scaled up to the limit would send 1200 x 900.
    s.SetProfileValue(QStringLiteral("MailResizeLength"), 1200);
    MailClient client;
    // The recording stand-in, then no client to hand the mail to.
    const QString script = client.Bin() + QStringLiteral("/xdg-email");
    // Appended after the mv, so the run is still logged in full before the script reports failure.
    testing_support::WriteFile(script, testing_support::ReadFile(script) + "exit 3\n");
    s.PrependPath(client.Bin());

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F8")));
    ASSERT_FALSE(s.WaitForWindow(kMailDialog).isEmpty()) << "F8 opened no dialog";
    ASSERT_TRUE(s.Key(kMailDialog, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        // Joining the entries lets the text be found inside a longer one; contains on the list
        // itself matches only whole entries.
        return s.Trace().join(u'|').contains(
            QStringLiteral("发送图片失败！没有找到可用的邮件程序"));
    })) << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("failed"));
    // No wait is needed: the log was in place before the script ended with the code that led to
    // the message.
    ASSERT_TRUE(QFileInfo::exists(client.Log(1)));
    const QStringList attached = client.Attachments(1);
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(OrvantaSession::StoredSize(attached[0]),
              OrvantaSession::StoredSize(folder + QStringLiteral("/p1.jpg")));
    LeaveViewerAndQuit(s, program);
}
