#include "platform/OutsideProgram.h"

#include "platform/NativePath.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace platform;
using namespace testing_support;

namespace {

// A stand-in program that writes where it runs and each argument's bytes,
// NUL-terminated, into the file named by its first argument, then exits
// with the code named by its second.
QString Recorder(const TempDir& dir)
{
    const QString path = dir.File(QStringLiteral("recorder"));
    WriteFile(path, "#!/bin/sh\n"
                    "out=\"$1\"; code=\"$2\"; shift 2\n"
                    "{ pwd; printf '%s\\0' \"$@\"; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n"
                    "echo noise; echo noise >&2\n"
                    "exit \"$code\"\n");
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

QList<QByteArray> RecordedArguments(const QString& record)
{
    QByteArray bytes = ReadFile(record);
    bytes = bytes.mid(bytes.indexOf('\n') + 1);
    QList<QByteArray> arguments = bytes.split('\0');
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
    const QStringList arguments = {latin1, gbk, QStringLiteral("照片 'a' \"b\" $c"), QString()};

    const std::optional<int> code = RunProgram(
        recorder, QStringList{record, QStringLiteral("3")} + arguments, {dir.Path(), true, -1});
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 3);
    const QList<QByteArray> got = RecordedArguments(record);
    ASSERT_EQ(got.size(), arguments.size());
    for (int i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(got[i], EncodePath(arguments[i])) << i;
    EXPECT_EQ(got[0], QFile::encodeName(dir.Path()) + '/' + kLatin1Name);
    EXPECT_EQ(ReadRawNamed(dir.Path(), kLatin1Name), QByteArray("latin1"));
    // It ran in the folder it was given.
    EXPECT_TRUE(ReadFile(record).startsWith(QByteArray(QFile::encodeName(dir.Path()) + '\n')));
}

TEST(OutsideProgram, FailuresGiveNoExitCode)
{
    TempDir dir;
    EXPECT_FALSE(RunProgram(dir.File(QStringLiteral("missing")), {}).has_value());
    EXPECT_FALSE(RunProgram(QStringLiteral("orvanta-no-such-program"), {}).has_value());
    EXPECT_EQ(RunProgram(QStringLiteral("true"), {}), 0);
    EXPECT_EQ(RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}),
              7);
    EXPECT_FALSE(
        RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")})
            .has_value());

    // A program past its time is killed, and the call returns soon after.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(
        RunProgram(QStringLiteral("sleep"), {QStringLiteral("30")}, {{}, true, 200}).has_value());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    EXPECT_EQ(RecordedArguments(record), QList<QByteArray>{EncodePath(latin1)});
    EXPECT_FALSE(StartProgramDetached(dir.File(QStringLiteral("missing")), {}));
}
