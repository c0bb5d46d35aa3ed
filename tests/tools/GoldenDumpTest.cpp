/*
 * Runs the built orvanta-dump as a child process and checks its standard output and exit code. The
 * names of the golden files supply the picture and kind of each comparison, so a new golden file
 * is tested without a change here. Two further tests check the order of sections in a full dump
 * and the exit code for a picture that does not exist.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The dumps that orvanta-dump prints for the pictures of tests/data, compared
// with the reviewed dumps in tests/data/golden/ (tools/regen-golden-dumps.sh
// writes them again after a deliberate change).

namespace {

// (picture, kind) of every reviewed dump: golden/<picture>.<kind>.txt.
std::vector<std::pair<QString, QString>> GoldenDumps()
{
    std::vector<std::pair<QString, QString>> dumps;
    const QDir golden(testing_support::DataPath("golden"));
    for (const QString& name : golden.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
        // The picture's name may hold dots itself, so the kind is taken from the end:
        // "GPS.jpg.full.txt" gives ("GPS.jpg", "full").
        const QStringList parts = name.split(u'.');
        if (parts.size() >= 3)
            dumps.emplace_back(parts.mid(0, parts.size() - 2).join(u'.'), parts[parts.size() - 2]);
    }
    return dumps;
}

QByteArray RunDump(const QString& kind, const QString& path, int* exitCode)
{
    QProcess dump;
    dump.setProgram(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-dump"));
    dump.setArguments({"--" + kind, path});
    dump.start();
    // If the tool fails to start or runs past 60 seconds, exitCode keeps the caller's value;
    // callers set it to -1 beforehand so that this shows.
    if (!dump.waitForFinished(60000))
        return "<orvanta-dump did not finish>";
    *exitCode = dump.exitCode();
    return dump.readAllStandardOutput();
}

TEST(GoldenDumps, EachReviewedDumpIsWhatTheToolPrints)
{
    const auto dumps = GoldenDumps();
    // Without any golden file the loop would compare nothing and pass.
    ASSERT_FALSE(dumps.empty());
    for (const auto& [picture, kind] : dumps) {
        const QByteArray expected = testing_support::ReadFile(
            testing_support::DataPath("golden/" + picture + '.' + kind + ".txt"));
        int exitCode = -1;
        const QByteArray actual = RunDump(kind, testing_support::DataPath(picture), &exitCode);
        EXPECT_EQ(exitCode, 0) << qPrintable(picture);
        EXPECT_EQ(actual.toStdString(), expected.toStdString())
            << qPrintable(picture) << " --" << qPrintable(kind);
    }
}

TEST(GoldenDumps, FullDumpSectionsComeInTheirOrder)
{
    int exitCode = -1;
    const QString dump =
        QString::fromUtf8(RunDump("full", testing_support::DataPath("GPS.jpg"), &exitCode));
    ASSERT_EQ(exitCode, 0);
    const char* const titles[] = {"\t*** 图片文件信息 ***", "\t*** 标准EXIF标记 ***",
                                  "\t*** GPS标记 ***"};
    // A missing title gives -1, which is never greater than at, so it fails like a misplaced one.
    qsizetype at = -1;
    for (const char* title : titles) {
        const qsizetype next = dump.indexOf(QString::fromUtf8(title));
        EXPECT_GT(next, at) << title;
        at = next;
    }
}

TEST(GoldenDumps, UnreadablePictureFails)
{
    const testing_support::TempDir dir;
    int exitCode = -1;
    RunDump("full", dir.File("no-such-picture.jpg"), &exitCode);
    EXPECT_EQ(exitCode, 1);
}

} // namespace
