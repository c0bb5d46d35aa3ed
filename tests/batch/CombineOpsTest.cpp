#include "batch/CombineOps.h"
#include "base/PhotoScope.h"
#include "batch/FileUndoStore.h"
#include "browser/PhotoList.h"
#include "platform/KnownFile.h"
#include "platform/OleDateTime.h"
#include "support/CountingProgress.h"
#include "support/PictureFolder.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::WriteFile;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// An empty folder named "trip" (sequential names begin with its name).
struct Folder : testing_support::PictureFolder
{
    Folder() : PictureFolder({}, QStringLiteral("trip")) {}
};

QString ExifTime(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-s3"), QStringLiteral("-DateTimeOriginal"), path});
    EXPECT_TRUE(tool.waitForFinished(20000));
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(CombineOps, FolderPrefixIsTheLastFolderName)
{
    EXPECT_EQ(MakeFolderPrefix(QStringLiteral("/home/u/trip")), QStringLiteral("trip-"));
    EXPECT_EQ(MakeFolderPrefix(QStringLiteral("/home/u/trip/")), QStringLiteral("trip-"));
    EXPECT_EQ(MakeFolderPrefix(QStringLiteral("旅行")), QStringLiteral("旅行-"));
}

TEST(CombineOps, SequentialNamesNumberTitlesAndKeepOldNumbersTogether)
{
    struct Case
    {
        QStringList bases, exts;
        int step, digits;
        QStringList expected;
    };
    const QString jpg = QStringLiteral("jpg");
    const Case cases[] = {
        // Padded, and x-002 among the old names.
        {{"a", "x-002"}, {jpg, jpg}, 1, 3, {"x-001", "x-002"}},
        // Two extensions of one shot share a number; the step counts.
        {{"a", "a", "b"}, {"crw", jpg, jpg}, 5, 0, {"x-1", "x-1", "x-6"}},
        // An old numbered name keeps its rest; an equal old number stays paired.
        {{"x-7a", "x-7b", "x-9"}, {jpg, jpg, jpg}, 1, 2, {"x-01a", "x-01b", "x-02"}},
        // Two old names that read as one number never become one file.
        {{"x-01", "x-1"}, {jpg, jpg}, 1, 0, {"x-1", "x-2"}},
        // The same number with an extension in another case is one file; with
        // rests that differ only in case it is two.
        {{"x-01a", "x-1a"}, {jpg, "JPG"}, 1, 0, {"x-1a", "x-2a"}},
        {{"x-01a", "x-1A"}, {jpg, jpg}, 1, 0, {"x-1a", "x-1A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SequentialNames(c.bases, c.exts, QStringLiteral("x-"), c.step, c.digits),
                  c.expected)
            << c.bases.join(u',').toStdString();
}

TEST(CombineOps, SequentialRenameMovesFilesAndCompanions)
{
    Folder f;
    f.Picture(QStringLiteral("a.jpg"), QSize(8, 8));
    f.Picture(QStringLiteral("x-002.jpg"), QSize(9, 9));
    QFile::copy(DataPath(QStringLiteral("CanonRaw.crw")), f.Path(QStringLiteral("y.crw")));
    WriteFile(f.Path(QStringLiteral("y.thm")), "thumb");
    ASSERT_TRUE(f.Load());
    const QByteArray oldSecond = ReadFile(f.Path(QStringLiteral("x-002.jpg")));
    testing_support::CountingProgress progress;
    const SequentialRenameResult renamed =
        SequentialRename(f.list, QStringLiteral("x-"), 1, 3, &progress);
    EXPECT_EQ(renamed.total, 3);
    EXPECT_EQ(renamed.renamed, 3);
    EXPECT_EQ(renamed.failed, 0);
    EXPECT_EQ(progress.range, 6);
    EXPECT_EQ(progress.steps, 6);
    EXPECT_EQ(f.Files(), (QStringList{"x-001.jpg", "x-002.jpg", "x-003.crw", "x-003.thm"}));
    // The old x-002 became x-002 again only by its place in the list: its
    // bytes moved with it, not over the other picture.
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("x-002.jpg"))), oldSecond);
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("x-003.thm"))), QByteArray("thumb"));
    EXPECT_EQ(f.list.GetFileName(1), QStringLiteral("x-001.jpg"));
    EXPECT_EQ(f.list.GetFileName(3), QStringLiteral("x-003.crw"));
}

// A sidecar left behind under a new name (x-1.xmp) is a clash for the
// picture whose sidecar would take it: that picture and its sidecar take the
// next free title together, and are told as renamed under that name (not
// as a picture that kept its old one); no file stays hidden under an
// interim name, and the leftover keeps its bytes.
TEST(CombineOps, SequentialRenameChecksEveryNameOfAPictureFirst)
{
    Folder f;
    for (const char* title : {"img_1", "img_2", "img_3"}) {
        f.Picture(QString::fromLatin1(title) + ".jpg", QSize(8, 8));
        ASSERT_TRUE(WriteFile(f.Path(QString::fromLatin1(title) + ".xmp"), title));
    }
    ASSERT_TRUE(WriteFile(f.Path(QStringLiteral("x-2.xmp")), "left behind"));
    ASSERT_TRUE(f.Load());
    const SequentialRenameResult renamed = SequentialRename(f.list, QStringLiteral("x-"), 1, 0);
    EXPECT_EQ(renamed.renamed, 2);
    EXPECT_EQ(renamed.failed, 0);
    EXPECT_TRUE(renamed.failures.isEmpty());
    EXPECT_EQ(renamed.otherNames, QStringList{QStringLiteral("img_2.jpg → x-2-1.jpg")});
    EXPECT_EQ(f.Files(), (QStringList{"x-1.jpg", "x-1.xmp", "x-2-1.jpg", "x-2-1.xmp", "x-2.xmp",
                                      "x-3.jpg", "x-3.xmp"}));
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("x-2-1.xmp"))), QByteArray("img_2"));
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("x-2.xmp"))), QByteArray("left behind"));
    EXPECT_EQ(QDir(f.Path()).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

// With its journal on a full disk the run does not start: a kill would
// leave interim names nothing could put right. It says why, nothing moves.
TEST(CombineOps, SequentialRenameWithoutAJournalMovesNothing)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ASSERT_TRUE(disk.Fill());
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(disk.Path()));
    Folder f;
    f.Picture(QStringLiteral("a.jpg"), QSize(8, 8));
    ASSERT_TRUE(WriteFile(f.Path(QStringLiteral("a.xmp")), "a"));
    ASSERT_TRUE(f.Load());
    const SequentialRenameResult renamed = SequentialRename(f.list, QStringLiteral("x-"), 1, 0);
    qputenv("XDG_STATE_HOME", saved);
    EXPECT_EQ(renamed.renamed, 0);
    EXPECT_EQ(renamed.failed, 1);
    EXPECT_TRUE(renamed.stopped.contains(QStringLiteral("操作未进行")))
        << renamed.stopped.toStdString();
    EXPECT_EQ(QDir(f.Path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.jpg", "a.xmp"}));
}

TEST(CombineOps, DeleteSmallPicturesKeepsTheLimitAndUndoBringsThemBack)
{
    Folder f;
    f.Picture(QStringLiteral("small.png"), QSize(799, 600));
    f.Picture(QStringLiteral("edge.png"), QSize(800, 600));
    f.Picture(QStringLiteral("tall.png"), QSize(20, 900));
    WriteFile(f.Path(QStringLiteral("broken.jpg")), "not a picture");
    ASSERT_TRUE(f.Load());
    const QByteArray small = ReadFile(f.Path(QStringLiteral("small.png")));
    CFileUndoStore undo;
    const DeleteSmallResult result = DeleteSmallPictures(f.list, SCOPE_ALL, 800, &undo, nullptr);
    EXPECT_EQ(result.total, 4);
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.unreadable, QStringList{f.Path(QStringLiteral("broken.jpg"))});
    EXPECT_EQ(f.Files(), (QStringList{"broken.jpg", "edge.png", "tall.png"}));
    EXPECT_EQ(f.list.GetCount(), 3);
    ASSERT_TRUE(undo.CanUndo());
    undo.Undo();
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("small.png"))), small);
}

TEST(CombineOps, DeleteSmallPicturesOnlyTouchesTheScope)
{
    Folder f;
    f.Picture(QStringLiteral("a.png"), QSize(10, 10));
    f.Picture(QStringLiteral("b.png"), QSize(10, 10));
    f.Picture(QStringLiteral("c.png"), QSize(10, 10));
    ASSERT_TRUE(f.Load());
    f.list.SetMark(3, 1);
    CFileUndoStore undo;
    EXPECT_EQ(DeleteSmallPictures(f.list, SCOPE_SELECTED, 50, &undo, nullptr).deleted, 1);
    EXPECT_EQ(f.Files(), (QStringList{"a.png", "b.png"}));
    f.list.SetCurrent(1);
    EXPECT_EQ(DeleteSmallPictures(f.list, SCOPE_CURRENT, 50, &undo, nullptr).deleted, 1);
    EXPECT_EQ(f.Files(), QStringList{"b.png"});
}

TEST(CombineOps, ConvertWritesDecodableJpegsAndDeletesSourcesThroughUndo)
{
    Folder f;
    f.Picture(QStringLiteral("a.png"), QSize(40, 30));
    f.Picture(QStringLiteral("b.bmp"), QSize(20, 10));
    QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")), f.Path(QStringLiteral("c.jpg")));
    WriteFile(f.Path(QStringLiteral("d.png")), "broken");
    ASSERT_TRUE(f.Load());
    const QByteArray png = ReadFile(f.Path(QStringLiteral("a.png")));
    CFileUndoStore undo;
    const ConvertResult result = ConvertListToJpeg(f.list, SCOPE_ALL, 80, true, &undo, nullptr);
    EXPECT_EQ(result.total, 4);
    EXPECT_EQ(result.converted, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.firstTitle, QStringLiteral("a"));
    // The broken source stays; the converted ones are gone.
    EXPECT_EQ(f.Files(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.png"}));
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QImageReader reader(f.Path(QString::fromLatin1(name)));
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << name;
        EXPECT_FALSE(reader.read().isNull()) << name;
    }
    EXPECT_EQ(QImage(f.Path(QStringLiteral("a.jpg"))).size(), QSize(40, 30));
    EXPECT_EQ(undo.StepCount(), 2);
    while (undo.CanUndo())
        undo.Undo();
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.png"))), png);
    EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("b.bmp"))));
}

TEST(CombineOps, ConvertKeepsSourcesWithoutTheDeleteChoice)
{
    Folder f;
    f.Picture(QStringLiteral("a.png"), QSize(8, 8));
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(ConvertListToJpeg(f.list, SCOPE_ALL, 60, false, nullptr, nullptr).converted, 1);
    EXPECT_EQ(f.Files(), (QStringList{"a.jpg", "a.png"}));
}

TEST(CombineOps, ShiftExifTimesMovesTheShootingTimeBothWays)
{
    Folder f;
    QFile::copy(DataPath(QStringLiteral("canon-ixus.jpg")), f.Path(QStringLiteral("a.jpg")));
    f.Picture(QStringLiteral("plain.jpg"), QSize(8, 8));
    const QString a = f.Path(QStringLiteral("a.jpg"));
    const QString before = ExifTime(a);
    ASSERT_EQ(before, QStringLiteral("2001:06:09 15:17:32"));
    QStringList snapshots, dropped;
    const auto snap = [&](const QString& path) {
        snapshots << path;
        return true;
    };
    const auto drop = [&](const QString& path) { dropped << path; };
    const QStringList paths{a, f.Path(QStringLiteral("plain.jpg"))};
    EXPECT_EQ(ShiftExifTimes(paths, COleDateTimeSpan(2, 1, 30, 5), true, snap, drop), 1);
    EXPECT_EQ(ExifTime(a), QStringLiteral("2001:06:11 16:47:37"));
    EXPECT_EQ(snapshots, paths);
    EXPECT_EQ(dropped, QStringList{f.Path(QStringLiteral("plain.jpg"))});
    EXPECT_EQ(ShiftExifTimes({a}, COleDateTimeSpan(2, 1, 30, 5), false), 1);
    EXPECT_EQ(ExifTime(a), before);
    // A refused snapshot leaves the file alone.
    EXPECT_EQ(ShiftExifTimes({a}, COleDateTimeSpan(1, 0, 0, 0), true,
                             [](const QString&) { return false; }),
              0);
    EXPECT_EQ(ExifTime(a), before);
}

// The shooting time moves only in the files as the user chose them: one
// another program put under a chosen name since keeps its time and bytes.
TEST(CombineOps, ShiftExifTimesLeavesAFileReplacedSinceItWasChosen)
{
    Folder f;
    const QString a = f.Path(QStringLiteral("a.jpg"));
    const QString b = f.Path(QStringLiteral("b.jpg"));
    for (const QString& path : {a, b})
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("canon-ixus.jpg")), path));
    const std::vector<platform::CKnownFile> chosen{platform::CKnownFile::Of(a),
                                                   platform::CKnownFile::Of(b)};
    const QString theirs = f.Path(QStringLiteral("theirs.tmp"));
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("canon-ixus.jpg")), theirs));
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(b).constData()), 0);
    const QByteArray bytes = ReadFile(b);
    EXPECT_EQ(ShiftExifTimes(chosen, COleDateTimeSpan(1, 0, 0, 0), true), 1);
    EXPECT_EQ(ExifTime(a), QStringLiteral("2001:06:10 15:17:32"));
    EXPECT_EQ(ReadFile(b), bytes);
}

// A picture converted under another title (its own JPEG name belongs to
// another picture, and the next one's sidecar name to a stray sidecar): the
// JPEG takes the first title that no file has; the sidecar of the title is
// the other picture's as much as the original's and stays with it, and one
// undo brings the original back under its own name.
TEST(CombineOps, ConvertThatDeletesTheOriginalKeepsItsSidecarWithTheConvertedPicture)
{
    Folder f;
    f.Picture(QStringLiteral("a.png"), QSize(40, 30));
    f.Picture(QStringLiteral("b.png"), QSize(20, 10));
    QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")), f.Path(QStringLiteral("a.jpg")));
    WriteFile(f.Path(QStringLiteral("a.xmp")), "sidecar of the title");
    WriteFile(f.Path(QStringLiteral("a(1).xmp")), "stray");
    WriteFile(f.Path(QStringLiteral("b.xmp")), "sidecar of b.png");
    ASSERT_TRUE(f.Load());
    const QByteArray png = ReadFile(f.Path(QStringLiteral("a.png")));
    CFileUndoStore undo;
    const ConvertResult result = ConvertListToJpeg(f.list, SCOPE_ALL, 80, true, &undo, nullptr);
    EXPECT_EQ(result.converted, 2);
    EXPECT_TRUE(result.notDeleted.isEmpty());
    EXPECT_EQ(f.Files(), (QStringList{"a(1).xmp", "a(2).jpg", "a.jpg", "a.xmp", "b.jpg", "b.xmp"}));
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.xmp"))), "sidecar of the title");
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a(1).xmp"))), "stray");
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("b.xmp"))), "sidecar of b.png");
    EXPECT_EQ(QImage(f.Path(QStringLiteral("a(2).jpg"))).size(), QSize(40, 30));
    while (undo.CanUndo())
        undo.Undo();
    EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.png"))), png);
    EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("a(2).png"))));
    EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("b.png"))));
}

// Converting with "delete the original" into folders that hold JPEGs of the
// output names, and from sources of one title: every source converted goes
// (with the thumbnail of a camera RAW file), each in one undo step, and no
// JPEG that was there is written over; two sources of one title get two
// JPEGs. A source another program replaced after its conversion stays.
TEST(CombineOps, ConvertAndDeleteTheOriginalsNeverWritesOverAFile)
{
    struct Row
    {
        const char* what;
        QStringList sources;
        std::map<QString, QByteArray> there; // files that are no sources
        QStringList after;                   // the folder's files afterwards
        bool replaceSource = false;          // another program replaces a.png, once converted
    };
    const Row rows[] = {
        {"a JPEG of the name there", {"a.png"}, {{"a.jpg", "theirs"}}, {"a(1).jpg", "a.jpg"}},
        {"two sources of one title", {"a.bmp", "a.png"}, {}, {"a(1).jpg", "a.jpg"}},
        {"a camera RAW file and its thumbnail",
         {"a.CRW"},
         {{"a.THM", "thumbnail"}, {"b.jpg", "another picture"}},
         {"a.jpg", "b.jpg"}},
        {"a source replaced once converted", {"a.png"}, {}, {"a.jpg", "a.png"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        for (const QString& name : row.sources) {
            if (name.endsWith(QStringLiteral(".CRW")))
                f.Copy(QStringLiteral("CRW.CRW"), name);
            else
                f.Picture(name, QSize(40, 30));
        }
        for (const auto& [name, bytes] : row.there)
            ASSERT_TRUE(WriteFile(f.Path(name), bytes));
        ASSERT_TRUE(f.Load());
        // Another program's picture in the place of a source, as soon as the run has begun.
        struct Replacing : testing_support::CountingProgress
        {
            QString path;
            void Step() override
            {
                CountingProgress::Step();
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    WriteFile(path + QStringLiteral(".new"), "another program's");
                    QFile::remove(path);
                    QFile::rename(path + QStringLiteral(".new"), path);
                    path.clear();
                }
            }
        } progress;
        if (row.replaceSource)
            progress.path = f.Path(QStringLiteral("a.png"));
        CFileUndoStore undo;
        const ConvertResult result =
            ConvertListToJpeg(f.list, SCOPE_ALL, 80, true, &undo, nullptr, &progress);
        EXPECT_EQ(result.converted, int(row.sources.size()));
        EXPECT_EQ(f.Files(), row.after);
        for (const auto& [name, bytes] : row.there)
            if (f.Has(name)) {
                EXPECT_EQ(ReadFile(f.Path(name)), bytes) << name.toStdString();
            }
        for (const QString& name : row.after) {
            if (name.endsWith(QStringLiteral(".jpg")) && !row.there.count(name)) {
                EXPECT_EQ(QImageReader(f.Path(name)).format(), QByteArray("jpeg"))
                    << name.toStdString();
            }
        }
        if (row.replaceSource) {
            EXPECT_EQ(ReadFile(f.Path(QStringLiteral("a.png"))), QByteArray("another program's"));
            EXPECT_EQ(result.notDeleted, QStringList{f.Path(QStringLiteral("a.png"))});
            EXPECT_EQ(undo.StepCount(), 0);
        } else {
            EXPECT_TRUE(result.notDeleted.isEmpty());
            EXPECT_EQ(undo.StepCount(), int(row.sources.size()));
        }
    }
}
