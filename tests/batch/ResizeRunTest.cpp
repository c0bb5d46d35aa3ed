#include "batch/ResizeRun.h"
#include "batch/RarArchiver.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "picture/UndoManager.h"
#include "platform/SafeWrite.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <thread>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 5, 9));
const QString kDated = QStringLiteral("批量缩放 20261213 140509");

QString MakeJpeg(const QString& path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, Qt::yellow);
    gradient.setColorAt(1, Qt::darkGreen);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(WriteFile(path, jpeg_codec::Encode(image, 90)));
    return path;
}

QSize JpegSize(const QString& path)
{
    return jpeg_codec::ImageSize(ReadFile(path));
}

// The pictures a test writes into the folder, the dated folder of the
// results beside them, and the run over them.
struct Folder : testing_support::PictureFolder
{
    QString Out(const QString& name = {}) const
    {
        return name.isEmpty() ? dir.File(kDated) : dir.File(kDated + u'/' + name);
    }
    ResizeRunResult Run(ResizeRunOptions options, const std::atomic<bool>* cancel = nullptr,
                        const CRarArchiver* rar = nullptr)
    {
        options.now = kNow;
        return RunResize(options, &list, nullptr, cancel, rar);
    }
};

// A stand-in for the archiver: it lists the folder it is given into the
// archive named among its arguments.
struct RarStandIn
{
    TempDir dir;
    QString Program() const { return dir.File(QStringLiteral("rar")); }
    RarStandIn()
    {
        WriteFile(Program(), "#!/bin/sh\n"
                             "for a in \"$@\"; do case \"$a\" in *.rar) archive=\"$a\";; esac; "
                             "last=\"$a\"; done\n"
                             "ls \"$last\" > \"$archive\"\n");
        QFile::setPermissions(Program(), QFile::permissions(Program()) | QFileDevice::ExeOwner);
    }
};

} // namespace

TEST(ResizeRun, NamesOfTheDatedFolderAndTheFlatPrefix)
{
    EXPECT_EQ(DatedResizeName(kNow), kDated);
    struct Row
    {
        const char* relative;
        const char* prefix;
    };
    for (const Row& r : {Row{"a/b", "a_b__"}, Row{"/a", "a__"}, Row{"x", "x__"}, Row{"", ""}})
        EXPECT_EQ(FlatFolderPrefix(QString::fromUtf8(r.relative)), QString::fromUtf8(r.prefix))
            << r.relative;
}

// The main road: the marked pictures to a long edge into a new folder beside
// them; the originals and the unmarked picture stay as they were.
TEST(ResizeRun, SelectedPicturesGoToTheLongEdgeInANewDatedFolder)
{
    Folder f;
    MakeJpeg(f.Path(QStringLiteral("wide.jpg")), 1600, 1200);
    MakeJpeg(f.Path(QStringLiteral("tall.jpg")), 900, 1200);
    MakeJpeg(f.Path(QStringLiteral("other.jpg")), 1000, 500);
    ASSERT_TRUE(f.Load());
    for (int i = 1; i <= f.list.GetCount(); ++i)
        f.list.SetMark(i, f.list.GetBaseName(i) == QStringLiteral("other") ? 0 : 1);

    ResizeRunOptions options;
    options.scope = 2;
    options.longEdge = 400;
    const ResizeRunResult result = f.Run(options);
    ASSERT_EQ(result.error, ResizeRunError::None);
    EXPECT_EQ(result.totals.done, 2);
    EXPECT_EQ(result.outputFolder, f.Out());
    EXPECT_FALSE(result.changedInPlace);
    EXPECT_EQ(QDir(f.Out()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("tall.jpg"), QStringLiteral("wide.jpg")}));
    EXPECT_EQ(JpegSize(f.Out(QStringLiteral("wide.jpg"))), QSize(400, 300));
    EXPECT_EQ(JpegSize(f.Out(QStringLiteral("tall.jpg"))), QSize(300, 400));
    EXPECT_EQ(JpegSize(f.Path(QStringLiteral("wide.jpg"))), QSize(1600, 1200));

    // The current picture alone; a second run at the same second cannot
    // make its folder and says so.
    options.scope = 1;
    EXPECT_EQ(f.Run(options).error, ResizeRunError::CannotCreateFolder);
}

TEST(ResizeRun, ExifAndTheSummaryStripFollowTheChoices)
{
    struct Row
    {
        bool keepExif;
        bool strip;
        bool below;
        QSize size;
    };
    for (const Row& r : {Row{true, false, true, {400, 300}}, Row{false, false, true, {400, 300}},
                         Row{true, true, true, {400, 315}}, Row{false, true, false, {400, 300}}}) {
        SCOPED_TRACE(testing::Message() << r.keepExif << r.strip << r.below);
        Folder f;
        f.dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
        ASSERT_TRUE(f.Load());
        ResizeRunOptions options;
        options.longEdge = 400;
        options.keepExif = r.keepExif;
        options.summaryStrip = r.strip;
        options.signature = QStringLiteral("Signature");
        options.stripBelow = r.below;
        const ResizeRunResult result = f.Run(options);
        ASSERT_EQ(result.totals.done, 1);
        const QString out = f.Out(QStringLiteral("DSCN0010.jpg"));
        EXPECT_EQ(JpegSize(out), r.size);
        CExifInfo info(out, false);
        EXPECT_EQ(info.IsShootingInfoEmpty(), !r.keepExif);
        if (r.strip) {
            // The strip is dark across the bottom rows, over the picture or under it.
            const QImage image = jpeg_codec::Decode(ReadFile(out));
            double sum = 0;
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, image.height() - 3));
            EXPECT_LT(sum / image.width(), 90.0);
        }
    }
}

TEST(ResizeRun, FileSizeLimitAndMinimize)
{
    Folder f;
    f.dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")));
    ASSERT_TRUE(f.Load());
    ResizeRunOptions options;
    options.longEdge = 600;
    options.sizeLimitOn = true;
    options.sizeLimitK = 30;
    ResizeRunResult result = f.Run(options);
    ASSERT_EQ(result.totals.done, 1);
    const QString out = f.Out(QStringLiteral("DSCN0010.jpg"));
    EXPECT_LE(QFileInfo(out).size(), 30 * 1024);
    EXPECT_EQ(JpegSize(out).width(), 600);

    // Minimize: at the picture's own size, over itself, counted.
    const qint64 before = QFileInfo(f.Path(QStringLiteral("DSCN0010.jpg"))).size();
    const QSize size = JpegSize(f.Path(QStringLiteral("DSCN0010.jpg")));
    options = {};
    options.minimize = true;
    options.overwrite = true;
    result = f.Run(options);
    ASSERT_EQ(result.error, ResizeRunError::None);
    EXPECT_TRUE(result.outputFolder.isEmpty());
    EXPECT_EQ(result.sizes.done, 1u);
    EXPECT_EQ(qint64(result.sizes.bytesBefore), before);
    EXPECT_EQ(JpegSize(f.Path(QStringLiteral("DSCN0010.jpg"))), size);
    EXPECT_EQ(qint64(result.sizes.bytesAfter),
              QFileInfo(f.Path(QStringLiteral("DSCN0010.jpg"))).size());
}

// Every count of the report is a count of files on disk: "仅缩小" writes no
// result for a picture smaller than the long edge, and minimize in place
// writes nothing for a picture it cannot make smaller; both are skipped, and
// the report says why.
TEST(ResizeRun, TheReportCountsOnlyThePicturesWritten)
{
    Folder f;
    MakeJpeg(f.Path(QStringLiteral("big.jpg")), 1600, 1200);
    MakeJpeg(f.Path(QStringLiteral("small.jpg")), 640, 480);
    MakeJpeg(f.Path(QStringLiteral("tiny.jpg")), 300, 200);
    ASSERT_TRUE(f.Load());
    ResizeRunOptions options;
    options.longEdge = 800;
    ResizeRunResult result = f.Run(options);
    ASSERT_EQ(result.error, ResizeRunError::None);
    EXPECT_EQ(QDir(f.Out()).entryList(QDir::Files), QStringList{QStringLiteral("big.jpg")});
    EXPECT_EQ(result.totals.done, 1);
    EXPECT_EQ(result.totals.skipped, 2);
    EXPECT_EQ(result.totals.failed, 0);
    EXPECT_TRUE(result.totals.Clean());
    EXPECT_EQ(
        ResizeSummaryText(result),
        QStringLiteral("批量缩放：完成 1 张，失败 0 张，跳过 2 张（长边小于800像素，未缩放），"
                       "保存在“%1”")
            .arg(kDated));

    // Minimize over the pictures: the gradient written at quality 90 gets
    // smaller, the one written at quality 10 does not and stays as it was.
    Folder m;
    MakeJpeg(m.Path(QStringLiteral("a.jpg")), 1600, 1200);
    QImage flat(320, 240, QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    ASSERT_TRUE(WriteFile(m.Path(QStringLiteral("b.jpg")), jpeg_codec::Encode(flat, 10)));
    ASSERT_TRUE(m.Load());
    const QByteArray a = ReadFile(m.Path(QStringLiteral("a.jpg")));
    const QByteArray b = ReadFile(m.Path(QStringLiteral("b.jpg")));
    options = {};
    options.minimize = true;
    options.overwrite = true;
    result = m.Run(options);
    EXPECT_NE(ReadFile(m.Path(QStringLiteral("a.jpg"))), a);
    EXPECT_EQ(ReadFile(m.Path(QStringLiteral("b.jpg"))), b);
    EXPECT_EQ(result.totals.done, 1);
    EXPECT_EQ(result.totals.skipped, 1);
    EXPECT_EQ(result.sizes.done, 2u);
    EXPECT_EQ(result.sizes.smaller, 1u);
    EXPECT_EQ(ResizeSummaryText(result),
              QStringLiteral("批量缩放：完成 1 张，失败 0 张，跳过 1 张（无法更小，保持原样）"));
}

// A size limit that no quality meets, over the pictures themselves: each
// stays byte for byte as it was (no quality-1 version written on the way),
// the run says why, and the undo history gets no step for files unchanged.
TEST(ResizeRun, AnUnreachableSizeLimitLeavesTheOriginalsAndSaysSo)
{
    Folder f;
    TempDir undoDir;
    QStringList names;
    std::map<QString, QByteArray> before;
    for (int i = 0; i < 3; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i);
        f.dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), names.back());
        before[names.back()] = ReadFile(f.Path(names.back()));
    }
    ASSERT_TRUE(f.Load());
    CUndoManager undo(undoDir.Path());
    SetBatchHost([&] { return BatchHost{&f.list, &undo}; });
    ResizeRunOptions options;
    options.longEdge = 600;
    options.sizeLimitOn = true;
    options.sizeLimitK = 1;
    options.overwrite = true;
    const ResizeRunResult result = f.Run(options);
    SetBatchHost({});
    EXPECT_EQ(result.totals.done, 0);
    EXPECT_EQ(result.totals.failed, 3);
    EXPECT_FALSE(result.changedInPlace);
    ASSERT_EQ(result.totals.problems.size(), 3u);
    for (const CBatchProblem& problem : result.totals.problems)
        EXPECT_EQ(problem.result, BatchItemResult::LimitNotMet);
    for (const QString& name : names) {
        EXPECT_EQ(ReadFile(f.Path(name)), before[name]) << name.toStdString();
        EXPECT_FALSE(undo.CanUndo(f.Path(name))) << name.toStdString();
    }
    EXPECT_NE(BatchResultText(result.totals).indexOf(QStringLiteral("无法达到指定的文件大小")), -1);
    EXPECT_TRUE(
        ResizeSummaryText(result).startsWith(QStringLiteral("批量缩放：完成 0 张，失败 3 张")));
}

// A picture written over whose file took its name, but whose folder could
// not be synced after, is done: counted so, named with why, and its undo
// kept. The run goes on a thread of its own, as a batch worker writes: what
// it did not sync is that thread's, not the caller's.
TEST(ResizeRun, APictureWrittenOverWhoseFolderIsNotSyncedIsDoneWithItsUndo)
{
    Folder f;
    TempDir undoDir;
    const QStringList names{QStringLiteral("p0.jpg"), QStringLiteral("p1.jpg")};
    for (const QString& name : names)
        MakeJpeg(f.Path(name), 600, 400);
    const QByteArray before = ReadFile(f.Path(names[0]));
    ASSERT_TRUE(f.Load());
    CUndoManager undo(undoDir.Path());
    SetBatchHost([&] { return BatchHost{&f.list, &undo}; });
    ResizeRunOptions options;
    options.longEdge = 300;
    options.overwrite = true;
    // The first picture's new file takes its name; the folder's sync after it fails.
    platform::ActBeforeNextWriteStep(platform::WriteStep::Exchange, [] {
        platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    });
    ResizeRunResult result;
    std::thread worker([&] { result = f.Run(options); });
    worker.join();
    SetBatchHost({});
    EXPECT_FALSE(platform::TakeUnsyncedWrite());
    EXPECT_EQ(result.totals.done, 2);
    EXPECT_EQ(result.totals.failed, 0);
    ASSERT_EQ(result.totals.problems.size(), 1u);
    EXPECT_EQ(result.totals.problems[0],
              (CBatchProblem{f.Path(names[0]), BatchItemResult::Unsynced}));
    for (const QString& name : names)
        EXPECT_EQ(JpegSize(f.Path(name)), QSize(300, 200)) << name.toStdString();
    EXPECT_NE(
        BatchResultText(result.totals)
            .indexOf(QStringLiteral("“p0.jpg”：已完成，但未能同步到磁盘，断电可能使更改丢失")),
        -1);
    EXPECT_TRUE(
        ResizeSummaryText(result).startsWith(QStringLiteral("批量缩放：完成 2 张，失败 0 张")));
    ASSERT_TRUE(undo.CanUndo(f.Path(names[0])));
    ASSERT_TRUE(undo.Undo(f.Path(names[0])));
    EXPECT_EQ(ReadFile(f.Path(names[0])), before);
}

TEST(ResizeRun, OverwriteAndTheChosenFolder)
{
    Folder f;
    MakeJpeg(f.Path(QStringLiteral("a.jpg")), 1000, 800);
    ASSERT_TRUE(f.Load());
    TempDir chosen;
    ResizeRunOptions options;
    options.longEdge = 500;
    options.chosenFolder = true;
    options.chosenPath = chosen.File(QStringLiteral("missing"));
    ResizeRunResult result = f.Run(options);
    EXPECT_EQ(result.error, ResizeRunError::NoChosenFolder);
    EXPECT_FALSE(QFileInfo::exists(f.Out()));

    options.chosenPath = chosen.Path();
    result = f.Run(options);
    ASSERT_EQ(result.error, ResizeRunError::None);
    EXPECT_EQ(JpegSize(chosen.File(QStringLiteral("a.jpg"))), QSize(500, 400));
    EXPECT_EQ(JpegSize(f.Path(QStringLiteral("a.jpg"))), QSize(1000, 800));

    // The chosen folder being the pictures' own folder is writing over them.
    options.chosenPath = f.dir.Path() + u'/';
    options.longEdge = 250;
    result = f.Run(options);
    EXPECT_TRUE(result.changedInPlace);
    EXPECT_TRUE(result.outputFolder.isEmpty());
    EXPECT_EQ(JpegSize(f.Path(QStringLiteral("a.jpg"))), QSize(250, 200));
}

// A run into a chosen folder never writes over a file it did not make: a
// result whose name a file there holds, or whose title another picture's
// sidecar or RAW file holds, takes the next free "title-n", counted and
// said; two sources whose results share a name get two. Every file that was
// there keeps its bytes.
TEST(ResizeRun, ResultsIntoAFolderNeverReplaceItsFiles)
{
    struct Row
    {
        const char* what;
        QStringList sources;
        std::map<QString, QByteArray> there; // in the chosen folder before the run
        QStringList results;                 // the results, by name
        int renamed;
    };
    const Row rows[] = {
        {"a free folder", {"a.jpg"}, {}, {"a.jpg"}, 0},
        {"a file of the name", {"a.jpg"}, {{"a.jpg", "theirs"}}, {"a-1.jpg"}, 1},
        {"a file of the name in another case", {"a.jpg"}, {{"a.JPG", "theirs"}}, {"a-1.jpg"}, 1},
        {"its -1 taken too",
         {"a.jpg"},
         {{"a.jpg", "theirs"}, {"a-1.jpg", "theirs too"}},
         {"a-2.jpg"},
         1},
        {"another picture's sidecar", {"a.jpg"}, {{"a.xmp", "a sidecar"}}, {"a-1.jpg"}, 1},
        {"another picture's RAW file", {"a.jpg"}, {{"a.CR2", "a RAW file"}}, {"a-1.jpg"}, 1},
        {"a picture of another kind", {"a.jpg"}, {{"a.png", "a PNG"}}, {"a.jpg"}, 0},
        {"two sources of one name", {"a.JPG", "a.jpg"}, {}, {"a-1.jpg", "a.JPG"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        for (const QString& name : row.sources)
            MakeJpeg(f.Path(name), 1000, 800);
        ASSERT_TRUE(f.Load());
        TempDir chosen;
        for (const auto& [name, bytes] : row.there)
            ASSERT_TRUE(WriteFile(chosen.File(name), bytes));
        ResizeRunOptions options;
        options.longEdge = 500;
        options.chosenFolder = true;
        options.chosenPath = chosen.Path();
        const ResizeRunResult result = f.Run(options);
        ASSERT_EQ(result.error, ResizeRunError::None);
        EXPECT_EQ(result.totals.done, int(row.sources.size()));
        EXPECT_EQ(result.totals.renamed, row.renamed);
        EXPECT_EQ(ResizeSummaryText(result).contains(QStringLiteral("另取新名")), row.renamed > 0)
            << ResizeSummaryText(result).toStdString();
        QStringList results;
        for (const QString& name : chosen.Entries()) {
            if (row.there.count(name)) {
                EXPECT_EQ(ReadFile(chosen.File(name)), row.there.at(name)) << name.toStdString();
                continue;
            }
            EXPECT_EQ(JpegSize(chosen.File(name)), QSize(500, 400)) << name.toStdString();
            results << name;
        }
        results.sort();
        EXPECT_EQ(results, row.results);
    }
}

TEST(ResizeRun, DirectoryModeMirrorsOrFlattensTheSubFolders)
{
    for (int structure : {0, 1}) {
        SCOPED_TRACE(structure);
        Folder f;
        MakeJpeg(f.Path(QStringLiteral("top.jpg")), 800, 600);
        MakeJpeg(f.Path(QStringLiteral("a/b/deep.jpg")), 600, 800);
        MakeJpeg(f.Path(QStringLiteral("c/side.jpg")), 400, 400);
        QDir().mkpath(f.Path(QStringLiteral("empty")));
        ASSERT_TRUE(f.Load());
        ResizeRunOptions options;
        options.scope = 3;
        options.structure = structure;
        options.longEdge = 200;
        const ResizeRunResult result = f.Run(options);
        ASSERT_EQ(result.error, ResizeRunError::None);
        EXPECT_EQ(result.totals.done, 3);
        const QString deep =
            structure == 0 ? QStringLiteral("a/b/deep.jpg") : QStringLiteral("a_b__deep.jpg");
        const QString side =
            structure == 0 ? QStringLiteral("c/side.jpg") : QStringLiteral("c__side.jpg");
        EXPECT_EQ(JpegSize(f.Out(QStringLiteral("top.jpg"))), QSize(200, 150));
        EXPECT_EQ(JpegSize(f.Out(deep)), QSize(150, 200));
        EXPECT_EQ(JpegSize(f.Out(side)), QSize(200, 200));
        EXPECT_EQ(JpegSize(f.Path(QStringLiteral("a/b/deep.jpg"))), QSize(600, 800));
    }
}

TEST(ResizeRun, RarPacksTheDatedFolderAndRemovesIt)
{
    Folder f;
    MakeJpeg(f.Path(QStringLiteral("a.jpg")), 1000, 800);
    ASSERT_TRUE(f.Load());
    RarStandIn standIn;
    const CRarArchiver rar(standIn.Program());
    TempDir chosen;
    ResizeRunOptions options;
    options.longEdge = 300;
    options.packRar = true;
    options.overwrite = true; // the archive wins over writing in place
    ResizeRunResult result = f.Run(options, nullptr, &rar);
    ASSERT_EQ(result.error, ResizeRunError::None);
    const QString archive = f.Path(kDated + QStringLiteral(".rar"));
    EXPECT_EQ(result.archive, archive);
    EXPECT_EQ(QString::fromUtf8(ReadFile(archive)).trimmed(), QStringLiteral("a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(f.Out()));
    EXPECT_EQ(JpegSize(f.Path(QStringLiteral("a.jpg"))), QSize(1000, 800));

    // With a chosen folder the archive moves there.
    QFile::remove(archive);
    options.overwrite = false;
    options.chosenFolder = true;
    options.chosenPath = chosen.Path();
    result = f.Run(options, nullptr, &rar);
    ASSERT_EQ(result.error, ResizeRunError::None);
    EXPECT_EQ(result.archive, chosen.File(kDated + QStringLiteral(".rar")));
    EXPECT_TRUE(QFileInfo::exists(result.archive));
    EXPECT_FALSE(QFileInfo::exists(archive));

    // Cancelled: nothing is packed, the folder made so far stays.
    const std::atomic<bool> cancel{true};
    QFile::remove(result.archive);
    result = f.Run(options, &cancel, &rar);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.totals.done, 0);
    EXPECT_TRUE(result.archive.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(archive));
}
