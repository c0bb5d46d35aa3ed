#include "viewer/ShownFileWatch.h"

#include "platform/FileOps.h"
#include "support/EventWait.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

platform::FileTime TimeOf(const QString& path)
{
    platform::FileAttributeData data;
    EXPECT_TRUE(platform::GetFileAttributesEx(path, &data));
    return data.lastWriteTime;
}

// Gives the file a last-write time that many seconds from now.
void Touch(const QString& path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
}

// A watch with a short tick, counting its reports.
struct Watch
{
    std::atomic<int> reports{0};
    CShownFileWatch watch{[this] { ++reports; }, 10ms};

    // The reports once the watch has looked at the file as it is now: a
    // report of what it saw would have come before.
    int ReportsAfterALook()
    {
        EXPECT_TRUE(watch.WaitForLook(10s)) << "the watch did not look";
        return reports.load();
    }
};

// Another program renames the file away and puts one of its own under the
// name, with the last-write time of the one it renamed.
void RenameAwayAndPutAnother(const QString& path, const QString& away, const QString& other)
{
    const QDateTime time = QFileInfo(path).lastModified();
    ASSERT_TRUE(QFile::rename(path, away));
    ASSERT_TRUE(WriteFile(other, "another's"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(QFile::rename(other, path));
}

} // namespace

TEST(ShownFileWatch, ReportsAnotherProgramsWriteOncePerNewTime)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));
    EXPECT_EQ(w.ReportsAfterALook(), 0);

    Touch(path, 10);
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 1);
    // The viewer has not opened it again yet: the same new time once only.
    EXPECT_EQ(w.ReportsAfterALook(), 1);
    Touch(path, 20);
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 2);

    // Opened again at its new time: quiet.
    w.watch.SetFile(path, TimeOf(path));
    EXPECT_EQ(w.ReportsAfterALook(), 2);
}

TEST(ShownFileWatch, QuietWhileSuspendedOrTheFileIsGone)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));

    // The viewer's own write.
    const platform::FileTime shown = w.watch.Suspend();
    EXPECT_EQ(shown, TimeOf(path));
    EXPECT_EQ(w.watch.GetTime().ticks, 0u);
    Touch(path, 10);
    EXPECT_EQ(w.ReportsAfterALook(), 0);
    // It wrote nothing after all: the write found later is another's.
    w.watch.Resume(shown);
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 1);

    const QString gone = dir.File(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteFile(gone, "two"));
    w.watch.SetFile(gone, TimeOf(gone));
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(w.ReportsAfterALook(), 1);
}

TEST(ShownFileWatch, StopsAtOnceAndForGood)
{
    std::atomic<int> reports{0};
    const auto start = std::chrono::steady_clock::now();
    {
        // A tick far longer than a test: the stop must not wait for it.
        CShownFileWatch watch([&] { ++reports; }, 1h);
        EXPECT_FALSE(watch.IsStopped());
        watch.Stop();
        EXPECT_TRUE(watch.IsStopped());
        EXPECT_FALSE(watch.WaitForLook(10s));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(reports.load(), 0);
}

TEST(ShownFileWatch, ReportsAnotherFileMovedUnderTheNameAtTheSameTime)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    const QString other = dir.File(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    ASSERT_TRUE(WriteFile(other, "two"));
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-100);
    for (const QString& file : {path, other}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(TimeOf(path), TimeOf(other));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(platform::CFileStamp::Of(path));
    EXPECT_EQ(w.ReportsAfterALook(), 0);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    ASSERT_EQ_WITHIN(10000, w.reports.load(), 1);
    // Once for that file, until the viewer opens it again.
    EXPECT_EQ(w.ReportsAfterALook(), 1);
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(platform::CFileStamp::Of(path));
    EXPECT_EQ(w.ReportsAfterALook(), 1);
}

// The viewer's own write gave the watch the stamp of the file written; the
// name found empty meanwhile is waited on, and the file that comes under it
// is reported however its times compare with the one shown.
TEST(ShownFileWatch, ReportsTheFileThatComesUnderTheNameAfterTheViewersWrite)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    const QString away = dir.File(QStringLiteral("elsewhere.jpg"));
    const QString other = dir.File(QStringLiteral("other.part"));
    ASSERT_TRUE(WriteFile(path, "written"));
    Watch w;
    const platform::FileTime shown = w.watch.Suspend();
    w.watch.Resume(shown);
    ASSERT_TRUE(QFile::rename(path, away));
    // The viewer takes the file up after its write, the name empty by then.
    w.watch.SetFile(path, TimeOf(away));
    w.watch.SetStamp(platform::CFileStamp::Of(away));
    EXPECT_EQ(w.ReportsAfterALook(), 0);
    ASSERT_TRUE(WriteFile(other, "another's"));
    ASSERT_TRUE(QFile::rename(other, path));
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 1);

    // No time known at all: the name held no file when it was taken.
    Watch none;
    const QString empty = dir.File(QStringLiteral("b.jpg"));
    none.watch.SetFile(empty, platform::FileTime{});
    none.watch.SetStamp(platform::CFileStamp::Of(empty));
    EXPECT_EQ(none.ReportsAfterALook(), 0);
    ASSERT_TRUE(WriteFile(empty, "new"));
    ASSERT_EQ_WITHIN(5000, none.reports.load(), 1);
}

// A report the viewer answered with the bytes it showed before (it was
// busy, or read the file before the change) is made again: a file under
// the name is never left unreported once the viewer has taken another.
TEST(ShownFileWatch, ReportsAgainWhileTheViewerTakesAnotherFileThanTheOneThere)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    const platform::CFileStamp before = platform::CFileStamp::Of(path);
    Watch w;
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(before);
    RenameAwayAndPutAnother(path, dir.File(QStringLiteral("elsewhere.jpg")),
                            dir.File(QStringLiteral("other.part")));
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 1);
    EXPECT_EQ(w.ReportsAfterALook(), 1) << "one report for one file";

    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(before);
    ASSERT_EQ_WITHIN(5000, w.reports.load(), 2);
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(platform::CFileStamp::Of(path));
    EXPECT_EQ(w.ReportsAfterALook(), 2);
}
