#include "metadata/PropertyItems.h"
#include "metadata/TiffTags.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

// orvanta-save: each kind saves a copy of a test picture in place and says
// what it did; a save that fails says so, leaves the file as it was and
// ends the command with 1.

namespace {

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::TempDir;

struct ToolRun
{
    int exitCode = -1;
    QString out;
};

ToolRun SaveTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), args);
    ToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    return run;
}

QString DateTaken(const QString& path)
{
    CPropertyItems items;
    items.LoadFile(path);
    const PropertyItem* date = items.Find(kTagDateTimeOriginal);
    return date ? QString::fromLatin1(date->value.left(19)) : QString();
}

} // namespace

TEST(OrvantaSave, EachKindSavesInPlaceAndSaysWhatItDid)
{
    struct Case
    {
        QStringList kind;
        const char* picture;
        const char* line; // what the command prints after the path
        QSize size;       // the saved picture's size
    };
    const Case cases[] = {
        {{"right"}, "DSCN0010.jpg", "\tright\tdone\n", QSize(480, 640)},
        // 450 rows are no whole number of blocks: the turn encodes anew.
        {{"left"}, "fujifilm-finepix40i.jpg", "\tleft\tdone\tre-encoded\n", QSize(450, 600)},
        // Stored sideways: the turn upright swaps the sides.
        {{"upright"}, "orientation6.jpg", "\tupright\tdone\n", QSize(48, 64)},
        {{"upright"}, "DSCN0010.jpg", "\tupright\tupright already\n", QSize(640, 480)},
        {{"filter", "增加对比度"}, "palette-bkgd.png", "\tfilter 增加对比度\tdone", QSize()},
        {{"filter", "19"}, "ExifTool.tif", "\tfilter 灰度\tdone", QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.join(' ').toStdString() + " " + c.picture);
        TempDir dir;
        const QString path = dir.Copy(DataPath(c.picture));
        const QByteArray before = FileHash(path);
        const QSize sizeBefore = QImageReader(path).size();
        const ToolRun run = SaveTool(c.kind + QStringList{path});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(path + QString::fromUtf8(c.line))) << run.out.toStdString();
        EXPECT_EQ(QImageReader(path).size(), c.size.isValid() ? c.size : sizeBefore);
        if (!run.out.contains(QLatin1String("already"))) {
            EXPECT_NE(FileHash(path), before);
        }
    }
}

TEST(OrvantaSave, DateShiftMovesTheDateTakenByDays)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("Canon.jpg")));
    ASSERT_EQ(DateTaken(path), QStringLiteral("2003:12:04 06:46:52"));
    ToolRun run = SaveTool({"date-shift", "-3", path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, path + QStringLiteral("\tdate-shift -3\tdone\n"));
    EXPECT_EQ(DateTaken(path), QStringLiteral("2003:12:01 06:46:52"));
    run = SaveTool({"date-shift", "30", path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(DateTaken(path), QStringLiteral("2003:12:31 06:46:52"));
}

TEST(OrvantaSave, AFailedSaveLeavesTheFileAndEndsWithOne)
{
    TempDir dir;
    // No date taken to shift, and a picture that is not there, beside one
    // that saves: every file gets its line, and the run fails.
    const QString dateless = dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")));
    const QString good = dir.Copy(DataPath(QStringLiteral("Canon.jpg")));
    const QByteArray before = FileHash(dateless);
    const ToolRun run = SaveTool({"date-shift", "1", dateless, dir.File("missing.jpg"), good});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(dateless + QStringLiteral("\tdate-shift 1\tsave failed")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\tsave failed")));
    EXPECT_EQ(lines[2], good + QStringLiteral("\tdate-shift 1\tdone"));
    EXPECT_EQ(FileHash(dateless), before);

    const ToolRun missing = SaveTool({"right", dir.File("missing.jpg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.contains(QStringLiteral("\tright\tnot loaded")))
        << missing.out.toStdString();
}

TEST(OrvantaSave, AWrongCommandLineSavesNothing)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("Canon.jpg")));
    const QByteArray before = FileHash(path);
    for (const QStringList& args :
         {QStringList{"spin", path}, QStringList{"filter", "no-such-effect", path},
          QStringList{"date-shift", "soon", path}, QStringList{"right"}, QStringList{}}) {
        EXPECT_EQ(SaveTool(args).exitCode, 2) << args.join(' ').toStdString();
    }
    EXPECT_EQ(FileHash(path), before);
}
