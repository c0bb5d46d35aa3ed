/*
 * Runs real programs through RunProgram and StartProgramDetached and checks both what reaches them
 * and what is reported back. Shell scripts written into a temporary folder leave their findings in
 * a record file, which the test reads as raw bytes. A script builds its record under a ".part"
 * name and renames it once complete, so a test waiting for a detached program can take the
 * record's existence as proof that it is whole.
 */
#include "platform/OutsideProgram.h"

#include "platform/NativePath.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace testing_support;

namespace {

// A stand-in program that writes where it runs and each argument's bytes,
// NUL-terminated, into the file named by its first argument, then exits
// with the code named by its second.
QString Recorder(const TempDir& dir)
{
    const QString path = dir.File(QStringLiteral("recorder"));
    // The shift drops the record's path and the exit code, so only the arguments under test follow
    // the folder line.
    WriteFile(path, "#!/bin/sh\n"
                    "out=\"$1\"; code=\"$2\"; shift 2\n"
                    "{ pwd; printf '%s\\0' \"$@\"; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n"
                    "echo noise; echo noise >&2\n"
                    "exit \"$code\"\n");
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

// Cuts the folder line at the first newline, then splits the rest at its NULs. Needs at least one
// recorded argument: printf writes a single NUL even for none, which would read as one empty
// argument.
QList<QByteArray> RecordedArguments(const QString& record)
{
    QByteArray bytes = ReadFile(record);
    bytes = bytes.mid(bytes.indexOf('\n') + 1);
    QList<QByteArray> arguments = bytes.split('\0');
    // The last NUL ends an argument, so split leaves an empty piece after it: "x", NUL, NUL gives
    // "x", "", "", and dropping the last keeps the real empty argument.
    arguments.removeLast();
    return arguments;
}

} // namespace

TEST(OutsideProgram, ArgumentsArriveAsTheirBytes)
{
    RawTempDir dir;
    const QString recorder = Recorder(dir);
    const QString record = dir.File(QStringLiteral("record"));
    // A Latin-1 and a GBK name beside their look-alikes with U+FFFD.
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kLatin1Name, "latin1"));
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kGbkName, "gbk"));
    const QString latin1 =
        DecodePath(QByteArray(QFile::encodeName(dir.Path()) + '/' + kLatin1Name));
    const QString gbk = DecodePath(QByteArray(QFile::encodeName(dir.Path()) + '/' + kGbkName));
    ASSERT_TRUE(HasEscapedBytes(latin1));
    // Quotes, the dollar sign and spaces would change if a shell parsed them on the way, and the
    // empty string would vanish.
    const QStringList arguments = {latin1, gbk, QStringLiteral("照片 'a' \"b\" $c"), QString()};

    // The recorder uses up the first two arguments itself, so the list read back starts at latin1.
    const ProgramOutcome run = RunProgram(
        recorder, QStringList{record, QStringLiteral("3")} + arguments, {dir.Path(), true, -1});
    ASSERT_TRUE(run.started && run.ended);
    EXPECT_EQ(run.exitCode, 3);
    // Ending by itself is not success; the exit code must also be 0.
    EXPECT_FALSE(run.Succeeded());
    const QList<QByteArray> got = RecordedArguments(record);
    ASSERT_EQ(got.size(), arguments.size());
    for (int i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(got[i], EncodePath(arguments[i])) << i;
    // Compared with bytes built without EncodePath, so a mistake shared by DecodePath and
    // EncodePath cannot cancel itself out.
    EXPECT_EQ(got[0], QFile::encodeName(dir.Path()) + '/' + kLatin1Name);
    EXPECT_EQ(ReadRawNamed(dir.Path(), kLatin1Name), QByteArray("latin1"));
    // It ran in the folder it was given.
    EXPECT_TRUE(ReadFile(record).startsWith(QByteArray(QFile::encodeName(dir.Path()) + '\n')));
}

TEST(OutsideProgram, EachOutcomeIsToldApart)
{
    TempDir dir;
    const struct
    {
        const char* name;
        QString program;
        QStringList arguments;
        bool started;
        bool ended;
        // Stays -1 unless the program ended by itself, so a killed program cannot be mistaken for
        // one that returned a code.
        int exitCode;
    } rows[] = {
        {"missing file", dir.File(QStringLiteral("missing")), {}, false, false, -1},
        {"not on PATH", QStringLiteral("orvanta-no-such-program"), {}, false, false, -1},
        {"success", QStringLiteral("true"), {}, true, true, 0},
        {"exit code",
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("exit 7")},
         true,
         true,
         7},
        {"signal",
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("kill -9 $$")},
         true,
         false,
         -1},
    };
    for (const auto& row : rows) {
        const ProgramOutcome run = RunProgram(row.program, row.arguments);
        EXPECT_EQ(run.started, row.started) << row.name;
        EXPECT_EQ(run.ended, row.ended) << row.name;
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name;
        EXPECT_EQ(run.Succeeded(), row.ended && row.exitCode == 0) << row.name;
    }

    // A program past its time is killed, and the call returns soon after.
    QElapsedTimer clock;
    clock.start();
    const ProgramOutcome slow =
        RunProgram(QStringLiteral("sleep"), {QStringLiteral("30")}, {{}, true, 200});
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.ended);
    // Far below the 30 seconds sleep would take, so it was not waited out, yet roomy enough for a
    // busy machine.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(OutsideProgram, ADetachedProgramRunsOnAfterTheCall)
{
    RawTempDir dir;
    const QString recorder = Recorder(dir);
    const QString record = dir.File(QStringLiteral("record"));
    const QString latin1 =
        DecodePath(QByteArray(QFile::encodeName(dir.Path()) + '/' + kLatin1Name));
    ASSERT_TRUE(StartProgramDetached(recorder, {record, QStringLiteral("0"), latin1}));
    // A true result above says only that the program was started; the record appearing shows that
    // it ran to its rename.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    EXPECT_EQ(RecordedArguments(record), QList<QByteArray>{EncodePath(latin1)});
    EXPECT_FALSE(StartProgramDetached(dir.File(QStringLiteral("missing")), {}));
}

TEST(OutsideProgram, ADetachedProgramHoldsNoneOfOurDescriptors)
{
    TempDir dir;
    // A pipe as a browser gives its host, open in this process without
    // close-on-exec, as an inherited one is.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    struct stat info = {};
    ASSERT_EQ(::fstat(pipe[0], &info), 0);
    // Linux shows a pipe descriptor in /proc as a link such as "pipe:[4711]", the number being its
    // inode. Both ends share it, so one string finds either.
    const QByteArray ourPipe = "pipe:[" + QByteArray::number(qulonglong(info.st_ino)) + "]";
    const QString record = dir.File(QStringLiteral("fds"));
    // $$ stays the script's own process number even inside $(...), so the links are those of the
    // script and not of readlink. Descriptor 9 is the script's own and is listed too, which is why
    // the test searches for our pipe and does not count lines.
    const QString lister = dir.File(QStringLiteral("lister"));
    // Its standard three first, then every descriptor it holds.
    WriteFile(lister, "#!/bin/sh\n"
                      "exec 9>\"$1.part\"\n"
                      "for f in 0 1 2 /proc/$$/fd/*; do\n"
                      "  l=$(readlink \"/proc/$$/fd/${f##*/}\"); echo \"$l\" >&9\n"
                      "done\n"
                      "exec 9>&-\n"
                      "mv \"$1.part\" \"$1\"\n");
    ::chmod(QFile::encodeName(lister).constData(), 0700);
    ProgramOptions quiet;
    quiet.quiet = true;
    ASSERT_TRUE(StartProgramDetached(lister, {record}, quiet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    const QByteArray links = ReadFile(record);
    EXPECT_FALSE(links.contains(ourPipe)) << links.toStdString();
    // The loop visits 0, 1 and 2 first, so these three lines are standard input, output and error.
    EXPECT_TRUE(links.startsWith("/dev/null\n/dev/null\n/dev/null\n")) << links.toStdString();
    ::close(pipe[0]);
    ::close(pipe[1]);
}
