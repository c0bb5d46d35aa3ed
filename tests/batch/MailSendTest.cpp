#include "batch/MailSend.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

// GoogleTest finds this printer by argument-dependent lookup, so it is declared in the global
// namespace beside QString, not in the unnamed one below.
void PrintTo(const QString& text, std::ostream* out);

namespace {

void WriteScript(const QString& path, const QByteArray& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    // Adds the execute bit to the permissions the file already has; a search of PATH passes over a
    // file that lacks it.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// A recording xdg-email first on PATH: each run writes its arguments, one a
// line, into a file of its own (run1.log, run2.log, ...) and exits with the
// code of the file "code" when there is one. A recording rar beside it
// leaves an archive holding the list file it was given.
struct MailStandIns
{
    TempDir dir;
    QByteArray savedPath = qgetenv("PATH");
    QString Bin() const { return dir.File(QStringLiteral("bin")); }
    QString Rar() const { return Bin() + QStringLiteral("/rar"); }

    MailStandIns()
    {
        QDir().mkpath(Bin());
        const QByteArray logs = QFile::encodeName(dir.Path());
        // The loop looks for the first free number: with run1.log present, n becomes 2. The log
        // only comes into being with the first argument, so a run without arguments would leave
        // none.
        WriteScript(Bin() + QStringLiteral("/xdg-email"),
                    "n=1; while [ -e '" + logs +
                        "'/run$n.log ]; do n=$((n+1)); done\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                        logs +
                        "'/run$n.log; done\n"
                        "[ -e '" +
                        logs + "/code' ] && exit $(cat '" + logs +
                        "/code')\n"
                        "exit 0\n");
        // The last argument is the list file, with a leading @ that is stripped, and the one
        // before it is the archive. With five arguments the evals read ${5} and ${4}.
        WriteScript(Rar(), "eval list=\\${$#}\n"
                           "eval archive=\\${$(($# - 1))}\n"
                           "cat \"${list#@}\" > \"$archive\"\n");
        // The old PATH stays behind the new folder because the scripts themselves need cat.
        qputenv("PATH", QFile::encodeName(Bin()) + ':' + savedPath);
    }
    ~MailStandIns() { qputenv("PATH", savedPath); }

    // The arguments of each run, in order.
    std::vector<QStringList> Runs() const
    {
        std::vector<QStringList> runs;
        // Stops at the first missing number, which works because the script numbers its logs
        // without gaps. An argument holding line breaks comes back as several entries, and empty
        // lines are dropped.
        for (int n = 1; QFileInfo::exists(dir.File(QStringLiteral("run%1.log").arg(n))); ++n)
            runs.push_back(QString::fromUtf8(ReadFile(dir.File(QStringLiteral("run%1.log").arg(n))))
                               .split(u'\n', Qt::SkipEmptyParts));
        return runs;
    }
};

QStringList Attachments(const QStringList& arguments)
{
    QStringList files;
    // Ends one short of the last argument, so a trailing --attach without a value is not read past
    // the end.
    for (int i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QStringLiteral("--attach"))
            files << arguments[i + 1];
    return files;
}

QString Subject(const QStringList& arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--subject"));
    // Gives a null string when the option is absent or has no value after it.
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

QStringList MakeFiles(const TempDir& dir, std::initializer_list<int> kilobytes)
{
    QStringList files;
    int n = 0;
    for (int kb : kilobytes) {
        const QString path = dir.File(QStringLiteral("p%1.jpg").arg(++n));
        WriteFile(path, QByteArray(kb * 1024, 'x'));
        files << path;
    }
    return files;
}

TEST(MailSend, GroupsFilesByTheAttachmentLimit)
{
    using Groups = std::vector<std::vector<int>>;
    struct Case
    {
        const char* label;
        // In bytes, while limitK is in K. Each size is cut to whole K before adding: three files
        // of 1023 bytes count as 0 K and fit a limit of 1, though their 3069 bytes together would
        // make 2 K.
        std::vector<std::int64_t> sizes;
        int limitK;
        // Indexes into sizes, one inner list for each mail.
        Groups expected;
    } cases[] = {
        {"600 K + 300 K stay below 1000 K, 200 K more would reach it",
         {600 << 10, 300 << 10, 200 << 10},
         1000,
         {{0, 1}, {2}}},
        {"a file larger than the limit goes alone",
         {50 << 10, 3000 << 10, 10 << 10},
         1000,
         {{0}, {1}, {2}}},
        {"reaching the limit exactly starts a new mail", {500 << 10, 500 << 10}, 1000, {{0}, {1}}},
        {"sizes count in whole K", {1023, 1023, 1023}, 1, {{0, 1, 2}}},
        {"no limit: one mail", {600 << 10, 3000 << 10}, 0, {{0, 1}}},
        {"no files: no mail", {}, 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GroupForMails(c.sizes, c.limitK), c.expected);
    }
}

TEST(MailSend, EachMailGoesToTheMailClientWithItsAttachments)
{
    MailStandIns tools;
    TempDir pictures;
    const QStringList files = MakeFiles(pictures, {600, 300, 200});
    int asked = 0;
    ASSERT_TRUE(
        SendFilesInMails(files, 1000, false, QString(), [&](int) { return ++asked, true; }));
    const auto runs = tools.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Attachments(runs[0]), files.mid(0, 2));
    EXPECT_EQ(Attachments(runs[1]), files.mid(2));
    EXPECT_EQ(Subject(runs[0]), QStringLiteral("图片邮件1，共2封"));
    EXPECT_EQ(Subject(runs[1]), QStringLiteral("图片邮件2，共2封"));
    EXPECT_TRUE(
        runs[0].join(u'\n').contains(QStringLiteral("短小精悍的数码照片浏览器 Orvanta v4.4d")));
    EXPECT_EQ(asked, 0);

    // Without a limit: one mail, no subject.
    MailStandIns again;
    ASSERT_TRUE(SendFilesInMails(files, 0, false, QString(), {}));
    ASSERT_EQ(again.Runs().size(), 1u);
    EXPECT_EQ(Attachments(again.Runs()[0]), files);
    EXPECT_EQ(again.Runs()[0].indexOf(QStringLiteral("--subject")), -1);
}

TEST(MailSend, PackedMailsAttachOneArchiveThatOutlivesTheCall)
{
    MailStandIns tools;
    TempDir pictures;
    const QStringList files = MakeFiles(pictures, {1, 2});
    ASSERT_TRUE(SendFilesInMails(files, 0, true, tools.Rar(), {}));
    const auto runs = tools.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const QStringList attached = Attachments(runs[0]);
    ASSERT_EQ(attached.size(), 1);
    EXPECT_TRUE(attached[0].endsWith(QStringLiteral(".rar")));
    // The mail client reads the archive after xdg-email returned: it is still
    // there, outside the pictures' folder, and holds both pictures.
    EXPECT_EQ(ReadFile(attached[0]), QFile::encodeName(files.join(u'\n')) + '\n');
    EXPECT_FALSE(attached[0].startsWith(pictures.Path()));
    // Neither the list file nor the archive may be left among the pictures.
    EXPECT_EQ(QDir(pictures.Path()).entryList(QDir::Files).size(), 2);
}

TEST(MailSend, AFailedMailStopsTheSeries)
{
    MailStandIns tools;
    WriteFile(tools.dir.File(QStringLiteral("code")), "3");
    TempDir pictures;
    const QStringList files = MakeFiles(pictures, {600, 600, 600});
    QString why;
    // Any two of the files make 1200 K, over the limit, so three mails are due; the first one's
    // exit code 3 must keep the other two from starting.
    EXPECT_FALSE(SendFilesInMails(files, 1000, false, QString(), {}, &why));
    EXPECT_EQ(tools.Runs().size(), 1u);
    // xdg-email's 3: no mail client to hand the mail to, said as such.
    EXPECT_EQ(why, MailClientFailureText(true, false, 3));
    EXPECT_NE(why.indexOf(QStringLiteral("没有找到可用的邮件程序")), -1);

    // A packing failure falls back to the pictures themselves.
    QFile::remove(tools.dir.File(QStringLiteral("code")));
    EXPECT_TRUE(
        SendFilesInMails(files.mid(0, 1), 0, true, pictures.File(QStringLiteral("no-rar")), {}));
    EXPECT_EQ(Attachments(tools.Runs().back()), files.mid(0, 1));
}

// Without xdg-email at all the failure says so, not that a client failed.
TEST(MailSend, AMissingXdgEmailIsToldApartFromAClientThatFailed)
{
    TempDir empty;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.Path()));
    QString why;
    const int result =
        SendPicturesByMailClient({empty.File(QStringLiteral("a.jpg"))}, false, {}, {}, &why);
    // Restored before the checks, since no MailStandIns does it here and later tests need the real
    // PATH.
    qputenv("PATH", savedPath);
    EXPECT_EQ(result, MAIL_FAILED);
    EXPECT_EQ(why, MailClientFailureText(false, false, 0));
    EXPECT_NE(why.indexOf(QStringLiteral("xdg-email")), -1);
    EXPECT_NE(MailClientFailureText(true, false, 4), why);
}

} // namespace
