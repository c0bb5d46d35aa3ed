#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// The dumps that orvanta-dump prints for the pictures of tests/data, compared
// with the reviewed dumps in tests/data/golden/ (tools/regen-golden-dumps.sh
// writes them again after a deliberate change).

namespace {

const char* const kKinds[] = {"full", "brief", "makernote"};

QStringList Pictures()
{
    return QDir(testing_support::DataPath(QString()))
        .entryList({"*.jpg", "*.JPG", "*.jpeg", "*.tif", "*.tiff", "*.gif"}, QDir::Files,
                   QDir::Name);
}

QByteArray RunDump(const QString& kind, const QString& picture, int* exitCode)
{
    QProcess dump;
    dump.setProgram(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-dump"));
    dump.setArguments({"--" + kind, testing_support::DataPath(picture)});
    dump.start();
    if (!dump.waitForFinished(60000))
        return "<orvanta-dump did not finish>";
    *exitCode = dump.exitCode();
    return dump.readAllStandardOutput();
}

TEST(GoldenDumps, EveryPictureOfTheTestDataMatchesItsReviewedDumps)
{
    const QStringList pictures = Pictures();
    ASSERT_FALSE(pictures.isEmpty());
    for (const QString& picture : pictures) {
        for (const char* kind : kKinds) {
            const QString golden =
                testing_support::DataPath("golden/" + picture + '.' + kind + ".txt");
            const QByteArray expected = testing_support::ReadFile(golden);
            ASSERT_FALSE(expected.isNull() && !QFile::exists(golden))
                << "no reviewed dump " << qPrintable(golden);
            int exitCode = -1;
            const QByteArray actual = RunDump(kind, picture, &exitCode);
            EXPECT_EQ(exitCode, 0) << qPrintable(picture);
            EXPECT_EQ(actual.toStdString(), expected.toStdString())
                << qPrintable(picture) << " --" << kind;
        }
    }
}

TEST(GoldenDumps, FullDumpSectionsComeInTheirOrder)
{
    int exitCode = -1;
    const QString dump = QString::fromUtf8(RunDump("full", "Sony.jpg", &exitCode));
    ASSERT_EQ(exitCode, 0);
    const char* const titles[] = {"\t*** 图片文件信息 ***", "\t*** 标准EXIF标记 ***",
                                  "\t*** 厂商标记 ***", "\t*** 嵌套Minolta标记 ***"};
    qsizetype at = -1;
    for (const char* title : titles) {
        const qsizetype next = dump.indexOf(QString::fromUtf8(title));
        EXPECT_GT(next, at) << title;
        at = next;
    }
}

TEST(GoldenDumps, UnreadablePictureFails)
{
    int exitCode = -1;
    RunDump("full", "no-such-picture.jpg", &exitCode);
    EXPECT_EQ(exitCode, 1);
}

} // namespace
