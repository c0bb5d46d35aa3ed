#include "batch/FolderRename.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "support/CountingProgress.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A small real JPEG with its shooting time rewritten: the sample's three
// date texts (date, taken, digitized) all carry the new time.
QByteArray DatedJpeg(const COleDateTime& time)
{
    static const QByteArray sample = ReadFile(DataPath(QStringLiteral("Nikon.jpg")));
    QByteArray bytes = sample;
    bytes.replace("2001:08:01 12:57:23", time.Format(u"%Y:%m:%d %H:%M:%S").toLatin1());
    return bytes;
}

// Every file below a folder (one level of sub-folders) with its bytes.
std::map<QString, QByteArray> Snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    const QDir root(folder);
    for (const QString& name : root.entryList(QDir::Files | QDir::Hidden))
        files[name] = ReadFile(root.filePath(name));
    for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& name : QDir(root.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
            files[sub + QLatin1Char('/') + name] = ReadFile(root.filePath(sub + '/' + name));
    }
    return files;
}

QStringList Names(const std::map<QString, QByteArray>& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files)
        names << name;
    return names;
}

struct RenameRun
{
    TempDir dir;
    CPhotoList list;
    CRenameReport report;

    void Write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(dir.File(name)).path());
        WriteFile(dir.File(name), bytes);
    }
    void Load()
    {
        list.SetPictureFilter();
        list.WatchFolder(dir.Path());
        list.Load();
    }
    void Run(CRenameParams params, CBatchProgress* progress = nullptr)
    {
        params.list = &list;
        RenameFolderByDate(params, progress, &report);
    }
    QStringList Files() const { return Names(Snapshot(dir.Path())); }
};

// One picture of the large folder: its old title, its shooting time, and
// what travels with it.
struct Picture
{
    QString oldTitle;
    COleDateTime time;
    bool formatted = false;
    QString summary, detail; // of a formatted old title
    bool sound = false;      // a .wav of its title
    bool backup = false;     // a copy in "PS"
    QString newTitle;
};

// n pictures over 25 days of March 2009, later titles shot earlier in the
// day; every tenth already carries a formatted name (of 2001, so that no old
// name can stand in the way of a new one), every seventh a sound note and
// every fiftieth a "PS" copy. newTitle is what the rename must give: per day
// in time order the numbers step, 2 step, ... with the old caption, or the
// old title as detail.
std::vector<Picture> LargeFolder(RenameRun& run, int n, unsigned step)
{
    std::vector<Picture> pictures(n);
    for (int i = 0; i < n; ++i) {
        Picture& p = pictures[i];
        const int slot = i / 25;
        p.time = COleDateTime(2009, 3, 1 + i % 25, 10, 59 - slot, 0);
        p.formatted = i % 10 == 3;
        if (p.formatted) {
            p.summary = QStringLiteral("s%1").arg(i);
            p.detail = QStringLiteral("d%1").arg(i);
            p.oldTitle = QStringLiteral("2001-01-01+%1（%2：%3）")
                             .arg(i, 4, 10, QLatin1Char('0'))
                             .arg(p.summary, p.detail);
        } else {
            p.oldTitle = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        p.sound = i % 7 == 0;
        p.backup = i % 50 == 1;
        run.Write(p.oldTitle + QStringLiteral(".jpg"), DatedJpeg(p.time));
        if (p.sound)
            run.Write(p.oldTitle + QStringLiteral(".wav"), p.oldTitle.toUtf8());
        if (p.backup)
            run.Write(QStringLiteral("PS/") + p.oldTitle + QStringLiteral(".jpg"), "backup");
    }
    std::vector<Picture*> order;
    for (Picture& p : pictures)
        order.push_back(&p);
    std::sort(order.begin(), order.end(),
              [](const Picture* a, const Picture* b) { return double(a->time) < double(b->time); });
    std::map<int, unsigned> taken; // day -> pictures named
    for (Picture* p : order) {
        const unsigned number = ++taken[p->time.GetDay()] * step;
        const QString caption = p->formatted
                                    ? QStringLiteral("（%1：%2）").arg(p->summary, p->detail)
                                    : QStringLiteral("（：%1）").arg(p->oldTitle);
        p->newTitle = p->time.Format(u"%Y-%m-%d") +
                      QStringLiteral("+%1").arg(number, 4, 10, QLatin1Char('0')) + caption;
    }
    return pictures;
}

// Each picture is under its old or its new title, with its sound note and
// its backup under the same title, and holds its own bytes. Returns how many
// took the new title.
int CheckOldOrNew(const RenameRun& run, const std::vector<Picture>& pictures)
{
    const std::map<QString, QByteArray> files = Snapshot(run.dir.Path());
    size_t expectedFiles = 0;
    int renamed = 0;
    for (const Picture& p : pictures) {
        const bool isNew = files.count(p.newTitle + QStringLiteral(".jpg")) != 0;
        const QString title = isNew ? p.newTitle : p.oldTitle;
        renamed += isNew;
        const auto jpg = files.find(title + QStringLiteral(".jpg"));
        if (jpg == files.end()) {
            ADD_FAILURE() << "lost: " << p.oldTitle.toStdString();
            continue;
        }
        EXPECT_EQ(jpg->second, DatedJpeg(p.time)) << title.toStdString();
        ++expectedFiles;
        if (p.sound) {
            const auto wav = files.find(title + QStringLiteral(".wav"));
            EXPECT_TRUE(wav != files.end() && wav->second == p.oldTitle.toUtf8())
                << title.toStdString();
            ++expectedFiles;
        }
        if (p.backup) {
            EXPECT_EQ(files.count(QStringLiteral("PS/") + title + QStringLiteral(".jpg")), 1u)
                << title.toStdString();
            ++expectedFiles;
        }
    }
    EXPECT_EQ(files.size(), expectedFiles) << "files beside the pictures' own";
    return renamed;
}

} // namespace

TEST(FolderRename, ThousandPicturesTakeTheirNamesWithTheirCompanions)
{
    RenameRun run;
    const std::vector<Picture> pictures = LargeFolder(run, 1000, 8);
    run.Load();
    run.list.SetMark(1, 1);
    const QString selected = run.list.GetBaseName(1);
    CountingProgress progress;
    run.Run(CRenameParams{}, &progress);
    EXPECT_EQ(progress.range, 3000);
    EXPECT_EQ(progress.steps, 3000);
    EXPECT_EQ(CheckOldOrNew(run, pictures), 1000);
    EXPECT_EQ(run.report.renamed, 1000);
    EXPECT_EQ(run.report.failed, 0);
    EXPECT_FALSE(run.report.cancelled);
    EXPECT_EQ(run.report.notice, U("所有图片将按照EXIF时间重新命名！"));
    // The list shows the renamed folder, the picture selected before still selected.
    EXPECT_EQ(run.list.GetCount(), 1000);
    ASSERT_EQ(run.list.GetSelectedCount(), 1);
    for (const Picture& p : pictures) {
        if (p.oldTitle == selected) {
            EXPECT_TRUE(run.list.FindEntry(p.newTitle, QStringLiteral("jpg")) &&
                        run.list.GetMark(run.list.GetCurrent()));
        }
    }
}

TEST(FolderRename, CancelLeavesEveryPictureUnderItsOldOrNewName)
{
    // 100 pictures: 300 steps (temporary names, dating, naming).
    for (const int cancelAt : {50, 150, 250}) {
        RenameRun run;
        const std::vector<Picture> pictures = LargeFolder(run, 100, 50);
        run.Load();
        CountingProgress progress(cancelAt);
        run.Run(CRenameParams{}, &progress);
        EXPECT_EQ(progress.range, 300);
        EXPECT_TRUE(run.report.cancelled) << cancelAt;
        const int renamed = CheckOldOrNew(run, pictures);
        EXPECT_EQ(renamed, run.report.renamed) << cancelAt;
        EXPECT_EQ(renamed, cancelAt > 200 ? cancelAt - 200 : 0) << cancelAt;
    }
}

TEST(FolderRename, FailedRenamesAreUndoneAndCounted)
{
    RenameRun run;
    const std::vector<Picture> pictures = LargeFolder(run, 1000, 8);
    run.Load();
    // Picture 23 cannot take a temporary name; picture 13 cannot take its new
    // one. Both are the last of their days, so no other number moves.
    platform::FailMovesInvolving(run.dir.File(pictures[23].oldTitle + QStringLiteral(".jpg")),
                                 EACCES);
    platform::FailMovesInvolving(run.dir.File(pictures[13].newTitle + QStringLiteral(".jpg")),
                                 EACCES);
    run.Run(CRenameParams{});
    platform::ClearMoveFailures();
    EXPECT_EQ(CheckOldOrNew(run, pictures), 998);
    for (const int i : {13, 23})
        EXPECT_TRUE(QFileInfo::exists(run.dir.File(pictures[i].oldTitle + QStringLiteral(".jpg"))));
    EXPECT_EQ(run.report.renamed, 998);
    EXPECT_EQ(run.report.failed, 2);
    EXPECT_GE(run.report.failures.size(), 2);
}

// With its journal on a full disk the naming does not start: a kill would
// leave its interim names for good. The notice says why; nothing moves.
TEST(FolderRename, ANamingThatCannotJournalMovesNothing)
{
    testing_support::ScratchMount disk(64 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    ASSERT_TRUE(disk.Fill());
    RenameRun run;
    LargeFolder(run, 20, 50);
    run.Load();
    const auto before = Snapshot(run.dir.Path());
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(disk.Path()));
    run.Run(CRenameParams{});
    qputenv("XDG_STATE_HOME", saved);
    EXPECT_EQ(Snapshot(run.dir.Path()), before);
    EXPECT_EQ(run.report.renamed, 0);
    EXPECT_EQ(run.report.failed, 20);
    EXPECT_TRUE(run.report.notice.contains(U("操作未进行"))) << run.report.notice.toStdString();
}

TEST(FolderRename, TwoPicturesOfOneSecondTakeStepAndTwiceStep)
{
    RenameRun run;
    const COleDateTime moment(2009, 3, 1, 10, 0, 0);
    for (int i = 1; i <= 200; ++i) {
        const QString title = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        const COleDateTime time =
            i <= 2 ? moment : COleDateTime(2009, 4, 1, 12, 0, 0) + COleDateTimeSpan(i, 0, 0, 0);
        run.Write(title + QStringLiteral(".jpg"), DatedJpeg(time));
    }
    run.Write(QStringLiteral("IMG_0002.wav"), "second");
    run.Load();
    run.Run(CRenameParams{});
    EXPECT_EQ(run.report.renamed, 200);
    EXPECT_TRUE(run.report.notice.isEmpty());
    const QStringList files = run.Files();
    EXPECT_EQ(files.size(), 201);
    // No formatted name before: no temporary pass, and no caption.
    EXPECT_TRUE(files.contains(U("2009-03-01+0042.jpg")));
    EXPECT_TRUE(files.contains(U("2009-03-01+0084.jpg")));
    EXPECT_EQ(ReadFile(run.dir.File(U("2009-03-01+0084.wav"))), "second");
    EXPECT_TRUE(files.contains(U("2009-04-04+0042.jpg")));
}

TEST(FolderRename, ManualTimeDatesEveryPictureWhenShootingTimeIsNotUsed)
{
    RenameRun run;
    run.Write(QStringLiteral("b.jpg"), DatedJpeg(COleDateTime(2005, 1, 1, 0, 0, 0)));
    run.Write(QStringLiteral("a.jpg"), DatedJpeg(COleDateTime(2006, 1, 1, 0, 0, 0)));
    run.Write(QStringLiteral("c.JPG"), "no metadata at all");
    run.Load();
    CRenameParams params;
    params.useShootingTime = false;
    params.manualTime = COleDateTime(2010, 1, 2, 3, 4, 5);
    params.useSummary = true;
    params.summary = U("旅行");
    run.Run(params);
    EXPECT_EQ(run.Files(),
              QStringList({U("2010-01-02+0050（旅行：）.jpg"), U("2010-01-02+0100（旅行：）.jpg"),
                           U("2010-01-02+0150（旅行：）.JPG")}));
    EXPECT_EQ(ReadFile(run.dir.File(U("2010-01-02+0050（旅行：）.jpg"))),
              DatedJpeg(COleDateTime(2006, 1, 1, 0, 0, 0)));
}

TEST(FolderRename, NamesLikeTemporaryOnesAreOrdinaryPictures)
{
    // "2005+0001" is a formatted name a picture may carry; it is never taken
    // for a name of the rename's own.
    RenameRun run;
    const COleDateTime first(2009, 1, 2, 0, 0, 0), second(2009, 1, 1, 0, 0, 0);
    run.Write(U("2005+0001.jpg"), DatedJpeg(first));
    run.Write(U("2005+0002（a：b）.jpg"), DatedJpeg(second));
    run.Write(U("IMG_1.jpg"), DatedJpeg(first + COleDateTimeSpan(0, 1, 0, 0)));
    run.Load();
    run.Run(CRenameParams{});
    EXPECT_EQ(run.Files(), QStringList({U("2009-01-01+0050（a：b）.jpg"), U("2009-01-02+0050.jpg"),
                                        U("2009-01-02+0100（：IMG_1）.jpg")}));
    EXPECT_EQ(ReadFile(run.dir.File(U("2009-01-02+0050.jpg"))), DatedJpeg(first));
    EXPECT_EQ(run.report.renamed, 3);
}

TEST(FolderRename, ANameNearTheFileSystemsLimitIsRenamedToo)
{
    // 250 bytes with its extension: no room for the interim name to keep it
    // whole, which is cut instead (the journal keeps the whole name).
    RenameRun run;
    const QString caption = QString(72, u'海');
    const QString longTitle = U("2001-01-01+0001（") + caption + U("：note12）");
    ASSERT_EQ((longTitle + QStringLiteral(".jpg")).toUtf8().size(), 250);
    run.Write(longTitle + QStringLiteral(".jpg"), DatedJpeg(COleDateTime(2009, 3, 1, 10, 0, 0)));
    run.Write(QStringLiteral("IMG_1.jpg"), DatedJpeg(COleDateTime(2009, 3, 2, 10, 0, 0)));
    run.Load();
    run.Run(CRenameParams{});
    EXPECT_EQ(run.report.failed, 0) << run.report.failures.join(u'|').toStdString();
    EXPECT_EQ(run.Files(), QStringList({U("2009-03-01+0050（") + caption + U("：note12）.jpg"),
                                        U("2009-03-02+0050（：IMG_1）.jpg")}));
}

TEST(FolderRename, RawAndJpegTwinsKeepOneTitle)
{
    // The RAW file's time comes from the RAW decoder (2005-08-03 18:59:18).
    RenameRun run;
    run.Write(U("IMG_5.CR2"), ReadFile(DataPath(QStringLiteral("CanonRaw.cr2"))));
    run.Write(U("IMG_5.thm"), "thumbnail");
    run.Write(U("IMG_5.jpg"), DatedJpeg(COleDateTime(2005, 8, 3, 18, 59, 18)));
    run.Write(U("IMG_6.jpg"), DatedJpeg(COleDateTime(2005, 8, 3, 18, 59, 18)));
    run.Load();
    run.Run(CRenameParams{});
    EXPECT_EQ(run.Files(), QStringList({U("2005-08-03+0050.CR2"), U("2005-08-03+0050.jpg"),
                                        U("2005-08-03+0050.thm"), U("2005-08-03+0100.jpg")}));
    EXPECT_EQ(run.report.renamed, 3);
}

TEST(FolderRename, RawWithoutTimeIsDatedByTheManualTime)
{
    RenameRun run;
    run.Write(QStringLiteral("IMG_1.jpg"), DatedJpeg(COleDateTime(2009, 5, 1, 8, 0, 0)));
    run.Write(QStringLiteral("IMG_2.jpg"), DatedJpeg(COleDateTime(2009, 5, 1, 9, 0, 0)));
    run.Write(QStringLiteral("IMG_3.jpg"), DatedJpeg(COleDateTime(2009, 5, 2, 9, 0, 0)));
    QByteArray raw = ReadFile(DataPath(QStringLiteral("CanonRaw.cr2")));
    raw.replace(QByteArray("2005:"), QByteArray("    :"));
    run.Write(QStringLiteral("IMG_4.CR2"), raw);
    run.Write(QStringLiteral("2008-01-01+0050（x：y）.jpg"), "formatted already");
    run.Load();
    CRenameParams params;
    params.manualTime = COleDateTime(2011, 11, 11, 11, 11, 11);
    run.Run(params);
    // Only the unformatted pictures, in title order, with their old titles as detail.
    EXPECT_EQ(run.Files(),
              QStringList({U("2008-01-01+0050（x：y）.jpg"), U("2009-05-01+0050（：IMG_1）.jpg"),
                           U("2009-05-01+0100（：IMG_2）.jpg"), U("2009-05-02+0050（：IMG_3）.jpg"),
                           U("2011-11-11+0050（：IMG_4）.CR2")}));
}

TEST(FolderRename, FormattedFolderOnlyGetsItsNewSummary)
{
    RenameRun run;
    run.Write(U("2009-03-01+0010（beach：sunset）.jpg"), "1");
    run.Write(U("2009-03-01+0010（beach：sunset）.wav"), "1w");
    run.Write(U("2009-03-02+0020.jpg"), "2");
    run.Write(U("（trip：day one+0003）.jpg"), "3");
    run.Load();
    CRenameParams params;
    params.useSummary = true;
    params.summary = U("海边");
    run.Run(params);
    EXPECT_EQ(run.Files(),
              QStringList({U("2009-03-01+0010（海边：sunset）.jpg"),
                           U("2009-03-01+0010（海边：sunset）.wav"),
                           U("2009-03-02+0020（海边：）.jpg"), U("（trip：day one+0003）.jpg")}));
    EXPECT_EQ(run.report.renamed, 2);
    EXPECT_EQ(run.list.GetSelectedCount(), 0);
}

TEST(FolderRename, CaptionRewriteRefusesUnformattedPictures)
{
    RenameRun run;
    run.Write(U("2009-03-01+0010（beach：sunset）.jpg"), "1");
    run.Write(U("IMG_0001.jpg"), "2");
    run.Load();
    run.list.SetAllMarks(1);
    EXPECT_FALSE(
        RewriteCaptions(run.list, nullptr, true, false, U("x"), QString(), false, &run.report));
    EXPECT_EQ(run.report.notice, RefusedCaptionText());
    EXPECT_EQ(run.Files(),
              QStringList({U("2009-03-01+0010（beach：sunset）.jpg"), U("IMG_0001.jpg")}));
}

TEST(FolderRename, ReplacingATextThatOccursTwice)
{
    RenameRun run;
    run.Write(U("2009-03-01+0010（ab ab：x ab）.jpg"), "1");
    run.Write(U("2009-03-01+0011（cd：x）.jpg"), "2");
    run.Write(U("ab_ab.jpg"), "3");
    run.Write(U("ab_ab.wav"), "3w");
    run.Load();
    const int count = ReplaceNameText(run.list, 0, U("ab"), U("海"), &run.report);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(run.Files(),
              QStringList({U("2009-03-01+0010（海 海：x 海）.jpg"),
                           U("2009-03-01+0011（cd：x）.jpg"), U("海_海.jpg"), U("海_海.wav")}));
    EXPECT_EQ(run.list.GetSelectedCount(), 2);
    EXPECT_EQ(ReplaceResultText(count), U("2张图片信息被成功替换！"));
    EXPECT_EQ(ReplaceResultText(0), U("指定目录中没有发现需要替换的图片信息！"));
}

// A replacement that changes only the case renames the picture with its own
// companions and "PS" copy; where the new name is another picture's, the
// next free one is taken and the other picture is left alone.
TEST(FolderRename, ReplacingOnlyTheCaseOfAName)
{
    RenameRun run;
    for (const char* name :
         {"a.jpg", "a.xmp", "PS/a.jpg", "b.jpg", "B.jpg", "PS/B.jpg", "ps/b.jpg"})
        run.Write(U(name), name);
    run.Load();
    EXPECT_EQ(ReplaceNameText(run.list, 0, U("a"), U("A"), &run.report), 1);
    EXPECT_EQ(ReplaceNameText(run.list, 0, U("b"), U("B"), &run.report), 1);
    const auto files = Snapshot(run.dir.Path());
    EXPECT_EQ(Names(files), QStringList({"A.jpg", "A.xmp", "B-1.jpg", "B.jpg", "PS/A.jpg",
                                         "PS/B.jpg", "ps/b.jpg"}));
    EXPECT_EQ(files.at("A.xmp"), "a.xmp");
    EXPECT_EQ(files.at("PS/A.jpg"), "PS/a.jpg");
    EXPECT_EQ(files.at("B-1.jpg"), "b.jpg");
    EXPECT_EQ(files.at("B.jpg"), "B.jpg");
    EXPECT_EQ(files.at("ps/b.jpg"), "ps/b.jpg");
    EXPECT_TRUE(run.report.failures.isEmpty()) << run.report.failures.join(u'|').toStdString();
}
